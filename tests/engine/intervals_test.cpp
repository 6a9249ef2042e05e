#include "kelvara/intervals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <string>

#include "kelvara/report.h"

namespace kelvara {
namespace {

// ---------------------------------------------------------------------------
// Second, independent computations, written here from the definitions and not
// from the program's formulas.

// Wilson's limits are the two solutions p of the score equation
// (phat - p)^2 = z^2 p (1 - p) / n. Found here by bisection, with no use of
// the closed form.
Limits WilsonByBisection(double x, double n) {
    const double phat = x / n;
    const auto excess = [&](double p) {
        return (phat - p) * (phat - p) - kZ95 * kZ95 * p * (1 - p) / n;
    };
    // Lower root in [0, phat], upper in [phat, 1]; excess > 0 outside the
    // interval and < 0 inside.
    const auto solve = [&](double inside, double outside) {
        for (int i = 0; i < 200; ++i) {
            const double middle = (inside + outside) / 2;
            (excess(middle) > 0 ? outside : inside) = middle;
        }
        return (inside + outside) / 2;
    };
    return {x == 0 ? 0.0 : solve(phat, 0.0), x == n ? 1.0 : solve(phat, 1.0)};
}

// Large-sample standard error of a function of the four cell proportions of a
// multinomial sample of size n (the delta method), with the gradient taken
// numerically by central differences:
//   Var = (sum p g^2 - (sum p g)^2) / n,  g = d stat / d p.
using CellFunction = std::function<double(const std::array<double, 4>&)>;
double DeltaMethodSe(const CellFunction& stat, const std::array<double, 4>& cells) {
    const double n = cells[0] + cells[1] + cells[2] + cells[3];
    std::array<double, 4> p{};
    for (int i = 0; i < 4; ++i) {
        p[i] = cells[i] / n;
    }
    double sumG = 0;
    double sumG2 = 0;
    for (int i = 0; i < 4; ++i) {
        const double h = 1e-5 * std::max(p[i], 1e-3);
        std::array<double, 4> up = p;
        std::array<double, 4> down = p;
        up[i] += h;
        down[i] -= h;
        const double g = (stat(up) - stat(down)) / (2 * h);
        sumG += p[i] * g;
        sumG2 += p[i] * g * g;
    }
    return std::sqrt((sumG2 - sumG * sumG) / n);
}

// The statistics written as functions of cell proportions (pa, pb, pc, pd).
double LogLrPos(const std::array<double, 4>& p) {
    return std::log(p[0] / (p[0] + p[2])) - std::log(p[1] / (p[1] + p[3]));
}
double LogLrNeg(const std::array<double, 4>& p) {
    return std::log(p[2] / (p[0] + p[2])) - std::log(p[3] / (p[1] + p[3]));
}
double LogOddsRatio(const std::array<double, 4>& p) {
    return std::log(p[0]) + std::log(p[3]) - std::log(p[1]) - std::log(p[2]);
}
double KappaOf(const std::array<double, 4>& p) {
    const double total = p[0] + p[1] + p[2] + p[3];
    const double observed = (p[0] + p[3]) / total;
    const double chance =
        ((p[0] + p[1]) * (p[0] + p[2]) + (p[2] + p[3]) * (p[1] + p[3])) / (total * total);
    return (observed - chance) / (1 - chance);
}

const IntervalRow& RowNamed(const std::vector<IntervalRow>& rows, std::string_view name) {
    for (const IntervalRow& row : rows) {
        if (row.name == name) {
            return row;
        }
    }
    ADD_FAILURE() << "no interval row " << name;
    static const IntervalRow none{};
    return none;
}

std::vector<IntervalRow> IntervalsOf(double a, double b, double c, double d) {
    return ConfidenceIntervals(BuildTable(std::to_string(a), std::to_string(b),
                                          std::to_string(c), std::to_string(d)));
}

// Published limits are given to four decimals.
void ExpectFourDecimals(double value, double published, const std::string& what) {
    EXPECT_NEAR(value, published, 0.00005 + 1e-12) << what;
}

// ---------------------------------------------------------------------------
// Published worked examples.

TEST(IntervalConstants, ZIsTheNormalQuantile) {
    // Phi(z) = 0.975 exactly enough that erfc recovers the tail to 1e-15.
    EXPECT_NEAR(0.5 * std::erfc(kZ95 / std::sqrt(2.0)), 0.025, 1e-15);
}

struct PublishedWilson {
    double x, n, lower, upper;
};

// Newcombe (1998), "Two-sided confidence intervals for the single proportion:
// comparison of seven methods", Stat Med 17:857-872, the score method without
// continuity correction.
TEST(WilsonInterval, NewcombesSingleProportionExamples) {
    const PublishedWilson cases[] = {
        {81, 263, 0.2553, 0.3662},
        {15, 148, 0.0624, 0.1605},
        {0, 20, 0.0000, 0.1611},
        {1, 29, 0.0061, 0.1718},
    };
    for (const auto& c : cases) {
        const Limits limits = WilsonInterval(c.x, c.n);
        const std::string what = std::to_string(c.x) + "/" + std::to_string(c.n);
        ExpectFourDecimals(limits.lower, c.lower, what);
        ExpectFourDecimals(limits.upper, c.upper, what);
    }
}

TEST(WilsonInterval, AgreesWithTheScoreEquationSolvedByBisection) {
    const double cases[][2] = {{0, 1},   {1, 1},   {0, 20},     {20, 20},     {1, 29},
                               {81, 263}, {7, 9},  {1, 1000000}, {999999, 1000000},
                               {3, 9007199254740992.0}, {123456789, 987654321}};
    for (const auto& c : cases) {
        const Limits limits = WilsonInterval(c[0], c[1]);
        const Limits reference = WilsonByBisection(c[0], c[1]);
        const double scale = std::max(reference.lower, 1e-300);
        EXPECT_NEAR(limits.lower / scale, reference.lower / scale, 1e-9) << c[0] << "/" << c[1];
        EXPECT_NEAR(limits.upper, reference.upper, 1e-12) << c[0] << "/" << c[1];
    }
    // The ends are exact: no success gives a lower limit of 0, all give 1.
    EXPECT_EQ(WilsonInterval(0, 17).lower, 0.0);
    EXPECT_EQ(WilsonInterval(17, 17).upper, 1.0);
}

struct PublishedDifference {
    double x1, n1, x2, n2, lower, upper;
};

// Newcombe (1998), "Interval estimation for the difference between
// independent proportions: comparison of eleven methods", Stat Med
// 17:873-890, Table II, method 10 (hybrid score, no continuity correction).
constexpr PublishedDifference kNewcombeTableII[] = {
    {56, 70, 48, 80, 0.0524, 0.3339},  {9, 10, 3, 10, 0.1705, 0.8090},
    {6, 7, 2, 7, 0.0582, 0.8062},      {5, 56, 0, 29, -0.0381, 0.1926},
    {0, 10, 0, 20, -0.1611, 0.2775},   {0, 10, 0, 10, -0.2775, 0.2775},
    {10, 10, 0, 20, 0.6791, 1.0000},   {10, 10, 0, 10, 0.6075, 1.0000},
};

TEST(NewcombeDifference, NewcombesTableII) {
    for (const auto& c : kNewcombeTableII) {
        const Limits limits = NewcombeDifference(c.x1, c.n1, c.x2, c.n2);
        const std::string what = std::to_string(c.x1) + "/" + std::to_string(c.n1) + " - " +
                                 std::to_string(c.x2) + "/" + std::to_string(c.n2);
        ExpectFourDecimals(limits.lower, c.lower, what);
        ExpectFourDecimals(limits.upper, c.upper, what);
    }
}

// Youden's J of this program is a / (a + b) - c / (c + d): the rows are the
// two groups. Each of Newcombe's examples as a table, with J, ARR and NNT.
TEST(EffectSizeIntervals, NewcombesExamplesAsTables) {
    for (const auto& c : kNewcombeTableII) {
        const auto rows = IntervalsOf(c.x1, c.n1 - c.x1, c.x2, c.n2 - c.x2);
        const std::string what = std::to_string(c.x1) + "/" + std::to_string(c.n1);
        const IntervalRow& j = RowNamed(rows, "YoudenJ");
        ASSERT_TRUE(j.defined) << what;
        EXPECT_EQ(j.method, kMethodNewcombe);
        ExpectFourDecimals(j.lower, c.lower, what);
        ExpectFourDecimals(j.upper, c.upper, what);
        // ARR = -J, so its interval is the mirror image.
        const IntervalRow& arr = RowNamed(rows, "ARR");
        ASSERT_TRUE(arr.defined);
        EXPECT_NEAR(arr.lower, -j.upper, 1e-15) << what;
        EXPECT_NEAR(arr.upper, -j.lower, 1e-15) << what;
        EXPECT_NEAR(arr.estimate, -j.estimate, 1e-15) << what;
        // NNT = 1 / J: its limits are the reciprocals of J's, crossed over.
        const IntervalRow& nnt = RowNamed(rows, "NNT");
        ASSERT_TRUE(nnt.defined);
        EXPECT_EQ(nnt.spansNoEffect, c.lower < 0 && c.upper > 0) << what;
        ExpectFourDecimals(1 / nnt.lower, c.upper, what);
        if (c.lower != 0) {
            ExpectFourDecimals(1 / nnt.upper, c.lower, what);
        }
    }
}

// Altman (1998): when the interval of the difference includes no effect, the
// NNT runs from the NNT of benefit through infinity to the NNT of harm.
TEST(EffectSizeIntervals, NntSpanningNoEffect) {
    const auto rows = IntervalsOf(5, 51, 0, 29);  // 5/56 - 0/29: J from -0.0381 to 0.1926
    const IntervalRow& nnt = RowNamed(rows, "NNT");
    ASSERT_TRUE(nnt.defined);
    EXPECT_TRUE(nnt.spansNoEffect);
    EXPECT_NEAR(nnt.lower, 1 / 0.1926, 0.02);   // NNT(benefit) about 5.2
    EXPECT_NEAR(nnt.upper, -1 / 0.0381, 0.04);  // NNT(harm) about 26.2, as -26.2
    EXPECT_GT(nnt.lower, nnt.upper);
    // A J interval clear of zero gives an ordinary NNT interval around the estimate.
    const auto clear = IntervalsOf(56, 14, 48, 32);
    const IntervalRow& ordinary = RowNamed(clear, "NNT");
    EXPECT_FALSE(ordinary.spansNoEffect);
    EXPECT_LT(ordinary.lower, ordinary.estimate);
    EXPECT_GT(ordinary.upper, ordinary.estimate);
}

// The AUC of one cut-off is (Sens + Spec) / 2 = (1 + Sens - FPR) / 2, and
// Wilson limits of a complement are the mirror of the proportion's. So the
// square-and-add of the Wilson limits of Sens and Spec must give exactly
// (1 + L) / 2 and (1 + U) / 2 for Newcombe's limits of Sens - FPR.
TEST(EffectSizeIntervals, AucIsHalfOfOnePlusNewcombesSensMinusFpr) {
    for (const auto& c : kNewcombeTableII) {
        // Column 1 holds Sens = x1 / n1, column 2 FPR = x2 / n2.
        const auto rows = IntervalsOf(c.x1, c.x2, c.n1 - c.x1, c.n2 - c.x2);
        const IntervalRow& auc = RowNamed(rows, "AUC");
        ASSERT_TRUE(auc.defined);
        ExpectFourDecimals(2 * auc.lower - 1, c.lower, "AUC lower");
        ExpectFourDecimals(2 * auc.upper - 1, c.upper, "AUC upper");
        EXPECT_GE(auc.lower, 0.0);
        EXPECT_LE(auc.upper, 1.0 + 1e-15);
    }
}

// ---------------------------------------------------------------------------
// Log-scale and kappa intervals against the delta method done numerically.

struct Table4 {
    double a, b, c, d;
};
constexpr Table4 kTables[] = {
    {45, 15, 20, 30}, {231, 32, 27, 54}, {10, 1, 1, 10}, {1, 100, 20, 1},
    {3, 7, 2, 12},    {500, 20, 30, 900}, {1, 1, 1, 1},  {40, 10, 0, 50},
};

TEST(RatioIntervals, LogMethodAndWoolfAgreeWithTheDeltaMethod) {
    for (const auto& t : kTables) {
        if (t.a == 0 || t.b == 0 || t.c == 0 || t.d == 0) {
            continue;
        }
        const std::array<double, 4> cells = {t.a, t.b, t.c, t.d};
        const auto rows = IntervalsOf(t.a, t.b, t.c, t.d);
        struct Check {
            std::string_view name;
            double (*stat)(const std::array<double, 4>&);
            std::string_view method;
        };
        const Check checks[] = {{"LRPos", LogLrPos, kMethodLog},
                                {"LRNeg", LogLrNeg, kMethodLog},
                                {"OddsRatio", LogOddsRatio, kMethodWoolf},
                                {"DiagOddsRatio", LogOddsRatio, kMethodWoolf}};
        for (const auto& check : checks) {
            const IntervalRow& row = RowNamed(rows, check.name);
            ASSERT_TRUE(row.defined) << check.name;
            EXPECT_EQ(row.method, check.method);
            const double centre = check.stat(cells);
            const double se = DeltaMethodSe(check.stat, cells);
            EXPECT_NEAR(std::log(row.lower), centre - kZ95 * se, 1e-6) << check.name << " " << t.a;
            EXPECT_NEAR(std::log(row.upper), centre + kZ95 * se, 1e-6) << check.name << " " << t.a;
            // The estimate the report shows lies inside, at the geometric centre.
            EXPECT_NEAR(std::log(row.estimate), centre, 1e-12) << check.name;
        }
    }
}

// Fleiss, Cohen and Everitt derived kappa's standard error, without the null
// hypothesis, by the delta method on the multinomial cell proportions.
TEST(KappaInterval, StandardErrorIsTheDeltaMethodsAndNotTheNullOne) {
    for (const auto& t : kTables) {
        const std::array<double, 4> cells = {t.a, t.b, t.c, t.d};
        const double reference = DeltaMethodSe(KappaOf, cells);
        EXPECT_NEAR(KappaStandardError(t.a, t.b, t.c, t.d), reference, 1e-7 * (1 + reference))
            << t.a << " " << t.b << " " << t.c << " " << t.d;
        const auto rows = IntervalsOf(t.a, t.b, t.c, t.d);
        const IntervalRow& kappa = RowNamed(rows, "Kappa");
        ASSERT_TRUE(kappa.defined);
        EXPECT_NEAR(kappa.lower, KappaOf(cells) - kZ95 * reference, 1e-7);
        EXPECT_NEAR(kappa.upper, KappaOf(cells) + kZ95 * reference, 1e-7);
    }
    // For the worked example the report's standard error (under no agreement)
    // is .0949; the one under the alternative differs.
    const Statistics s = ComputeStatistics(BuildTable("45", "15", "20", "30"));
    EXPECT_GT(std::fabs(KappaStandardError(45, 15, 20, 30) - s.SeKappa), 0.001);
    // Perfect agreement has no sampling spread.
    EXPECT_EQ(KappaStandardError(30, 0, 0, 20), 0.0);
}

// ---------------------------------------------------------------------------
// Every proportion, exhaustively over small tables, against the bisection.

TEST(ProportionIntervals, EverySmallTableAgainstTheScoreEquation) {
    struct Proportion {
        std::string_view name;
        int numerator;    // bit mask of cells a=1, b=2, c=4, d=8
        int denominator;  // bit mask of cells
    };
    const Proportion proportions[] = {
        {"Sensitivity", 1, 5},          {"Specificity", 8, 10},
        {"FalsePosRate", 2, 10},        {"FalseNegRate", 4, 5},
        {"PPP", 1, 3},                  {"MisleadingPos", 2, 3},
        {"NPP", 8, 12},                 {"MisleadingNeg", 4, 12},
        {"Prevalence", 5, 15},          {"ErrorRate", 6, 15},
        {"ObsAgreement", 9, 15},        {"PresentGivenPositive", 1, 3},
        {"PresentGivenNegative", 4, 12}, {"AbsentGivenPositive", 2, 3},
        {"AbsentGivenNegative", 8, 12},  {"PositiveGivenPresent", 1, 5},
        {"PositiveGivenAbsent", 2, 10},  {"NegativeGivenPresent", 4, 5},
        {"NegativeGivenAbsent", 8, 10},
    };
    const auto sum = [](const std::array<double, 4>& cells, int mask) {
        double total = 0;
        for (int i = 0; i < 4; ++i) {
            if (mask & (1 << i)) {
                total += cells[i];
            }
        }
        return total;
    };
    int checked = 0;
    for (int a = 0; a <= 5; ++a) {
        for (int b = 0; b <= 5; ++b) {
            for (int c = 0; c <= 5; ++c) {
                for (int d = 0; d <= 5; ++d) {
                    const std::array<double, 4> cells = {double(a), double(b), double(c),
                                                         double(d)};
                    const auto rows = IntervalsOf(a, b, c, d);
                    for (const auto& p : proportions) {
                        const IntervalRow& row = RowNamed(rows, p.name);
                        const double n = sum(cells, p.denominator);
                        EXPECT_EQ(row.method, kMethodWilson);
                        if (n == 0) {
                            EXPECT_FALSE(row.defined) << p.name;
                            EXPECT_FALSE(row.reason.empty());
                            continue;
                        }
                        ASSERT_TRUE(row.defined) << p.name << " " << a << b << c << d;
                        const Limits reference = WilsonByBisection(sum(cells, p.numerator), n);
                        EXPECT_NEAR(row.lower, reference.lower, 1e-12) << p.name;
                        EXPECT_NEAR(row.upper, reference.upper, 1e-12) << p.name;
                        EXPECT_LE(row.lower, row.estimate + 1e-15) << p.name;
                        EXPECT_GE(row.upper, row.estimate - 1e-15) << p.name;
                        ++checked;
                    }
                    // G = 2 Po - 1, so its limits are those of Po, rescaled.
                    const double n = a + b + c + d;
                    if (n > 0) {
                        const Limits po = WilsonByBisection(a + d, n);
                        const IntervalRow& g = RowNamed(rows, "GIndex");
                        EXPECT_NEAR(g.lower, 2 * po.lower - 1, 1e-12);
                        EXPECT_NEAR(g.upper, 2 * po.upper - 1, 1e-12);
                    }
                }
            }
        }
    }
    EXPECT_GT(checked, 20000);
}

// ---------------------------------------------------------------------------
// The rows themselves, and where intervals are not defined.

TEST(ConfidenceIntervals, RowsFollowTheReport) {
    CalculationState state;
    const Calculation calculation = Calculate("45", "15", "20", "30", state);
    const auto rows = ConfidenceIntervals(calculation.table);
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(kIntervalCount));
    int previous = -1;
    for (const IntervalRow& row : rows) {
        EXPECT_GT(row.entry, previous);
        previous = row.entry;
        // The label is the report's, without its dot leader.
        const std::string_view label = calculation.report->Label(row.entry);
        EXPECT_NE(label.find(row.label), std::string_view::npos) << row.label;
        EXPECT_NE(row.label.back(), '.');
        EXPECT_NE(row.label.front(), ' ');
        EXPECT_EQ(row.estimate, *calculation.report->Value(row.entry)) << row.label;
        EXPECT_TRUE(row.defined) << row.label;
        EXPECT_TRUE(row.reason.empty());
        EXPECT_FALSE(row.method.empty());
        EXPECT_LT(row.lower, row.upper) << row.label;
        if (row.name != "NNT") {
            EXPECT_LE(row.lower, row.estimate) << row.label;
            EXPECT_GE(row.upper, row.estimate) << row.label;
        }
    }
    // The statistics without an established interval have no row.
    for (const int entry : {6, 7, 10, 11, 19, 21, 22, 23, 25, 30, 39}) {
        for (const IntervalRow& row : rows) {
            EXPECT_NE(row.entry, entry);
        }
    }
}

struct NotDefinedCase {
    const char* a;
    const char* b;
    const char* c;
    const char* d;
    std::string_view name;
    std::string_view reason;  // "" when the interval is defined
};

void PrintTo(const NotDefinedCase& c, std::ostream* os) {
    *os << c.a << " " << c.b << " " << c.c << " " << c.d << " " << c.name;
}

class IntervalNotDefined : public testing::TestWithParam<NotDefinedCase> {};

TEST_P(IntervalNotDefined, SaysWhy) {
    const NotDefinedCase& c = GetParam();
    const auto rows = ConfidenceIntervals(BuildTable(c.a, c.b, c.c, c.d));
    const IntervalRow& row = RowNamed(rows, c.name);
    EXPECT_EQ(row.reason, c.reason);
    EXPECT_EQ(row.defined, c.reason.empty());
    if (!row.defined) {
        EXPECT_TRUE(std::isnan(row.lower));
        EXPECT_TRUE(std::isnan(row.upper));
        EXPECT_FALSE(row.method.empty());
    } else {
        EXPECT_TRUE(std::isfinite(row.lower) && std::isfinite(row.upper));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IntervalNotDefined,
    testing::Values(
        // A zero cell under a log method; no 0.5 is added.
        NotDefinedCase{"0", "15", "20", "30", "LRPos", "the log method needs a > 0 and b > 0"},
        NotDefinedCase{"45", "0", "20", "30", "LRPos", "the log method needs a > 0 and b > 0"},
        NotDefinedCase{"45", "0", "20", "30", "LRNeg", ""},
        NotDefinedCase{"45", "15", "0", "30", "LRNeg", "the log method needs c > 0 and d > 0"},
        NotDefinedCase{"45", "15", "20", "0", "LRNeg", "the log method needs c > 0 and d > 0"},
        NotDefinedCase{"45", "15", "20", "0", "OddsRatio",
                       "the logit method needs all four cells above 0"},
        NotDefinedCase{"10", "0", "5", "5", "DiagOddsRatio",
                       "the logit method needs all four cells above 0"},
        // A zero cell is fine for a proportion, for kappa and for J.
        NotDefinedCase{"0", "15", "20", "30", "Sensitivity", ""},
        NotDefinedCase{"10", "0", "5", "5", "Kappa", ""},
        NotDefinedCase{"10", "0", "5", "5", "YoudenJ", ""},
        // Zero denominators.
        NotDefinedCase{"0", "5", "0", "5", "Sensitivity", "column 1 total (a + c) is 0"},
        NotDefinedCase{"0", "5", "0", "5", "AUC", "column 1 total (a + c) is 0"},
        NotDefinedCase{"5", "0", "5", "0", "Specificity", "column 2 total (b + d) is 0"},
        NotDefinedCase{"0", "0", "5", "5", "PPP", "row 1 total (a + b) is 0"},
        NotDefinedCase{"0", "0", "5", "5", "NNT", "row 1 total (a + b) is 0"},
        NotDefinedCase{"5", "", "", "", "NPP", "row 2 total (c + d) is 0"},
        NotDefinedCase{"5", "", "", "", "ARR", "row 2 total (c + d) is 0"},
        NotDefinedCase{"5", "", "", "", "Kappa", "chance agreement is 1"},
        NotDefinedCase{"5", "", "", "", "Prevalence", ""},
        NotDefinedCase{"", "", "", "", "Kappa", "N is 0"},
        NotDefinedCase{"", "", "", "", "GIndex", "N is 0"},
        // Pasted cells that are no counts rule out every interval.
        NotDefinedCase{"3", "-3", "4", "4", "Prevalence", "a cell is negative"},
        NotDefinedCase{"2.5", "1", "1", "1", "Sensitivity", "a cell is not a whole count"},
        NotDefinedCase{"1e999", "1", "1", "1", "Kappa", "a cell is not a finite number"},
        NotDefinedCase{"1e16", "1", "1", "1", "Sensitivity",
                       "the counts are too large (N above 2^53)"},
        NotDefinedCase{"1e15", "1", "1", "1", "Sensitivity", ""}));

TEST(ConfidenceIntervals, NoInputGivesALimitThatIsNotANumberWhenDefined) {
    const char* texts[] = {"", "0", "1", "7", "1000000", "-1", "0.5", "1e300", "-1e999"};
    for (const char* a : texts) {
        for (const char* b : texts) {
            for (const char* c : texts) {
                for (const char* d : texts) {
                    for (const IntervalRow& row : ConfidenceIntervals(BuildTable(a, b, c, d))) {
                        if (row.defined) {
                            EXPECT_FALSE(std::isnan(row.lower)) << row.name;
                            EXPECT_FALSE(std::isnan(row.upper)) << row.name;
                        } else {
                            EXPECT_FALSE(row.reason.empty()) << row.name;
                        }
                    }
                }
            }
        }
    }
}

}  // namespace
}  // namespace kelvara
