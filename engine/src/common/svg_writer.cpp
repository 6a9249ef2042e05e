/*
 * Writes the small pieces of SVG text that the pictures are built from: numbers, attributes,
 * escaped text, lines, path steps and the opening svg element. Numbers get at most two decimals,
 * with trailing zeros dropped. Text is checked as UTF-8 that XML can hold, and each byte that
 * fails is replaced by U+FFFD. SvgRoundStep, SvgTextWidth and SvgCharacterCount give the sizes
 * used to lay out axes and labels.
 */
#include "kelvara/svg_writer.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace kelvara {

namespace {

// Coordinates are clamped to ±1e9, so the fixed form with two decimals needs at most 14
// characters.
constexpr double kLargest = 1e9;
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

bool Continues(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// The length of the well-formed UTF-8 character at the start of `text` that
// XML can hold, or 0 when there is none.
std::size_t CharacterLength(std::string_view text) {
    // `text` must not be empty, because its first byte is read at once; AppendSvgEscaped's loop
    // ensures this.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) {
        // ASCII control characters other than tab, line feed and carriage return cannot appear in
        // XML, so they count as invalid.
        return lead >= 0x20 || lead == '\t' || lead == '\n' || lead == '\r' ? 1 : 0;
    }
    std::size_t length = 0;
    unsigned char low = 0x80;  // the range of the second byte
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;   // no overlong form
        high = lead == 0xED ? 0x9F : 0xBF;  // no surrogate
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;  // nothing above U+10FFFF
    } else {
        // Continuation bytes used as leads, C0 and C1 (always overlong) and F5 to FF end here.
        return 0;
    }
    // For example, the surrogate U+D800 is ED A0 80, and A0 is above the 9F allowed after ED, so
    // it is rejected.
    if (text.size() < length || byte(1) < low || byte(1) > high) {
        return 0;
    }
    for (std::size_t i = 2; i < length; ++i) {
        if (!Continues(byte(i))) {
            return 0;
        }
    }
    // U+FFFE and U+FFFF are not characters of XML.
    if (length == 3 && lead == 0xEF && byte(1) == 0xBF && byte(2) >= 0xBE) {
        return 0;
    }
    return length;
}

}  // namespace

void AppendSvgNumber(std::string& out, double v) {
    if (!std::isfinite(v)) {
        out += std::isnan(v) ? "nan" : (v > 0 ? "inf" : "-inf");
        return;
    }
    v = std::clamp(v, -kLargest, kLargest);
    std::array<char, 64> buffer;  // written by to_chars before it is read
    const auto result =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), v, std::chars_format::fixed, 2);
    std::string_view text(buffer.data(), static_cast<std::size_t>(result.ptr - buffer.data()));
    // Two decimals are always written, so at worst the stripping stops at the point: 12.50 gives
    // "12.5" and 100.00 gives "100".
    while (text.back() == '0') {
        text.remove_suffix(1);
    }
    if (text.back() == '.') {
        text.remove_suffix(1);
    }
    // A tiny negative value rounds to "-0.00", is stripped to "-0", and is written as "0".
    out += text == "-0" ? "0" : text;
}

std::string SvgNumber(double v) {
    std::string text;
    AppendSvgNumber(text, v);
    return text;
}

void AppendSvgAttribute(std::string& out, std::string_view name, double value) {
    out += ' ';
    out += name;
    out += "=\"";
    AppendSvgNumber(out, value);
    out += '"';
}

void AppendSvgEscaped(std::string& out, std::string_view text) {
    while (!text.empty()) {
        const std::size_t length = CharacterLength(text);
        if (length == 0) {
            out += kReplacement;
            // Only one byte is skipped, so the next byte is tried as a new lead, and a broken
            // sequence may give several replacements.
            text.remove_prefix(1);
            continue;
        }
        switch (text[0]) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            // The double quote is escaped as well, so the result may also stand inside a
            // double-quoted attribute.
            case '"':
                out += "&quot;";
                break;
            default:
                out += text.substr(0, length);
        }
        text.remove_prefix(length);
    }
}

