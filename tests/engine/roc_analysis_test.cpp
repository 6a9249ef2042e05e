// The ROC analysis's numbers against published values and against brute
// force written here: the area and DeLong's variance summed over every
// (diseased, non-diseased) pair, the cut-offs found by trying every
// criterion, the bands counted patient by patient.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "kelvara/json_reader.h"
#include "kelvara/roc.h"

namespace kelvara {
namespace {

// Marks a missing value: Analyse reports it in test.missing, and BruteForce skips it.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The two vectors run in parallel, one entry per patient; Add is the only place that grows them,
// so they always stay the same length. A diseased patient is stored as 1 and any other as 0.
struct Patients {
    std::vector<double> values;
    std::vector<std::uint8_t> diseased;

    // Pushes the same patient `times` times; a zero or negative count adds nothing.
    void Add(double value, bool sick, int times = 1) {
        for (int i = 0; i < times; ++i) {
            values.push_back(value);
            diseased.push_back(sick ? 1 : 0);
        }
    }
};

// Calls AnalyseRocTest with only the direction chosen. Any error text fails the calling test, but
// the result is still returned, so the caller's checks also run.
RocTestResult Analyse(const Patients& p, RocOptions options = {},
                      RocDirection direction = RocDirection::Higher) {
    RocTestChoice choice;
    choice.direction = direction;
    std::string error;
    RocTestResult test = AnalyseRocTest("x", p.values, p.diseased, choice, options, error);
    EXPECT_EQ(error, "");
    return test;
}

// Hanley & McNeil (1982), table 1: 109 CT images rated 1 to 5; 58 without
// the disorder (33, 6, 6, 11, 2) and 51 with it (3, 2, 2, 11, 33). The paper
// gives the area 0.8932 and its SE 0.0325; DeLong's SE is 0.0307.
TEST(RocArea, HanleyMcNeilComputedTomography) {
    Patients p;
    const int normal[] = {33, 6, 6, 11, 2};
    const int abnormal[] = {3, 2, 2, 11, 33};
    // Builds the paper's table: for rating 1, for example, 33 patients without the disorder and 3
    // with it.
    for (int rating = 1; rating <= 5; ++rating) {
        p.Add(rating, false, normal[rating - 1]);
        p.Add(rating, true, abnormal[rating - 1]);
    }
    const RocTestResult test = Analyse(p);
    EXPECT_EQ(test.diseased, 51);
    EXPECT_EQ(test.nonDiseased, 58);
    EXPECT_NEAR(test.auc.estimate, 0.8932, 5e-5);
    EXPECT_NEAR(test.auc.hanleyMcNeilSe, 0.0325, 5e-5);
    EXPECT_NEAR(test.auc.se, 0.0307, 5e-5);
    // The lower limit must be the estimate minus the normal quantile times DeLong's SE, not the
    // Hanley-McNeil SE, to 1e-12.
    EXPECT_NEAR(test.auc.lower, test.auc.estimate - 1.959963984540054 * test.auc.se, 1e-12);
}

// The area and DeLong's variance from every pair, O(n1 n0): psi(x, y) = 1
// when the diseased's x is more suggestive than the non-diseased's y, 1/2 on
// a tie; V10(x) = mean over y, V01(y) = mean over x;
// var = s^2(V10) / n1 + s^2(V01) / n0.
struct BruteArea {
    double area = 0;
    double variance = 0;
};
// Negating the values when `lower` is set lets psi always treat a larger value as the more
// suggestive one. NaN patients are dropped from both groups. A group with one member gives 0/0, so
// that variance term is NaN.
BruteArea BruteForce(const Patients& p, bool lower) {
    std::vector<double> x;
    std::vector<double> y;
    for (std::size_t i = 0; i < p.values.size(); ++i) {
        if (std::isnan(p.values[i])) {
            continue;
        }
        (p.diseased[i] != 0 ? x : y).push_back(lower ? -p.values[i] : p.values[i]);
    }
    const auto psi = [](double a, double b) { return a > b ? 1.0 : a == b ? 0.5 : 0.0; };
    std::vector<double> v10(x.size(), 0.0);
    std::vector<double> v01(y.size(), 0.0);
    double sum = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        for (std::size_t j = 0; j < y.size(); ++j) {
            const double s = psi(x[i], y[j]);
            // Each pair adds s/n0 to the diseased patient's sum and s/n1 to the other's, so after
            // the loops each entry is a mean over the other group.
            v10[i] += s / static_cast<double>(y.size());
            v01[j] += s / static_cast<double>(x.size());
            sum += s;
        }
    }
    BruteArea out;
    // For example, 12 wins and 2 ties over 4 diseased and 5 non-diseased give (12 + 2 x 0.5) / 20
    // = 0.65.
    out.area = sum / static_cast<double>(x.size() * y.size());
    const auto var = [&](const std::vector<double>& v) {
        double s2 = 0;
        for (const double e : v) {
            s2 += (e - out.area) * (e - out.area);
        }
        // This is the sample variance with an n - 1 divisor, divided by n once more, which gives
        // the s^2 / n term of DeLong's formula.
        return s2 / static_cast<double>(v.size() - 1) / static_cast<double>(v.size());
    };
    out.variance = var(v10) + var(v01);
    return out;
}

TEST(RocArea, EqualsBruteForceOnTablesWithManyTies) {
    // The fixed seed makes every run draw the same 40 tables, so a failing round number can be
    // reproduced.
    std::mt19937 random(29);
    for (int round = 0; round < 40; ++round) {
        Patients p;
        // Table sizes grow from 5 to 278 patients as the rounds go on.
        const int n = 5 + round * 7;
        const int levels = 2 + round % 6;  // few distinct values: many ties
        std::uniform_int_distribution<int> level(0, levels - 1);
        std::bernoulli_distribution sick(0.3 + 0.01 * round);
        for (int i = 0; i < n; ++i) {
            const bool s = sick(random);
            // Diseased patients are shifted up by round % 3 levels, so the marker does not
            // separate the groups at all in every third round.
            p.Add(level(random) + (s ? round % 3 : 0), s);
        }
        // These four patients put both groups at values 0 and 1. That gives each group at least
        // two members, so the brute variance is defined, and it forces ties across the groups.
        p.Add(0, true);
        p.Add(0, false);
        p.Add(1, true);
        p.Add(1, false);
        if (round % 4 == 0) {
            // The missing patient alternates between the groups, so test.missing should be 1 in
            // those rounds whichever group it joins.
            p.Add(kNaN, round % 8 == 0);  // a missing value
        }
        for (const RocDirection direction : {RocDirection::Higher, RocDirection::Lower}) {
            const RocTestResult test = Analyse(p, {}, direction);
            const BruteArea brute = BruteForce(p, direction == RocDirection::Lower);
            EXPECT_NEAR(test.auc.estimate, brute.area, 1e-14) << round;
            // The SE is squared and compared to the brute variance, so both sides are on the same
            // scale.
            EXPECT_NEAR(test.auc.se * test.auc.se, brute.variance, 1e-14) << round;
            EXPECT_EQ(test.missing, round % 4 == 0 ? 1 : 0);
        }
    }
}

// Every criterion tried in turn: Youden's J compared exactly (a n0 + d n1),
// the distance to (0, 1) and the cost-optimal gain in long double.
TEST(RocCutoffs, EqualBruteForceOverEveryCriterion) {
    std::mt19937 random(7);
    for (int round = 0; round < 30; ++round) {
        Patients p;
        std::uniform_int_distribution<int> level(0, 3 + round % 5);
        for (int i = 0; i < 20 + 3 * round; ++i) {
            const bool s = i % 3 == 0;
            p.Add(level(random) + (s ? 1 : 0), s);
        }
        RocOptions options;
        options.prevalence = 0.2;
        // Cost ratios of 1, 2 and 3 with a prevalence of 0.2 give slopes m of 4, 8 and 12.
        options.costRatio = 1 + round % 3;
        const RocTestResult test = Analyse(p, options);
        // The distinct observed values are the candidate criteria, and each one is tried as "value
        // >= criterion is positive".
        std::vector<double> values = p.values;
        std::sort(values.begin(), values.end());
        values.erase(std::unique(values.begin(), values.end()), values.end());
        const std::int64_t n1 = test.diseased;
        const std::int64_t n0 = test.nonDiseased;
        std::int64_t bestJ = -1;
        long double bestDistance = 1e30L;
        long double bestGain = -1e30L;
        std::vector<double> youden, closest, cost;
        const long double m = options.costRatio * (1 - 0.2L) / 0.2L;
        // From the strictest criterion down, so that a later tie is the
        // more sensitive one.
        for (auto it = values.rbegin(); it != values.rend(); ++it) {
            std::int64_t a = 0;
            std::int64_t b = 0;
            for (std::size_t i = 0; i < p.values.size(); ++i) {
                if (p.values[i] >= *it) {
                    ++(p.diseased[i] != 0 ? a : b);
                }
            }
            // Youden's J is a/n1 + (n0 - b)/n0 - 1; times n1 n0 this becomes a n0 + (n0 - b) n1 -
            // n1 n0. The constant does not change the order, so an integer compare gives exact
            // ties. With n1 = n0 = 3, a = 2 and b = 1, it is 6 + 6 = 12.
            const std::int64_t j = a * n0 + (n0 - b) * n1;
            const long double se = static_cast<long double>(a) / n1;
            const long double fpr = static_cast<long double>(b) / n0;
            const long double distance = (1 - se) * (1 - se) + fpr * fpr;
            const long double gain = se - m * fpr;
            if (j > bestJ) {
                youden.clear();
                bestJ = j;
            }
            if (j == bestJ) {
                // The loop walks from high to low criteria, so inserting at the front leaves each
                // list in ascending criterion order.
                youden.insert(youden.begin(), *it);
            }
            // The 1e-15 slack treats long-double results that differ only by rounding as ties, in
            // the same way as for the gain below.
            if (distance < bestDistance - 1e-15L) {
                closest.clear();
                bestDistance = distance;
            }
            if (std::abs(distance - bestDistance) <= 1e-15L) {
                closest.insert(closest.begin(), *it);
            }
            if (gain > bestGain + 1e-15L) {
                cost.clear();
                bestGain = gain;
            }
            if (std::abs(gain - bestGain) <= 1e-15L) {
                cost.insert(cost.begin(), *it);
            }
        }
        std::vector<double> got;
        for (const RocCutoff& c : test.youden) {
            got.push_back(c.cutoff);
        }
        EXPECT_EQ(got, youden) << round;
        // Puts the best cut-off first and its ties after it, so one vector compare checks both the
        // choice and the order of the ties.
        const auto choice = [](const RocCutoffChoice& c) {
            std::vector<double> v = {c.best.cutoff};
            for (const RocCutoff& t : c.ties) {
                v.push_back(t.cutoff);
            }
            return v;
        };
        EXPECT_EQ(choice(test.closest), closest) << round;
        // The ASSERT stops the round before the optional is dereferenced.
        ASSERT_TRUE(test.costOptimal);
        EXPECT_EQ(choice(*test.costOptimal), cost) << round;
    }
}

// Sensitivities whose sums differ only in the last bits: 1/3 + 2/3 against
// 0 + 1, with n1 = 3 and n0 = 3; both criteria are found.
TEST(RocCutoffs, YoudenTiesAreExact) {
    Patients p;
    // Values 1..6; diseased at 2, 4, 6; non-diseased at 1, 3, 5.
    for (int v = 1; v <= 6; ++v) {
        p.Add(v, v % 2 == 0);
    }
    const RocTestResult test = Analyse(p);
    // J = 1/3 at >= 2 (Se 1, Sp 1/3), >= 4 (2/3, 2/3) and >= 6 (1/3, 1).
    ASSERT_EQ(test.youden.size(), 3u);
    EXPECT_EQ(test.youden[0].cutoff, 2);
    EXPECT_EQ(test.youden[1].cutoff, 4);
    EXPECT_EQ(test.youden[2].cutoff, 6);
    // At the criterion 4, the diseased 4 and 6 and the non-diseased 5 are positive, which gives
    // the counts 2, 1, 1, 2 checked here.
    EXPECT_EQ(test.youden[1].counts.a, 2);
    EXPECT_EQ(test.youden[1].counts.b, 1);
    EXPECT_EQ(test.youden[1].counts.c, 1);
    EXPECT_EQ(test.youden[1].counts.d, 2);
}

// The curve of values turned round (sign and direction) is the same curve.
TEST(RocCurve, DirectionAndSignTurnedRoundGiveTheSameCurve) {
    std::mt19937 random(3);
    std::normal_distribution<double> normal(0, 1);
    Patients p;
    Patients negated;
    for (int i = 0; i < 300; ++i) {
        const bool s = i % 2 == 0;
        // Rounding to multiples of 0.25 makes many ties, so the check covers tied values as well
        // as distinct ones.
        const double v = std::round((normal(random) + (s ? 1 : 0)) * 4) / 4;
        p.Add(v, s);
        negated.Add(-v, s);
    }
    const RocTestResult up = Analyse(p);
    const RocTestResult down = Analyse(negated, {}, RocDirection::Lower);
    const std::vector<RocCurvePoint> a = RocCurve(up);
    const std::vector<RocCurvePoint> b = RocCurve(down);
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].tp, b[i].tp);
        EXPECT_EQ(a[i].fp, b[i].fp);
        // Negating the values and turning the direction must give the same points in the same
        // order, with each criterion negated; exact equality is required, not nearness.
        EXPECT_EQ(a[i].cutoff, -b[i].cutoff);
    }
    EXPECT_EQ(up.auc.estimate, down.auc.estimate);
    EXPECT_EQ(up.auc.se, down.auc.se);
    EXPECT_EQ(up.youden.front().cutoff, -down.youden.front().cutoff);
    // The area is also checked exactly against brute force on this tied data.
    EXPECT_EQ(up.auc.estimate, BruteForce(p, false).area);
}

