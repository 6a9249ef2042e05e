// kelvara-report: the report of one table, or of many, on the command line.
#pragma once

#include <istream>
#include <ostream>
#include <span>
#include <string_view>

namespace kelvara::cli {

// Where the command reads standard input from, and whether its standard
// error is a terminal (then --batch keeps a progress line there).
struct CommandStreams {
    std::istream* in = nullptr;  // nullptr: standard input is empty
    bool errIsTerminal = false;
};

// Runs the command with its arguments (without the program name), writing to
// `out` and `err`. Returns the exit status: 0 done, 1 the check stopped,
// 2 wrong usage, 3 --batch met a bad row, 4 the --batch file cannot be read.
int RunReportCommand(std::span<const std::string_view> args, std::ostream& out,
                     std::ostream& err, const CommandStreams& streams);

// The same with standard input std::cin and no terminal.
int RunReportCommand(std::span<const std::string_view> args, std::ostream& out,
                     std::ostream& err);

}  // namespace kelvara::cli
