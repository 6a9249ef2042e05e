#include "interval_text.h"

#include <string_view>

#include "kelvara/number_format.h"
#include "kelvara/report.h"

namespace kelvara::cli {

namespace {

constexpr std::size_t kLabelWidth = 44;
constexpr std::size_t kNumberWidth = 11;

void PadRight(std::string& out, std::string_view text, std::size_t width) {
    out += text;
    if (text.size() < width) {
        out.append(width - text.size(), ' ');
    }
}

void PadLeft(std::string& out, std::string_view text, std::size_t width) {
    if (text.size() < width) {
        out.append(width - text.size(), ' ');
    }
    out += text;
}

}  // namespace

std::string IntervalsText(std::span<const IntervalRow> rows) {
    std::string out;
    out.reserve(160 * (rows.size() + 6));
    out += kLineEnd;
    out += kLineEnd;
    out += kIntervalsHeading;
    out += kLineEnd;
    out += "z = 1.959963984540054, no continuity correction";
    out += kLineEnd;
    out += kLineEnd;
    PadRight(out, "Statistic", kLabelWidth);
    PadLeft(out, "Estimate", kNumberWidth);
    PadLeft(out, "Lower", kNumberWidth);
    PadLeft(out, "Upper", kNumberWidth);
    out += "  Method";
    out += kLineEnd;
    for (const IntervalRow& row : rows) {
        PadRight(out, row.label, kLabelWidth);
        PadLeft(out, FormatNumber(row.estimate, Pattern::Fixed4), kNumberWidth);
        if (row.defined) {
            PadLeft(out, FormatNumber(row.lower, Pattern::Fixed4), kNumberWidth);
            PadLeft(out, FormatNumber(row.upper, Pattern::Fixed4), kNumberWidth);
        } else {
            PadLeft(out, "-", kNumberWidth);
            PadLeft(out, "-", kNumberWidth);
        }
        out += "  ";
        out += row.method;
        if (!row.defined) {
            out += "; not defined: ";
            out += row.reason;
        } else if (row.spansNoEffect) {
            // Altman's reading: from the NNT of benefit through infinity to
            // the NNT of harm.
            out += "; spans no effect: NNT(benefit) ";
            out += FormatNumber(row.lower, Pattern::Fixed4);
            out += " to Inf to NNT(harm) ";
            out += FormatNumber(-row.upper, Pattern::Fixed4);
        }
        out += kLineEnd;
    }
    return out;
}

}  // namespace kelvara::cli
