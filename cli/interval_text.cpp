#include "interval_text.h"

#include <array>
#include <charconv>
#include <cmath>
#include <string_view>

#include "kelvara/number_format.h"
#include "kelvara/report.h"

namespace kelvara::cli {

namespace {

constexpr std::size_t kLabelWidth = 44;
constexpr std::size_t kNumberWidth = 13;

// Four decimals, or four in scientific notation from ten million on, so that
// every finite value fits its column: at most "-9999999.9999" or
// "-1.0000e+300".
std::string FormatLimit(double v) {
    if (!std::isfinite(v) || std::fabs(v) < 1e7) {
        return FormatNumber(v, Pattern::Fixed4);
    }
    std::array<char, 32> buffer;  // written by to_chars before it is read
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), v,
                                      std::chars_format::scientific, 4);
    return std::string(buffer.data(), result.ptr);
}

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
        PadLeft(out, FormatLimit(row.estimate), kNumberWidth);
        if (row.defined) {
            PadLeft(out, FormatLimit(row.lower), kNumberWidth);
            PadLeft(out, FormatLimit(row.upper), kNumberWidth);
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
            out += FormatLimit(row.lower);
            out += " to Inf to NNT(harm) ";
            out += FormatLimit(-row.upper);
        }
        out += kLineEnd;
    }
    return out;
}

}  // namespace kelvara::cli
