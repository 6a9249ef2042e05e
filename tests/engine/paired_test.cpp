/*
 * Checks the paired comparison against published figures for Tango's, Newcombe's and the CASS
 * examples, then against independent computations: the score interval found by bisection and
 * Newcombe's method 10 from paired_reference.h, McNemar's p values from binomial terms summed
 * directly, and the relative measures' log variances by a numerical delta method. Each test's own
 * summary is compared with single-table formulas built from the paired counts. Exchanging test 1
 * and test 2 must negate every difference and invert every ratio, exactly or within rounding.
 */
#include "kelvara/paired.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "binomial.h"
#include "paired_reference.h"

namespace kelvara {
namespace {

namespace ref = paired_reference;
using Cells = std::array<double, kPairedCellCount>;

// The CASS data (Weiner et al. 1979): exercise test as test 1, chest-pain
// history as test 2.
constexpr PairedTable kCass{473, 29, 81, 25, 22, 46, 44, 151};

// A value as published, to its last shown decimal.
void ExpectPublished(double value, double published, int decimals) {
    // The tolerance is half a unit in the last published decimal, 0.00005 for 4 decimals, with
    // 1e-12 added so a value lying exactly on the rounding boundary still passes.
    EXPECT_NEAR(value, published, 0.5 * std::pow(10.0, -decimals) + 1e-12) << published;
}

// The arguments are both, test 1 only, test 2 only, neither: n = 32 and (3 - 9) / 32 = -0.1875, so
// Tango's published limits appear negated and exchanged.
TEST(PairedPublished, TangosExample) {
    // Tango (1998): 9 and 3 discordant pairs of 32, his difference 0.1875
    // (-0.0271, 0.3897); here test 2 - test 1, so the sign is turned.
    const PairedDifference d = ComparePairedProportions(20, 9, 3, 0);
    ExpectPublished(d.tango.estimate, -0.1875, 4);
    ExpectPublished(d.tango.lower, -0.3897, 4);
    ExpectPublished(d.tango.upper, 0.0271, 4);
}

// Here n = 50 and (2 - 12) / 50 = -0.2, so Newcombe's limits of p1 - p2 become -0.3404 to -0.0569.
TEST(PairedPublished, NewcombesExample) {
    // Newcombe (1998): 36, 12, 2, 0; his p1 - p2 = 0.2 (0.0569, 0.3404).
    const PairedDifference d = ComparePairedProportions(36, 12, 2, 0);
    ExpectPublished(d.tango.estimate, -0.2, 4);
    ExpectPublished(d.newcombe.lower, -0.3404, 4);
    ExpectPublished(d.newcombe.upper, -0.0569, 4);
}

// From the counts: (81 - 29) / 608 = 0.0855; the chi-square is 52^2 / 110 = 24.58, and with
// continuity correction 51^2 / 110 = 23.65; relative sensitivity is 554 / 502 = 1.1036.
TEST(PairedPublished, CassData) {
    const PairedComparison c = ComparePairedTests(kCass);
    ExpectPublished(c.sensitivity.tango.estimate, 0.0855, 4);
    ExpectPublished(c.sensitivity.tango.lower, 0.0528, 4);
    ExpectPublished(c.sensitivity.tango.upper, 0.1197, 4);
    ExpectPublished(c.sensitivity.newcombe.lower, 0.0523, 4);
    ExpectPublished(c.sensitivity.newcombe.upper, 0.1193, 4);
    EXPECT_NEAR(c.sensitivity.mcnemar.exact, 7.29e-7, 0.005e-7);
    ExpectPublished(c.sensitivity.mcnemar.chiSquare, 24.58, 2);
    ExpectPublished(c.sensitivity.mcnemar.chiSquareCorrected, 23.65, 2);
    const struct {
        RelativeMeasure measure;
        double estimate, lower, upper;
    } published[] = {
        {RelativeMeasure::Sensitivity, 1.1036, 1.0614, 1.1475},
        {RelativeMeasure::FalsePositiveFraction, 0.9706, 0.7354, 1.2811},
        {RelativeMeasure::LRNegative, 0.5043, 0.3782, 0.6724},
    };
    // Only these three ratios have published values to check against.
    for (const auto& row : published) {
        const PairedInterval& r = c.Relative(row.measure);
        ASSERT_TRUE(r.defined);
        ExpectPublished(r.estimate, row.estimate, 4);
        ExpectPublished(r.lower, row.lower, 4);
        ExpectPublished(r.upper, row.upper, 4);
    }
}

// Tables for the independent checks: ordinary, small, lopsided, one-sided
// discordance, all pairs discordant, no discordant pairs, a zero marginal.
const std::vector<std::array<double, 4>> kPairs = {
    {473, 29, 81, 25},
    {20, 9, 3, 0},
    {36, 12, 2, 0},
    {5, 0, 7, 3},
    {0, 4, 0, 9},
    {0, 5, 7, 0},
    {10, 0, 0, 10},
    {0, 0, 0, 6},
    {1, 0, 0, 0},
    {0, 0, 1, 0},
    {3, 1, 1, 3},
    {0, 0, 12, 0},
    {2, 300, 1, 4},
    {90, 1, 0, 2},
    {1e6, 3e3, 4e3, 2e6},
    // Nearly all pairs one way: the limits close to -1 and to 1.
    {9, 2, 2.5e9, 7},
    {9, 2.5e9, 2, 7},
};

// Covers every table of kPairs at four levels, including the lopsided ones whose limits come close
// to -1 and to 1; the 1e-9 tolerance leaves room for the reference's bisection.
TEST(PairedTango, MatchesTheScoreTestInvertedByBisection) {
    for (const double level : {0.5, 0.9, 0.95, 0.999}) {
        const double z = NormalPointForLevel(level);
        for (const auto& [both, only1, only2, neither] : kPairs) {
            const double n = both + only1 + only2 + neither;
            const Limits got = TangoInterval(only1, only2, n, z);
            const Limits want = ref::ScoreInterval(only1, only2, n, z);
            EXPECT_NEAR(got.lower, want.lower, 1e-9) << both << " " << only1 << " " << only2;
            EXPECT_NEAR(got.upper, want.upper, 1e-9) << both << " " << only1 << " " << only2;
        }
    }
}

TEST(PairedNewcombe, MatchesMethod10FromItsDefinition) {
    for (const double level : {0.5, 0.95, 0.999}) {
        const double z = NormalPointForLevel(level);
        for (const auto& [both, only1, only2, neither] : kPairs) {
            // Newcombe's own orientation is p1 - p2: test 1 - test 2.
            const Limits want = ref::NewcombeMethod10(both, only1, only2, neither, z);
            const Limits got = NewcombePairedInterval(both, only1, only2, neither, z);
            EXPECT_NEAR(got.lower, -want.upper, 1e-12) << both << " " << only1 << " " << only2;
            EXPECT_NEAR(got.upper, -want.lower, 1e-12) << both << " " << only1 << " " << only2;
        }
    }
}

// The exact p doubles P[X <= low] for X ~ Bin(m, 1/2) and caps it at 1; the mid-p counts the
// observed term once, 2 P[X < low] + P[X = low]. For 0 and 0 pairs, m = 0 and P[X = 0] = 1, so
// both p values are 1 and no chi-square is defined.
TEST(PairedMcNemar, MatchesTheBinomialSummedTermByTerm) {
    const std::array<double, 2> cases[] = {{29, 81}, {9, 3}, {0, 0}, {0, 1},   {5, 5},
                                           {0, 40},  {1, 1}, {7, 8}, {46, 44}, {100, 160}};
    for (const auto& [only1, only2] : cases) {
        const double m = only1 + only2;
        const double low = std::min(only1, only2);
        double below = 0;  // P[X < low]
        for (double k = 0; k < low; ++k) {
            below += ref::BinomialHalf(m, k);
        }
        const double at = ref::BinomialHalf(m, low);
        const McNemarTest test = McNemar(only1, only2);
        // The tolerances add an absolute 1e-12 to a relative 1e-9, so tiny p values are still
        // checked at their own scale.
        EXPECT_NEAR(test.exact, std::min(1.0, 2 * (below + at)), 1e-12 + 1e-9 * test.exact);
        EXPECT_NEAR(test.midp, std::min(1.0, 2 * below + at), 1e-12 + 1e-9 * test.midp);
        EXPECT_EQ(test.discordant, m);
        EXPECT_EQ(test.chiSquareDefined, m > 0);
        if (m > 0) {
            const double chi = (only1 - only2) * (only1 - only2) / m;
            EXPECT_NEAR(test.chiSquare, chi, 1e-12 * chi);
            // The chi-square with one degree of freedom is a squared normal.
            EXPECT_NEAR(test.asymptotic,
                        2 * (1 - 0.5 * std::erfc(-std::sqrt(chi) / std::sqrt(2.0))), 1e-12);
        }
    }
}

// Far out in the tail, and with a million discordant pairs and more: the
// binomial's tails summed term by term, P[X <= low] as P[X >= m - low].
TEST(PairedMcNemar, FarTailsAndManyPairsMatchTheBinomialSummed) {
    // The counts are 64-bit integers for the functions from binomial.h and are converted to double
    // only for McNemar.
    const std::array<std::int64_t, 2> cases[] = {
        {30, 1080}, {900, 1}, {499000, 501000}, {999000, 1001500}};
    for (const auto& [only1, only2] : cases) {
        const std::int64_t m = only1 + only2;
        const std::int64_t low = std::min(only1, only2);
        const double atMost = reference::BinomialUpperTail(m, m - low, 0.5);
        const double at = reference::BinomialProbability(m, low, 0.5);
        const McNemarTest test = McNemar(static_cast<double>(only1), static_cast<double>(only2));
        // Only relative tolerances are used: in the far-tail cases the p values are far below
        // 1e-12, where an absolute bound would check nothing.
        EXPECT_NEAR(test.exact, 2 * atMost, 1e-9 * test.exact) << only1 << " " << only2;
        EXPECT_NEAR(test.midp, 2 * atMost - at, 1e-9 * test.midp) << only1 << " " << only2;
    }
}

// Each relative measure as a function of the eight cells, from the tests'
// own accuracy written out.
double Measure(RelativeMeasure measure, const Cells& x) {
    const double nD = x[0] + x[1] + x[2] + x[3];
    const double nN = x[4] + x[5] + x[6] + x[7];
    const double tpf1 = (x[0] + x[1]) / nD;
    const double tpf2 = (x[0] + x[2]) / nD;
    const double fpf1 = (x[4] + x[5]) / nN;
    const double fpf2 = (x[4] + x[6]) / nN;
    const double ppv1 = (x[0] + x[1]) / (x[0] + x[1] + x[4] + x[5]);
    const double ppv2 = (x[0] + x[2]) / (x[0] + x[2] + x[4] + x[6]);
    // A test's NPV counts its negatives: test 1 is negative in x[2] and x[3] with the disorder and
    // in x[6] and x[7] without.
    const double npv1 = (x[6] + x[7]) / (x[2] + x[3] + x[6] + x[7]);
    const double npv2 = (x[5] + x[7]) / (x[1] + x[3] + x[5] + x[7]);
    switch (measure) {
        case RelativeMeasure::Sensitivity:
            return tpf2 / tpf1;
        case RelativeMeasure::Specificity:
            return (1 - fpf2) / (1 - fpf1);
        case RelativeMeasure::FalsePositiveFraction:
            return fpf2 / fpf1;
        case RelativeMeasure::PPV:
            return ppv2 / ppv1;
        case RelativeMeasure::NPV:
            return npv2 / npv1;
        case RelativeMeasure::LRPositive:
            return (tpf2 / fpf2) / (tpf1 / fpf1);
        case RelativeMeasure::LRNegative:
            return ((1 - tpf2) / (1 - fpf2)) / ((1 - tpf1) / (1 - fpf1));
    }
    // Reached only for a value outside the enumerators.
    return 0;
}

// In these tables every margin that a ratio divides by is above zero, from small counts up to 4e5
// in a cell, so each ratio has an estimate.
const std::vector<PairedTable> kTables = {
    kCass,
    {20, 9, 3, 4, 2, 5, 1, 30},
    {50, 10, 2, 8, 5, 1, 9, 80},
    {5, 1, 0, 2, 3, 0, 0, 9},
    {1e5, 2e3, 5e3, 1e4, 3e3, 1e3, 2e3, 4e5},
};

// The log variance is compared with the delta method on a numerical gradient of the log measure,
// so the tolerance is a relative 1e-6 to absorb central-difference error.
TEST(PairedRelative, EstimatesAndLogVariancesMatchTheDeltaMethodNumerically) {
    for (const PairedTable& table : kTables) {
        const Cells cells = PairedCells(table);
        for (std::size_t k = 0; k < kRelativeMeasureCount; ++k) {
            const auto measure = static_cast<RelativeMeasure>(k);
            const LogRatio got = RelativeLogRatio(table, measure);
            EXPECT_NEAR(got.estimate, Measure(measure, cells), 1e-12 * got.estimate) << k;
            const double want = ref::DeltaVariance(
                [measure](const Cells& p) { return std::log(Measure(measure, p)); }, cells);
            EXPECT_NEAR(got.variance, want, 1e-6 * want) << "measure " << k;
        }
    }
}

// Cheng and Macaluso's variance of the log relative true positive fraction is (s10 + s01) / ((s11
// + s10)(s11 + s01)); for CASS, 110 / (502 × 554) ≈ 3.955e-4, so 1.96 × 0.01989 ≈ 0.0390, and the
// limits 1.1036 e^∓0.039 are 1.0614 and 1.1475, as published.
TEST(PairedRelative, RelativeFractionsHaveChengAndMacalusosVariance) {
    for (const PairedTable& t : kTables) {
        const double tpf = (t.s10 + t.s01) / ((t.s11 + t.s10) * (t.s11 + t.s01));
        const double tnf = (t.r10 + t.r01) / ((t.r01 + t.r00) * (t.r10 + t.r00));
        const double fpf = (t.r10 + t.r01) / ((t.r11 + t.r10) * (t.r11 + t.r01));
        EXPECT_NEAR(RelativeLogRatio(t, RelativeMeasure::Sensitivity).variance, tpf, 1e-12 * tpf);
        EXPECT_NEAR(RelativeLogRatio(t, RelativeMeasure::Specificity).variance, tnf, 1e-12 * tnf);
        EXPECT_NEAR(RelativeLogRatio(t, RelativeMeasure::FalsePositiveFraction).variance, fpf,
                    1e-12 * fpf);
        // The interval is symmetric on the log scale: both half-widths equal z times the standard
        // error.
        const PairedInterval r = RelativeInterval(t, RelativeMeasure::Sensitivity, kZ95);
        EXPECT_NEAR(std::log(r.upper / r.estimate), kZ95 * std::sqrt(tpf), 1e-12);
        EXPECT_NEAR(std::log(r.estimate / r.lower), kZ95 * std::sqrt(tpf), 1e-12);
    }
}

TEST(PairedSummary, EachTestIsTheSingleTableOfItsOwnResults) {
    const PairedComparison c = ComparePairedTests(kCass);
    // Test 1 positive in s11, s10; test 2 in s11, s01.
    const double nD = 608;
    const double nN = 263;
    // Test 1 has 502 true positives (473 + 29), 68 false positives (22 + 46), 106 false negatives
    // (81 + 25) and 195 true negatives (44 + 151); test 2 has 554, 66, 54 and 197.
    const std::array<std::array<double, 4>, 2> counts = {
        {{502, 68, 106, 195}, {554, 66, 54, 197}}};  // a, b, c, d
    for (std::size_t test = 0; test < 2; ++test) {
        const TestSummary& s = test == 0 ? c.test1 : c.test2;
        const auto [a, b, cc, d] = counts[test];
        // In order: sensitivity, specificity, PPV, NPV, LR+ and LR-.
        const double want[] = {
            a / nD, d / nN, a / (a + b), d / (cc + d), (a / nD) / (b / nN), (cc / nD) / (d / nN)};
        for (std::size_t k = 0; k < kPairedSummaryCount; ++k) {
            EXPECT_NEAR(s[k].estimate, want[k], 1e-12) << test << " " << k;
            EXPECT_TRUE(s[k].defined);
        }
        const Limits sensitivity = ref::WilsonClosedForm(a, nD, kZ95);
        EXPECT_NEAR(s[0].lower, sensitivity.lower, 1e-12);
        EXPECT_NEAR(s[0].upper, sensitivity.upper, 1e-12);
        // For test 1 this is sqrt(1/502 - 1/608 + 1/68 - 1/263), the standard error of log LR+.
        const double se = std::sqrt(1 / a - 1 / nD + 1 / b - 1 / nN);  // Simel et al.
        EXPECT_NEAR(std::log(s[4].upper / s[4].estimate), kZ95 * se, 1e-12);
    }
}

// The table with test 1 and test 2 exchanged gives every difference negated
// with its limits exchanged, every ratio inverted likewise, the same
// McNemar test, and each test's summary under the other's name.
TEST(PairedOrientation, SwappingTheTestsNegatesDifferencesAndInvertsRatios) {
    // Adds a table with s11, r11 and r00 all zero, and one with 2.5e9 in a single cell, where
    // rounding is most strained.
    std::vector<PairedTable> tables = kTables;
    tables.push_back({0, 4, 9, 2, 0, 3, 3, 0});
    tables.push_back({9, 2, 2.5e9, 7, 4e8, 2, 0, 99});
    for (const PairedTable& table : tables) {
        const PairedComparison c = ComparePairedTests(table);
        const PairedComparison s = ComparePairedTests(SwapTests(table));
        for (const auto& [d, e] : {std::pair{&c.sensitivity, &s.sensitivity},
                                   std::pair{&c.specificity, &s.specificity}}) {
            // Tango's interval must be exactly antisymmetric, not merely close; Newcombe's is
            // allowed 1e-14.
            EXPECT_EQ(d->tango.estimate, -e->tango.estimate);
            EXPECT_EQ(d->tango.lower, -e->tango.upper);
            EXPECT_EQ(d->tango.upper, -e->tango.lower);
            EXPECT_NEAR(d->newcombe.lower, -e->newcombe.upper, 1e-14);
            EXPECT_NEAR(d->newcombe.upper, -e->newcombe.lower, 1e-14);
            EXPECT_EQ(d->mcnemar.exact, e->mcnemar.exact);
            EXPECT_EQ(d->mcnemar.chiSquare, e->mcnemar.chiSquare);
        }
        for (std::size_t k = 0; k < kRelativeMeasureCount; ++k) {
            const PairedInterval& r = c.relative[k];
            const PairedInterval& q = s.relative[k];
            ASSERT_EQ(r.defined, q.defined) << k;
            if (r.defined) {
                // A ratio times its swapped ratio, and each limit times the other's opposite
                // limit, must give 1.
                EXPECT_NEAR(r.estimate * q.estimate, 1, 1e-13) << k;
                EXPECT_NEAR(r.lower * q.upper, 1, 1e-13) << k;
                EXPECT_NEAR(r.upper * q.lower, 1, 1e-13) << k;
            }
        }
        // Test 1's summary must equal test 2's after the swap bit for bit.
        for (std::size_t k = 0; k < kPairedSummaryCount; ++k) {
            EXPECT_EQ(c.test1[k].estimate, s.test2[k].estimate);
            EXPECT_EQ(c.test1[k].lower, s.test2[k].lower);
        }
    }
}

}  // namespace
}  // namespace kelvara
