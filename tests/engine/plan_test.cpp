/*
 * Checks the three study plans against computations written here from their definitions, not
 * against the code's own formulas. The precision plan's counts must equal figures from R's epiR.
 * The exact plan's two answers must match the binomial power enumerated n by n with the reference
 * helpers from binomial.h. The paired plan's count must invert the normal approximation to
 * McNemar's power and come close to its enumerated exact power. Each plan is made by
 * PlanPrecision, PlanExact or PlanPaired, then turned into a sentence, a table and JSON whose
 * texts are fixed here, and the last tests check that each Validate function and its plan refuse
 * out-of-range input with the same message.
 */
#include "kelvara/plan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "binomial.h"

namespace kelvara {
namespace {

using reference::BinomialProbability;
using reference::BinomialUpperTail;
using reference::LeastClearing;

// ---------------------------------------------------------------------------
// Independent computations, written here from the definitions.

// The Clopper-Pearson lower limit of x out of n (x >= 1) by its definition:
// the p at which P(X >= x | p) is alpha / 2, by bisection.
double ClopperPearsonLower(std::int64_t n, std::int64_t x, double level) {
    // Bisection on [0, 1]. The upper tail grows with p, so a tail below alpha / 2 (0.025 at level
    // 0.95) puts the limit above mid and low moves up; otherwise high moves down. Sixty halvings
    // shrink the interval to 2^-60, below a double's spacing near 0.8, the p these tests use.
    double low = 0;
    double high = 1;
    for (int i = 0; i < 60; ++i) {
        const double mid = (low + high) / 2;
        (BinomialUpperTail(n, x, mid) < (1 - level) / 2 ? low : high) = mid;
    }
    return (low + high) / 2;
}

// The power of the exact plan at n, by enumerating the binomial.
double BruteForcePower(const ExactPlanInput& in, std::int64_t n) {
    // The proportion is not passed: the enumeration works on the numbers alone, whichever
    // proportion they describe.
    return reference::ExactPowerByEnumeration(n, in.expected, in.minimum, in.level);
}

// The power of McNemar's test (two-sided, without continuity correction,
// (b - c)^2 / (b + c) against z^2) on n pairs, enumerated over the number of
// discordant pairs and how they split: a pair is discordant with probability
// psi, and a discordant pair is positive on the second test alone with
// probability (psi + delta) / (2 psi).
double McNemarPower(std::int64_t n, double psi, double delta, double z) {
    // The share of discordant pairs that are positive on the second test alone: with psi 0.2 and
    // delta 0.1 it is 0.75, leaving 0.25 positive on the first alone.
    const double second = (psi + delta) / (2 * psi);
    double power = 0;
    // Starts at one discordant pair because with none the statistic would divide by zero; that
    // case, b = c = 0, adds no power.
    for (std::int64_t d = 1; d <= n; ++d) {
        const double pd = BinomialProbability(n, d, psi);
        // Terms this small cannot change the sum; skipping them spares the inner loop over b.
        if (pd < 1e-300) {
            continue;
        }
        for (std::int64_t b = 0; b <= d; ++b) {
            const double c = static_cast<double>(d - b);
            const double diff = static_cast<double>(b) - c;
            // Rejects when |b - c| / sqrt(d) exceeds z, two-sided. At d = 10 and z = 1.96, b = 9
            // gives 64 / 10 = 6.4 > 3.84 and rejects; b = 8 gives 3.6 and does not.
            if (diff * diff / static_cast<double>(d) > z * z) {
                power += pd * BinomialProbability(d, b, second);
            }
        }
    }
    return power;
}

// ---------------------------------------------------------------------------
// Precision (Buderer 1996)

// Figures from R's epiR 2.0.57, epi.ssdxsesp with error = "absolute"; the
// count with the disorder is the sensitivity's with Py = 1, the count without
// it the specificity's with Py = 0:
//   f <- function(test, type, Py) epi.ssdxsesp(test = test, type = type,
//          Py = Py, epsilon = eps, error = "absolute", conf.level = conf)
//   c(f(se, "se", 1), f(sp, "sp", 0), f(se, "se", Py), f(sp, "sp", Py))
struct EpiRCase {
    // Inputs: expected sensitivity and specificity, prevalence, half-width and confidence level.
    double se, sp, prevalence, halfWidth, level;
    // epiR's answers: the counts with and without the disorder, then the totals to recruit for the
    // sensitivity and for the specificity at the prevalence.
    std::int64_t diseased, nonDiseased, totalSe, totalSp;
};
constexpr EpiRCase kEpiR[] = {
    {0.9, 0.85, 0.1, 0.05, 0.95, 139, 196, 1383, 218},
    {0.8, 0.95, 0.3, 0.07, 0.9, 89, 27, 295, 38},
    {0.7, 0.6, 0.05, 0.1, 0.95, 81, 93, 1614, 98},
    {0.99, 0.9, 0.01, 0.01, 0.8, 163, 1479, 16260, 1494},
    {0.65, 0.999, 0.5, 0.02, 0.99, 3774, 17, 7548, 34},
    {0.9, 0.85, 0.2, 0.04, 0.975, 283, 401, 1413, 501},
};

// The plan's total must be the larger of the two totals, each computed from its own proportion.
TEST(PrecisionPlan, MatchesEpiR) {
    for (const EpiRCase& c : kEpiR) {
        SCOPED_TRACE(testing::Message() << "Se " << c.se << " Sp " << c.sp << " P " << c.prevalence
                                        << " e " << c.halfWidth);
        const auto plan = PlanPrecision({c.se, c.sp, c.prevalence, c.halfWidth, c.level});
        ASSERT_TRUE(plan);
        // Both proportions are given here, so both parts of the plan are present to dereference.
        EXPECT_EQ(plan->sensitivity->needed, c.diseased);
        EXPECT_EQ(plan->specificity->needed, c.nonDiseased);
        EXPECT_EQ(plan->sensitivity->total, c.totalSe);
        EXPECT_EQ(plan->specificity->total, c.totalSp);
        EXPECT_EQ(plan->total, std::max(c.totalSe, c.totalSp));
    }
}

TEST(PrecisionPlan, RoundsEachCountFromItsOwnValue) {
    // 139 / 0.1 would be 1,390: the total comes from the unrounded 138.29.
    const auto plan = PlanPrecision({0.9, std::nullopt, 0.1, 0.05, 0.95});
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->sensitivity->needed, 139);
    EXPECT_EQ(plan->sensitivity->total, 1383);
    // With no specificity given there is no specificity part, and the total is the sensitivity's
    // alone.
    EXPECT_FALSE(plan->specificity);
    EXPECT_EQ(plan->total, 1383);
}

TEST(PrecisionPlan, Sentences) {
    const auto se = PlanPrecision({0.9, std::nullopt, 0.1, 0.05, 0.95});
    EXPECT_EQ(PrecisionPlanSentence(*se),
              "To estimate a sensitivity of 90% to within \u00b15 percentage points with 95% "
              "confidence, 139 patients with the disorder are needed; at a prevalence of 10%, "
              "1,383 patients are to be recruited (Buderer 1996).");
    const auto sp = PlanPrecision({std::nullopt, 0.85, 0.1, 0.01, 0.9});
    ASSERT_TRUE(sp);
    // Worked: 1.6449^2 x 0.85 x 0.15 / 0.01^2 is about 3,449.6, rounded up to 3,450. Divided by 1
    // - 0.1 it is about 3,832.9, so 3,833. A width of one percentage point is written in the
    // singular.
    EXPECT_EQ(PrecisionPlanSentence(*sp),
              "To estimate a specificity of 85% to within \u00b11 percentage point with 90% "
              "confidence, 3,450 patients without the disorder are needed; at a prevalence of "
              "10%, 3,833 patients are to be recruited (Buderer 1996).");
    const auto both = PlanPrecision({0.9, 0.85, 0.1, 0.05, 0.95});
    // With both proportions the sentence names both counts and both totals before the larger one.
    EXPECT_EQ(PrecisionPlanSentence(*both),
              "To estimate a sensitivity of 90% and a specificity of 85% to within \u00b15 "
              "percentage points with 95% confidence, 139 patients with the disorder and 196 "
              "without it are needed; at a prevalence of 10%, 1,383 patients are to be recruited "
              "for the sensitivity and 218 for the specificity, so 1,383 patients are to be "
              "recruited (Buderer 1996).");
}

TEST(PrecisionPlan, TableShowsWholeCounts) {
    const auto plan = PlanPrecision({0.9, 0.85, 0.1, 0.05, 0.95});
    const ResultTable table = PrecisionPlanTable(*plan);
    // The rows run: with the disorder, total for sensitivity, without it, total for specificity,
    // then the plan's total. Each is shown whole, with thousands commas.
    ASSERT_EQ(table.rows.size(), 5u);
    const std::vector<std::string> shown = {"139", "1,383", "196", "218", "1,383"};
    for (std::size_t i = 0; i < shown.size(); ++i) {
        EXPECT_EQ(table.rows[i].estimate.rule, NumberRule::Whole);
        EXPECT_EQ(table.rows[i].estimate.Shown(), shown[i]) << table.rows[i].label;
    }
    std::string json;
    AppendPrecisionPlanJson(json, *plan);
    // Each member is sought with its trailing comma, so a longer number such as 13830 would not
    // match 1383.
    for (const char* member :
         {"\"diseased\":139,", "\"nonDiseased\":196,", "\"totalForSensitivity\":1383,",
          "\"totalForSpecificity\":218,", "\"total\":1383,", "\"width\":0.05,"}) {
        EXPECT_NE(json.find(member), std::string::npos) << member;
    }
}

// ---------------------------------------------------------------------------
// Exact, with power

struct ExactCase {
    PlanProportion proportion;
    // The expected value, the minimal value the lower limit must clear, the power wanted and the
    // confidence level.
    double expected, minimum, power, level;
};
// Both proportions and levels from 0.8 to 0.99. At least one case must show the saw-tooth, as the
// test below demands.
constexpr ExactCase kExact[] = {
    {PlanProportion::Sensitivity, 0.9, 0.8, 0.8, 0.95},
    {PlanProportion::Sensitivity, 0.85, 0.7, 0.9, 0.95},
    {PlanProportion::Specificity, 0.95, 0.9, 0.8, 0.9},
    {PlanProportion::Sensitivity, 0.7, 0.5, 0.8, 0.99},
    {PlanProportion::Specificity, 0.99, 0.95, 0.85, 0.95},
    {PlanProportion::Sensitivity, 0.6, 0.3, 0.5, 0.8},
};

ExactPlanInput InputOf(const ExactCase& c) {
    return {c.proportion, c.expected, c.minimum, c.power, c.level};
}

TEST(ExactPlan, MatchesBinomialEnumeration) {
    bool sawTooth = false;
    for (const ExactCase& c : kExact) {
        const ExactPlanInput in = InputOf(c);
        SCOPED_TRACE(testing::Message() << c.expected << " over " << c.minimum << " power "
                                        << c.power << " level " << c.level);
        const auto plan = PlanExact(in);
        ASSERT_TRUE(plan);
        // Enumerated well past the program's own search.
        const std::int64_t last = 2 * plan->searchedTo;
        // smallest is the first n with the power. lastBelow is the last n without it within twice
        // the search, so a dip beyond the program's search would push it past plan->stable - 1 and
        // fail the check.
        std::int64_t smallest = 0;
        std::int64_t lastBelow = 0;
        // Powers for n = 1 to searchedTo, with the power at n stored at index n - 1.
        const std::vector<double> walked = ExactPlanPowers(in, 1, plan->searchedTo);
        for (std::int64_t n = 1; n <= last; ++n) {
            const double power = BruteForcePower(in, n);
            if (n <= plan->searchedTo) {
                // ASSERT stops at the first n that disagrees rather than reporting every later
                // one.
                ASSERT_NEAR(walked[n - 1], power, 1e-10) << "n = " << n;
            }
            if (power < c.power) {
                lastBelow = n;
            } else if (smallest == 0) {
                smallest = n;
            }
        }
        EXPECT_EQ(plan->smallestWithPower, smallest);
        // The stable answer is one past the last n that is still below the power.
        EXPECT_EQ(plan->stable, lastBelow + 1);
        EXPECT_NEAR(plan->powerAtSmallest, BruteForcePower(in, smallest), 1e-10);
        EXPECT_NEAR(plan->powerAtStable, BruteForcePower(in, lastBelow + 1), 1e-10);
        // Remembers whether any case had its two answers differ.
        sawTooth = sawTooth || smallest != lastBelow + 1;
    }
    EXPECT_TRUE(sawTooth) << "no case where the two answers differ";
}

TEST(ExactPlan, ThresholdIsTheClopperPearsonLimit) {
    // The duality the enumeration relies on, checked against the limit
    // itself: the least clearing x has its limit above p0, the x below not.
    for (const std::int64_t n : {20, 37, 113, 250}) {
        for (const double level : {0.9, 0.95}) {
            // The least x out of n that clears 0.8 at this level; it must be a possible count.
            const std::int64_t x = LeastClearing(n, 0.8, level);
            ASSERT_LE(x, n);
            // x clears because its Clopper-Pearson lower limit exceeds 0.8. x - 1 does not, so x
            // is the least.
            EXPECT_GT(ClopperPearsonLower(n, x, level), 0.8) << n;
            EXPECT_LE(ClopperPearsonLower(n, x - 1, level), 0.8) << n;
        }
    }
}

TEST(ExactPlan, LargeCountsMatchEnumeration) {
    // Some 7,600 patients: the walk's recurrences over thousands of steps.
    const ExactPlanInput in{PlanProportion::Sensitivity, 0.9, 0.89, 0.8, 0.95};
    const auto plan = PlanExact(in);
    ASSERT_TRUE(plan);
    // Confirms the case really is large before its window is read.
    EXPECT_GT(plan->stable, 5000);
    // A window from 150 below stable to 50 above, read at every fifth n, at index n - from.
    const std::int64_t from = plan->stable - 150;
    const std::vector<double> powers = ExactPlanPowers(in, from, plan->stable + 50);
    for (std::int64_t n = from; n <= plan->stable + 50; n += 5) {
        EXPECT_NEAR(powers[n - from], BruteForcePower(in, n), 1e-9) << n;
    }
    // Each answer sits at a crossing: the n one below it lacks the power, and the answer itself
    // has it.
    EXPECT_LT(BruteForcePower(in, plan->stable - 1), in.power);
    EXPECT_GE(BruteForcePower(in, plan->stable), in.power);
    EXPECT_GE(BruteForcePower(in, plan->smallestWithPower), in.power);
    EXPECT_LT(BruteForcePower(in, plan->smallestWithPower - 1), in.power);
}

TEST(ExactPlan, PowersFromAnyStartAgree) {
    const ExactPlanInput in{PlanProportion::Sensitivity, 0.9, 0.8, 0.8, 0.95};
    // The reference: powers for n = 1 to 400, walked from the start.
    const std::vector<double> all = ExactPlanPowers(in, 1, 400);
    for (const std::int64_t first : {2, 57, 113, 399}) {
        const std::vector<double> part = ExactPlanPowers(in, first, 400);
        // The inclusive range from first to 400 holds 401 - first powers.
        ASSERT_EQ(part.size(), static_cast<std::size_t>(401 - first));
        for (std::size_t i = 0; i < part.size(); ++i) {
            EXPECT_NEAR(part[i], all[first - 1 + i], 1e-12) << first + i;
        }
    }
    // A start of 0, or a start past the end, gives no powers.
    EXPECT_TRUE(ExactPlanPowers(in, 0, 5).empty());
    EXPECT_TRUE(ExactPlanPowers(in, 6, 5).empty());
}

TEST(ExactPlan, SentenceTableAndJson) {
    const auto plan = PlanExact({PlanProportion::Sensitivity, 0.9, 0.8, 0.8, 0.95});
    ASSERT_TRUE(plan);
    // The sentence's long form, with both numbers, needs a case where the two answers differ.
    ASSERT_NE(plan->smallestWithPower, plan->stable);
    // The numbers are formatted as the sentence formats them, thousands commas included.
    const std::string n = FormatResultNumber(static_cast<double>(plan->stable), NumberRule::Whole);
    const std::string first =
        FormatResultNumber(static_cast<double>(plan->smallestWithPower), NumberRule::Whole);
    EXPECT_EQ(ExactPlanSentence(*plan),
              "For the lower limit of the two-sided 95% exact (Clopper-Pearson) confidence "
              "interval of a sensitivity expected to be 90% to lie above 80% with a power of "
              "80%, " +
                  n + " patients with the disorder are needed: from " + n +
                  " on every number has that power, while the power first reaches it at " + first +
                  " and falls below it again at some numbers between (Flahault, Cadilhac & "
                  "Thomas 2005).");
    const ResultTable table = ExactPlanTable(*plan);
    ASSERT_EQ(table.rows.size(), 5u);
    // Row 0 shows the first n with the power, row 2 the stable n.
    EXPECT_EQ(table.rows[0].estimate.Shown(), first);
    EXPECT_EQ(table.rows[0].estimate.rule, NumberRule::Whole);
    EXPECT_EQ(table.rows[2].estimate.Shown(), n);
    EXPECT_EQ(table.rows[2].estimate.rule, NumberRule::Whole);
    std::string json;
    AppendExactPlanJson(json, *plan);
    // For a sensitivity the stable count is reported as patients with the disorder.
    EXPECT_NE(json.find("\"diseased\":" + std::to_string(plan->stable) + ","), std::string::npos);
    EXPECT_NE(json.find("\"smallestWithPower\":" + std::to_string(plan->smallestWithPower)),
              std::string::npos);

    // One patient is enough when the minimum is below alpha / 2: a single
    // success has the lower limit 0.025 at 95%, above 0.01, with power 0.99.
    const auto one = PlanExact({PlanProportion::Sensitivity, 0.99, 0.01, 0.5, 0.95});
    ASSERT_TRUE(one);
    // The power at one patient is the chance of a single success, which is the expected value
    // itself.
    EXPECT_EQ(one->stable, 1);
    EXPECT_NEAR(one->powerAtStable, 0.99, 1e-12);
    // Because the two answers are the same, a single patient gives the singular sentence without
    // the from-and-first clause.
    EXPECT_EQ(ExactPlanSentence(*one),
              "For the lower limit of the two-sided 95% exact (Clopper-Pearson) confidence "
              "interval of a sensitivity expected to be 99% to lie above 1% with a power of 50%, "
              "1 patient with the disorder is needed (Flahault, Cadilhac & Thomas 2005).");

    const auto sp = PlanExact({PlanProportion::Specificity, 0.95, 0.9, 0.8, 0.9});
    std::string spJson;
    AppendExactPlanJson(spJson, *sp);
    // For a specificity the count is reported as patients without the disorder, under the
    // specificity's name.
    EXPECT_NE(spJson.find("\"nonDiseased\":"), std::string::npos);
    EXPECT_NE(spJson.find("\"specificity\":0.95,"), std::string::npos);
    EXPECT_NE(ExactPlanSentence(*sp).find("patients without the disorder are needed"),
              std::string::npos);
}

// ---------------------------------------------------------------------------
// Two tests on the same patients (Connor 1987)

struct PairedCase {
    PlanProportion proportion;
    double first, second;
    // Empty means no discordant proportion was given, and the plan assumes one.
    std::optional<double> discordant;
    double power, level;
};
// One case leaves the discordant proportion out and one plans for specificity. The prevalence is
// fixed at 0.3 in the tests below.
const PairedCase kPaired[] = {
    {PlanProportion::Sensitivity, 0.8, 0.9, 0.2, 0.8, 0.95},
    {PlanProportion::Sensitivity, 0.8, 0.9, std::nullopt, 0.8, 0.95},
    {PlanProportion::Sensitivity, 0.7, 0.85, 0.25, 0.9, 0.95},
    {PlanProportion::Specificity, 0.95, 0.9, 0.12, 0.8, 0.99},
    {PlanProportion::Sensitivity, 0.6, 0.75, 0.35, 0.85, 0.9},
};

TEST(PairedPlan, ConnorsNumberHasNearlyThePowerOfMcNemarsTest) {
    for (const PairedCase& c : kPaired) {
        SCOPED_TRACE(testing::Message() << c.first << " vs " << c.second);
        // The input fields in order: proportion, first, second, discordant, power, prevalence 0.3,
        // level.
        const auto plan =
            PlanPaired({c.proportion, c.first, c.second, c.discordant, c.power, 0.3, c.level});
        ASSERT_TRUE(plan);
        // Uses the plan's own critical value, so the enumeration tests the same McNemar test.
        const double z = plan->zAlpha;
        const double power = McNemarPower(plan->needed, plan->discordant, plan->difference, z);
        // The normal approximation errs a little on the safe side: the
        // exact power is the target or up to 3.5 points above it.
        EXPECT_GE(power, c.power) << "n = " << plan->needed;
        EXPECT_LT(power, c.power + 0.035) << "n = " << plan->needed;
        // And a quarter fewer patients falls clearly short.
        const auto fewer = static_cast<std::int64_t>(0.75 * static_cast<double>(plan->needed));
        EXPECT_LT(McNemarPower(fewer, plan->discordant, plan->difference, z), c.power - 0.05);
    }
}

// The power Connor's formula inverts: McNemar's statistic on n pairs is about
// normal with mean delta sqrt(n) and standard deviation sqrt(psi - delta^2)
// against the critical value z sqrt(psi), so the power is
// Phi((|delta| sqrt(n) - z sqrt(psi)) / sqrt(psi - delta^2)). Solved for the
// target by bisection on n, without the closed form.
double NormalMcNemarN(double psi, double delta, double z, double power) {
    // The normal power at n: the normal CDF of t, written as 0.5 erfc(-t / sqrt 2). As in the
    // formula above, only the tail on delta's side is counted.
    const auto powerAt = [&](double n) {
        const double t =
            (std::fabs(delta) * std::sqrt(n) - z * std::sqrt(psi)) / std::sqrt(psi - delta * delta);
        return 0.5 * std::erfc(-t / std::sqrt(2.0));
    };
    // The power grows with n, so a power below the target moves low up. 200 halvings of 0 to
    // 10,000,000 go far beyond a double's precision, leaving no bisection error in the 1e-9
    // comparison below.
    double low = 0;
    double high = 1e7;
    for (int i = 0; i < 200; ++i) {
        const double mid = (low + high) / 2;
        (powerAt(mid) < power ? low : high) = mid;
    }
    return (low + high) / 2;
}

TEST(PairedPlan, ConnorsNumberInvertsTheNormalPower) {
    // The two-sided normal points of 95%, 99% and 90%.
    const struct {
        double level, z;
    } levels[] = {{0.95, 1.959963984540054}, {0.99, 2.5758293035489004}, {0.9, 1.6448536269514722}};
    for (const PairedCase& c : kPaired) {
        double z = 0;
        for (const auto& l : levels) {
            // Picks the z whose level equals the case's. A level not in the table leaves z at 0,
            // and the ASSERT below fails.
            z = l.level == c.level ? l.z : z;
        }
        ASSERT_GT(z, 0);
        const auto plan =
            PlanPaired({c.proportion, c.first, c.second, c.discordant, c.power, 0.3, c.level});
        ASSERT_TRUE(plan);
        // The difference is signed, second minus first; only its size enters the power.
        const double expected = NormalMcNemarN(plan->discordant, c.second - c.first, z, c.power);
        // The relative tolerance holds plan->unrounded, the count before rounding up, to the
        // bisected n.
        EXPECT_NEAR(plan->unrounded, expected, 1e-9 * expected) << c.first << " vs " << c.second;
    }
}

TEST(PairedPlan, AssumedDiscordanceAndTotal) {
    // The level is left out, so its default applies; no discordant proportion is given, so one is
    // assumed.
    const auto plan = PlanPaired({PlanProportion::Sensitivity, 0.8, 0.9, std::nullopt, 0.8, 0.3});
    ASSERT_TRUE(plan);
    EXPECT_TRUE(plan->discordantAssumed);
    // Assumed as if the tests erred independently: 0.8 x 0.1 + 0.9 x 0.2 = 0.26.
    EXPECT_NEAR(plan->discordant, 0.8 * 0.1 + 0.9 * 0.2, 1e-15);
    // The total comes from the unrounded count.
    EXPECT_EQ(plan->total, static_cast<std::int64_t>(std::ceil(plan->unrounded / 0.3)));
    EXPECT_EQ(plan->needed, static_cast<std::int64_t>(std::ceil(plan->unrounded)));
    const auto sp = PlanPaired({PlanProportion::Specificity, 0.9, 0.95, 0.1, 0.8, 0.3});
    // A specificity count is of patients without the disorder, so the total divides by 1 - 0.3 =
    // 0.7.
    EXPECT_EQ(sp->total, static_cast<std::int64_t>(std::ceil(sp->unrounded / 0.7)));
}

TEST(PairedPlan, SentenceTableAndJson) {
    const auto plan = PlanPaired({PlanProportion::Sensitivity, 0.8, 0.9, 0.2, 0.8, 0.3});
    ASSERT_TRUE(plan);
    const std::string n = FormatResultNumber(static_cast<double>(plan->needed), NumberRule::Whole);
    const std::string total =
        FormatResultNumber(static_cast<double>(plan->total), NumberRule::Whole);
    // The level is left out here, and the sentence's two-sided 5% level shows the default it
    // takes.
    EXPECT_EQ(PairedPlanSentence(*plan),
              "To detect a difference of 10 percentage points between sensitivity values of 80% "
              "and 90% of two tests done on the same patients, with McNemar's test at the "
              "two-sided 5% level and a power of 80%, and 20% of the patients with the disorder "
              "expected to have discordant results, " +
                  n + " patients with the disorder are needed; at a prevalence of 30%, " + total +
                  " patients are to be recruited (Connor 1987).");
    const ResultTable table = PairedPlanTable(*plan);
    // Four rows, the last two shown whole, the last being the total.
    ASSERT_EQ(table.rows.size(), 4u);
    EXPECT_EQ(table.rows[2].estimate.rule, NumberRule::Whole);
    EXPECT_EQ(table.rows[3].estimate.rule, NumberRule::Whole);
    EXPECT_EQ(table.rows[3].estimate.Shown(), total);
    std::string json;
    AppendPairedPlanJson(json, *plan);
    // A discordant proportion that was given is echoed as given.
    EXPECT_NE(json.find("\"discordant\":0.2,"), std::string::npos);
    EXPECT_NE(json.find("\"diseased\":" + std::to_string(plan->needed) + ","), std::string::npos);
    EXPECT_NE(json.find("\"total\":" + std::to_string(plan->total) + ","), std::string::npos);
    const auto assumed =
        PlanPaired({PlanProportion::Sensitivity, 0.8, 0.9, std::nullopt, 0.8, 0.3});
    // An assumed proportion is shown as such: 0.26 reads 26%, followed by the independence it
    // rests on.
    EXPECT_NE(PairedPlanSentence(*assumed).find("26% of the patients with the disorder expected "
                                                "to have discordant results (as if the tests "
                                                "erred independently of each other)"),
              std::string::npos);
}

// ---------------------------------------------------------------------------
// Values out of range

TEST(PlanErrors, PrecisionSaysWhatIsOutOfRange) {
    // Each message is compared whole, with the offending value printed as given, such as 1.5 or
    // 95.
    const struct {
        PrecisionPlanInput input;
        const char* message;
    } cases[] = {
        {{std::nullopt, std::nullopt, 0.1, 0.05, 0.95},
         "give the expected sensitivity, the expected specificity or both"},
        {{1.0, 0.8, 0.1, 0.05, 0.95},
         "the expected sensitivity must lie strictly between 0 and 1 (it is 1)"},
        {{0.9, 0.0, 0.1, 0.05, 0.95},
         "the expected specificity must lie strictly between 0 and 1 (it is 0)"},
        {{0.9, 0.8, 1.5, 0.05, 0.95},
         "the prevalence must lie strictly between 0 and 1 (it is 1.5)"},
        {{0.9, 0.8, 0.1, 0, 0.95},
         "the half-width must be greater than 0 and less than 1 (it is 0)"},
        {{0.9, 0.8, 0.1, 1, 0.95},
         "the half-width must be greater than 0 and less than 1 (it is 1)"},
        {{0.9, 0.8, 0.1, 0.05, 95},
         "the confidence level must lie strictly between 0 and 1 (it is 95)"},
    };
    for (const auto& c : cases) {
        // The check alone and the plan with an error pointer must refuse alike: no plan, and the
        // same message.
        EXPECT_EQ(ValidatePrecisionPlan(c.input), c.message);
        std::string error;
        EXPECT_FALSE(PlanPrecision(c.input, &error));
        EXPECT_EQ(error, c.message);
    }
    // Valid input gives an empty message.
    EXPECT_EQ(ValidatePrecisionPlan({0.9, 0.8, 0.1, 0.05, 0.95}), "");
    // NaN must be refused too, and shown as nan.
    EXPECT_EQ(ValidatePrecisionPlan({0.9, 0.8, 0.1, std::nan(""), 0.95}),
              "the half-width must be greater than 0 and less than 1 (it is nan)");
}

// A minimum equal to or above the expected value is refused. So is one so close to it that the
// search would pass the 4,000,000 limit the message names.
TEST(PlanErrors, ExactSaysWhatIsOutOfRange) {
    const auto se = PlanProportion::Sensitivity;
    const struct {
        ExactPlanInput input;
        const char* message;
    } cases[] = {
        {{se, 1.2, 0.8, 0.8, 0.95},
         "the expected sensitivity must lie strictly between 0 and 1 (it is 1.2)"},
        {{PlanProportion::Specificity, 0.9, -0.1, 0.8, 0.95},
         "the minimal specificity must lie strictly between 0 and 1 (it is -0.1)"},
        {{se, 0.8, 0.8, 0.8, 0.95},
         "the minimal sensitivity (0.8) must be below the expected sensitivity (0.8)"},
        {{se, 0.8, 0.9, 0.8, 0.95},
         "the minimal sensitivity (0.9) must be below the expected sensitivity (0.8)"},
        {{se, 0.9, 0.8, 1, 0.95}, "the power must lie strictly between 0 and 1 (it is 1)"},
        {{se, 0.9, 0.8, 0, 0.95}, "the power must lie strictly between 0 and 1 (it is 0)"},
        {{se, 0.9, 0.8, 0.8, 1},
         "the confidence level must lie strictly between 0 and 1 (it is 1)"},
        {{se, 0.9, 0.8999, 0.8, 0.95},
         "the minimal sensitivity is too close to the expected one: the search would go beyond "
         "4,000,000 patients"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ValidateExactPlan(c.input), c.message);
        std::string error;
        EXPECT_FALSE(PlanExact(c.input, &error));
        EXPECT_EQ(error, c.message);
    }
}

// Cases: equal values; a discordant proportion below the difference, and one below its square as
// well; one above 0.3, the most named for 0.8 and 0.9; and a level given as the seventh field.
TEST(PlanErrors, PairedSaysWhatIsOutOfRange) {
    const auto se = PlanProportion::Sensitivity;
    const struct {
        PairedPlanInput input;
        const char* message;
    } cases[] = {
        {{se, 0, 0.9, std::nullopt, 0.8, 0.3},
         "the sensitivity of the first test must lie strictly between 0 and 1 (it is 0)"},
        {{PlanProportion::Specificity, 0.9, 1, std::nullopt, 0.8, 0.3},
         "the specificity of the second test must lie strictly between 0 and 1 (it is 1)"},
        {{se, 0.9, 0.9, std::nullopt, 0.8, 0.3},
         "the two tests' sensitivity values must differ (both are 0.9)"},
        {{se, 0.8, 0.9, 0.05, 0.8, 0.3},
         "the proportion of discordant pairs (0.05) cannot be below the difference between the "
         "sensitivity values (0.1), which is made of discordant pairs"},
        {{se, 0.8, 0.9, 0.005, 0.8, 0.3},  // below delta^2 too
         "the proportion of discordant pairs (0.005) cannot be below the difference between the "
         "sensitivity values (0.1), which is made of discordant pairs"},
        {{se, 0.8, 0.9, 0.35, 0.8, 0.3},
         "the proportion of discordant pairs (0.35) cannot exceed 0.3, the most these "
         "sensitivity values allow"},
        {{se, 0.8, 0.9, 1, 0.8, 0.3},
         "the proportion of discordant pairs must lie strictly between 0 and 1 (it is 1)"},
        {{se, 0.8, 0.9, std::nullopt, 1.5, 0.3},
         "the power must lie strictly between 0 and 1 (it is 1.5)"},
        {{se, 0.8, 0.9, std::nullopt, 0.8, 0},
         "the prevalence must lie strictly between 0 and 1 (it is 0)"},
        {{se, 0.8, 0.9, std::nullopt, 0.8, 0.3, -1},
         "the confidence level must lie strictly between 0 and 1 (it is -1)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ValidatePairedPlan(c.input), c.message);
        std::string error;
        EXPECT_FALSE(PlanPaired(c.input, &error));
        EXPECT_EQ(error, c.message);
    }
}

}  // namespace
}  // namespace kelvara
