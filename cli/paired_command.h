// kelvara-report --paired: two tests done on the same patients, compared.
#pragma once

#include <ostream>
#include <span>
#include <string_view>

#include "report_command.h"

namespace kelvara::cli {

// The usage lines of --paired.
inline constexpr std::string_view kPairedUsage =
    "usage: kelvara-report --paired [--json] [--level L] [--method M] [--] "
    "S11 S10 S01 S00 R11 R10 R01 R00\n"
    "       kelvara-report --paired --batch FILE [--level L] [--method M] [--jobs N]\n";

// Runs --paired with all the command's arguments (without the program name;
// "--paired" among them): the eight counts s11 s10 s01 s00 r11 r10 r01 r00,
// and --json, --level L and --method M (each also as --name=VALUE). Writes the
// two tests' tables and the comparison's, CR LF line ends, or with --json
// one JSON object, to `out`. Returns 0 done, 2 wrong usage, a bad level or
// method, or a bad count or table (the reason on `err`).
//
// With --batch FILE (or - for standard input, read from `streams`) and no
// counts, and --jobs N: one comparison per CSV row as RunPairedBatch writes
// them, with its exit status (3 a bad row, 4 the input cannot be read).
int RunPairedCommand(std::span<const std::string_view> args, std::ostream& out, std::ostream& err,
                     const CommandStreams& streams = {});

}  // namespace kelvara::cli
