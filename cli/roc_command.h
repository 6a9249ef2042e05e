// kelvara-report --roc: ROC analysis of measured tests from one row per
// patient.
#pragma once

#include <ostream>
#include <span>
#include <string>
#include <string_view>

#include "report_command.h"

namespace kelvara::cli {

// The usage lines of --roc.
inline constexpr std::string_view kRocUsage =
    "usage: kelvara-report --roc FILE [--json] [--reference COLUMN] [--positive LABEL]\n"
    "                      [--test COLUMN]... [--direction [NAME=]lower|higher]...\n"
    "                      [--cutoff [NAME=]V]... [--bands [NAME=]V,V,...]...\n"
    "                      [--partial-auc specificity|sensitivity:FROM:TO]\n"
    "                      [--auc-interval delong|logit|hanley-mcneil]\n"
    "                      [--prevalence P] [--cost-ratio R] [--criteria] [--level L]\n"
    "                      [--method M] [--pretest P] [--ci] [--svg roc|dot|criterion]\n"
    "                      [--group COLUMN]\n";

// Appends the help of --roc and its options to `help`.
void AppendRocHelp(std::string& help);

// Runs --roc with all the command's arguments (without the program name;
// "--roc FILE" among them, FILE "-" for standard input from `streams`): the
// patients' CSV read line by line, each test's curve, area and cut-offs
// written as text (CR LF line ends) or with --json one JSON object; with
// --cutoff the 2 x 2 table at that criterion and its whole report, the
// bytes `kelvara-report A B C D` writes with the same --json, --ci,
// --level, --method and --pretest.
// Returns 0 done, 1 the cut-off's table has no data, 2 wrong usage or a bad
// option value, 3 a bad line (each reported, nothing analysed), 4 the input
// cannot be read, 5 a test without patients with or without the disorder.
int RunRocCommand(std::span<const std::string_view> args, std::ostream& out, std::ostream& err,
                  const CommandStreams& streams = {});

}  // namespace kelvara::cli
