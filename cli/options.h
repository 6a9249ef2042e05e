// The arguments of kelvara-report.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kelvara/intervals.h"

namespace kelvara::cli {

struct Options {
    bool json = false;
    bool ci = false;
    bool help = false;
    bool version = false;
    std::optional<std::string_view> batch;  // FILE, or "-" for standard input
    std::optional<unsigned> jobs;           // --jobs N, 1 to kMaxBatchJobs
    // The texts of --level and --method, read by ReadIntervalOptions.
    std::optional<std::string_view> level;
    std::optional<std::string_view> method;
    std::optional<std::string_view> pretest;  // --pretest P, as given
    std::vector<std::string_view> cells;
};

// Reads the arguments (without the program name). Nothing when they are wrong:
// an unknown option, --batch, --level, --method or --pretest without its
// value or given twice, --jobs without a number from 1 to kMaxBatchJobs, given
// twice or without --batch, --batch with cells or with --json, or other than
// four cells without --batch. --help and --version win over everything that
// follows them.
std::optional<Options> ParseOptions(std::span<const std::string_view> args);

// The number of --jobs: digits only, a whole number from 1 to kMaxBatchJobs.
std::optional<unsigned> ParseJobs(std::string_view text);

// "-5", "-.5" and "-0" are numbers given as operands (cells or counts), not
// options.
bool LooksLikeNegativeNumber(std::string_view arg);

// Takes the value of option `name` at args[i], given as "--name VALUE" (then
// `i` moves to the value) or "--name=VALUE", into `slot`. False when args[i]
// is not that option; sets `bad` for the option without its value, with an
// empty one, or given twice.
bool TakeOptionValue(std::string_view name, std::span<const std::string_view> args, std::size_t& i,
                     std::optional<std::string_view>& slot, bool& bad);

// Takes a flag given once: true when args[i] is option `name` (then `flag`
// is set; `bad` when it was set already).
bool TakeFlag(std::string_view name, std::string_view arg, bool& flag, bool& bad);

// The interval options that --level and --method choose (the defaults for
// those not given). Nothing, with the one-line reason in `error`, for a level
// ParseLevel does not take, a method name ParseProportionMethod does not
// know, or either option without --ci.
std::optional<IntervalOptions> ReadIntervalOptions(const Options& options, std::string& error);

// The interval options of a --level and a --method text, each when given;
// nothing, with the one-line reason in `error`, for a level ParseLevel does
// not take or a method name ParseProportionMethod does not know.
std::optional<IntervalOptions> ReadLevelAndMethod(std::optional<std::string_view> levelText,
                                                  std::optional<std::string_view> methodText,
                                                  std::string& error);

}  // namespace kelvara::cli
