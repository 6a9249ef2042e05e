// Two tests done on the same patients: the paired table of eight counts, each
// test's accuracy, and the comparison of the two (differences in sensitivity
// and specificity with McNemar's test and their intervals, and the relative
// accuracy measures with theirs). Every difference is test 2 - test 1 and
// every ratio test 2 / test 1. Plain C++, no Qt.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kelvara/contingency_table.h"
#include "kelvara/intervals.h"
#include "kelvara/result_table.h"

namespace kelvara {

// The eight counts. Among the patients with the disorder: s11 positive on
// both tests, s10 on test 1 only, s01 on test 2 only, s00 on neither; among
// those without it r11, r10, r01 and r00 likewise.
struct PairedTable {
    double s11 = 0;
    double s10 = 0;
    double s01 = 0;
    double s00 = 0;
    double r11 = 0;
    double r10 = 0;
    double r01 = 0;
    double r00 = 0;

    double WithDisorder() const { return ((s11 + s10) + s01) + s00; }
    double WithoutDisorder() const { return ((r11 + r10) + r01) + r00; }
    friend bool operator==(const PairedTable&, const PairedTable&) = default;
};

inline constexpr std::size_t kPairedCellCount = 8;
// The names of the counts, in the order they are given everywhere.
inline constexpr std::array<std::string_view, kPairedCellCount> kPairedCellNames = {
    "s11", "s10", "s01", "s00", "r11", "r10", "r01", "r00"};

// The counts in that order, and back.
std::array<double, kPairedCellCount> PairedCells(const PairedTable& table);
PairedTable PairedTableFromCells(const std::array<double, kPairedCellCount>& cells);
// The same patients with the tests' roles exchanged: s10 <-> s01, r10 <-> r01.
PairedTable SwapTests(const PairedTable& table);

// One count's text read as the batch reads a cell: surrounding blanks are
// ignored, an empty text is 0, anything else must be a decimal number in
// full ("12", "1e3") that is a whole count >= 0. Nothing, with a message
// naming the cell ("cell s10 is not a number: \"x\"") in `error`, otherwise.
std::optional<double> ReadPairedCount(std::string_view text, std::string_view cellName,
                                      std::string& error);

// Checks a table of counts: each a finite whole number >= 0, a total of at
// most 2^53, and patients both with and without the disorder. Returns the
// message of the first fault, or "" when the table is good.
std::string PairedTableError(const PairedTable& table);

// Reads the eight texts in kPairedCellNames order and checks the table.
// Nothing, with the message in `error`, for a bad count or table.
std::optional<PairedTable> ReadPairedTable(std::span<const std::string_view> texts,
                                           std::string& error);

// An estimate with its interval. When `estimateDefined` is false there is no
// estimate (a zero denominator); when `defined` is false there are no limits
// and `reason` says why. Undefined numbers are not-a-number.
struct PairedInterval {
    double estimate = 0;
    bool estimateDefined = true;
    bool defined = false;
    double lower = 0;
    double upper = 0;
    std::string reason;
};

// McNemar's test of the discordant pairs `only1` (positive on test 1 alone)
// and `only2`. With no discordant pairs both exact p values are 1 and the
// chi-square is not defined.
struct McNemarTest {
    double discordant = 0;  // only1 + only2
    double exact = 1;       // min(1, 2 P[Bin(m, 1/2) <= min(only1, only2)])
    double midp = 1;        // the same less P[Bin(m, 1/2) = min(only1, only2)]
    bool chiSquareDefined = false;
    double chiSquare = 0;           // (only1 - only2)^2 / m, without correction
    double asymptotic = 0;          // its p, from chi-square with 1 degree of freedom
    double chiSquareCorrected = 0;  // (|only1 - only2| - 1)^2 / m, 0 when |only1 - only2| < 1
};

McNemarTest McNemar(double only1, double only2);

// A difference of two paired proportions, p2 - p1, with p1 = (both + only1) / n
// and p2 = (both + only2) / n: Tango's score interval, Newcombe's, McNemar.
struct PairedDifference {
    PairedInterval tango;  // the estimate and the default interval
    Limits newcombe;
    McNemarTest mcnemar;
};

// Tango's (1998) score interval for (only2 - only1) / n, from the pairs that
// are discordant either way out of n pairs (n > 0): the differences at which
// the score statistic, with the other parameter at its restricted maximum
// likelihood, is z in size. Limits in [-1, 1].
Limits TangoInterval(double only1, double only2, double n, double z = kZ95);

// Newcombe's (1998) method 10 for paired data for p2 - p1: the Wilson limits
// of the two marginal proportions combined with the phi coefficient of the
// pairs, corrected when both * neither > only1 * only2. Limits in [-1, 1].
Limits NewcombePairedInterval(double both, double only1, double only2, double neither,
                              double z = kZ95);

// The phi coefficient as Newcombe's method 10 uses it: (AD - BC) / sqrt of
// the four margins' product with A = both, B = only1, C = only2, D = neither;
// max(AD - BC - n / 2, 0) in place of AD - BC when AD > BC; 0 when a margin
// is 0.
double NewcombePhi(double both, double only1, double only2, double neither);

PairedDifference ComparePairedProportions(double both, double only1, double only2, double neither,
                                          double z = kZ95);

// The relative measures, each a product of ratios of sums of the eight
// counts, with its interval by the log method: exp(ln r +/- z SE), with the
// delta method's variance of ln r from the eight-cell multinomial,
//   Var ln r = sum over cells k of x_k (d ln r / d x_k)^2,
// which for the relative sensitivity is Cheng and Macaluso's
// (s10 + s01) / ((s11 + s10)(s11 + s01)).
enum class RelativeMeasure {
    Sensitivity,
    Specificity,
    FalsePositiveFraction,
    PPV,
    NPV,
    LRPositive,
    LRNegative,
};
inline constexpr std::size_t kRelativeMeasureCount = 7;

// The estimate and the variance of its logarithm (not-a-number when a sum in
// it is 0), for the tests' independent checks.
struct LogRatio {
    double estimate = 0;
    double variance = 0;
};
LogRatio RelativeLogRatio(const PairedTable& table, RelativeMeasure measure);
PairedInterval RelativeInterval(const PairedTable& table, RelativeMeasure measure, double z = kZ95);

// One test's accuracy as the single table gives it: sensitivity,
// specificity, positive and negative predictive value, LR+ and LR-.
inline constexpr std::size_t kPairedSummaryCount = 6;
using TestSummary = std::array<IntervalRow, kPairedSummaryCount>;

// The 2 x 2 table of one test (1 or 2) from the paired table.
ContingencyTable SingleTestTable(const PairedTable& table, int test);

struct PairedComparison {
    PairedTable table;
    IntervalOptions options;
    TestSummary test1;
    TestSummary test2;
    PairedDifference sensitivity;  // (s01 - s10) / (patients with the disorder)
    PairedDifference specificity;  // (r10 - r01) / (patients without it)
    std::array<PairedInterval, kRelativeMeasureCount> relative;  // by RelativeMeasure

