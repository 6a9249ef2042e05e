// kelvara-report: the report of one table on the command line.
#pragma once

#include <ostream>
#include <span>
#include <string_view>

namespace kelvara::cli {

// Runs the command with its arguments (without the program name), writing to
// `out` and `err`. Returns the exit status: 0 done, 1 the check stopped,
// 2 wrong usage.
int RunReportCommand(std::span<const std::string_view> args, std::ostream& out,
                     std::ostream& err);

}  // namespace kelvara::cli
