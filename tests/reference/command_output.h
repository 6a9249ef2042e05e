// The output of a shell command, for the tests that ask an outside program
// (R and its packages) for the figures to check the program against.
#pragma once

#include <array>
#include <cstdio>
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

}  // namespace kelvara::reference
