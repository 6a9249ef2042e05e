/*
 * Turns a post-test computation into what a nomogram shows and says. NomogramContentOf copies each
 * result's likelihood ratio, probability and limits into a NomogramLine and decides there whether
 * a line and a band can be drawn. The text functions then format those lines as percentages,
 * ratios, a head, a value with its band, and key labels. NomogramNoLineReason explains a line that
 * is not drawn, and NomogramNotes joins those reasons for both sides into sentences.
 */
#include "kelvara/nomogram_content.h"

#include <array>
#include <charconv>
#include <cmath>

namespace kelvara {

namespace {

std::string Chars(double v, std::chars_format format, int precision) {
    // The returned text ends where to_chars stopped writing, at result.ptr, so the rest of the
    // buffer is never read.
    std::array<char, 400> buffer;  // written by to_chars before it is read
    const auto result =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), v, format, precision);
    return std::string(buffer.data(), result.ptr);
}

// Only ASCII capitals are lowered; any other byte, including those of UTF-8 text, passes through
// unchanged.
std::string Lowered(std::string_view name) {
    std::string text(name);
    for (char& ch : text) {
        if (ch >= 'A' && ch <= 'Z') {
            ch = static_cast<char>(ch - 'A' + 'a');
        }
    }
    return text;
}

}  // namespace

NomogramContent NomogramContentOf(const PostTest& post) {
    const auto lineOf = [](const PostTestResult& r) {
        NomogramLine line;
        line.ratio = r.likelihoodRatio;
        // A line is drawn only for a finite ratio above 0, because the log scale has no place for
        // 0, infinity, a negative or NaN.
        line.drawn = std::isfinite(r.likelihoodRatio) && r.likelihoodRatio > 0;
        // A band also needs a defined interval with a lower limit above 0 and a finite upper one;
        // a NaN lower limit fails the > 0 test.
        line.band = line.drawn && r.defined && r.ratioLower > 0 && std::isfinite(r.ratioUpper);
        line.ratioLower = r.ratioLower;
        line.ratioUpper = r.ratioUpper;
        line.probability = r.probability;
        line.lower = r.lower;
        line.upper = r.upper;
        return line;
    };
    return {post.pretest, lineOf(post.positive), lineOf(post.negative)};
}

std::string_view NomogramNoLineReason(const NomogramLine& line) {
    if (line.drawn) {
        return {};
    }
    // Checked in this order: positive infinity first, then exactly 0, and anything else (NaN,
    // negative, negative infinity) falls to the last message.
    if (std::isinf(line.ratio) && line.ratio > 0) {
        return "the likelihood ratio is infinite";
    }
    if (line.ratio == 0) {
        return "the likelihood ratio is 0";
    }
    return "the likelihood ratio is not a positive number";
}

std::string NomogramNotes(const NomogramContent& content) {
    std::string notes;
    const std::pair<std::string_view, const NomogramLine*> sides[] = {
        {kNomogramPositiveName, &content.positive}, {kNomogramNegativeName, &content.negative}};
    for (const auto& [name, line] : sides) {
        if (!line->drawn) {
            // A space goes between sentences only, so a single missing line gives no leading
            // blank, and two drawn lines give an empty string.
            notes += notes.empty() ? "" : " ";
            notes += "No line for a " + Lowered(name) + " result: ";
            notes += NomogramNoLineReason(*line);
            notes += '.';
        }
    }
    return notes;
}

// Example: 0.25 gives 25.0 and "25.0%"; 0.005 gives 0.5, below 1, so "0.50%"; 0.0004 gives 0.04,
// below 0.1, so two significant digits, "0.04%"; 0 itself takes the fixed branch and gives
// "0.00%".
std::string NomogramPercentText(double probability) {
    const double v = probability * 100;
    int decimals = 1;
    if (v < 1 || v > 99) {
        decimals = 2;
    }
    if (v < 0.1 && v > 0) {
        return Chars(v, std::chars_format::general, 2) + "%";
    }
    // Near 100 a third decimal keeps the value apart from 100: 0.9995 gives "99.950%", while 0.995
    // gives "99.50%".
    if (v > 99.9 && v < 100) {
        decimals = 3;
    }
    return Chars(v, std::chars_format::fixed, decimals) + "%";
}

// Three significant digits in general form, so 2.5 gives "2.5" and 12345 gives "1.23e+04".
std::string NomogramRatioText(double ratio) {
    return Chars(ratio, std::chars_format::general, 3);
}

std::string NomogramResultHead(std::string_view name, const NomogramLine& line) {
    return std::string(name) + ", LR " + NomogramRatioText(line.ratio) + ":";
}

std::string NomogramResultValue(const NomogramLine& line) {
    std::string text = NomogramPercentText(line.probability);
    if (line.band) {
        // The limits are joined by an en dash and shown only when the line has a band.
        text += " (" + NomogramPercentText(line.lower) + "\u2013" + NomogramPercentText(line.upper) +
                ")";
    }
    return text;
}

std::string NomogramKeyText(std::string_view name) {
    return Lowered(name) + " result (band: limits of the LR)";
}

}  // namespace kelvara