// Along the curve sensitivity falls and specificity rises; the first
// criterion calls everyone positive.
TEST(RocCurve, RunsFromEveryonePositiveToTheStrictest) {
    Patients p;
    for (int i = 0; i < 50; ++i) {
        // Values 0 to 6, with every third patient diseased.
        p.Add(i % 7, i % 3 == 0);
    }
    const RocTestResult test = Analyse(p);
    const std::vector<RocCurvePoint> curve = RocCurve(test);
    // Seven distinct values give seven curve points, one per criterion.
    ASSERT_EQ(curve.size(), 7u);
    // The lowest criterion counts every patient as positive, so both counts equal their group
    // sizes.
    EXPECT_EQ(curve.front().tp, test.diseased);
    EXPECT_EQ(curve.front().fp, test.nonDiseased);
    for (std::size_t i = 1; i < curve.size(); ++i) {
        EXPECT_LE(curve[i].tp, curve[i - 1].tp);
        EXPECT_LE(curve[i].fp, curve[i - 1].fp);
        EXPECT_GT(curve[i].cutoff, curve[i - 1].cutoff);
    }
    // Each point counted patient by patient.
    for (const RocCurvePoint& point : curve) {
        std::int64_t tp = 0;
        std::int64_t fp = 0;
        for (std::size_t i = 0; i < p.values.size(); ++i) {
            if (p.values[i] >= point.cutoff) {
                ++(p.diseased[i] != 0 ? tp : fp);
            }
        }
        EXPECT_EQ(point.tp, tp);
        EXPECT_EQ(point.fp, fp);
        const RocCounts at = RocCountsAt(test, point.cutoff);
        EXPECT_EQ(at.a, tp);
        EXPECT_EQ(at.b, fp);
        EXPECT_EQ(at.c, test.diseased - tp);
        EXPECT_EQ(at.d, test.nonDiseased - fp);
    }
}

