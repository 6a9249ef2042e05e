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

// What wrong usage prints: every mode and option, as written out here.
inline constexpr std::string_view kExpectedUsage =
    "usage: kelvara-report [--json] [--ci] [--level L] [--method M] [--pretest P] [--] A B C D\n"
    "       kelvara-report --batch FILE [--ci] [--level L] [--method M] [--pretest P]\n"
    "                      [--jobs N]\n"
    "       kelvara-report --paired [--json] [--level L] [--method M] [--]\n"
    "                      S11 S10 S01 S00 R11 R10 R01 R00\n"
    "       kelvara-report --paired --batch FILE [--level L] [--method M] [--jobs N]\n"
    "       kelvara-report --pool FILE [--json] [--model glmm|reitsma] [--level L]\n"
    "                      [--method M] [--pretest P] [--svg forest|sroc]\n"
    "       kelvara-report --plan precision|exact|paired|auc|auc-paired [--json] [--level L]\n"
    "                      ...\n"
    "       kelvara-report --roc FILE [--json] [--reference COLUMN] [--test COLUMN]... ...\n"
    "       kelvara-report --help | --version\n";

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
