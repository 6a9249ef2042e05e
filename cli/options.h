// The arguments of kelvara-report.
#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace kelvara::cli {

struct Options {
    bool json = false;
    bool ci = false;
    bool help = false;
    bool version = false;
    std::optional<std::string_view> batch;  // FILE, or "-" for standard input
    std::optional<unsigned> jobs;           // --jobs N, 1 to kMaxBatchJobs
    std::vector<std::string_view> cells;
};

// Reads the arguments (without the program name). Nothing when they are wrong:
// an unknown option, --batch without its FILE or given twice, --jobs without
// a number from 1 to kMaxBatchJobs, given twice or without --batch, --batch with
// cells or with --json, or other than four cells without --batch. --help and
// --version win over everything that follows them.
std::optional<Options> ParseOptions(std::span<const std::string_view> args);

}  // namespace kelvara::cli