// The partial area over the whole range is the area; over a range of
// specificity it equals a fine midpoint quadrature of the curve written
// here, and McClish's value maps the diagonal to 0.5.
TEST(RocPartialArea, AgreesWithTheWholeAreaAndWithQuadrature) {
    Patients p;
    // Each pair gives the counts at one value: non-diseased first, then diseased.
    const int counts[][2] = {{10, 2}, {6, 3}, {4, 5}, {2, 9}, {1, 12}};
    for (int v = 0; v < 5; ++v) {
        p.Add(v, false, counts[v][0]);
        p.Add(v, true, counts[v][1]);
    }
    for (const RocPartialFocus focus : {RocPartialFocus::Specificity, RocPartialFocus::Sensitivity}) {
        RocOptions options;
        // The range 0 to 1 on either axis covers the whole curve, so the partial area and its
        // standardized value must both equal the full area.
        options.partial = RocPartialRange{focus, 0, 1};
        const RocTestResult whole = Analyse(p, options);
        ASSERT_TRUE(whole.partial);
        EXPECT_NEAR(whole.partial->estimate, whole.auc.estimate, 1e-14);
        EXPECT_NEAR(whole.partial->standardized, whole.auc.estimate, 1e-14);
    }
    RocOptions options;
    // Specificity 0.7 to 0.95 is a false-positive rate of 0.05 to 0.30, a width of 0.25.
    options.partial = RocPartialRange{RocPartialFocus::Specificity, 0.7, 0.95};
    const RocTestResult test = Analyse(p, options);
    const std::vector<RocCurvePoint> curve = RocCurve(test);
    // Sensitivity at a false-positive rate on the polygon through the points.
    const auto se = [&](double fpr) {
        double prevX = 0, prevY = 0;
        for (auto it = curve.rbegin(); it != curve.rend(); ++it) {
            const double x = static_cast<double>(it->fp) / test.nonDiseased;
            const double y = static_cast<double>(it->tp) / test.diseased;
            if (x >= fpr && x > prevX) {
                return prevY + (y - prevY) * (fpr - prevX) / (x - prevX);
            }
            prevX = x;
            prevY = y;
        }
        return 1.0;
    };
    const int steps = 200000;
    double sum = 0;
    for (int i = 0; i < steps; ++i) {
        // A midpoint rule with 200000 steps over false-positive rates 0.05 to 0.30; each step is
        // 0.25 / 200000 wide.
        sum += se(0.05 + 0.25 * (i + 0.5) / steps) * 0.25 / steps;
    }
    EXPECT_NEAR(test.partial->estimate, sum, 1e-8);
    // The area under the diagonal over this range: 0.25 x (1 - 0.825) = 0.04375, which is 0.25
    // times the mean false-positive rate of 0.175.
    const double least = 0.25 * (1 - (0.7 + 0.95) / 2);
    // McClish's form, (1 + (A - min) / (max - min)) / 2, with a maximum of 0.25, the width of the
    // range; at A = min it gives 0.5.
    EXPECT_NEAR(test.partial->standardized, (1 + (sum - least) / (0.25 - least)) / 2, 1e-7);
}