void AppendSvgText(std::string& out, double x, double y, std::string_view anchor,
                   std::string_view text, std::string_view extra) {
    out += "<text";
    AppendSvgAttribute(out, "x", x);
    AppendSvgAttribute(out, "y", y);
    if (anchor != "start") {
        out += " text-anchor=\"";
        out += anchor;
        out += '"';
    }
    // `extra` is copied as it is and must begin with a space.
    out += extra;
    out += '>';
    AppendSvgEscaped(out, text);
    out += "</text>";
}

void AppendSvgLine(std::string& out, double x1, double y1, double x2, double y2,
                   std::string_view attributes) {
    out += "<line";
    AppendSvgAttribute(out, "x1", x1);
    AppendSvgAttribute(out, "y1", y1);
    AppendSvgAttribute(out, "x2", x2);
    AppendSvgAttribute(out, "y2", y2);
    out += attributes;
    out += "/>";
}

void AppendSvgMoveStep(std::string& out, double x, double y, char command, double to) {
    // Each step starts with its own M, so several steps join in one path's d attribute with no
    // separator, as in "M60 20V320".
    out += 'M';
    AppendSvgNumber(out, x);
    out += ' ';
    AppendSvgNumber(out, y);
    out += command;
    AppendSvgNumber(out, to);
}

void AppendSvgStart(std::string& out, double width, double height, std::string_view titleId) {
    // The viewBox matches width and height, so coordinates are in the same units as the picture's
    // size.
    out += "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 ";
    AppendSvgNumber(out, width);
    out += ' ';
    AppendSvgNumber(out, height);
    out += '"';
    AppendSvgAttribute(out, "width", width);
    AppendSvgAttribute(out, "height", height);
    out += " font-family=\"sans-serif\"";
    AppendSvgAttribute(out, "font-size", kSvgFontSize);
    out += " role=\"img\" aria-labelledby=\"";
    out += titleId;
    out += "\">";
}

void AppendSvgStartWithTitle(std::string& out, double width, double height,
                             std::string_view titleId, std::string_view title) {
    AppendSvgStart(out, width, height, titleId);
    out += "<title id=\"";
    out += titleId;
    out += "\">";
    AppendSvgEscaped(out, title);
    out += "</title>";
}

void AppendSvgPlotStart(std::string& out, double width, double height, std::string_view titleId,
                        std::string_view title) {
    AppendSvgStartWithTitle(out, width, height, titleId, title);
    out += "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>";
}

double SvgRoundStep(double least) {
    // The greatest power of ten at most `least`, from whole powers (exact up
    // to 1e22) and their correctly rounded reciprocals: the same double in
    // every build, where the C libraries' log10 and pow may differ.
    double power = 1;
    if (least >= 1) {
        // Traced for least = 37: power rises to 10 and stops, since 100 > 37. Then 10 and 20 are
        // too small, and 50 is returned.
        for (int k = 0; k < 330 && power * 10 <= least; ++k) {
            power *= 10;
        }
    } else if (least > 0) {
        double whole = 1;
        // For least = 0.03, whole rises to 100, the first value where 1 / whole is not above 0.03,
        // so power is 0.01 and the result is 0.05.
        for (int k = 0; k < 330 && 1 / whole > least; ++k) {
            whole *= 10;
        }
        power = 1 / whole;
    }
    for (const double factor : {1.0, 2.0, 5.0}) {
        if (factor * power >= least) {
            return factor * power;
        }
    }
    // Reached when five times the power is still short, as for least = 7, which gives 10; NaN also
    // ends here, since every comparison fails.
    return 10 * power;
}

double SvgTextWidth(std::size_t characters) {
    return static_cast<double>(characters) * kSvgCharWidth;
}

std::size_t SvgCharacterCount(std::string_view text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char ch) {
        // Counts each byte that is not a continuation byte, so each UTF-8 character counts once;
        // the three-byte minus sign counts as one.
        return !Continues(static_cast<unsigned char>(ch));
    }));
}

}  // namespace kelvara
