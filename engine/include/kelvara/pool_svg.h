// The pictures of a pooling as SVG drawings, for the window, the page and
// kelvara-report --svg: the paired forest plot and the summary ROC (SROC)
// plot. Each is a whole <svg> element (no XML declaration), black and two
// colours on white, its text in 12-unit sans-serif, with a <title> that says
// the result in words. The same bytes on every platform, and every number in
// it finite on any result. Plain C++, no Qt.
#pragma once

#include <string>

#include "kelvara/pool.h"
#include "kelvara/pool_covariate.h"

namespace kelvara {

// The paired forest plot: a row per study with its id, its counts (TP, FP,
// FN, TN) and its sensitivity and specificity with their limits, in numbers
// and on two panels (sensitivity left, specificity right), where a square's
// area grows with the study's diseased (non-diseased) and a line spans its
// interval; under each panel the pooled estimate as a diamond over its
// limits. Its width follows the widest id (cut at 24 characters) and
// counts, its height grows with the rows. A result that pooled nothing gives
// a small drawing that says why.
std::string PoolForestSvg(const PoolResult& result);

// The SROC plot: ROC space (sensitivity against 1 - specificity, both 0 to
// 1), each study a circle at its (1 - Sp, Se) whose area grows with its
// size, the summary point, the confidence region (solid) and the prediction
// region (dashed) at the result's level, the HSROC curve over the range of
// the studies' false positive rates, and a key. A fixed frame of
// kPoolSrocWidth x kPoolSrocHeight units. A result that pooled nothing gives
// a small drawing that says why.
std::string PoolSrocSvg(const PoolResult& result);

// The forest plot of a pooling with a covariate. Categorical: the studies
// grouped by level, each level a heading row (its label and number of
// studies), its studies' rows in the file's order and a summary row with
// the level's diamonds. Continuous: the studies in the order of the
// covariate's value, shown in a column after the id, then the summary at
// its lowest, mean and highest values, each with its diamonds. A result
// that failed gives a small drawing that says why.
std::string CovariateForestSvg(const CovariateResult& result);

// The SROC plot of a pooling with a covariate, in PoolSrocSvg's frame: the
// summary point with its confidence region (thick) and prediction region
// (thin) of each level (categorical) or of the covariate's lowest, mean and
// highest values (continuous, joined by the path of the summary point
// between them), told apart by colour, mark and dashes so that they read in
// black and white; the studies' marks in their level's shape and colour
// (continuous: circles); a key naming the levels. A result that failed
// gives a small drawing that says why.
std::string CovariateSrocSvg(const CovariateResult& result);

inline constexpr double kPoolSrocWidth = 720;
inline constexpr double kPoolSrocHeight = 520;

}  // namespace kelvara