    const PairedInterval& Relative(RelativeMeasure measure) const {
        return relative[static_cast<std::size_t>(measure)];
    }
};

// The whole comparison of a table that PairedTableError passes, with valid
// options (the level for every interval, the proportion method for the
// tests' own proportions).
PairedComparison ComparePairedTests(const PairedTable& table, const IntervalOptions& options = {});

// What the predictive values' comparison assumes.
inline constexpr std::string_view kPairedPredictiveNote =
    "predictive values compare only when the study's prevalence is the population's "
    "(a cohort, not a case-control sample)";

// The result tables, in the order they are shown: test 1 (key "test1"),
// test 2 ("test2"), then the comparison ("comparison"), whose conditions
// line states the orientation, test 2 - test 1 and test 2 / test 1.
std::vector<ResultTable> PairedResultTables(const PairedComparison& comparison);

// The JSON object of a comparison: "test1" and "test2", each with
// "sensitivity", "specificity", "ppv", "npv", "lrPositive", "lrNegative" as
// {"estimate","lower","upper"}; "sensitivityDifference" and
// "specificityDifference" as {"estimate","lower","upper","method":"tango",
// "newcombe":{"lower","upper"},"mcnemar":{"exact","midp","asymptotic","chi2"}};
// and "relativeSensitivity", "relativeSpecificity",
// "relativeFalsePositiveFraction", "relativePPV", "relativeNPV",
// "relativeLRPositive", "relativeLRNegative" as {"estimate","lower","upper"}.
// Unrounded doubles; null for what is not defined.
void AppendPairedComparisonJson(std::string& out, const PairedComparison& comparison);
std::string PairedComparisonJson(const PairedComparison& comparison);

}  // namespace kelvara
