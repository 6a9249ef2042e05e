/*
 * Lays out the statistics of a two-by-two table as fixed-width text and records where each entry,
 * and the value within it, lies in that text. Calculate builds and checks the table and, unless
 * the check stops, calls BuildReport. BuildReport computes the statistics, stores Z and its p in
 * the calculation state, then walks kEntries appending each label and formatted value. The
 * ResultsReport accessors only slice text_ by the offsets BuildReport recorded, so an index must
 * lie in [0, kEntryCount).
 */
#include "kelvara/report.h"

#include <string>

#include "kelvara/number_format.h"

namespace kelvara {

namespace {

// Picks the formatter in BuildReport: Ratio uses AppendRatio and ZRule uses AppendZ, while Pattern
// and PRule fall through to AppendNumber with the entry's pattern; Heading and Footer have no
// value.
enum class Shown { Pattern, Ratio, ZRule, PRule, Heading, Footer };

struct EntrySpec {
    std::string_view label;
    Shown shown;
    // Read as stats.*value in BuildReport.
    double Statistics::*value;  // nullptr for the heading, the footer and p
    Pattern pattern = Pattern::Signed4;
    // These two are used only for Ratio entries, which pass them through to AppendRatio.
    std::string_view overflow = {};
    double invalidLimit = 0;
};

using S = Statistics;

// The forty entries in report order. Each label carries its own dot leader
// and trailing blanks so that, in a fixed-pitch font, the decimal point of
// "0.0000", "+0.0000" and ".0000" values stands in column 54.
constexpr EntrySpec kEntries[kEntryCount] = {
    {"Sensitivity (true positive rate) .................  ", Shown::Pattern, &S::Sensitivity, Pattern::Fixed4},
    {"Specificity (true negative rate) .................  ", Shown::Pattern, &S::Specificity, Pattern::Fixed4},
    {"False Positive Rate ..............................  ", Shown::Pattern, &S::FalsePosRate, Pattern::Fixed4},
    {"False Negative Rate ..............................  ", Shown::Pattern, &S::FalseNegRate, Pattern::Fixed4},
    {"Positive Predictive Power ........................  ", Shown::Pattern, &S::PPP, Pattern::Fixed4},
    {"Proportion Misleading Positives ..................  ", Shown::Pattern, &S::MisleadingPos, Pattern::Fixed4},
    {"Incremental Validity of Positive Test Diagnoses .  ", Shown::Pattern, &S::IPPP, Pattern::Signed4},
    {"Quality of the Positive Predictive Power ......... ", Shown::Pattern, &S::QPPP, Pattern::Signed4},
    {"Negative Predictive Power ........................  ", Shown::Pattern, &S::NPP, Pattern::Fixed4},
    {"Proportion Misleading Negatives ..................  ", Shown::Pattern, &S::MisleadingNeg, Pattern::Fixed4},
    {"Incremental Validity of Negative Test Diagnoses .  ", Shown::Pattern, &S::INPP, Pattern::Signed4},
    {"Quality of the Negative Predictive Power ......... ", Shown::Pattern, &S::QNPP, Pattern::Signed4},
    {"Odds Ratio ......................................  ", Shown::Ratio, &S::OddsRatio, Pattern::Signed4, "  1000+", 0.001},
    {"Likelihood Ratio(+) .............................  ", Shown::Ratio, &S::LRPos, Pattern::Signed4, " 1000+", 0.001},
    {"Likelihood Ratio(-) .............................  ", Shown::Ratio, &S::LRNeg, Pattern::Signed4, " 1000+", 0.001},
    {"Diagnostic Odds Ratio ...........................  ", Shown::Ratio, &S::DiagOddsRatio, Pattern::Signed4, " 1000+", 0.0000001},
    {"Prevalence (base rate) ...........................  ", Shown::Pattern, &S::Prevalence, Pattern::Fixed4},
    {"Error rate .......................................  ", Shown::Pattern, &S::ErrorRate, Pattern::Fixed4},
    {"Observed Agreement (hit rate/accuracy) ...........  ", Shown::Pattern, &S::ObsAgreement, Pattern::Fixed4},
    {"Chance Agreement .................................  ", Shown::Pattern, &S::ChanceAgreement, Pattern::Fixed4},
    {"Kappa ...........................................  ", Shown::Pattern, &S::Kappa, Pattern::Signed4},
    {"   Standard Error of Kappa ........................  ", Shown::Pattern, &S::SeKappa, Pattern::Point4},
    {"   Z ............................................  ", Shown::ZRule, &S::Z},
    {"   p ..............................................  ", Shown::PRule, nullptr, Pattern::Point4},
    {"G ...............................................  ", Shown::Pattern, &S::GIndex, Pattern::Signed4},
    {"Phi coefficient .................................  ", Shown::Pattern, &S::PhiCoef, Pattern::Signed4},
    {"Absolute Risk Reduction (ARR) ....................  ", Shown::Pattern, &S::ARR, Pattern::Fixed4},
    {"Youden's J Index .................................  ", Shown::Pattern, &S::YoudenJ, Pattern::Fixed4},
    {"Number Needed to Treat ............................  ", Shown::Pattern, &S::NNT, Pattern::Whole},
    {"Area Under the ROC Curve..........................  ", Shown::Pattern, &S::AUC, Pattern::Fixed4},
    {kHeadingText, Shown::Heading, nullptr},
    {"   Disorder Present Given Positive Test (PPP).....  ", Shown::Pattern, &S::PresentGivenPositive, Pattern::Fixed4},
    {"   Disorder Present Given Negative Test...........  ", Shown::Pattern, &S::PresentGivenNegative, Pattern::Fixed4},
    {"   Disorder Absent Given Positive Test............  ", Shown::Pattern, &S::AbsentGivenPositive, Pattern::Fixed4},
    {"   Disorder Absent Given Negative Test (NPP)......  ", Shown::Pattern, &S::AbsentGivenNegative, Pattern::Fixed4},
    {"   Positive Test Given Disorder Present (Sen).....  ", Shown::Pattern, &S::PositiveGivenPresent, Pattern::Fixed4},
    {"   Positive Test Given Disorder Absent (FPR)......  ", Shown::Pattern, &S::PositiveGivenAbsent, Pattern::Fixed4},
    {"   Negative Test Given Disorder Present (FNR).....  ", Shown::Pattern, &S::NegativeGivenPresent, Pattern::Fixed4},
    {"   Negative Test Given Disorder Absent (Spc)......  ", Shown::Pattern, &S::NegativeGivenAbsent, Pattern::Fixed4},
    {{}, Shown::Footer, nullptr},
};

}  // namespace

// Gives the label alone, without any report; the footer's label is empty.
std::string_view EntryLabel(int index) { return kEntries[index].label; }

// Runs to the next entry's start, so an entry includes its own line end. The entry before the
// footer has none, and the footer runs to the end of the text through the sentinel offset at
// kEntryCount.
std::string_view ResultsReport::Entry(int index) const {
    return std::string_view(text_).substr(entryBegin_[index],
                                          entryBegin_[index + 1] - entryBegin_[index]);
}

// The same table lookup as EntryLabel, independent of this report's text.
std::string_view ResultsReport::Label(int index) const { return kEntries[index].label; }

// Gives only the value text, which is empty for the heading and the footer because their begin and
// end are equal.
std::string_view ResultsReport::Shown(int index) const {
    return std::string_view(text_).substr(valueBegin_[index],
                                          valueEnd_[index] - valueBegin_[index]);
}

// For the p entry this is the capped state.Prob, not a field of Statistics.
std::optional<double> ResultsReport::Value(int index) const {
    const auto kind = kEntries[index].shown;
    if (kind == Shown::Heading || kind == Shown::Footer) {
        return std::nullopt;
    }
    return values_[index];
}

ResultsReport BuildReport(CalculationState& state) {
    const Statistics stats = ComputeStatistics(state.table);
    // Z and its p are settled before the first entry is composed.
    state.Z = stats.Z;
    state.Prob = ZtoProb(state.Z);
    // The cap applies both to the state and to the p entry's stored value.
    if (state.Prob > 0.9999) {
        state.Prob = 0.9999;  // the p rule lowers the kept value itself
    }

    ResultsReport report;
    std::string& text = report.text_;
    // This is only a capacity hint: the offsets are positions, not pointers, so growth beyond it
    // does not spoil them.
    text.reserve(4096);
    for (int i = 0; i < kEntryCount; ++i) {
        const EntrySpec& spec = kEntries[i];
        report.entryBegin_[i] = static_cast<std::uint32_t>(text.size());
        // The heading and the footer keep 0, which Value never returns.
        double value = 0;
        if (spec.value != nullptr) {
            value = stats.*spec.value;
        } else if (spec.shown == Shown::PRule) {
            value = state.Prob;
        }
        // Every entry's value is recorded here, including the heading's and the footer's, but
        // Value hides those two.
        report.values_[i] = value;
        switch (spec.shown) {
            case Shown::Heading:
                text += spec.label;
                // Gives an empty value range at the end of the heading text, before its line end.
                report.valueBegin_[i] = report.valueEnd_[i] = static_cast<std::uint32_t>(text.size());
                text += kLineEnd;
                continue;
            case Shown::Footer:
                // The footer's first line end closes the last statistic's line, and the second
                // leaves a blank line before the indented notice.
                report.valueBegin_[i] = report.valueEnd_[i] = static_cast<std::uint32_t>(text.size());
                text += kLineEnd;
                text += kLineEnd;
                text += "          ";  // ten blanks
                text += kNoticeLine;
                continue;
            default:
                break;
        }
        text += spec.label;
        report.valueBegin_[i] = static_cast<std::uint32_t>(text.size());
        // PRule reaches the default case and is formatted with its Point4 pattern.
        switch (spec.shown) {
            case Shown::Ratio:
                AppendRatio(text, value, spec.overflow, spec.invalidLimit);
                break;
            case Shown::ZRule:
                AppendZ(text, value);
                break;
            default:
                AppendNumber(text, value, spec.pattern);
                break;
        }
        report.valueEnd_[i] = static_cast<std::uint32_t>(text.size());
        if (i != kFooterIndex - 1) {
            text += kLineEnd;  // the last statistic is closed by the footer
        }
    }
    // A sentinel so that Entry works for the last index; entryBegin_ therefore holds kEntryCount +
    // 1 offsets.
    report.entryBegin_[kEntryCount] = static_cast<std::uint32_t>(text.size());
    return report;
}

Calculation Calculate(std::string_view a, std::string_view b, std::string_view c,
                      std::string_view d, CalculationState& state) {
    Calculation calculation;
    // Z is cleared first, so a table that the check stops does not keep an earlier Z; Prob is not
    // cleared.
    state.Z = 0;
    state.table = BuildTable(a, b, c, d);
    calculation.table = state.table;
    calculation.check = CheckTable(state.table);
    // When the check stops, calculation.report stays default-constructed.
    if (!calculation.check.stop) {
        calculation.report = BuildReport(state);
    }
    return calculation;
}

}  // namespace kelvara
