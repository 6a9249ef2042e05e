/*
 * Pads texts to fixed widths and writes a section's head; a text longer than its width is written
 * whole, shifting later columns rather than being cut.
 */
#include "text_columns.h"

namespace kelvara::cli {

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

void AppendSectionHead(std::string& out, std::string_view lineEnd, std::string_view heading,
                       std::string_view settings, std::string_view lastColumn) {
    out += lineEnd;
    out += heading;
    out += lineEnd;
    out += settings;
    out += lineEnd;
    out += lineEnd;
    // The titles fill 44 + 3 × 13 = 83 columns before `lastColumn`, matching rows padded with the
    // same widths.
    PadRight(out, "Statistic", kLabelWidth);
    PadLeft(out, "Estimate", kNumberWidth);
    PadLeft(out, "Lower", kNumberWidth);
    PadLeft(out, "Upper", kNumberWidth);
    out += lastColumn;
    out += lineEnd;
}

}  // namespace kelvara::cli