// Bands counted patient by patient; the LR and its log-method limits
// (Simel et al. 1991) from the formula written here.
TEST(RocBands, CountsAndLikelihoodRatiosByHand) {
    Patients p;
    std::mt19937 random(11);
    std::uniform_real_distribution<double> u(0, 12);
    for (int i = 0; i < 400; ++i) {
        const bool s = i % 4 == 0;
        // Flooring gives whole values; the diseased are shifted up by 3, which spreads them into
        // the upper bands.
        p.Add(std::floor(u(random) + (s ? 3 : 0)), s);
    }
    p.Add(20, true);  // alone in the top band: an infinite LR
    RocOptions options;
    options.pretest = 0.1;
    RocTestChoice choice;
    // Four edges give five half-open bands, [lo, hi), with the open ends at minus and plus
    // infinity.
    choice.bands = std::vector<double>{2, 5, 10, 15};
    std::string error;
    const RocTestResult test = AnalyseRocTest("x", p.values, p.diseased, choice, options, error);
    ASSERT_EQ(test.bands.size(), 5u);
    const double edges[] = {-INFINITY, 2, 5, 10, 15, INFINITY};
    for (std::size_t k = 0; k < 5; ++k) {
        const RocBand& band = test.bands[k];
        double x1 = 0, x0 = 0;
        for (std::size_t i = 0; i < p.values.size(); ++i) {
            if (p.values[i] >= edges[k] && p.values[i] < edges[k + 1]) {
                ++(p.diseased[i] != 0 ? x1 : x0);
            }
        }
        EXPECT_EQ(band.diseased, x1);
        EXPECT_EQ(band.nonDiseased, x0);
        const double n1 = test.diseased, n0 = test.nonDiseased;
        // A band with no non-diseased patients has an infinite LR, so it is checked before the
        // division.
        if (x0 == 0) {
            EXPECT_TRUE(std::isinf(band.lr.estimate)) << k;
            continue;
        }
        const double lr = (x1 / n1) / (x0 / n0);
        if (x1 == 0) {  // no diseased: LR 0, its log-scale limits not defined
            EXPECT_EQ(band.lr.estimate, 0) << k;
            EXPECT_TRUE(std::isnan(band.lr.lower)) << k;
            continue;
        }
        // The SE of the log LR: sqrt(1/x1 - 1/n1 + 1/x0 - 1/n0).
        const double se = std::sqrt(1 / x1 - 1 / n1 + 1 / x0 - 1 / n0);
        EXPECT_NEAR(band.lr.estimate, lr, 1e-12 * lr);
        EXPECT_NEAR(band.lr.lower, lr * std::exp(-1.959963984540054 * se), 1e-12 * lr);
        EXPECT_NEAR(band.lr.upper, lr * std::exp(1.959963984540054 * se), 1e-12 * lr);
        // The post-test odds are the pretest odds 0.1/0.9 times the LR; an LR of 3, for example,
        // gives odds 1/3 and a probability of 0.25.
        const double odds = 0.1 / 0.9 * lr;
        EXPECT_NEAR(band.postTest, odds / (1 + odds), 1e-12);
    }
    EXPECT_EQ(test.bands.back().diseased, 1);
    EXPECT_EQ(test.bands.back().nonDiseased, 0);
}

