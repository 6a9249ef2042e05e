// What the forest and SROC plots of a pooling share: the words of their
// titles, the sizes of the studies' marks, the marks of a covariate's
// levels, and the drawing of a result that pooled nothing.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "kelvara/pool.h"
#include "kelvara/pool_covariate.h"

namespace kelvara::pool_svg_detail {

inline constexpr std::string_view kStudyColour = "#2166ac";
inline constexpr std::string_view kPooledColour = "#b2182b";
// The marks of the forest plot's axes, from 0 to 1.
inline constexpr double kTicks[] = {0, 0.2, 0.4, 0.6, 0.8, 1};

// A mark's label: "0", "0.2", "1".
std::string TickText(double tick);

// Whether an estimate and both its limits are finite.
bool Drawable(const PoolEstimate& e);

// "1 study", "16 studies".
std::string StudiesWords(std::size_t count);

// A proportion in percent as the nomogram labels one, with 0 and 1 as "0%"
// and "100%".
std::string PercentWords(double proportion);

// A proportion with its limits in words: "76.7% (95% CI 69.8–82.4%)",
// "100% (limits not defined)", "not defined".
std::string EstimateWords(const PoolEstimate& e, double level);

// The result in a sentence: "10 studies, bivariate binomial GLMM: summary
// sensitivity 76.7% (95% CI 69.8–82.4%), summary specificity 91.2% (95% CI
// 75.0–97.3%)", with the studies left out when there are any.
std::string ResultWords(const PoolResult& result);

// The size of a study's mark from its count and the largest count: its
// area in proportion to the count, `largest` the size of the largest, never
// below `smallest`.
double MarkSize(double count, double largestCount, double smallest, double largest);

// A small drawing, `what` ("Forest plot") and the result's error: the
// drawing of a result that pooled nothing.
std::string NothingPooledSvg(std::string_view what, std::string_view titleId,
                             const PoolResult& result);

// The text cut to `characters` characters with an ellipsis when longer.
std::string CutText(std::string_view text, std::size_t characters);

// The mark of a covariate's level at `index` centred at (x, y), of about
// radius r: a circle, a square, a triangle or a diamond in turn, as the ROC
// plots mark their tests; `paint` holds its other attributes, each with its
// leading blank. A polygon's corners average to (x, y).
void AppendLevelMark(std::string& out, std::size_t index, double x, double y, double r,
                     std::string_view className, std::string_view paint);

// For each study pooled with the covariate, the index of its level in
// result.levels (categorical); empty for a continuous covariate.
std::vector<std::size_t> LevelOfStudies(const CovariateResult& result);

// A level's name as the plots show it: its label (categorical) or "at the
// lowest age 31.5" (continuous).
std::string LevelName(const CovariateResult& result, const CovariateLevel& level);

// The levels in a sentence, for a plot's title: "by setting, bivariate
// binomial GLMM: clinic (4 studies), summary sensitivity 80.1% (95% CI
// 70.2–87.3%), summary specificity ...; hospital (5 studies), ...".
std::string LevelsWords(const CovariateResult& result);

// The drawing of a covariate's result that failed, as NothingPooledSvg's.
std::string NothingPooledSvg(std::string_view what, std::string_view titleId,
                             const CovariateResult& result);

}  // namespace kelvara::pool_svg_detail
