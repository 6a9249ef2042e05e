// Runs kelvara-report's command, or its batch alone, in the test process,
// with standard input given as a text, and keeps what it wrote; and reads a
// file whole.
#pragma once

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "batch.h"
#include "byte_source.h"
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

// The batch on `input` as standard input.
inline CommandRun RunBatchWith(const std::string& input, const BatchSettings& settings) {
    std::istringstream in(input);
    std::ostringstream out;
    std::ostringstream err;
    const int status = RunBatch(in, out, err, settings);
    return {status, out.str(), err.str()};
}

// The batch on what `source` gives, as a file named "input.csv".
inline CommandRun RunBatchWith(ByteSource& source, const BatchSettings& settings) {
    std::ostringstream out;
    std::ostringstream err;
    const int status = RunBatch(source, "input.csv", out, err, settings);
    return {status, out.str(), err.str()};
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

}  // namespace kelvara::cli::test_support
