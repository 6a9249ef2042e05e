/*
 * Turns probabilities and likelihood ratios into vertical positions on the three scales of a
 * nomogram, all measured in logits from one centre line. The constructor fixes the centre and the
 * drawing units per logit, so `kNomogramHighestProbability` lands on `bottom` of the pre-test
 * scale and on `top` of the post-test scale. The ratio scale sits halfway between, at half the
 * units per log. So a straight line through a pre-test point and a ratio point meets the post-test
 * scale at the posterior.
 */
#include "kelvara/nomogram_geometry.h"

#include <cmath>
#include <string_view>

#include "kelvara/number_format.h"

namespace kelvara {

namespace {

// The marks, as they are written: the probabilities in percent.
constexpr std::string_view kProbabilityMarks[] = {
    "0.1", "0.2", "0.5", "1",  "2",  "5",  "10", "20",   "30",   "40",  "50",
    "60",  "70",  "80",  "90", "95", "98", "99", "99.5", "99.8", "99.9"};
constexpr std::string_view kRatioMarks[] = {
    "0.001", "0.002", "0.005", "0.01", "0.02", "0.05", "0.1", "0.2", "0.5", "1",
    "2",     "5",     "10",    "20",   "50",   "100",  "200", "500", "1000"};

}  // namespace

double Logit(double probability) {
    // log p - log(1 - p); `log1p` keeps 1 - p accurate for small p. p = 0.5 gives 0.
    return std::log(probability) - std::log1p(-probability);
}

NomogramGeometry::NomogramGeometry(double left, double top, double right, double bottom)
    : left_(left),
      right_(right),
      centre_((top + bottom) / 2),
      unitsPerLogit_((bottom - top) / (2 * Logit(kNomogramHighestProbability))) {}

double NomogramGeometry::PreTestY(double probability) const {
    return centre_ + unitsPerLogit_ * Logit(probability);
}

double NomogramGeometry::RatioY(double ratio) const {
    // Half the units: the middle scale is midway, so it carries half of the pre-to-post logit
    // step.
    return centre_ - unitsPerLogit_ / 2 * std::log(ratio);
}

double NomogramGeometry::PostTestY(double probability) const {
    return centre_ - unitsPerLogit_ * Logit(probability);
}

NomogramPoint NomogramGeometry::PreTestPoint(double probability) const {
    return {PreTestX(), PreTestY(probability)};
}

NomogramPoint NomogramGeometry::PostTestPoint(double probability, double ratio) const {
    // The line from the left scale through the middle one, carried on by the
    // same distance again.
    return {PostTestX(), 2 * RatioY(ratio) - PreTestY(probability)};
}

std::vector<NomogramTick> NomogramGeometry::ProbabilityTicks() {
    std::vector<NomogramTick> ticks;
    for (const std::string_view mark : kProbabilityMarks) {
        // Reads the tick's value from its own text with "e-2" appended ("0.5" gives 0.005), so
        // value and label come from one decimal string.
        ticks.push_back({TextToNumber(std::string(mark) + "e-2"), std::string(mark)});
    }
    return ticks;
}

std::vector<NomogramTick> NomogramGeometry::RatioTicks() {
    std::vector<NomogramTick> ticks;
    for (const std::string_view mark : kRatioMarks) {
        ticks.push_back({TextToNumber(mark), std::string(mark)});
    }
    return ticks;
}

}  // namespace kelvara
