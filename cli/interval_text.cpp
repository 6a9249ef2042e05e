/*
 * Formats the confidence-interval section. A row's estimate and limits become fixed-width texts,
 * with a note for an interval that is not defined or that spans no effect. IntervalRowCells
 * gathers those texts, and IntervalsText pads them into columns under the shared section head.
 */
#include "interval_text.h"

#include <array>
#include <charconv>
#include <cmath>
#include <string_view>

#include "kelvara/number_format.h"
#include "kelvara/report.h"
#include "text_columns.h"

namespace kelvara::cli {

std::string FormatLimit(double v) {
    // Every finite value then fits its column: at most "-9999999.9999" or
    // "-1.0000e+300".
    if (!std::isfinite(v) || std::fabs(v) < 1e7) {
        // Values that are not finite also go through FormatNumber, as do all below ten million in
        // size.
        return FormatNumber(v, Pattern::Fixed4);
    }
    std::array<char, 32> buffer;  // written by to_chars before it is read
    // From ten million on, the value is written in scientific notation with four digits after the
    // point: 12345678 gives 1.2346e+07.
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), v,
                                      std::chars_format::scientific, 4);
    return std::string(buffer.data(), result.ptr);
}

std::string IntervalNote(const IntervalRow& row) {
    if (!row.defined) {
        return NotDefinedNote(row.reason);
    }
    // The upper limit is negated for the harm side, so an upper of -25 reads as NNT(harm) 25.0000.
    if (row.spansNoEffect) {
        // Altman's reading: from the NNT of benefit through infinity to the
        // NNT of harm.
        return "spans no effect: NNT(benefit) " + FormatLimit(row.lower) + " to Inf to NNT(harm) " +
               FormatLimit(-row.upper);
    }
    return std::string();
}

RowCells IntervalRowCells(const IntervalRow& row) {
    // The estimate is formatted even when the interval is not defined; only the limits become "-".
    return {FormatLimit(row.estimate), row.defined ? FormatLimit(row.lower) : "-",
            row.defined ? FormatLimit(row.upper) : "-", IntervalNote(row)};
}

std::string IntervalsText(std::span<const IntervalRow> rows, const IntervalOptions& options) {
    std::string out;
    // Reserves 160 bytes per row plus six lines' worth for the opening and head; this only sizes
    // the buffer.
    out.reserve(160 * (rows.size() + 6));
    out += kLineEnd;  // closes the report's last line
    AppendSectionHead(out, kLineEnd, IntervalsHeading(options.level),
                      IntervalsSettingsLine(options), "  Method");
    for (const IntervalRow& row : rows) {
        const RowCells cells = IntervalRowCells(row);
        PadRight(out, row.label, kLabelWidth);
        PadLeft(out, cells.estimate, kNumberWidth);
        PadLeft(out, cells.lower, kNumberWidth);
        PadLeft(out, cells.upper, kNumberWidth);
        out += "  ";
        out += row.method;
        // A note follows the method after "; ", and only when there is one.
        if (!cells.note.empty()) {
            out += "; ";
            out += cells.note;
        }
        out += kLineEnd;
    }
    return out;
}

}  // namespace kelvara::cli
