// The output of a shell command, for the tests that ask an outside program
// (R and its packages) for the figures to check the program against.
#pragma once

#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace kelvara::reference {

// What the command writes to its standard output; "" when it cannot be run.
inline std::string CommandOutput(const std::string& command) {
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) {
        return {};
    }
    std::string out;
    std::array<char, 4096> buffer{};
    while (const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe.get())) {
        out.append(buffer.data(), n);
    }
    return out;
}

// A path in the temporary folder ($TMPDIR, else /tmp) for a scratch file of
// this process: a script or data for such a program.
inline std::string ScratchPath(const std::string& name) {
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir != nullptr ? dir : "/tmp") + "/kelvara-" + std::to_string(getpid()) +
           "-" + name;
}

}  // namespace kelvara::reference
