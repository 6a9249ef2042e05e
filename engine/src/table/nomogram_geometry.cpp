/*
 * Maps probabilities and likelihood ratios to positions on the three vertical scales of a Fagan
 * nomogram, working in log-odds. The constructor fixes the centre and the units per logit from the
 * drawing box, so that the highest probability reaches the box's edge. PreTestY, RatioY and
 * PostTestY place values on their scales, and PostTestPoint extends the line from a pre-test point
 * through a ratio to the post-test scale. ProbabilityTicks and RatioTicks build marks from the
 * text tables, and MarksToLabel picks the marks to label without overlap.
 */
#include "kelvara/nomogram_geometry.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string_view>

#include "kelvara/number_format.h"
#include "../common/portable_math.h"

namespace kelvara {

namespace {

// The marks, as they are written (the probabilities in percent), and
// whether each is major.
struct Mark {
    std::string_view text;
    bool major;
};
constexpr Mark kProbabilityMarks[] = {
    {"0.1", true},   {"0.2", false},  {"0.5", false}, {"1", true},   {"2", false},  {"5", false},
    {"10", true},    {"20", false},   {"30", false},  {"40", false}, {"50", true},  {"60", false},
    {"70", false},   {"80", false},   {"90", true},   {"95", false}, {"98", false}, {"99", true},
    {"99.5", false}, {"99.8", false}, {"99.9", true}};
constexpr Mark kRatioMarks[] = {{"0.001", true}, {"0.002", false}, {"0.005", false}, {"0.01", true},
                                {"0.02", false}, {"0.05", false},  {"0.1", true},    {"0.2", false},
                                {"0.5", false},  {"1", true},      {"2", false},     {"5", false},
                                {"10", true},    {"20", false},    {"50", false},    {"100", true},
                                {"200", false},  {"500", false},   {"1000", true}};

}  // namespace

// log(p) minus log(1 - p), the log-odds; Log1p keeps its precision for small p. For example, p =
// 0.5 gives 0.
double Logit(double probability) {
    return Log(probability) - Log1p(-probability);
}

// The height is split over twice the highest probability's logit. PreTestY of that probability
// therefore lands exactly on bottom and PostTestY of it on top.
NomogramGeometry::NomogramGeometry(double left, double top, double right, double bottom)
    : left_(left),
      right_(right),
      centre_((top + bottom) / 2),
      unitsPerLogit_((bottom - top) / (2 * Logit(kNomogramHighestProbability))) {}

// SVG y grows downwards, so higher pre-test probabilities sit lower. The post-test scale is the
// mirror image, with high probabilities at the top.
double NomogramGeometry::PreTestY(double probability) const {
    return centre_ + unitsPerLogit_ * Logit(probability);
}

// The ratio scale has half the slope of the probability scales and ratio 1 sits at the centre. The
// midpoint construction in PostTestPoint therefore adds log(ratio) to the pre-test logit.
double NomogramGeometry::RatioY(double ratio) const {
    return centre_ - unitsPerLogit_ / 2 * Log(ratio);
}

double NomogramGeometry::PostTestY(double probability) const {
    return centre_ - unitsPerLogit_ * Logit(probability);
}

NomogramPoint NomogramGeometry::PreTestPoint(double probability) const {
    return {PreTestX(), PreTestY(probability)};
}

// 2·RatioY − PreTestY works out to centre − unitsPerLogit·(logit(p) + log(ratio)), which is
// PostTestY of the post-test odds pre-odds × ratio. For ratio 1 it returns PostTestY(p).
NomogramPoint NomogramGeometry::PostTestPoint(double probability, double ratio) const {
    // The line from the left scale through the middle one, carried on by the
    // same distance again.
    return {PostTestX(), 2 * RatioY(ratio) - PreTestY(probability)};
}

// Appending "e-2" to the text shifts the decimal point, so "0.1" becomes 0.001 exactly as that
// decimal would be read.
std::vector<NomogramTick> NomogramGeometry::ProbabilityTicks() {
    std::vector<NomogramTick> ticks;
    for (const Mark& mark : kProbabilityMarks) {
        ticks.push_back(
            {TextToNumber(std::string(mark.text) + "e-2"), std::string(mark.text), mark.major});
    }
    return ticks;
}

std::vector<NomogramTick> NomogramGeometry::RatioTicks() {
    std::vector<NomogramTick> ticks;
    for (const Mark& mark : kRatioMarks) {
        ticks.push_back({TextToNumber(mark.text), std::string(mark.text), mark.major});
    }
    return ticks;
}

// Indices of ticks and positions must match one to one. Major marks are tried first, and
// stable_partition keeps scale order within each group. A mark is kept only if no kept mark lies
// within lineHeight of it. The result is in acceptance order, not sorted.
std::vector<std::size_t> MarksToLabel(std::span<const NomogramTick> ticks,
                                      std::span<const double> positions, double lineHeight) {
    std::vector<std::size_t> order(ticks.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_partition(order.begin(), order.end(),
                          [&](std::size_t i) { return ticks[i].major; });
    std::vector<std::size_t> placed;
    for (const std::size_t i : order) {
        const bool crowded = std::any_of(placed.begin(), placed.end(), [&](std::size_t other) {
            return std::fabs(positions[other] - positions[i]) < lineHeight;
        });
        if (!crowded) {
            placed.push_back(i);
        }
    }
    return placed;
}

}  // namespace kelvara