// The edge cases: every number defined or null with a note, never NaN in
// the JSON, which stays strict.
TEST(RocEdges, SmallDegenerateAndExtremeData) {
    struct Case {
        const char* name;
        Patients p;
        double area;
        double se;  // NaN: not defined
    };
    std::vector<Case> cases;
    {
        // The single diseased value 5, set against the non-diseased 0 to 5, beats five of them and
        // ties one, so the area is 5.5/6. One diseased patient leaves its variance term undefined.
        Case c{"one diseased", {}, 0, kNaN};
        c.p.Add(5, true);
        for (int v = 0; v < 6; ++v) {
            c.p.Add(v, false);
        }
        c.area = 5.5 / 6;
        cases.push_back(c);
    }
    {
        // All values tied give an area of 1/2 with zero variance.
        Case c{"all values equal", {}, 0.5, 0};
        c.p.Add(3, true, 4);
        c.p.Add(3, false, 5);
        cases.push_back(c);
    }
    {
        Case c{"perfect separation", {}, 1, 0};
        for (int v = 0; v < 5; ++v) {
            c.p.Add(v, false);
            c.p.Add(v + 10, true);
        }
        cases.push_back(c);
    }
    {
        // -5e-324 is the smallest-magnitude negative double and 1.7976931348623157e308 is the
        // largest finite double, so the data reach both ends of the double range.
        Case c{"huge and negative values", {}, 1, 0};
        c.p.Add(-1e300, false, 3);
        c.p.Add(-5e-324, false, 2);
        c.p.Add(1e300, true, 2);
        c.p.Add(1.7976931348623157e308, true, 1);
        cases.push_back(c);
    }
    {
        Case c{"missing values in one group", {}, 0, 0};
        for (int v = 0; v < 8; ++v) {
            c.p.Add(v, v % 2 == 0);
            // Eight missing values, all among the diseased, sit beside the eight real ones; the
            // expected values come from BruteForce, which drops them.
            c.p.Add(kNaN, true);
        }
        const BruteArea b = BruteForce(c.p, false);
        c.area = b.area;
        c.se = std::sqrt(b.variance);
        cases.push_back(c);
    }
    for (const Case& c : cases) {
        const RocTestResult test = Analyse(c.p);
        EXPECT_NEAR(test.auc.estimate, c.area, 1e-15) << c.name;
        if (std::isnan(c.se)) {
            EXPECT_TRUE(std::isnan(test.auc.se)) << c.name;
        } else {
            EXPECT_NEAR(test.auc.se, c.se, 1e-15) << c.name;
        }
        // Wherever the SE is zero or NaN, z must be NaN and a note must explain it.
        if (!(test.auc.se > 0)) {
            EXPECT_TRUE(std::isnan(test.auc.z)) << c.name;
            EXPECT_FALSE(test.notes.empty()) << c.name;
        }
        RocData data;
        data.diseased = c.p.diseased;
        data.tests.push_back({"x", c.p.values});
        RocOptions options;
        // Turns on the criteria output and a default partial range, so those parts also appear in
        // the JSON.
        options.criteria = true;
        options.partial = RocPartialRange{};
        const std::string json = RocJson(AnalyseRoc(data, options));
        std::string error;
        EXPECT_TRUE(ParseJson(json, error)) << c.name << ": " << error;
        // A plain text search: none of these spellings may appear anywhere in the JSON.
        for (const char* bad : {"nan", "NaN", "inf", "Inf"}) {
            EXPECT_EQ(json.find(bad), std::string::npos) << c.name << " " << bad;
        }
    }
}

