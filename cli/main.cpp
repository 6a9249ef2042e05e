#include <unistd.h>

#include <iostream>
#include <string_view>
#include <vector>

#include "report_command.h"

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    std::vector<std::string_view> args(argv + 1, argv + argc);
    const kelvara::cli::CommandStreams streams{&std::cin, isatty(STDERR_FILENO) == 1};
    return kelvara::cli::RunReportCommand(args, std::cout, std::cerr, streams);
}
