// The forty-entry report of one calculation.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "kelvara/contingency_table.h"
#include "kelvara/entries.h"
#include "kelvara/statistics.h"
#include "kelvara/version.h"

namespace kelvara {

inline constexpr std::string_view kLineEnd = "\r\n";
// The footer's line, ten blanks and this notice, is 53 characters: like the
// value lines (at most 60), it fits the results area of the Control window
// (420 pixels less frame, scroll bar and margins, in Courier) on one line.
inline constexpr std::string_view kNoticeLine =
    "Kelvara " KELVARA_VERSION " (C) 2026 the Kelvara developers";

// Whether appending entry `index` (0-based) first puts the insertion point at
// the end of the text. The heading and the footer skip that step and replace
// the selection the previous append left, which is the end as well.
constexpr bool MovesInsertionPoint(int index) {
    return index != kHeadingIndex && index != kFooterIndex;
}

// The values the Calculate command keeps between runs: the table last read,
// the z statistic of kappa and its two-tailed probability. All zero at start.
struct CalculationState {
    ContingencyTable table;
    double Z = 0;
    double Prob = 0;
};

// The forty entry texts of one calculation, held in one buffer. Appended in
// order to an empty area they give Text(): CR LF line ends, one empty line
// before the notice, no line end after it.
class ResultsReport {
public:
    static constexpr int size() { return kEntryCount; }

    std::string_view Text() const { return text_; }
    // Entry `index` (0-based) exactly as it is appended.
    std::string_view Entry(int index) const;
    // Its fixed label (the heading's text for the heading, "" for the footer).
    std::string_view Label(int index) const;
    // The value as shown ("" for the heading and the footer).
    std::string_view Shown(int index) const;
    // The unrounded value behind a value entry; nothing for the heading and footer.
    std::optional<double> Value(int index) const;

private:
    friend ResultsReport BuildReport(CalculationState& state, const Statistics& stats);

    std::string text_;
    std::array<std::uint32_t, kEntryCount + 1> entryBegin_{};
    std::array<std::uint32_t, kEntryCount> valueBegin_{};
    std::array<std::uint32_t, kEntryCount> valueEnd_{};
    std::array<double, kEntryCount> values_{};
};

// Computes the statistics of state.table, sets state.Z to kappa's z and
// state.Prob to its two-tailed p (lowered to 0.9999 when larger), and composes
// the forty entries. The table must have passed CheckTable.
ResultsReport BuildReport(CalculationState& state);
// The same with the statistics of state.table already computed.
ResultsReport BuildReport(CalculationState& state, const Statistics& stats);

// The fixed label of entry `index` (0-based).
std::string_view EntryLabel(int index);

// One whole calculation from four cell texts, as the command line runs it:
// read, check, and the report unless the check stops.
struct Calculation {
    ContingencyTable table;
    TableCheck check;
    std::optional<ResultsReport> report;
};
Calculation Calculate(std::string_view a, std::string_view b, std::string_view c,
                      std::string_view d, CalculationState& state);

}  // namespace kelvara