TEST(RocEdges, AGroupWithoutPatientsIsNamed) {
    RocData data;
    data.diseased = {1, 1, 0};
    // The only non-diseased patient has a missing value, so once it is dropped that group is
    // empty.
    data.tests.push_back({"marker", {1, 2, kNaN}});
    const RocResult result = AnalyseRoc(data, {});
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, "The test \"marker\" has no patients without the disorder.");
    EXPECT_NE(RocJson(result).find("\"error\""), std::string::npos);
}

TEST(RocSort, RadixSortEqualsStdSort) {
    std::mt19937_64 random(5);
    std::vector<double> values;
    // Random bit patterns cover every sign, exponent and subnormal. A NaN pattern is replaced by
    // its integer bits scaled down, so every value can be ordered, and every fifth value is
    // rounded so that duplicates appear.
    for (int i = 0; i < 100000; ++i) {
        const std::uint64_t bits = random();
        double v = std::bit_cast<double>(bits);
        if (std::isnan(v)) {
            v = static_cast<double>(static_cast<std::int64_t>(bits)) * 1e-10;
        }
        values.push_back(i % 5 == 0 ? std::round(v) : v);
    }
    // Both zeros and both infinities are added; ASSERT_EQ treats 0.0 and -0.0 as equal, so the
    // check does not tell their order apart.
    values.push_back(0.0);
    values.push_back(-0.0);
    values.push_back(INFINITY);
    values.push_back(-INFINITY);
    std::vector<double> expected = values;
    std::stable_sort(expected.begin(), expected.end());
    // RocSortValues takes its scratch buffer from the caller.
    std::vector<std::uint64_t> scratch;
    RocSortValues(values, scratch);
    ASSERT_TRUE(std::is_sorted(values.begin(), values.end()));
    for (std::size_t i = 0; i < values.size(); ++i) {
        ASSERT_EQ(values[i], expected[i]) << i;
    }
}

}  // namespace
}  // namespace kelvara
