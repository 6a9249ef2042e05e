// The one list of the report's entries. Everything that names, shows or
// counts a statistic derives it from here: the report text, the JSON, the
// intervals (text, JSON, window), the batch columns and the counts below.
//
// Adding a statistic: add its member to Statistics with its formula in
// ComputeStatistics, add its row here, and describe it in the help text. The
// checks at the end of this file stop the build when a row lacks something it
// needs.
#pragma once

#include <cstddef>
#include <string_view>

#include "kelvara/number_format.h"
#include "kelvara/statistics.h"

namespace kelvara {

// How an entry shows its value.
enum class Display {
    Pattern,  // a fixed number pattern
    Ratio,    // "Invalid" at or below a limit, an overflow text from 1000
    ZRule,    // kappa's z
    PRule,    // kappa's p, lowered to kProbCap
    Heading,  // a line of text, no value
    Footer,   // the empty line and the notice, no value
};

// The cells of the table as a set: a proportion is x out of n, each a sum of
// cells. Column 1 (disorder present) is a + c, row 1 (test positive) a + b.
enum Cells : unsigned {
    kCellA = 1,
    kCellB = 2,
    kCellC = 4,
    kCellD = 8,
    kRow1 = kCellA | kCellB,
    kRow2 = kCellC | kCellD,
    kCol1 = kCellA | kCellC,
    kCol2 = kCellB | kCellD,
    kAllCells = kCellA | kCellB | kCellC | kCellD,
};

// How a statistic's confidence interval is formed.
enum class IntervalKind {
    None,
    Proportion,           // x out of n: the proportion interval
    LogRatio,             // (x / n) / (x2 / n2), log method
    OddsRatio,            // ad / bc, Woolf logit
    Kappa,                // kappa +/- z SE
    GIndex,               // 2 x (interval of observed agreement) - 1
    RowDifference,        // a / row1 - c / row2 (sign -1: its negative), Newcombe
    NumberNeededToTreat,  // 1 / (the row difference's limits)
    AreaUnderCurve,       // mean of Sens and Spec, square-and-add of their limits
};

struct IntervalSpec {
    IntervalKind kind = IntervalKind::None;
    unsigned x = 0;   // Proportion, LogRatio: the numerator's cells
    unsigned n = 0;   // and its total's cells
    unsigned x2 = 0;  // LogRatio: the denominator proportion
    unsigned n2 = 0;
    int sign = 1;  // RowDifference: +1 for J, -1 for ARR
};

constexpr IntervalSpec NoInterval() {
    return {};
}
constexpr IntervalSpec ProportionOf(unsigned x, unsigned n) {
    return {IntervalKind::Proportion, x, n};
}
constexpr IntervalSpec LogRatioOf(unsigned x, unsigned n, unsigned x2, unsigned n2) {
    return {IntervalKind::LogRatio, x, n, x2, n2};
}
constexpr IntervalSpec IntervalOf(IntervalKind kind, int sign = 1) {
    return {kind, 0, 0, 0, 0, sign};
}

struct EntrySpec {
    std::string_view name;   // the JSON and CSV name; "" for the heading and footer
    std::string_view label;  // with its dot leader, or the heading's text
    Display display;
    double Statistics::*value;  // nullptr for the heading and the footer
    Pattern pattern = Pattern::Signed4;
    IntervalSpec interval = {};
    std::string_view overflow = {};  // Ratio: the text from 1000 on
    double invalidLimit = 0;         // Ratio: "Invalid" at or below this
};

// The report keeps and shows p no larger than this.
inline constexpr double kProbCap = 0.9999;

inline constexpr std::string_view kHeadingText = "Conditional Probabilities";

namespace entries_detail {
using S = Statistics;
using K = IntervalKind;
using P = Pattern;
constexpr EntrySpec Rate(std::string_view name, std::string_view label, double S::*value,
                         IntervalSpec interval = {}) {
    return {name, label, Display::Pattern, value, P::Fixed4, interval};
}
constexpr EntrySpec Signed(std::string_view name, std::string_view label, double S::*value,
                           IntervalSpec interval = {}) {
    return {name, label, Display::Pattern, value, P::Signed4, interval};
}
constexpr EntrySpec RatioEntry(std::string_view name, std::string_view label, double S::*value,
                               std::string_view overflow, double invalidLimit,
                               IntervalSpec interval) {
    return {name, label, Display::Ratio, value, P::Signed4, interval, overflow, invalidLimit};
}
}  // namespace entries_detail

// The forty entries in report order. Each label carries its own dot leader
// and trailing blanks so that, in a fixed-pitch font, the decimal point of
// "0.0000", "+0.0000" and ".0000" values stands in column 54.
inline constexpr EntrySpec kEntries[] = {
    // clang-format off
    entries_detail::Rate("Sensitivity", "Sensitivity (true positive rate) .................  ", &Statistics::Sensitivity, ProportionOf(kCellA, kCol1)),
    entries_detail::Rate("Specificity", "Specificity (true negative rate) .................  ", &Statistics::Specificity, ProportionOf(kCellD, kCol2)),
    entries_detail::Rate("FalsePosRate", "False Positive Rate ..............................  ", &Statistics::FalsePosRate, ProportionOf(kCellB, kCol2)),
    entries_detail::Rate("FalseNegRate", "False Negative Rate ..............................  ", &Statistics::FalseNegRate, ProportionOf(kCellC, kCol1)),
    entries_detail::Rate("PPP", "Positive Predictive Power ........................  ", &Statistics::PPP, ProportionOf(kCellA, kRow1)),
    entries_detail::Rate("MisleadingPos", "Proportion Misleading Positives ..................  ", &Statistics::MisleadingPos, ProportionOf(kCellB, kRow1)),
    entries_detail::Signed("IPPP", "Incremental Validity of Positive Test Diagnoses .  ", &Statistics::IPPP),
    entries_detail::Signed("QPPP", "Quality of the Positive Predictive Power ......... ", &Statistics::QPPP),
    entries_detail::Rate("NPP", "Negative Predictive Power ........................  ", &Statistics::NPP, ProportionOf(kCellD, kRow2)),
    entries_detail::Rate("MisleadingNeg", "Proportion Misleading Negatives ..................  ", &Statistics::MisleadingNeg, ProportionOf(kCellC, kRow2)),
    entries_detail::Signed("INPP", "Incremental Validity of Negative Test Diagnoses .  ", &Statistics::INPP),
    entries_detail::Signed("QNPP", "Quality of the Negative Predictive Power ......... ", &Statistics::QNPP),
    entries_detail::RatioEntry("OddsRatio", "Odds Ratio ......................................  ", &Statistics::OddsRatio, "  1000+", 0.001, IntervalOf(IntervalKind::OddsRatio)),
    entries_detail::RatioEntry("LRPos", "Likelihood Ratio(+) .............................  ", &Statistics::LRPos, " 1000+", 0.001, LogRatioOf(kCellA, kCol1, kCellB, kCol2)),
    entries_detail::RatioEntry("LRNeg", "Likelihood Ratio(-) .............................  ", &Statistics::LRNeg, " 1000+", 0.001, LogRatioOf(kCellC, kCol1, kCellD, kCol2)),
    entries_detail::RatioEntry("DiagOddsRatio", "Diagnostic Odds Ratio ...........................  ", &Statistics::DiagOddsRatio, " 1000+", 0.0000001, IntervalOf(IntervalKind::OddsRatio)),
    entries_detail::Rate("Prevalence", "Prevalence (base rate) ...........................  ", &Statistics::Prevalence, ProportionOf(kCol1, kAllCells)),
    entries_detail::Rate("ErrorRate", "Error rate .......................................  ", &Statistics::ErrorRate, ProportionOf(kCellB | kCellC, kAllCells)),
    entries_detail::Rate("ObsAgreement", "Observed Agreement (hit rate/accuracy) ...........  ", &Statistics::ObsAgreement, ProportionOf(kCellA | kCellD, kAllCells)),
    entries_detail::Rate("ChanceAgreement", "Chance Agreement .................................  ", &Statistics::ChanceAgreement),
    entries_detail::Signed("Kappa", "Kappa ...........................................  ", &Statistics::Kappa, IntervalOf(IntervalKind::Kappa)),
    {"SeKappa", "   Standard Error of Kappa ........................  ", Display::Pattern, &Statistics::SeKappa, Pattern::Point4},
    {"Z", "   Z ............................................  ", Display::ZRule, &Statistics::Z},
    {"Prob", "   p ..............................................  ", Display::PRule, &Statistics::Prob, Pattern::Point4},
    entries_detail::Signed("GIndex", "G ...............................................  ", &Statistics::GIndex, IntervalOf(IntervalKind::GIndex)),
    entries_detail::Signed("PhiCoef", "Phi coefficient .................................  ", &Statistics::PhiCoef),
    entries_detail::Rate("ARR", "Absolute Risk Reduction (ARR) ....................  ", &Statistics::ARR, IntervalOf(IntervalKind::RowDifference, -1)),
    entries_detail::Rate("YoudenJ", "Youden's J Index .................................  ", &Statistics::YoudenJ, IntervalOf(IntervalKind::RowDifference)),
    {"NNT", "Number Needed to Treat ............................  ", Display::Pattern, &Statistics::NNT, Pattern::Whole, IntervalOf(IntervalKind::NumberNeededToTreat)},
    entries_detail::Rate("AUC", "Area Under the ROC Curve..........................  ", &Statistics::AUC, IntervalOf(IntervalKind::AreaUnderCurve)),
    {"", kHeadingText, Display::Heading, nullptr},
    entries_detail::Rate("PresentGivenPositive", "   Disorder Present Given Positive Test (PPP).....  ", &Statistics::PresentGivenPositive, ProportionOf(kCellA, kRow1)),
    entries_detail::Rate("PresentGivenNegative", "   Disorder Present Given Negative Test...........  ", &Statistics::PresentGivenNegative, ProportionOf(kCellC, kRow2)),
    entries_detail::Rate("AbsentGivenPositive", "   Disorder Absent Given Positive Test............  ", &Statistics::AbsentGivenPositive, ProportionOf(kCellB, kRow1)),
    entries_detail::Rate("AbsentGivenNegative", "   Disorder Absent Given Negative Test (NPP)......  ", &Statistics::AbsentGivenNegative, ProportionOf(kCellD, kRow2)),
    entries_detail::Rate("PositiveGivenPresent", "   Positive Test Given Disorder Present (Sen).....  ", &Statistics::PositiveGivenPresent, ProportionOf(kCellA, kCol1)),
    entries_detail::Rate("PositiveGivenAbsent", "   Positive Test Given Disorder Absent (FPR)......  ", &Statistics::PositiveGivenAbsent, ProportionOf(kCellB, kCol2)),
    entries_detail::Rate("NegativeGivenPresent", "   Negative Test Given Disorder Present (FNR).....  ", &Statistics::NegativeGivenPresent, ProportionOf(kCellC, kCol1)),
    entries_detail::Rate("NegativeGivenAbsent", "   Negative Test Given Disorder Absent (Spc)......  ", &Statistics::NegativeGivenAbsent, ProportionOf(kCellD, kCol2)),
    {"", {}, Display::Footer, nullptr},
    // clang-format on
};

inline constexpr int kEntryCount = static_cast<int>(std::size(kEntries));

namespace entries_detail {
constexpr int IndexOf(Display display) {
    for (int i = 0; i < kEntryCount; ++i) {
        if (kEntries[i].display == display) {
            return i;
        }
    }
    return -1;
}
constexpr int CountWhere(bool (*keep)(const EntrySpec&)) {
    int count = 0;
    for (const EntrySpec& entry : kEntries) {
        count += keep(entry) ? 1 : 0;
    }
    return count;
}
constexpr bool HasValue(const EntrySpec& e) {
    return e.display != Display::Heading && e.display != Display::Footer;
}
constexpr bool HasInterval(const EntrySpec& e) {
    return e.interval.kind != IntervalKind::None;
}

// What each row needs, so that a new row missing a part stops the build.
constexpr bool RowComplete(const EntrySpec& e) {
    if (!HasValue(e)) {
        return e.name.empty() && e.value == nullptr && !HasInterval(e);
    }
    if (e.name.empty() || e.label.empty() || e.value == nullptr) {
        return false;
    }
    if (e.display == Display::Ratio && (e.overflow.empty() || !(e.invalidLimit > 0))) {
        return false;
    }
    const IntervalSpec& iv = e.interval;
    switch (iv.kind) {
        case IntervalKind::Proportion:
            // x a non-empty part of a non-empty total
            return iv.x != 0 && iv.n != 0 && (iv.x & ~iv.n) == 0;
        case IntervalKind::LogRatio:
            return iv.x != 0 && (iv.x & ~iv.n) == 0 && iv.x2 != 0 && (iv.x2 & ~iv.n2) == 0;
        case IntervalKind::RowDifference:
            return iv.sign == 1 || iv.sign == -1;
        default:
            return true;
    }
}
constexpr bool AllRowsComplete() {
    for (const EntrySpec& entry : kEntries) {
        if (!RowComplete(entry)) {
            return false;
        }
    }
    return true;
}
constexpr bool NamesUnique() {
    for (int i = 0; i < kEntryCount; ++i) {
        for (int j = i + 1; j < kEntryCount; ++j) {
            if (!kEntries[i].name.empty() && kEntries[i].name == kEntries[j].name) {
                return false;
            }
        }
    }
    return true;
}
}  // namespace entries_detail

inline constexpr int kHeadingIndex = entries_detail::IndexOf(Display::Heading);
inline constexpr int kFooterIndex = entries_detail::IndexOf(Display::Footer);
// The entries with a value: every one but the heading and the footer.
inline constexpr int kStatisticCount = entries_detail::CountWhere(entries_detail::HasValue);
// The statistics that have an interval.
inline constexpr int kIntervalCount = entries_detail::CountWhere(entries_detail::HasInterval);

static_assert(entries_detail::AllRowsComplete(),
              "every value entry needs a name, a label, a member and a complete interval");
static_assert(entries_detail::NamesUnique(), "entry names are the JSON and CSV names");
static_assert(kHeadingIndex >= 0, "the report has one heading");
static_assert(kFooterIndex == kEntryCount - 1, "the footer closes the report");

// The value an entry shows and keeps: the statistic, with p lowered to
// kProbCap.
constexpr double EntryValue(const EntrySpec& entry, const Statistics& statistics) {
    const double value = statistics.*entry.value;
    if (entry.display == Display::PRule && value > kProbCap) {
        return kProbCap;
    }
    return value;
}

}  // namespace kelvara
