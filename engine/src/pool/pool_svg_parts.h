// What the forest and SROC plots of a pooling share: the words of their
// titles, the sizes of the studies' marks, and the drawing of a result that
// pooled nothing.
#pragma once

#include <string>
#include <string_view>

#include "kelvara/pool.h"

namespace kelvara::pool_svg_detail {

inline constexpr std::string_view kStudyColour = "#2166ac";
inline constexpr std::string_view kPooledColour = "#b2182b";
// The marks of the forest plot's axes, from 0 to 1.
inline constexpr double kTicks[] = {0, 0.2, 0.4, 0.6, 0.8, 1};

// A mark's label: "0", "0.2", "1".
std::string TickText(double tick);

// Whether an estimate and both its limits are finite.
bool Drawable(const PoolEstimate& e);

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

}  // namespace kelvara::pool_svg_detail
