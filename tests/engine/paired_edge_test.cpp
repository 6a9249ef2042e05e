// The paired comparison at its edges, reading its counts, and its tables.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "kelvara/paired.h"
#include "paired_reference.h"

namespace kelvara {
namespace {

namespace ref = paired_reference;

// Joins the text of every table that PairedResultTables builds for the comparison, so a single
// search over one string covers all of them.
std::string AllText(const PairedComparison& c) {
    std::string text;
    for (const ResultTable& table : PairedResultTables(c)) {
        AppendResultTableText(text, table, "\n");
    }
    return text;
}

// What every comparison must satisfy: limits around the estimate, within
// [-1, 1] for differences, positive for ratios, p values in [0, 1], and no
// not-a-number shown as a number.
void ExpectSound(const PairedComparison& c) {
    // Newcombe's limits are checked against Tango's estimate, the one point the checks place
    // between both pairs of limits. The mid-p can be no larger than the exact p because it counts
    // the observed term's probability once, where the exact p counts it twice.
    for (const PairedDifference* d : {&c.sensitivity, &c.specificity}) {
        EXPECT_TRUE(d->tango.defined);
        EXPECT_LE(-1, d->tango.lower);
        EXPECT_LE(d->tango.lower, d->tango.estimate);
        EXPECT_LE(d->tango.estimate, d->tango.upper);
        EXPECT_LE(d->tango.upper, 1);
        EXPECT_LE(-1, d->newcombe.lower);
        EXPECT_LE(d->newcombe.lower, d->tango.estimate);
        EXPECT_LE(d->tango.estimate, d->newcombe.upper);
        EXPECT_LE(d->newcombe.upper, 1);
        EXPECT_GE(d->mcnemar.exact, d->mcnemar.midp);
        EXPECT_LE(d->mcnemar.exact, 1);
        EXPECT_GE(d->mcnemar.midp, 0);
    }
    // Undefined ratios are not bounds-checked; they must carry a non-empty reason instead.
    for (const PairedInterval& r : c.relative) {
        if (r.defined) {
            EXPECT_LT(0, r.lower);
            EXPECT_LE(r.lower, r.estimate);
            EXPECT_LE(r.estimate, r.upper);
            EXPECT_TRUE(std::isfinite(r.upper));
        } else {
            EXPECT_FALSE(r.reason.empty());
        }
    }
    // Both the tables' text and the JSON are searched, the JSON only for the lowercase spelling.
    const std::string text = AllText(c);
    EXPECT_EQ(text.find("NaN"), std::string::npos) << text;
    EXPECT_EQ(text.find("nan"), std::string::npos) << text;
    const std::string json = PairedComparisonJson(c);
    EXPECT_EQ(json.find("nan"), std::string::npos) << json;
}

// Every discordant cell is zero: 30 and 10 with the disorder, 4 and 50 without. The difference is
// 0, the McNemar chi-square is not defined because it would divide by zero discordant pairs, and
// every ratio has estimate 1 but is marked undefined with a reason naming the missing discordant
// pairs.
TEST(PairedEdges, NoDiscordantPairs) {
    // Both tests agree on every patient.
    const PairedComparison c = ComparePairedTests({30, 0, 0, 10, 4, 0, 0, 50});
    ExpectSound(c);
    EXPECT_EQ(c.sensitivity.tango.estimate, 0);
    // With no discordant pairs the score interval is |delta| <= z^2 / (n + z^2).
    const double z2 = kZ95 * kZ95;
    // With kZ95 near 1.96, z^2 is about 3.8415, so for the 40 patients with the disorder the
    // limits are about ±3.8415 / 43.8415 = ±0.0876.
    EXPECT_NEAR(c.sensitivity.tango.upper, z2 / (40 + z2), 1e-12);
    EXPECT_NEAR(c.sensitivity.tango.lower, -z2 / (40 + z2), 1e-12);
    EXPECT_EQ(c.sensitivity.mcnemar.exact, 1);
    EXPECT_EQ(c.sensitivity.mcnemar.midp, 1);
    EXPECT_FALSE(c.sensitivity.mcnemar.chiSquareDefined);
    for (const PairedInterval& r : c.relative) {
        EXPECT_NEAR(r.estimate, 1, 1e-15);
        EXPECT_FALSE(r.defined);
        EXPECT_NE(r.reason.find("no discordant pairs"), std::string::npos);
    }
    const std::string json = PairedComparisonJson(c);
    // The JSON writes null for the asymptotic p and the chi-square rather than a number.
    EXPECT_NE(json.find("\"asymptotic\":null,\"chi2\":null"), std::string::npos) << json;
}

// Only the test-1-only cells are filled: 12 with the disorder and 9 without. Sensitivity goes from
// 12/12 to 0/12 and specificity from 9/9 to 0/9, so both differences of test 2 - test 1 are -1 and
// the lower limit sits on the bound.
TEST(PairedEdges, AllPairsDiscordant) {
    const PairedComparison c = ComparePairedTests({0, 12, 0, 0, 0, 0, 9, 0});
    ExpectSound(c);
    EXPECT_EQ(c.sensitivity.tango.estimate, -1);
    EXPECT_EQ(c.sensitivity.tango.lower, -1);
    EXPECT_EQ(c.specificity.tango.estimate, -1);
    // The exact p of 12 pairs all one way: 2 / 2^12.
    EXPECT_NEAR(c.sensitivity.mcnemar.exact, 2 / 4096.0, 1e-18);
    // The upper limit is checked against the reference bisection with 12 pairs one way, none the
    // other, out of 12.
    const Limits want = ref::ScoreInterval(12, 0, 12, kZ95);
    EXPECT_NEAR(c.sensitivity.tango.upper, want.upper, 1e-9);
    // Test 2 is never positive among those with the disorder.
    const PairedInterval& sensitivity = c.Relative(RelativeMeasure::Sensitivity);
    EXPECT_EQ(sensitivity.estimate, 0);
    EXPECT_FALSE(sensitivity.defined);
    EXPECT_EQ(sensitivity.reason, "s11 + s01 is 0");
}

TEST(PairedEdges, ZeroMarginal) {
    // Test 1 is never positive among those with the disorder: no relative
    // sensitivity, and Newcombe's phi is 0.
    const PairedTable table{0, 0, 6, 4, 3, 2, 1, 20};
    const PairedComparison c = ComparePairedTests(table);
    ExpectSound(c);
    // For the cells 0, 0, 6, 4 the product of the four margins is 0 × 10 × 6 × 4 = 0, and phi must
    // come out as 0 rather than a division by zero.
    EXPECT_EQ(NewcombePhi(0, 0, 6, 4), 0);
    const PairedInterval& r = c.Relative(RelativeMeasure::Sensitivity);
    EXPECT_FALSE(r.estimateDefined);
    EXPECT_FALSE(r.defined);
    EXPECT_EQ(r.reason, "s11 + s10 is 0");
    // The reference works in Newcombe's orientation, test 1 - test 2, so its upper limit negated
    // is the lower limit of test 2 - test 1.
    const Limits want = ref::NewcombeMethod10(0, 0, 6, 4, kZ95);
    EXPECT_NEAR(c.sensitivity.newcombe.lower, -want.upper, 1e-12);
    const std::string text = AllText(c);
    EXPECT_NE(text.find("not defined: s11 + s10 is 0"), std::string::npos) << text;
    const std::string json = PairedComparisonJson(c);
    EXPECT_NE(
        json.find("\"relativeSensitivity\":{\"estimate\":null,\"lower\":null,\"upper\":null}"),
        std::string::npos)
        << json;
}

TEST(PairedEdges, TestNeverPositiveHasNoPredictiveValue) {
    // Test 1 positive for no patient: its PPV has no estimate.
    const PairedComparison c = ComparePairedTests({0, 0, 6, 4, 0, 0, 1, 20});
    ExpectSound(c);
    // Index 2 of a test's summary is its PPV; here it is 0/0, so the estimate is NaN and marked
    // undefined, and the ratio of PPVs has no estimate either.
    EXPECT_TRUE(std::isnan(c.test1[2].estimate));
    EXPECT_FALSE(c.test1[2].defined);
    EXPECT_FALSE(c.Relative(RelativeMeasure::PPV).estimateDefined);
}

TEST(PairedEdges, HugeCounts) {
    // With the disorder there are 2e9 patients; the discordant cells 2e8 and 3e8 give d = 1e8 /
    // 2e9 = 0.05 and a discordant share of 5e8 / 2e9 = 0.25, which enters the variance below.
    const PairedTable table{1e9, 2e8, 3e8, 5e8, 1e8, 4e8, 2e8, 1e9};
    const PairedComparison c = ComparePairedTests(table);
    ExpectSound(c);
    // At this size the score interval is the Wald interval of the difference.
    const double n = 2e9;
    const double d = 0.05;
    const double se = std::sqrt((0.25 - d * d) / n);
    EXPECT_NEAR(c.sensitivity.tango.lower, d - kZ95 * se, 1e-9);
    EXPECT_NEAR(c.sensitivity.tango.upper, d + kZ95 * se, 1e-9);
    EXPECT_EQ(c.sensitivity.mcnemar.exact, 0);  // far below the smallest double
    EXPECT_TRUE(c.sensitivity.mcnemar.chiSquareDefined);
    // The chi-square is (3e8 - 2e8)^2 / 5e8 = 2e7.
    EXPECT_NEAR(c.sensitivity.mcnemar.chiSquare, 1e16 / 5e8, 1e-3);
}

// Each level is checked against the reference score interval for 29 and 81 discordant pairs of
// 608; then each wider level's limits must lie strictly outside the narrower one's, for the
// differences, every ratio and test 1's sensitivity.
TEST(PairedEdges, LevelsNestTheIntervals) {
    const PairedTable table{473, 29, 81, 25, 22, 46, 44, 151};
    std::vector<PairedComparison> byLevel;
    for (const double level : {0.5, 0.95, 0.999}) {
        IntervalOptions options;
        options.level = level;
        byLevel.push_back(ComparePairedTests(table, options));
        ExpectSound(byLevel.back());
        const Limits want = ref::ScoreInterval(29, 81, 608, NormalPointForLevel(level));
        EXPECT_NEAR(byLevel.back().sensitivity.tango.lower, want.lower, 1e-9);
        EXPECT_NEAR(byLevel.back().sensitivity.tango.upper, want.upper, 1e-9);
    }
    for (std::size_t i = 1; i < byLevel.size(); ++i) {
        const PairedComparison& narrow = byLevel[i - 1];
        const PairedComparison& wide = byLevel[i];
        EXPECT_LT(wide.sensitivity.tango.lower, narrow.sensitivity.tango.lower);
        EXPECT_GT(wide.specificity.newcombe.upper, narrow.specificity.newcombe.upper);
        for (std::size_t k = 0; k < kRelativeMeasureCount; ++k) {
            EXPECT_LT(wide.relative[k].lower, narrow.relative[k].lower);
            EXPECT_GT(wide.relative[k].upper, narrow.relative[k].upper);
        }
        EXPECT_LT(wide.test1[0].lower, narrow.test1[0].lower);
    }
}

// A value of -1 marks a text that must be refused with exactly the listed message; an empty text
// reads as 0, and exponent or trailing-zero spellings of whole numbers are accepted.
TEST(PairedReading, CountsAreWholeNumbersNamedWhenBad) {
    const struct {
        std::string_view text;
        double value;  // -1: refused with `error`
        std::string_view error;
    } cases[] = {
        {"12", 12, ""},
        {" 7 ", 7, ""},
        {"", 0, ""},
        {"1e3", 1000, ""},
        {"4.0", 4, ""},
        {"-0", 0, ""},
        {"x", -1, "cell s01 is not a number: \"x\""},
        {"12abc", -1, "cell s01 is not a number: \"12abc\""},
        {"-3", -1, "cell s01 is negative"},
        {"2.5", -1, "cell s01 is not a whole count"},
        {"1e400", -1, "cell s01 is too large"},
        {"nan", -1, "cell s01 is not a number: \"nan\""},
    };
    for (const auto& row : cases) {
        std::string error;
        const std::optional<double> count = ReadPairedCount(row.text, "s01", error);
        if (row.value < 0) {
            EXPECT_FALSE(count) << row.text;
            EXPECT_EQ(error, row.error);
        } else {
            ASSERT_TRUE(count) << row.text;
            EXPECT_EQ(*count, row.value);
            // The text "-0" must give positive zero, not a negative zero that signbit would catch.
            EXPECT_FALSE(std::signbit(*count));
        }
    }
}

// Each refused table names its problem: an empty group, the wrong number of texts, a total past
// 2^53 (beyond which a double no longer holds every whole number), or a bad cell, named r00 for
// the eighth text. In the second case the empty text counts as 0.
TEST(PairedReading, EmptyGroupsAndWrongCountsAreRefused) {
    const struct {
        std::vector<std::string_view> texts;
        std::string_view error;
    } cases[] = {
        {{"0", "0", "0", "0", "1", "2", "3", "4"},
         "no patients with the disorder: s11 + s10 + s01 + s00 is 0"},
        {{"1", "2", "3", "4", "0", "", "0", "0"},
         "no patients without the disorder: r11 + r10 + r01 + r00 is 0"},
        {{"1", "2", "3", "4", "5", "6", "7"},
         "expected 8 counts (s11 s10 s01 s00 r11 r10 r01 r00), found 7"},
        {{"1", "2", "3", "4", "5", "6", "7", "1e16"},
         "the counts are too large (their total is above 2^53)"},
        {{"1", "2", "3", "4", "5", "6", "7", "-1"}, "cell r00 is negative"},
    };
    for (const auto& row : cases) {
        std::string error;
        EXPECT_FALSE(ReadPairedTable(row.texts, error));
        EXPECT_EQ(error, row.error);
    }
    std::string error;
    // The CASS counts given as text must read back as the same table.
    const std::vector<std::string_view> good = {"473", "29", "81", "25", "22", "46", "44", "151"};
    const std::optional<PairedTable> table = ReadPairedTable(good, error);
    ASSERT_TRUE(table);
    EXPECT_EQ(*table, (PairedTable{473, 29, 81, 25, 22, 46, 44, 151}));
}

TEST(PairedTables, StateTheOrientationAndTheirLevel) {
    IntervalOptions options;
    options.level = 0.9;
    // The exact method is expected to appear as Clopper-Pearson in test 1's conditions and to set
    // the lower limit checked at the end.
    options.method = ProportionMethod::Exact;
    const PairedComparison c = ComparePairedTests({473, 29, 81, 25, 22, 46, 44, 151}, options);
    const std::vector<ResultTable> tables = PairedResultTables(c);
    ASSERT_EQ(tables.size(), 3u);
    EXPECT_EQ(tables[0].key, "test1");
    EXPECT_EQ(tables[1].key, "test2");
    EXPECT_EQ(tables[2].key, "comparison");
    EXPECT_NE(tables[2].conditions.find("test 2 - test 1"), std::string::npos);
    EXPECT_NE(tables[2].conditions.find("test 2 / test 1"), std::string::npos);
    for (const ResultTable& table : tables) {
        EXPECT_NE(table.heading.find("90% Confidence Intervals"), std::string::npos);
    }
    EXPECT_NE(tables[0].conditions.find("Clopper-Pearson"), std::string::npos);
    // The predictive values' rows carry the note about the design.
    int notes = 0;
    for (const ResultRow& row : tables[2].rows) {
        notes += row.note.find(kPairedPredictiveNote) != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(notes, 2);
    // Clopper-Pearson's lower limit of test 1's sensitivity, 502 of 608, is
    // where P[Bin(608, p) >= 502] is the 5% tail.
    const double p = c.test1[0].lower;
    // Summed from 502 to 608, each term is C(608, k) p^k (1 - p)^(608 - k) in logs, with
    // lgamma(609) = ln 608! and lgamma(609 - k) = ln (608 - k)!; at 90% each tail holds 5%.
    double tail = 0;
    for (double k = 502; k <= 608; ++k) {
        tail += std::exp(std::lgamma(609.0) - std::lgamma(k + 1) - std::lgamma(609 - k) +
                         k * std::log(p) + (608 - k) * std::log1p(-p));
    }
    EXPECT_NEAR(tail, 0.05, 1e-9);
}

}  // namespace
}  // namespace kelvara
