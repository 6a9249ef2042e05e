// kelvara-report --pool: the studies of one test, pooled.
#pragma once

#include <ostream>
#include <span>
#include <string>
#include <string_view>

#include "report_command.h"

namespace kelvara::cli {

// The usage lines of --pool.
inline constexpr std::string_view kPoolUsage =
    "usage: kelvara-report --pool FILE [--json] [--model glmm|reitsma] [--level L]\n"
    "                      [--method M] [--pretest P] [--svg forest|sroc]\n"
    "                      [--covariate NAME [--categorical] [--baseline LEVEL]\n"
    "                       [--separate] [--comparative]]\n";

// Appends the help of --pool, --model and --svg to `help`.
void AppendPoolHelp(std::string& help);

// Runs --pool with all the command's arguments (without the program name;
// "--pool FILE" among them, FILE "-" for standard input from `streams`): the
// studies' CSV, read by --batch's rules, pooled with --model (default glmm)
// at --level, each study's interval by --method. Writes the studies' table,
// the model and its notes and the "Pooled Estimates" table (CR LF line
// ends), with --pretest P the post-test section from the pooled likelihood
// ratios; or with --json one JSON object (with --pretest its "posttest"
// member); or with --svg the forest or SROC plot as SVG.
// Returns 0 done, 2 wrong usage or a bad option value, 3 a bad row (each
// reported as --batch does, nothing pooled), 4 the input cannot be read,
// 5 nothing can be pooled (fewer than two usable studies).
// With --covariate NAME (and --categorical, --baseline, --separate,
// --comparative) the pooling adds the covariate's analysis
// (kelvara/pool_covariate.h): 3 also when no column or level is so named,
// 5 when the covariate cannot be modelled.
int RunPoolCommand(std::span<const std::string_view> args, std::ostream& out, std::ostream& err,
                   const CommandStreams& streams = {});

}  // namespace kelvara::cli
