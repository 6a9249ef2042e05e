#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <string_view>
#include <vector>

#include "report_command.h"

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
#ifdef __wasi__
    // A WASI program starts in "/"; its runner passes the folder it was
    // started from, so that a relative file name means what it does natively.
    if (const char* folder = std::getenv("PWD"); folder != nullptr) {
        chdir(folder);
    }
#endif
    std::vector<std::string_view> args(argv + 1, argv + argc);
    const kelvara::cli::CommandStreams streams{&std::cin, isatty(STDERR_FILENO) == 1};
    return kelvara::cli::RunReportCommand(args, std::cout, std::cerr, streams);
}
