// The pieces of the SROC plot, shared by the plain plot and the plot by a
// covariate's level.
#pragma once

#include <string>
#include <vector>

#include "kelvara/pool.h"
#include "kelvara/pool_svg.h"
#include "kelvara/roc_space_svg.h"

namespace kelvara::pool_svg_detail {

// ROC space: a square from (left, top), 1 - specificity to the right and
// sensitivity up, its upright title centred kSrocYTitleX from the left; the
// key right of it, from kSrocKeyX to the drawing's right edge.
inline constexpr RocSpaceFrame kSrocFrame{64, 20, 440};
inline constexpr double kSrocYTitleX = 18;
inline constexpr double kSrocKeyX = 64 + 440 + 24;
inline constexpr double kSrocKeyLine = 20;
inline constexpr double kSrocSwatch = 28;
inline constexpr double kSrocLargestCircle = 12;  // radius of the largest study's mark
inline constexpr double kSrocSmallestCircle = 2.5;
inline constexpr int kSrocRegionPoints = 120;

// The points of a region or curve in ROC space as a points="" value, those
// not finite left out.
std::string SrocPointsOf(const std::vector<RocPoint>& points);

}  // namespace kelvara::pool_svg_detail
