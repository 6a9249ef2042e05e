// The level and the proportion methods of the intervals, against second
// computations written here from the definitions: the normal point by
// bisection of erfc, Clopper-Pearson by bisection of binomial tail sums,
// Jeffreys by bisection of a beta distribution function from its continued
// fraction, Wilson with continuity correction and Agresti-Coull from their
// published closed forms (both limits written out, not mirrored), and
// Newcombe's published values.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "kelvara/intervals.h"

namespace kelvara {
namespace {

using Real = long double;

// ---------------------------------------------------------------------------
// The second computations.

// Bisection of a function that changes sign once on [low, high]: `below`
// tells whether the root lies above the point.
template <typename Below>
Real Bisect(Real low, Real high, Below below) {
    for (int i = 0; i < 200 && low < high; ++i) {
        const Real middle = (low + high) / 2;
        if (middle == low || middle == high) {
            break;
        }
        (below(middle) ? low : high) = middle;
    }
    return (low + high) / 2;
}

// The normal point of a level: Phi(z) = (1 + level) / 2, with the upper tail
// erfc(z / sqrt 2) / 2 = (1 - level) / 2.
Real NormalPoint(double level) {
    const Real tail = (1.0L - level) / 2;
    return Bisect(0, 40, [&](Real z) { return std::erfc(z / std::sqrt(2.0L)) / 2 > tail; });
}

// log of the binomial probability of k successes in n at p.
Real LogBinomialTerm(Real k, Real n, Real p) {
    return std::lgamma(n + 1) - std::lgamma(k + 1) - std::lgamma(n - k + 1) + k * std::log(p) +
           (n - k) * std::log1p(-p);
}

// P(X >= x) for X binomial(n, p), 0 < p < 1: the terms summed from the far
// side of the mode inward, so that the sum stops once they are negligible.
Real BinomialUpperTail(Real x, Real n, Real p) {
    const auto sumFrom = [&](Real first, Real step, Real last) {
        Real sum = 0;
        for (Real k = first; step > 0 ? k <= last : k >= last; k += step) {
            const Real term = std::exp(LogBinomialTerm(k, n, p));
            sum += term;
            const bool pastMode = step > 0 ? k > n * p : k < n * p;
            if (pastMode && term < sum * 1e-22L) {
                break;
            }
        }
        return sum;
    };
    if (x > n * p) {
        return sumFrom(x, 1, n);
    }
    return 1 - (x == 0 ? 0 : sumFrom(x - 1, -1, 0));
}

Real ClopperPearsonLower(Real x, Real n, double level) {
    if (x == 0) {
        return 0;
    }
    const Real tail = (1.0L - level) / 2;
    // P(X >= x) rises with p; the lower limit is where it equals the tail.
    return Bisect(0, 1, [&](Real p) { return BinomialUpperTail(x, n, p) < tail; });
}

Real ClopperPearsonUpper(Real x, Real n, double level) {
    if (x == n) {
        return 1;
    }
    const Real tail = (1.0L - level) / 2;
    // P(X <= x) = 1 - P(X >= x + 1) falls with p.
    return Bisect(0, 1, [&](Real p) { return 1 - BinomialUpperTail(x + 1, n, p) > tail; });
}

// The regularized incomplete beta function I_t(a, b) from its continued
// fraction (modified Lentz), taken on the side where it converges fast.
Real IncompleteBeta(Real a, Real b, Real t) {
    if (t <= 0) {
        return 0;
    }
    if (t >= 1) {
        return 1;
    }
    if (t > (a + 1) / (a + b + 2)) {
        return 1 - IncompleteBeta(b, a, 1 - t);
    }
    const Real front = std::exp(std::lgamma(a + b) - std::lgamma(a) - std::lgamma(b) +
                                a * std::log(t) + b * std::log1p(-t)) /
                       a;
    const Real tiny = 1e-300L;
    Real f = 1;
    Real c = 1;
    Real d = 0;
    for (int i = 0; i <= 100000; ++i) {
        const Real m = i / 2;
        Real numerator = 1;
        if (i > 0) {
            numerator = i % 2 == 0 ? m * (b - m) * t / ((a + 2 * m - 1) * (a + 2 * m))
                                   : -((a + m) * (a + b + m) * t) / ((a + 2 * m) * (a + 2 * m + 1));
        }
        d = 1 + numerator * d;
        d = std::fabs(d) < tiny ? tiny : d;
        d = 1 / d;
        c = 1 + numerator / c;
        c = std::fabs(c) < tiny ? tiny : c;
        const Real cd = c * d;
        f *= cd;
        if (std::fabs(1 - cd) < 1e-19L) {
            break;
        }
    }
    return front * (f - 1);
}

// Jeffreys: the quantiles of beta(x + 1/2, n - x + 1/2), with 0 at x = 0 and
// 1 at x = n (Brown, Cai and DasGupta 2001).
Real JeffreysLower(Real x, Real n, double level) {
    if (x == 0) {
        return 0;
    }
    const Real tail = (1.0L - level) / 2;
    return Bisect(0, 1, [&](Real p) { return IncompleteBeta(x + 0.5L, n - x + 0.5L, p) < tail; });
}

Real JeffreysUpper(Real x, Real n, double level) {
    if (x == n) {
        return 1;
    }
    const Real tail = (1.0L - level) / 2;
    return Bisect(0, 1,
                  [&](Real p) { return IncompleteBeta(x + 0.5L, n - x + 0.5L, p) < 1 - tail; });
}

// Newcombe (1998), method 4, as he prints it, with p = x / n.
Real WilsonCcLower(Real x, Real n, Real z) {
    if (x == 0) {
        return 0;
    }
    const Real p = x / n;
    const Real lower =
        (2 * n * p + z * z - 1 - z * std::sqrt(z * z - 2 - 1 / n + 4 * p * (n * (1 - p) + 1))) /
        (2 * (n + z * z));
    return std::max<Real>(0, lower);
}

Real WilsonCcUpper(Real x, Real n, Real z) {
    if (x == n) {
        return 1;
    }
    const Real p = x / n;
    const Real upper =
        (2 * n * p + z * z + 1 + z * std::sqrt(z * z + 2 - 1 / n + 4 * p * (n * (1 - p) - 1))) /
        (2 * (n + z * z));
    return std::min<Real>(1, upper);
}

// Agresti and Coull (1998): the Wald interval of (x + z^2/2) / (n + z^2).
Real AgrestiCoullLower(Real x, Real n, Real z) {
    const Real total = n + z * z;
    const Real centre = (x + z * z / 2) / total;
    return std::max<Real>(0, centre - z * std::sqrt(centre * (1 - centre) / total));
}

Real AgrestiCoullUpper(Real x, Real n, Real z) {
    const Real total = n + z * z;
    const Real centre = (x + z * z / 2) / total;
    return std::min<Real>(1, centre + z * std::sqrt(centre * (1 - centre) / total));
}

struct Reference {
    Real lower, upper;
};

Reference ReferenceInterval(ProportionMethod method, Real x, Real n, double level) {
    const Real z = NormalPoint(level);
    switch (method) {
        case ProportionMethod::WilsonCC:
            return {WilsonCcLower(x, n, z), WilsonCcUpper(x, n, z)};
        case ProportionMethod::Exact:
            return {ClopperPearsonLower(x, n, level), ClopperPearsonUpper(x, n, level)};
        case ProportionMethod::Jeffreys:
            return {JeffreysLower(x, n, level), JeffreysUpper(x, n, level)};
        case ProportionMethod::AgrestiCoull:
            return {AgrestiCoullLower(x, n, z), AgrestiCoullUpper(x, n, z)};
        case ProportionMethod::Wilson: {
            // The roots of the score equation (p^ - p)^2 = z^2 p (1 - p) / n.
            const Real phat = x / n;
            const auto outside = [&](Real p) {
                return (phat - p) * (phat - p) > z * z * p * (1 - p) / n;
            };
            return {x == 0 ? 0 : Bisect(0, phat, outside),
                    x == n ? 1 : Bisect(phat, 1, [&](Real p) { return !outside(p); })};
        }
    }
    return {std::numeric_limits<Real>::quiet_NaN(), std::numeric_limits<Real>::quiet_NaN()};
}

// Within 1e-10 of the reference, relatively for limits near 0.
void ExpectClose(double value, Real reference, const std::string& what) {
    const double expected = static_cast<double>(reference);
    EXPECT_NEAR(value, expected, 1e-10 * std::max(1e-3, std::fabs(expected))) << what;
}

const double kLevels[] = {0.01, 0.2, 0.5, 0.8, 0.9, 0.95, 0.99, 0.999};

// The Jeffreys interval is equal-tailed, not centred on the estimate: below a
// level of about 15% it can miss it (for 1 out of n, the median of
// beta(1.5, n - 0.5) lies above 1 / n).
bool ContainsEstimate(ProportionMethod method, double level) {
    return method != ProportionMethod::Jeffreys || level >= 0.15;
}

// ---------------------------------------------------------------------------
// The level.

TEST(IntervalLevel, ZAtTheDefaultIsTheFixedConstantToTheBit) {
    EXPECT_EQ(NormalPointForLevel(0.95), kZ95);
    EXPECT_EQ(NormalPointForLevel(*ParseLevel("95%")), kZ95);
    EXPECT_EQ(ZForLevel(0.95), kZ95);
}

TEST(IntervalLevel, ZIsTheNormalPointOfEveryLevel) {
    for (const double level : {0.01, 0.5, 0.8, 0.9, 0.95, 0.975, 0.99, 0.999, 1 - 1e-12}) {
        const double z = NormalPointForLevel(level);
        EXPECT_NEAR(z, static_cast<double>(NormalPoint(level)), 4e-15 * z) << level;
        EXPECT_EQ(ZForLevel(level), z) << level;
    }
    for (const double level : {0.0, 1.0, -0.5, 1.5, std::numeric_limits<double>::quiet_NaN()}) {
        EXPECT_TRUE(std::isnan(NormalPointForLevel(level))) << level;
        EXPECT_TRUE(std::isnan(ZForLevel(level))) << level;
    }
}

TEST(IntervalLevel, ReadAsAFractionOrAPercentage) {
    struct Case {
        const char* text;
        double level;  // 0: not taken
    };
    const Case cases[] = {
        {"0.95", 0.95},   {"95%", 0.95},    {"90%", 0.9},    {"0.9", 0.9},  {".9", 0.9},
        {"97.5%", 0.975}, {"99.9%", 0.999}, {"0.5%", 0.005}, {"50.%", 0.5}, {"95", 0},
        {"1", 0},         {"0", 0},         {"100%", 0},     {"0%", 0},     {"1.5", 0},
        {"", 0},          {"%", 0},         {".", 0},        {"-0.5", 0},   {"+0.5", 0},
        {"0.9x", 0},      {"1e-1", 0},      {"0.9 ", 0},     {"9%%", 0},    {"0..9", 0},
    };
    for (const Case& c : cases) {
        const std::optional<double> level = ParseLevel(c.text);
        if (c.level == 0) {
            EXPECT_FALSE(level.has_value()) << c.text;
        } else {
            ASSERT_TRUE(level.has_value()) << c.text;
            EXPECT_EQ(*level, c.level) << c.text;  // the same double as the fraction
        }
    }
}

TEST(IntervalLevel, ShownAsTheShortestPercentage) {
    const std::pair<double, const char*> cases[] = {
        {0.95, "95"}, {0.9, "90"}, {0.99, "99"},   {0.975, "97.5"},   {0.999, "99.9"},
        {0.5, "50"},  {0.05, "5"}, {0.005, "0.5"}, {1e-7, "0.00001"}, {0.123456, "12.3456"},
    };
    for (const auto& [level, text] : cases) {
        EXPECT_EQ(LevelPercentText(level), text) << level;
    }
    EXPECT_EQ(IntervalsHeading(0.95), kIntervalsHeading);
    EXPECT_EQ(IntervalsHeading(0.9), "90% Confidence Intervals");
}

TEST(ProportionMethods, NamesReadBackAndAreListedOnce) {
    std::string list;
    for (const ProportionMethodSpec& spec : kProportionMethods) {
        EXPECT_EQ(ParseProportionMethod(spec.name), spec.method) << spec.name;
        EXPECT_EQ(ProportionMethodName(spec.method), spec.name);
        list += (list.empty() ? "" : ", ") + std::string(spec.name);
    }
    EXPECT_EQ(ProportionMethodList(), "wilson, wilson-cc, exact, jeffreys, agresti-coull");
    EXPECT_EQ(list, ProportionMethodList());
    for (const char* unknown : {"Wilson", "exact ", "", "clopper-pearson", "wilson_cc"}) {
        EXPECT_FALSE(ParseProportionMethod(unknown).has_value()) << unknown;
    }
    EXPECT_EQ(IntervalOptions{}.method, ProportionMethod::Wilson);
    EXPECT_EQ(IntervalOptions{}.level, 0.95);
}

// ---------------------------------------------------------------------------
// The proportion methods.

// Newcombe (1998), "Two-sided confidence intervals for the single proportion:
// comparison of seven methods", Stat Med 17:857-872, Table I: the score
// method with continuity correction (his method 4) and the exact
// Clopper-Pearson interval (method 5), 95%.
TEST(ProportionMethods, NewcombesPublishedExamples) {
    struct Published {
        double x, n;
        ProportionMethod method;
        double lower, upper;
    };
    const Published cases[] = {
        {81, 263, ProportionMethod::WilsonCC, 0.2535, 0.3682},
        {15, 148, ProportionMethod::WilsonCC, 0.0598, 0.1644},
        {0, 20, ProportionMethod::WilsonCC, 0.0000, 0.2005},
        {1, 29, ProportionMethod::WilsonCC, 0.0018, 0.1963},
        {81, 263, ProportionMethod::Exact, 0.2527, 0.3676},
        {15, 148, ProportionMethod::Exact, 0.0578, 0.1617},
        {0, 20, ProportionMethod::Exact, 0.0000, 0.1684},
        {1, 29, ProportionMethod::Exact, 0.0009, 0.1776},
    };
    for (const Published& c : cases) {
        const Limits limits = ProportionInterval(c.x, c.n, {0.95, c.method});
        const std::string what = std::string(ProportionMethodName(c.method)) + " " +
                                 std::to_string(c.x) + "/" + std::to_string(c.n);
        EXPECT_NEAR(limits.lower, c.lower, 0.00005) << what;
        EXPECT_NEAR(limits.upper, c.upper, 0.00005) << what;
    }
}

// Every method at every level on a table of cases: the edges x = 0, x = n and
// n = 1, small and large n.
TEST(ProportionMethods, AgreeWithTheSecondComputations) {
    const std::pair<double, double> cases[] = {
        {0, 1},     {1, 1},     {0, 20},        {1, 29},         {15, 148}, {81, 263},
        {20, 20},   {5, 10},    {1, 2},         {3, 7},          {99, 100}, {4000, 10000},
        {3, 20000}, {0, 50000}, {49999, 50000}, {12345, 100000},
        // Either side of the largest n whose beta quantiles are taken in
        // double, and where double alone went wrong far out in the tail.
        {3243, 1e8}, {99999963, 1e8}, {3243, 1e8 + 1}, {4450, 9e9}, {4949, 9e9},
    };
    for (const ProportionMethodSpec& spec : kProportionMethods) {
        for (const double level : {0.8, 0.9, 0.95, 0.99}) {
            for (const auto& [x, n] : cases) {
                const Limits limits = ProportionInterval(x, n, {level, spec.method});
                const Reference reference = ReferenceInterval(spec.method, x, n, level);
                const std::string what = std::string(spec.name) + " " + std::to_string(level) +
                                         " " + std::to_string(x) + "/" + std::to_string(n);
                ExpectClose(limits.lower, reference.lower, what + " lower");
                ExpectClose(limits.upper, reference.upper, what + " upper");
            }
        }
    }
}

TEST(ProportionMethods, EdgesAreExact) {
    for (const ProportionMethodSpec& spec : kProportionMethods) {
        for (const double level : kLevels) {
            for (const double n : {1.0, 2.0, 17.0, 1e6}) {
                const IntervalOptions options{level, spec.method};
                EXPECT_EQ(ProportionInterval(0, n, options).lower, 0.0) << spec.name << n;
                EXPECT_EQ(ProportionInterval(n, n, options).upper, 1.0) << spec.name << n;
            }
        }
    }
    // Clopper-Pearson has closed forms at the edges: (tail)^(1/n) at x = n.
    EXPECT_NEAR(ProportionInterval(20, 20, {0.95, ProportionMethod::Exact}).lower,
                std::pow(0.025, 1.0 / 20), 1e-15);
    EXPECT_NEAR(ProportionInterval(0, 1, {0.9, ProportionMethod::Exact}).upper, 0.95, 1e-15);
}

// For every method and level, every x of every n up to 40 and some larger:
// 0 <= lower <= estimate <= upper <= 1, and the interval grows with the level.
TEST(ProportionMethods, LimitsAreOrderedAndGrowWithTheLevel) {
    std::vector<std::pair<double, double>> cases;
    for (int n = 1; n <= 40; ++n) {
        for (int x = 0; x <= n; ++x) {
            cases.emplace_back(x, n);
        }
    }
    for (const double n : {1000.0, 123457.0, 1e12}) {
        for (const double x : {0.0, 1.0, 2.0, std::floor(n / 3), n - 1, n}) {
            cases.emplace_back(x, n);
        }
    }
    for (const ProportionMethodSpec& spec : kProportionMethods) {
        for (const auto& [x, n] : cases) {
            const double estimate = x / n;
            Limits narrower{1, 0};  // empty: any interval is wider
            for (const double level : kLevels) {
                const Limits limits = ProportionInterval(x, n, {level, spec.method});
                const std::string what = std::string(spec.name) + " " + std::to_string(level) +
                                         " " + std::to_string(x) + "/" + std::to_string(n);
                EXPECT_LE(0.0, limits.lower) << what;
                EXPECT_LE(limits.upper, 1.0) << what;
                if (ContainsEstimate(spec.method, level)) {
                    EXPECT_LE(limits.lower, estimate) << what;
                    EXPECT_LE(estimate, limits.upper) << what;
                }
                // A limit near 0 taken as 1 minus one near 1 is exact to a
                // unit in the last place of 1, which shows at n = 10^12.
                const double slack = n < 1e6 ? 0 : 1e-15;
                if (narrower.lower <= narrower.upper) {
                    EXPECT_LE(limits.lower, narrower.lower + slack) << what;
                    EXPECT_GE(limits.upper, narrower.upper - slack) << what;
                }
                // Wider, unless already the whole of [0, 1].
                if (!(limits.lower == 0 && limits.upper == 1) && n < 1e6) {
                    EXPECT_GT(limits.upper - limits.lower, narrower.upper - narrower.lower) << what;
                }
                narrower = limits;
            }
        }
    }
}

// Near N = 2^53, the largest table taken, Boost's incomplete beta keeps the
// exact and Jeffreys limits to about 1e-9 only, and an upper limit near 0,
// taken as 1 minus a lower limit near 1, is exact to a unit in the last place
// of 1 only. Within these the limits stay in order at the usual levels.
TEST(ProportionMethods, LimitsStayOrderedAtTheLargestCounts) {
    const double n = 9e15;
    const double slack = std::numeric_limits<double>::epsilon();
    for (const ProportionMethodSpec& spec : kProportionMethods) {
        for (const double level : {0.5, 0.9, 0.95, 0.99, 0.999}) {
            for (const double x : {0.0, 1.0, 3e15, n - 1, n}) {
                const Limits limits = ProportionInterval(x, n, {level, spec.method});
                const std::string what =
                    std::string(spec.name) + " " + std::to_string(level) + " " + std::to_string(x);
                EXPECT_LE(0.0, limits.lower) << what;
                EXPECT_LE(limits.lower, x / n + slack) << what;
                EXPECT_LE(x / n, limits.upper + slack) << what;
                EXPECT_LE(limits.upper, 1.0) << what;
                EXPECT_LT(limits.upper - limits.lower, 1e-7) << what;
            }
        }
    }
}

// Past 2^53 (the pooling takes counts up to 1e300) an interval is narrower
// than a unit in the last place of its estimate; rounding must not leave the
// estimate outside it, not even by that unit.
TEST(ProportionMethods, LimitsHoldTheEstimateBeyondTheLargestTable) {
    for (const double n : {1.2e31, 3.3e19, 7.77e45, 1e300}) {
        for (const double share :
             {0.0, 1e-14, 1e-3, 0.1, 1.0 / 3, 0.5, 0.9, 0.999, 1 - 1e-12, 1 - 1e-14, 1.0}) {
            const double x = std::floor(n * share);
            for (const ProportionMethodSpec& spec : kProportionMethods) {
                for (const double level : {0.5, 0.8, 0.95, 0.99, 0.999}) {
                    const Limits limits = ProportionInterval(x, n, {level, spec.method});
                    const std::string what = std::string(spec.name) + " " +
                                             std::to_string(level) + " " + std::to_string(share) +
                                             " of " + std::to_string(n);
                    EXPECT_LE(limits.lower, x / n) << what;
                    EXPECT_LE(x / n, limits.upper) << what;
                    EXPECT_LE(0.0, limits.lower) << what;
                    EXPECT_LE(limits.upper, 1.0) << what;
                }
            }
        }
    }
}

// From 1e16 successes on, the exact and Jeffreys limits are taken as
// Wilson's. Below that count they are still searched in the beta
// distribution, and near it the search already lands within a few units in
// the last place of Wilson's limit: the two computations agree where one
// hands over to the other.
TEST(ProportionMethods, ExactLimitsMeetWilsonsBeforeTheyAreTakenAsIt) {
    for (const double x : {8e15, 9.9e15}) {
        for (const double n : {3 * x, 10 * x, 1e6 * x}) {
            for (const double level : {0.95, 0.999}) {
                const Limits wilson = ProportionInterval(x, n, {level, ProportionMethod::Wilson});
                for (const ProportionMethod method :
                     {ProportionMethod::Exact, ProportionMethod::Jeffreys}) {
                    const Limits searched = ProportionInterval(x, n, {level, method});
                    const std::string what = std::string(ProportionMethodName(method)) + " " +
                                             std::to_string(x) + "/" + std::to_string(n);
                    EXPECT_NEAR(searched.lower, wilson.lower, 8e-16 * wilson.lower) << what;
                    // 1 minus a limit near 1: a unit in the last place of 1.
                    EXPECT_NEAR(searched.upper, wilson.upper, 4e-16) << what;
                }
            }
        }
    }
}

// ---------------------------------------------------------------------------
// The intervals of a table with the options.

// A table as the Calculate command forms it, totals included.
ContingencyTable Table(double a, double b, double c, double d) {
    const auto text = [](double v) { return std::to_string(static_cast<long long>(v)); };
    return BuildTable(text(a), text(b), text(c), text(d));
}

TEST(IntervalOptionsInTables, EveryIntervalFollowsTheMethodAndTheLevel) {
    const ContingencyTable t = Table(81, 15, 182, 133);
    const double a = 81, b = 15, c = 182, d = 133;
    const std::vector<IntervalRow> at95 = ConfidenceIntervals(t);
    const IntervalRow kappa95 = *std::find_if(
        at95.begin(), at95.end(), [](const IntervalRow& r) { return r.name == "Kappa"; });
    for (const ProportionMethodSpec& spec : kProportionMethods) {
        for (const double level : {0.9, 0.99}) {
            const IntervalOptions options{level, spec.method};
            const Real z = NormalPoint(level);
            const auto proportion = [&](double x, double n) {
                return ReferenceInterval(spec.method, x, n, level);
            };
            const std::string what = std::string(spec.name) + " " + std::to_string(level);
            const std::string limitsName(spec.limits);
            for (const IntervalRow& row : ConfidenceIntervals(t, options)) {
                ASSERT_TRUE(row.defined) << row.name;
                const std::string method(row.method);
                if (row.kind == IntervalKind::Proportion) {
                    EXPECT_EQ(row.method, spec.text) << what;
                    const IntervalSpec& iv = kEntries[row.entry].interval;
                    const double cells[] = {a, b, c, d};
                    double x = 0, n = 0;
                    for (int k = 0; k < 4; ++k) {
                        x += (iv.x & (1u << k)) ? cells[k] : 0;
                        n += (iv.n & (1u << k)) ? cells[k] : 0;
                    }
                    const Reference reference = proportion(x, n);
                    ExpectClose(row.lower, reference.lower, what + " " + std::string(row.name));
                    ExpectClose(row.upper, reference.upper, what + " " + std::string(row.name));
                } else if (row.name == "YoudenJ" || row.name == "ARR" || row.name == "NNT") {
                    // Method 10's square-and-add of the two rows' limits.
                    const Real p1 = a / (a + b), p2 = c / (c + d);
                    const Reference w1 = proportion(a, a + b), w2 = proportion(c, c + d);
                    const Real lower = p1 - p2 - std::hypot(p1 - w1.lower, w2.upper - p2);
                    const Real upper = p1 - p2 + std::hypot(w1.upper - p1, p2 - w2.lower);
                    const Reference expected = row.name == "YoudenJ" ? Reference{lower, upper}
                                               : row.name == "ARR"
                                                   ? Reference{-upper, -lower}
                                                   : Reference{1 / upper, 1 / lower};
                    ExpectClose(row.lower, expected.lower, what + " " + std::string(row.name));
                    ExpectClose(row.upper, expected.upper, what + " " + std::string(row.name));
                    EXPECT_NE(method.find("Newcombe"), std::string::npos) << method;
                    if (spec.method != ProportionMethod::Wilson) {
                        EXPECT_TRUE(method.ends_with(", " + limitsName + " limits")) << method;
                    }
                } else if (row.name == "GIndex") {
                    const Reference po = proportion(a + d, a + b + c + d);
                    ExpectClose(row.lower, 2 * po.lower - 1, what + " G");
                    ExpectClose(row.upper, 2 * po.upper - 1, what + " G");
                    EXPECT_EQ(method, "2 x " + limitsName + " limits of Po - 1");
                } else if (row.name == "AUC") {
                    const Real sens = a / (a + c), spec = d / (b + d);
                    const Reference ws = proportion(a, a + c), wp = proportion(d, b + d);
                    ExpectClose(
                        row.lower,
                        (sens + spec) / 2 - std::hypot(sens - ws.lower, spec - wp.lower) / 2,
                        what + " AUC");
                    ExpectClose(
                        row.upper,
                        (sens + spec) / 2 + std::hypot(ws.upper - sens, wp.upper - spec) / 2,
                        what + " AUC");
                    EXPECT_EQ(method, "MOVER, " + limitsName + " limits of Sens and Spec");
                } else if (row.name == "LRPos") {
                    // The log method at the level's z.
                    const Real se = std::sqrt(1 / a - 1 / (a + c) + 1 / b - 1 / (b + d));
                    const Real centre = std::log((a / (a + c)) / (b / (b + d)));
                    ExpectClose(row.lower, std::exp(centre - z * se), what + " LR+");
                    ExpectClose(row.upper, std::exp(centre + z * se), what + " LR+");
                    EXPECT_EQ(row.method, kMethodLog);
                } else if (row.name == "OddsRatio") {
                    const Real se = std::sqrt(1 / a + 1 / b + 1 / c + 1 / d);
                    const Real centre = std::log(a * d / (b * c));
                    ExpectClose(row.lower, std::exp(centre - z * se), what + " OR");
                    ExpectClose(row.upper, std::exp(centre + z * se), what + " OR");
                } else if (row.name == "Kappa") {
                    // kappa +/- z SE: the same centre as at 95%, the
                    // half-width in proportion to z.
                    ExpectClose((row.lower + row.upper) / 2, (kappa95.lower + kappa95.upper) / 2,
                                what + " kappa");
                    ExpectClose((row.upper - row.lower) / (kappa95.upper - kappa95.lower), z / kZ95,
                                what + " kappa");
                }
            }
        }
    }
}

TEST(IntervalOptionsInTables, DefaultsAreWilsonAt95) {
    const ContingencyTable t = Table(45, 15, 20, 30);
    const std::vector<IntervalRow> plain = ConfidenceIntervals(t);
    const std::vector<IntervalRow> chosen =
        ConfidenceIntervals(t, {0.95, ProportionMethod::Wilson});
    ASSERT_EQ(plain.size(), chosen.size());
    for (std::size_t i = 0; i < plain.size(); ++i) {
        EXPECT_EQ(plain[i].lower, chosen[i].lower) << plain[i].name;
        EXPECT_EQ(plain[i].upper, chosen[i].upper) << plain[i].name;
        EXPECT_EQ(plain[i].method, chosen[i].method) << plain[i].name;
    }
}

TEST(IntervalOptionsInTables, OptionsThatAreNotValidDefineNothing) {
    const ContingencyTable t = Table(45, 15, 20, 30);
    const IntervalOptions cases[] = {
        {0.0, ProportionMethod::Wilson},
        {1.0, ProportionMethod::Exact},
        {std::numeric_limits<double>::quiet_NaN(), ProportionMethod::Wilson},
        {0.95, static_cast<ProportionMethod>(99)},
    };
    for (const IntervalOptions& options : cases) {
        for (const IntervalRow& row : ConfidenceIntervals(t, options)) {
            EXPECT_FALSE(row.defined) << row.name;
            EXPECT_FALSE(row.reason.empty()) << row.name;
            EXPECT_FALSE(row.method.empty()) << row.name;
        }
    }
}

// Counts near 1e15, found by the fuzzer: the beta quantiles' last digits
// crossed the estimate (and each other) there. Exact limits hold the
// estimate, as Clopper and Pearson's do by construction.
TEST(IntervalOptionsInTables, ExactLimitsHoldTheEstimateAtTheLargestCounts) {
    const ContingencyTable table =
        BuildTable("909494977497762", "0019989954995524", "09494", "4");
    IntervalOptions options;
    options.method = ProportionMethod::Exact;
    for (const IntervalRow& row : ConfidenceIntervals(table, options)) {
        if (row.kind != IntervalKind::Proportion) {
            continue;
        }
        ASSERT_TRUE(row.defined) << row.name;
        EXPECT_LE(row.lower, row.estimate) << row.name;
        EXPECT_GE(row.upper, row.estimate) << row.name;
        EXPECT_GE(row.lower, 0) << row.name;
        EXPECT_LE(row.upper, 1) << row.name;
    }
}

}  // namespace
}  // namespace kelvara
