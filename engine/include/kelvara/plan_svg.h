// The study plans' small plots as SVG drawings, for the desktop window and
// the web page: how the number of patients moves with what the plan was
// given, around the chosen value. Plain C++, no Qt.
//   - precision: the patients with the disorder (or without it) against the
//     half-width, over a range around the chosen one, the chosen point
//     marked;
//   - exact: the power against the number of patients, the saw-tooth of the
//     binomial, with the power wanted as a line and the two answers (the
//     smallest n with the power, and the n from which every n has it)
//     marked;
//   - paired: the patients with the disorder (or without it) against the
//     difference between the two tests, the chosen difference marked;
//   - auc: the patients to recruit against the half-width (for a width) or
//     the expected area (for a power), the chosen one marked;
//   - auc-paired: the patients to recruit against the difference between
//     the two tests' areas, the chosen difference marked.
// Each is a whole <svg> element (no XML declaration) in a fixed frame of
// kPlanSvgWidth x kPlanSvgHeight units, black on white, its text in 12-unit
// sans-serif, with a <title> that states the plan's result. Every number in
// it is finite.
#pragma once

#include <string>

#include "kelvara/plan.h"

namespace kelvara {

inline constexpr double kPlanSvgWidth = 480;
inline constexpr double kPlanSvgHeight = 300;

std::string PrecisionPlanSvg(const PrecisionPlan& plan);
std::string ExactPlanSvg(const ExactPlan& plan);
std::string PairedPlanSvg(const PairedPlan& plan);
std::string AucPlanSvg(const AucPlan& plan);
std::string AucPairedPlanSvg(const AucPairedPlan& plan);

}  // namespace kelvara
