// Runs kelvara-report's command in the test process, with standard input
// given as a text, and keeps what it wrote.
#pragma once

#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "report_command.h"

namespace kelvara::cli::test_support {

struct CommandRun {
    int status;
    std::string out;
    std::string err;
};

inline CommandRun RunWith(std::vector<std::string_view> args, const std::string& input = "") {
    std::istringstream in(input);
    std::ostringstream out;
    std::ostringstream err;
    const int status = RunReportCommand(args, out, err, CommandStreams{&in, false});
    return {status, out.str(), err.str()};
}

}  // namespace kelvara::cli::test_support
