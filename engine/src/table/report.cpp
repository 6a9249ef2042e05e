/*
 * Builds the plain-text results report of a 2 x 2 table and lets callers address each entry in it
 * by index. BuildReport walks the kEntries specification in order. For each entry it appends the
 * label and the formatted value to one string, and records where the entry starts and where its
 * value starts and ends. Entry and Shown then slice that string, and Value returns the number kept
 * for an entry. Before composing any text, BuildReport writes Z and its capped p back into the
 * shared CalculationState.
 */
#include "kelvara/report.h"

#include <string>

#include "kelvara/number_format.h"
#include "kelvara/table_analysis.h"

namespace kelvara {

std::string_view EntryLabel(int index) {
    return kEntries[index].label;
}

std::string_view ResultsReport::Entry(int index) const {
    return std::string_view(text_).substr(entryBegin_[index],
                                          entryBegin_[index + 1] - entryBegin_[index]);
}

std::string_view ResultsReport::Label(int index) const {
    return kEntries[index].label;
}

std::string_view ResultsReport::Shown(int index) const {
    return std::string_view(text_).substr(valueBegin_[index],
                                          valueEnd_[index] - valueBegin_[index]);
}

// Headings and the footer carry no number, so whatever is stored for them is never offered.
std::optional<double> ResultsReport::Value(int index) const {
    const auto kind = kEntries[index].display;
    if (kind == Display::Heading || kind == Display::Footer) {
        return std::nullopt;
    }
    return values_[index];
}

ResultsReport BuildReport(CalculationState& state) {
    return BuildReport(state, ComputeStatistics(state.table));
}

ResultsReport BuildReport(CalculationState& state, const Statistics& stats) {
    // Z and its p are settled before the first entry is composed.
    state.Z = stats.Z;
    state.Prob = ZtoProb(state.Z);
    if (state.Prob > kProbCap) {
        state.Prob = kProbCap;  // the p rule lowers the kept value itself
    }

    ResultsReport report;
    std::string& text = report.text_;
    text.reserve(4096);
    for (int i = 0; i < kEntryCount; ++i) {
        const EntrySpec& spec = kEntries[i];
        report.entryBegin_[i] = static_cast<std::uint32_t>(text.size());
        // An entry with no value function stores 0 and, unless it is a heading or the footer,
        // shows 0.
        const double value = spec.value != nullptr ? EntryValue(spec, stats) : 0;
        report.values_[i] = value;
        switch (spec.display) {
            case Display::Heading:
                text += spec.label;
                // A heading's value span is empty and sits right after its label, so Shown returns
                // an empty view for it.
                report.valueBegin_[i] = report.valueEnd_[i] =
                    static_cast<std::uint32_t>(text.size());
                text += kLineEnd;
                continue;
            // The first line end closes the last statistic, which skipped its own line end. The
            // second leaves a blank line before the indented notice. No line end follows the
            // notice.
            case Display::Footer:
                report.valueBegin_[i] = report.valueEnd_[i] =
                    static_cast<std::uint32_t>(text.size());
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
        switch (spec.display) {
            case Display::Ratio:
                AppendRatio(text, value, spec.overflow, spec.invalidLimit);
                break;
            case Display::ZRule:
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
    // This sentinel start lets Entry find the length of the last entry in the same way as the
    // others: entry i runs up to the start of entry i + 1.
    report.entryBegin_[kEntryCount] = static_cast<std::uint32_t>(text.size());
    return report;
}

// Runs the full analysis with default-constructed options on the four cell texts and keeps only
// the calculation. The state is updated as Analyse updates it.
Calculation Calculate(std::string_view a, std::string_view b, std::string_view c,
                      std::string_view d, CalculationState& state) {
    return std::move(Analyse({a, b, c, d}, {}, state).calculation);
}

}  // namespace kelvara
