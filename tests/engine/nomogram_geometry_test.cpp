#include "kelvara/nomogram_geometry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kelvara {
namespace {

// The post-test probability by Bayes' theorem in odds form, written out.
double PostTest(double p, double ratio) {
    const double odds = p / (1 - p) * ratio;
    return odds / (1 + odds);
}

// Where a point lies on a straight line through two others: the y of the
// line through `from` and `through` at x.
double YOnLine(NomogramPoint from, NomogramPoint through, double x) {
    return from.y + (through.y - from.y) * (x - from.x) / (through.x - from.x);
}

struct LineCase {
    double p;
    double ratio;
};

void PrintTo(const LineCase& k, std::ostream* os) {
    *os << "p " << k.p << ", LR " << k.ratio;
}

class NomogramLines : public ::testing::TestWithParam<LineCase> {};

TEST_P(NomogramLines, TheLineThroughPAndTheRatioMeetsThePostTestScaleAtBayesResult) {
    const LineCase k = GetParam();
    const NomogramGeometry geometry(40, 30, 440, 630);
    const NomogramPoint pre{geometry.PreTestX(), geometry.PreTestY(k.p)};
    const NomogramPoint ratio{geometry.RatioX(), geometry.RatioY(k.ratio)};
    const double expected = geometry.PostTestY(PostTest(k.p, k.ratio));
    EXPECT_NEAR(YOnLine(pre, ratio, geometry.PostTestX()), expected, 1e-9);
    const NomogramPoint end = geometry.PostTestPoint(k.p, k.ratio);
    EXPECT_EQ(end.x, geometry.PostTestX());
    EXPECT_NEAR(end.y, expected, 1e-9);
    const NomogramPoint start = geometry.PreTestPoint(k.p);
    EXPECT_EQ(start.x, pre.x);
    EXPECT_EQ(start.y, pre.y);
}

INSTANTIATE_TEST_SUITE_P(Lines, NomogramLines,
                         ::testing::Values(LineCase{0.12, 3.4615}, LineCase{0.12, 0.3},
                                           LineCase{0.5, 1}, LineCase{0.01, 1000},
                                           LineCase{0.999, 0.001}, LineCase{0.3, 17.5},
                                           LineCase{0.85, 0.05}));

TEST(NomogramGeometry, ScalesRunTheirWholeRangeTheRightWayRound) {
    const double top = 30;
    const double bottom = 630;
    const NomogramGeometry geometry(40, top, 440, bottom);
    // The probability scales fill the height: pre-test 0.1% at the top,
    // post-test 99.9% at the top.
    EXPECT_NEAR(geometry.PreTestY(0.001), top, 1e-9);
    EXPECT_NEAR(geometry.PreTestY(0.999), bottom, 1e-9);
    EXPECT_NEAR(geometry.PostTestY(0.999), top, 1e-9);
    EXPECT_NEAR(geometry.PostTestY(0.001), bottom, 1e-9);
    EXPECT_NEAR(geometry.PreTestY(0.5), (top + bottom) / 2, 1e-9);
    EXPECT_NEAR(geometry.RatioY(1), (top + bottom) / 2, 1e-9);
    EXPECT_EQ(geometry.RatioX(), 240);
    // The ratio scale, at half the units per natural log, spans ln(1000) /
    // logit(0.999) of half the height each way: 1000 up, 0.001 down.
    const double half = (bottom - top) / 2;
    const double reach = half * std::log(1000.0) / (2 * std::log(0.999 / 0.001));
    EXPECT_NEAR(geometry.RatioY(1000), (top + bottom) / 2 - reach, 1e-9);
    EXPECT_NEAR(geometry.RatioY(0.001), (top + bottom) / 2 + reach, 1e-9);
    // Logit spacing: 10% and 90% equally far from 50%.
    EXPECT_NEAR(geometry.PreTestY(0.1) + geometry.PreTestY(0.9), top + bottom, 1e-9);
}

TEST(NomogramGeometry, MarksSpanTheScalesInOrder) {
    const auto probabilities = NomogramGeometry::ProbabilityTicks();
    ASSERT_FALSE(probabilities.empty());
    EXPECT_EQ(probabilities.front().value, kNomogramLowestProbability);
    EXPECT_EQ(probabilities.back().value, kNomogramHighestProbability);
    EXPECT_EQ(probabilities.front().label, "0.1");
    for (std::size_t i = 1; i < probabilities.size(); ++i) {
        EXPECT_LT(probabilities[i - 1].value, probabilities[i].value);
        EXPECT_NEAR(probabilities[i].value * 100, std::stod(probabilities[i].label), 1e-12);
    }
    const auto ratios = NomogramGeometry::RatioTicks();
    ASSERT_FALSE(ratios.empty());
    EXPECT_EQ(ratios.front().value, kNomogramLowestRatio);
    EXPECT_EQ(ratios.back().value, kNomogramHighestRatio);
    for (std::size_t i = 1; i < ratios.size(); ++i) {
        EXPECT_LT(ratios[i - 1].value, ratios[i].value);
        EXPECT_EQ(ratios[i].value, std::stod(ratios[i].label));
    }
}

}  // namespace
}  // namespace kelvara

namespace kelvara {
namespace {

// The major marks are labelled first; a minor one only a line's height away
// from every label already placed.
TEST(NomogramGeometry, MajorMarksAreLabelledFirstAndLabelsNeverCrowd) {
    const std::vector<NomogramTick> ticks = {
        {1, "a", false}, {2, "b", true}, {3, "c", false}, {4, "d", true}, {5, "e", false}};
    const std::vector<double> positions = {0, 5, 20, 40, 49.5};
    EXPECT_EQ(MarksToLabel(ticks, positions, 10), (std::vector<std::size_t>{1, 3, 2}));
    // Two major marks closer than a line: the first keeps its label.
    const std::vector<double> close = {0, 5, 20, 8, 60};
    EXPECT_EQ(MarksToLabel(ticks, close, 10), (std::vector<std::size_t>{1, 2, 4}));
}

}  // namespace
}  // namespace kelvara
