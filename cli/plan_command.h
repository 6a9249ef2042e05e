// kelvara-report --plan: how many patients a diagnostic accuracy study needs.
#pragma once

#include <ostream>
#include <span>
#include <string_view>

namespace kelvara::cli {

// Runs a study plan from the arguments (without the program name), among
// them "--plan KIND" (precision, exact, paired or auc), --json, --level L and
// the plan's own options:
//   precision  --sensitivity P and/or --specificity P, --prevalence P, --width E
//   exact      --sensitivity P or --specificity P, --minimum P, --power P
//   paired     --sensitivity P --sensitivity2 P, or --specificity P
//              --specificity2 P; [--discordant P], --power P, --prevalence P
//   auc        --auc A and --width W, or --auc A --power P [--minimum A0];
//              [--ratio K]
// A value is a fraction (0.9) or a percentage (90%). Writes the plan's table
// and its sentence for a protocol, or with --json one object, to `out`.
// Returns 0 done, 2 wrong usage or a value out of range (the reason on `err`,
// after "kelvara-report: ").
int RunPlanCommand(std::span<const std::string_view> args, std::ostream& out, std::ostream& err);

}  // namespace kelvara::cli
