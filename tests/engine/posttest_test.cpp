/*
 * Checks the post-test probability engine against values recomputed here from the definitions:
 * Bayes' theorem for the probabilities after a positive or negative result, and the logit limits
 * of PPV and NPV. Prevalences run from 1e-300 to 1 - 1e-9, and one table has counts in the
 * trillions. Each case builds a table from text with BuildTable, derives statistics with
 * ComputeStatistics and passes both, with a pre-test probability, to ComputePostTest; another
 * overload takes rows from ComputeIntervals and uses their limits as given. Zero, fractional and
 * negative cells are checked for exact 0 or 1 estimates, NaN limits and reason texts, and
 * ReadPretest and PretestPercentText for parsing, error messages and round trips.
 */
#include "kelvara/posttest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "bayes.h"

namespace kelvara {
namespace {

// ---------------------------------------------------------------------------
// Second computations, written from the definitions.

// The 0.975 point of the standard normal distribution, by bisection of
// erfc(z / sqrt 2) = 0.05.
double NormalQuantile975() {
    // The quantile lies in [0, 5] because erfc(5 / sqrt 2) is far below 0.05, so the sign change
    // is bracketed.
    double low = 0;
    double high = 5;
    // 200 halvings shrink the bracket far below a unit in the last place, so low and high end on
    // adjacent doubles near 1.959964.
    for (int i = 0; i < 200; ++i) {
        // When the two-sided tail at the midpoint is still above 0.05, the midpoint is below the
        // quantile and becomes the new low.
        const double middle = (low + high) / 2;
        (std::erfc(middle / std::sqrt(2.0)) > 0.05 ? low : high) = middle;
    }
    return (low + high) / 2;
}

// The inverse of the logit: it maps limits on the log-odds scale back to probabilities, and 1 -
// Expit(x) equals Expit(-x).
double Expit(double x) {
    return 1 / (1 + std::exp(-x));
}

// Holds every value the engine's PostTest is compared with, all recomputed from the four cells and
// the prevalence.
struct Expected {
    double positive;  // P(D | +) by Bayes' theorem
    double negative;  // P(D | -)
    double ppv;
    double npv;
    // Mercaldo, Kattan and Pepe's logit limits of PPV and NPV at prevalence p.
    double ppvLower, ppvUpper, npvLower, npvUpper;
    // The same limits for P(D | -) = 1 - NPV, from the negated logit.
    double negativeLower, negativeUpper;
};

// Worked case 45, 15, 20, 30 at p = 0.12: sens = 45/65, about 0.692, and spec = 30/45, about
// 0.667, so LR+ is about 2.08. Pre-test odds 0.12/0.88, about 0.136, become about 0.283, so PPV is
// about 0.221.
Expected ByBayes(double a, double b, double c, double d, double p) {
    const double n1 = a + c;  // with the disorder
    const double n2 = b + d;  // without
    const double sens = a / n1;
    const double spec = d / n2;
    // The probabilities come from the separate reference::ByBayes, and PPV is set to the same
    // value as the probability after a positive result.
    const reference::BayesProbabilities bayes = reference::ByBayes(a, b, c, d, p);
    Expected e{};
    e.ppv = bayes.positive;
    // NPV by Bayes' theorem for a negative result: true negatives against all negatives, weighted
    // by 1 - p and p.
    e.npv = (1 - p) * spec / ((1 - p) * spec + p * (1 - sens));
    e.positive = bayes.positive;
    e.negative = bayes.negative;
    const double z = NormalQuantile975();
    // The logit of PPV is logit(p) plus log LR+, so its spread is that of log LR+ alone; p adds no
    // variance.
    const double logitPpv = std::log(p * sens / ((1 - p) * (1 - spec)));
    // Delta-method variance of log LR+: (1 - sens)/(sens n1) for the sensitivity plus spec/((1 -
    // spec) n2) for the false-positive rate.
    const double sePpv = std::sqrt((1 - sens) / (sens * n1) + spec / ((1 - spec) * n2));
    // The logit of NPV is logit(1 - p) minus log LR-, with the matching delta-method variance on
    // the next lines.
    const double logitNpv = std::log((1 - p) * spec / (p * (1 - sens)));
    const double seNpv = std::sqrt(sens / ((1 - sens) * n1) + (1 - spec) / (spec * n2));
    e.ppvLower = Expit(logitPpv - z * sePpv);
    e.ppvUpper = Expit(logitPpv + z * sePpv);
    e.npvLower = Expit(logitNpv - z * seNpv);
    e.npvUpper = Expit(logitNpv + z * seNpv);
    // Because 1 - Expit(x) = Expit(-x), the upper logit limit of NPV gives the lower limit of 1 -
    // NPV, so the bounds swap.
    e.negativeLower = Expit(-(logitNpv + z * seNpv));
    e.negativeUpper = Expit(-(logitNpv - z * seNpv));
    return e;
}

ContingencyTable TableOf(double a, double b, double c, double d) {
    // std::to_string writes six fixed decimals, so 4.5 reaches BuildTable as "4.500000" and 4e12
    // as "4000000000000.000000"; the engine parses text as the application would.
    return BuildTable(std::to_string(a), std::to_string(b), std::to_string(c), std::to_string(d));
}

PostTest Compute(double a, double b, double c, double d, double p) {
    const ContingencyTable table = TableOf(a, b, c, d);
    // The same table feeds ComputeStatistics and ComputePostTest, so the engine forms its own
    // ratio intervals from the counts.
    return ComputePostTest(table, ComputeStatistics(table), p);
}

// Close in relative terms, for probabilities near 0, and also in their
// complement, for probabilities near 1 (where 1 - x itself is only good to
// a few units in the last place of 1).
void ExpectProbability(double actual, double expected, double tolerance, const char* what) {
    // With expected exactly 0 this tolerance is 0, so only an exact match passes.
    EXPECT_NEAR(actual, expected, tolerance * expected) << what;
    // The 4e-16 absolute allowance is about two units in the last place of 1, enough for the
    // rounding in 1 - x.
    EXPECT_NEAR(1 - actual, 1 - expected, tolerance * (1 - expected) + 4e-16) << what;
}

struct BayesCase {
    double a, b, c, d, p;
    // Relative tolerance, applied to each probability and to its complement by ExpectProbability.
    double tolerance;
};

// gtest uses this to print the cells and prevalence of a failing parameter.
void PrintTo(const BayesCase& k, std::ostream* os) {
    *os << k.a << " " << k.b << " " << k.c << " " << k.d << " at p = " << k.p;
}

class PostTestByBayes : public ::testing::TestWithParam<BayesCase> {};

TEST_P(PostTestByBayes, MatchesBayesTheoremAndTheLogitLimits) {
    const BayesCase k = GetParam();
    const PostTest post = Compute(k.a, k.b, k.c, k.d, k.p);
    const Expected e = ByBayes(k.a, k.b, k.c, k.d, k.p);
    // The pre-test probability must come back unchanged, bit for bit.
    EXPECT_DOUBLE_EQ(post.pretest, k.p);
    // A relative bound on the odds, so tiny prevalences such as 1e-300 are still checked.
    EXPECT_NEAR(post.pretestOdds, k.p / (1 - k.p), 1e-13 * k.p / (1 - k.p));
    ExpectProbability(post.positive.probability, e.positive, k.tolerance, "positive");
    ExpectProbability(post.negative.probability, e.negative, k.tolerance, "negative");
    ExpectProbability(post.ppv, e.ppv, k.tolerance, "ppv");
    ExpectProbability(post.npv, e.npv, k.tolerance, "npv");
    // Asserted, not expected: the limit comparisons below would be meaningless if any side had no
    // limits.
    ASSERT_TRUE(post.positive.defined);
    ASSERT_TRUE(post.negative.defined);
    ASSERT_TRUE(post.npvDefined);
    ExpectProbability(post.positive.lower, e.ppvLower, k.tolerance, "positive lower");
    ExpectProbability(post.positive.upper, e.ppvUpper, k.tolerance, "positive upper");
    ExpectProbability(post.ppvLower, e.ppvLower, k.tolerance, "ppv lower");
    ExpectProbability(post.ppvUpper, e.ppvUpper, k.tolerance, "ppv upper");
    ExpectProbability(post.npvLower, e.npvLower, k.tolerance, "npv lower");
    ExpectProbability(post.npvUpper, e.npvUpper, k.tolerance, "npv upper");
    // After a negative result the limits are those of 1 - NPV.
    ExpectProbability(post.negative.lower, e.negativeLower, k.tolerance, "negative lower");
    ExpectProbability(post.negative.upper, e.negativeUpper, k.tolerance, "negative upper");
    // Strict: each interval has positive width even when LR+ is 1, because its standard error is
    // still positive.
    EXPECT_LT(post.positive.lower, post.positive.probability);
    EXPECT_GT(post.positive.upper, post.positive.probability);
}

// At p = 1 - 1e-9 the stored p is off from its decimal by up to about 1e-16, which is about 1e-7
// of 1 - p, so that case allows 1e-6.
INSTANTIATE_TEST_SUITE_P(
    Tables, PostTestByBayes,
    ::testing::Values(BayesCase{45, 15, 20, 30, 0.12, 1e-12}, BayesCase{45, 15, 20, 30, 0.5, 1e-12},
                      BayesCase{90, 5, 10, 95, 0.01, 1e-12},
                      BayesCase{1, 100, 20, 1, 0.3, 1e-12},  // a test worse than chance
                      BayesCase{5, 5, 5, 5, 0.7, 1e-12},     // LR of 1: nothing changes
                      BayesCase{45, 15, 20, 30, 1e-9, 1e-9},
                      BayesCase{45, 15, 20, 30, 1 - 1e-9, 1e-6},
                      BayesCase{45, 15, 20, 30, 1e-300, 1e-9},
                      BayesCase{4e12, 1e11, 3e11, 4.5e12, 0.2, 1e-9}));

TEST(PostTest, AtTheStudysOwnPrevalenceThePredictiveValuesAreTheTablesOwn) {
    // PPV at p = (a + c) / N is a / (a + b); NPV is d / (c + d).
    const double a = 45, b = 15, c = 20, d = 30;
    // Here p = 65/110, the table's own share with the disorder.
    const PostTest post = Compute(a, b, c, d, (a + c) / (a + b + c + d));
    // PPV is 45/60 = 0.75 and NPV is 30/50 = 0.6, so the probability after a negative result is
    // 20/50 = 0.4.
    EXPECT_NEAR(post.ppv, a / (a + b), 1e-15);
    EXPECT_NEAR(post.npv, d / (c + d), 1e-15);
    EXPECT_NEAR(post.negative.probability, c / (c + d), 1e-15);
}

struct EdgeCase {
    double a, b, c, d;
    // At the fixed p = 0.2 used below, the pre-test odds are 0.25.
    double positive;             // the post-test probability after a positive result
    double negative;             // after a negative result
    // A non-empty text must equal the engine's reason exactly.
    const char* positiveReason;  // "" when the positive result's limits are defined
    const char* negativeReason;
};

void PrintTo(const EdgeCase& k, std::ostream* os) {
    *os << k.a << " " << k.b << " " << k.c << " " << k.d;
}

class PostTestEdges : public ::testing::TestWithParam<EdgeCase> {};

TEST_P(PostTestEdges, ZeroCellsGiveZeroOrOneAndLimitsOnlyWhereTheRatioHasThem) {
    const EdgeCase k = GetParam();
    // Fixed prevalence 0.2 for every edge case, so the expected values in the table below are
    // worked at odds 0.25.
    const PostTest post = Compute(k.a, k.b, k.c, k.d, 0.2);
    // 0 and 1 exactly; the other side as Bayes' theorem gives it.
    const auto expectAt = [](double actual, double expected) {
        // Estimates of exactly 0 or 1 must come out exact, not merely close.
        if (expected == 0 || expected == 1) {
            EXPECT_EQ(actual, expected);
        } else {
            EXPECT_NEAR(actual, expected, 1e-15);
        }
    };
    expectAt(post.positive.probability, k.positive);
    expectAt(post.negative.probability, k.negative);
    expectAt(post.ppv, k.positive);
    // NPV and the probability after a negative result are complements here too.
    expectAt(post.npv, 1 - k.negative);
    const std::string positiveReason = k.positiveReason;
    const std::string negativeReason = k.negativeReason;
    EXPECT_EQ(post.positive.defined, positiveReason.empty());
    EXPECT_EQ(std::string(post.positive.reason), positiveReason);
    EXPECT_EQ(post.negative.defined, negativeReason.empty());
    // NPV limits exist exactly when the negative result's limits do, since both rest on LR-.
    EXPECT_EQ(post.npvDefined, negativeReason.empty());
    EXPECT_EQ(std::string(post.negative.reason), negativeReason);
    // Undefined limits must be NaN on both the PostTest side and the predictive-value side, not a
    // leftover number.
    if (!post.positive.defined) {
        EXPECT_TRUE(std::isnan(post.positive.lower) && std::isnan(post.positive.upper));
        EXPECT_TRUE(std::isnan(post.ppvLower) && std::isnan(post.ppvUpper));
    }
    if (!post.negative.defined) {
        EXPECT_TRUE(std::isnan(post.negative.lower) && std::isnan(post.negative.upper));
        EXPECT_TRUE(std::isnan(post.npvLower) && std::isnan(post.npvUpper));
    }
}

// b = 0, c = 5: spec = 20/20 and LR- = (5/15)/1, so odds 0.25/3 give about 0.077. c = 0: LR+ =
// 1/(5/25) = 5, odds 1.25, about 0.556. a = 0: LR- = 1/(20/25) = 1.25, odds 0.3125, about 0.238.
INSTANTIATE_TEST_SUITE_P(ZeroCells, PostTestEdges,
                         ::testing::Values(
                             // b = 0: LR(+) infinite, the disorder certain after a positive result.
                             EdgeCase{10, 0, 5, 20, 1.0,
                                      0.2 / 0.8 * (5.0 / 15) / (1 + 0.2 / 0.8 * (5.0 / 15)),
                                      "the log method needs a > 0 and b > 0", ""},
                             // c = 0: LR(-) of 0, the disorder ruled out after a negative result.
                             EdgeCase{10, 5, 0, 20, 0.25 * 5 / (1 + 0.25 * 5), 0.0, "",
                                      "the log method needs c > 0 and d > 0"},
                             // a = 0: LR(+) of 0.
                             EdgeCase{0, 5, 10, 20, 0.0, 0.25 * (1 / 0.8) / (1 + 0.25 * (1 / 0.8)),
                                      "the log method needs a > 0 and b > 0", ""}));

TEST(PostTest, NonWholeCountsKeepTheEstimateButHaveNoLimits) {
    // Column totals that are whole, as the report's sensitivity and
    // specificity divide by the totals truncated.
    const PostTest post = Compute(4.5, 2, 1.5, 10, 0.5);
    const Expected e = ByBayes(4.5, 2, 1.5, 10, 0.5);
    EXPECT_NEAR(post.positive.probability, e.positive, 1e-15);
    EXPECT_FALSE(post.positive.defined);
    EXPECT_EQ(post.positive.reason, "a cell is not a whole count");
}

TEST(PostTest, ANegativeRatioGivesNoProbability) {
    const ContingencyTable table = BuildTable("-5", "10", "20", "30");
    const PostTest post = ComputePostTest(table, ComputeStatistics(table), 0.3);
    // A negative cell yields NaN rather than any probability.
    EXPECT_TRUE(std::isnan(post.positive.probability));
    EXPECT_FALSE(post.positive.defined);
    EXPECT_EQ(post.positive.reason, "a cell is negative");
}

TEST(PostTest, TheLimitsComeFromTheIntervalsPassedIn) {
    // Whatever level the intervals were formed at, the post-test limits are
    // the pre-test odds times the ratio's limits given.
    const ContingencyTable table = BuildTable("45", "15", "20", "30");
    auto rows = ComputeIntervals(table, ComputeStatistics(table));
    for (IntervalRow& row : rows) {
        // Only the LR+ row is overwritten, so the post-test limits can come from nowhere but these
        // values.
        if (row.name == "LRPos") {
            row.lower = 2;
            row.upper = 8;
        }
    }
    // The level passed in is only echoed to post.level; the limits are taken as the rows give
    // them.
    const PostTest post = ComputePostTest(rows, 0.2, IntervalOptions{0.9});
    EXPECT_DOUBLE_EQ(post.positive.lower, 0.5 / 1.5);  // odds 0.25 x 2
    EXPECT_DOUBLE_EQ(post.positive.upper, 2.0 / 3.0);  // odds 0.25 x 8
    EXPECT_EQ(post.level, 0.9);
}

TEST(PostTest, IntervalsAskedForAloneAreTheSameAsAmongAll) {
    const ContingencyTable table = BuildTable("45", "15", "20", "30");
    const Statistics statistics = ComputeStatistics(table);
    const auto all = ComputeIntervals(table, statistics);
    IntervalOptions some;
    some.entries = 0;
    std::size_t asked = 0;
    // Every seventh row is requested through one bit per entry index in the mask.
    for (std::size_t i = 0; i < all.size(); i += 7) {
        some.entries |= std::uint64_t{1} << all[i].entry;
        ++asked;
    }
    const auto rows = ComputeIntervals(table, statistics, some);
    std::size_t formed = 0;
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (i % 7 == 0) {
            // Requested rows keep their positions in the full list and match it exactly, to the
            // bit.
            EXPECT_EQ(rows[i].name, all[i].name);
            EXPECT_EQ(rows[i].lower, all[i].lower) << all[i].name;
            EXPECT_EQ(rows[i].upper, all[i].upper) << all[i].name;
            EXPECT_TRUE(rows[i].defined);
            ++formed;
        } else {
            // Rows not requested stay as empty placeholders: no name and not defined.
            EXPECT_TRUE(rows[i].name.empty()) << all[i].name;
            EXPECT_FALSE(rows[i].defined) << all[i].name;
        }
    }
    // Guards against rows being formed beyond those in the mask.
    EXPECT_EQ(formed, asked);
    // And the post-test numbers are the same either way.
    const PostTest fromAll = ComputePostTest(all, 0.3);
    const PostTest fromTable = ComputePostTest(table, statistics, 0.3);
    EXPECT_EQ(fromAll.positive.lower, fromTable.positive.lower);
    EXPECT_EQ(fromAll.negative.upper, fromTable.negative.upper);
    EXPECT_EQ(fromAll.npvLower, fromTable.npvLower);
}

// ---------------------------------------------------------------------------
// Reading the pre-test probability.

struct ReadCase {
    const char* text;
    PretestScale scale;
    // Compared with strtod of this text, so a percentage must read as the very double the decimal
    // fraction would.
    const char* sameAs;   // a text that reads (strtod) as the expected double; nullptr: error
    const char* inError;  // a piece of the error message
};

void PrintTo(const ReadCase& k, std::ostream* os) {
    *os << '"' << k.text << '"' << (k.scale == PretestScale::Percent ? " in percent" : "");
}

class PretestText : public ::testing::TestWithParam<ReadCase> {};

TEST_P(PretestText, ReadsProbabilitiesAndPercentagesAndRejectsTheRest) {
    const ReadCase k = GetParam();
    // The scale decides how a bare number is read; a trailing % means percent on either scale.
    const PretestReading reading = ReadPretest(k.text, k.scale);
    if (k.sameAs != nullptr) {
        ASSERT_TRUE(reading.ok) << k.text << ": " << reading.error;
        // Exact equality: 12% must give the same double as "0.12".
        EXPECT_EQ(reading.value, std::strtod(k.sameAs, nullptr)) << k.text;
        EXPECT_TRUE(reading.error.empty());
    } else {
        EXPECT_FALSE(reading.ok) << k.text;
        EXPECT_NE(reading.error.find(k.inError), std::string::npos)
            << k.text << " -> " << reading.error;
    }
}

// Short aliases that keep the case table below on few lines.
constexpr PretestScale kP = PretestScale::Probability;
constexpr PretestScale kPercent = PretestScale::Percent;

// 0, 1, 0% and 100% are refused as they stand outside the open interval, as are overflow to 1e400
// and underflow to 1e-400; hex, nan, inf, commas and stray text are refused as not numbers.
INSTANTIATE_TEST_SUITE_P(
    Texts, PretestText,
    ::testing::Values(
        ReadCase{"0.12", kP, "0.12", ""}, ReadCase{"12%", kP, "0.12", ""},
        ReadCase{" 12 % ", kP, "0.12", ""}, ReadCase{"33.3%", kP, "0.333", ""},
        ReadCase{"0.07%", kP, "0.0007", ""}, ReadCase{"1e-3", kP, "0.001", ""},
        ReadCase{"5e0%", kP, "0.05", ""}, ReadCase{".5", kP, "0.5", ""},
        ReadCase{"12", kPercent, "0.12", ""}, ReadCase{"12%", kPercent, "0.12", ""},
        ReadCase{"0.12", kPercent, "0.0012", ""}, ReadCase{"99.9", kPercent, "0.999", ""},
        ReadCase{"12", kP, nullptr, "write 12%"}, ReadCase{"0", kP, nullptr, "between 0 and 1"},
        ReadCase{"1", kP, nullptr, "between 0 and 1"},
        ReadCase{"100%", kP, nullptr, "between 0% and 100%"},
        ReadCase{"0", kPercent, nullptr, "between 0% and 100%"},
        ReadCase{"-0.1", kP, nullptr, "between 0 and 1"},
        ReadCase{"-5%", kP, nullptr, "between 0% and 100%"},
        ReadCase{"1e400", kP, nullptr, "between 0 and 1"},
        ReadCase{"1e-400", kP, nullptr, "between 0 and 1"}, ReadCase{"", kP, nullptr, "empty"},
        ReadCase{"  ", kPercent, nullptr, "empty"},
        ReadCase{"abc", kP, nullptr, "\"abc\" is not a number"},
        ReadCase{"nan", kP, nullptr, "not a number"}, ReadCase{"inf", kP, nullptr, "not a number"},
        ReadCase{"12abc", kP, nullptr, "not a number"},
        ReadCase{"0x10", kP, nullptr, "not a number"}, ReadCase{"%", kP, nullptr, "not a number"},
        ReadCase{"12%%", kP, nullptr, "not a number"},
        ReadCase{"0,12", kP, nullptr, "not a number"}));

TEST(PretestText, PercentTextReadsBackInTheWindowsField) {
    for (const double p : {0.12, 0.5909090909090909, 0.001, 0.999, 1e-7}) {
        // Text written by PretestPercentText reads back within a relative 1e-5 on the percent
        // scale, even at 1e-7.
        const PretestReading reading = ReadPretest(PretestPercentText(p), PretestScale::Percent);
        ASSERT_TRUE(reading.ok) << p;
        EXPECT_NEAR(reading.value, p, p * 1e-5) << p;
    }
    // 0.12 is written as a bare percentage, without a % sign or trailing zeros.
    EXPECT_EQ(PretestPercentText(0.12), "12");
}

}  // namespace
}  // namespace kelvara
