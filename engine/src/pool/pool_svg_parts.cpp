/*
 * Builds the pieces that the pooling's forest and SROC drawings share: title sentences (study
 * counts, model names, percent estimates with their limits, per-level summaries), mark sizes
 * scaled by area, level marks that cycle through four shapes, text cutting that respects UTF-8,
 * and the small drawing shown when nothing was pooled. ResultWords and LevelsWords build their
 * sentences from StudiesWords, ModelWords and EstimateWords, so a change to any one wording
 * reaches every title that uses it. The covariate overload of NothingPooledSvg copies only the
 * error into an empty PoolResult and hands it to the plain overload.
 */
#include "pool_svg_parts.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <span>

#include "kelvara/intervals.h"
#include "kelvara/nomogram_content.h"
#include "kelvara/number_format.h"
#include "kelvara/svg_writer.h"

namespace kelvara::pool_svg_detail {

namespace {

// Reitsma gets its own name; any other model value is named the bivariate binomial GLMM.
std::string ModelWords(PoolModel model) {
    return model == PoolModel::Reitsma ? "bivariate normal model (Reitsma)"
                                       : "bivariate binomial GLMM";
}

}  // namespace

std::string StudiesWords(std::size_t count) {
    return std::to_string(count) + (count == 1 ? " study" : " studies");
}

std::string TickText(double tick) {
    // std::to_chars with no format writes the shortest text that reads back as the same double, so
    // 0.2 gives "0.2" and 1 gives "1".
    std::array<char, 32> buffer;  // written by to_chars before it is read
    const auto written = std::to_chars(buffer.data(), buffer.data() + buffer.size(), tick);
    // The string runs from the buffer's start to the end pointer that to_chars returned, so no
    // terminator is needed.
    return {buffer.data(), written.ptr};
}

std::string PercentWords(double proportion) {
    // The exact ends are written directly as "0%" and "100%"; every other proportion goes through
    // the nomogram's percent text.
    if (proportion == 0 || proportion == 1) {
        return proportion == 0 ? "0%" : "100%";
    }
    return NomogramPercentText(proportion);
}

bool Drawable(const PoolEstimate& e) {
    return std::isfinite(e.estimate) && std::isfinite(e.lower) && std::isfinite(e.upper);
}

std::string EstimateWords(const PoolEstimate& e, double level) {
    // An estimate that is not finite has nothing to show, and its limits are then ignored.
    if (!std::isfinite(e.estimate)) {
        return "not defined";
    }
    std::string text = PercentWords(e.estimate);
    // Limits are shown only when both are finite. If either one is not, the text says "limits not
    // defined" rather than printing half an interval.
    if (std::isfinite(e.lower) && std::isfinite(e.upper)) {
        text += " (" + LevelPercentText(level) + "% CI " + PercentWords(e.lower) + "\u2013" +
                PercentWords(e.upper) + ")";
    } else {
        text += " (limits not defined)";
    }
    return text;
}

std::string ResultWords(const PoolResult& result) {
    // This reads as in the header's example: the count, the model, then both summaries, each
    // written with the pooling's confidence level.
    std::string text =
        StudiesWords(result.studies.size()) + ", " + ModelWords(result.model) +
        ": summary sensitivity " + EstimateWords(result.summary.sensitivity, result.level) +
        ", summary specificity " + EstimateWords(result.summary.specificity, result.level);
    if (!result.excluded.empty()) {
        text += "; " + StudiesWords(result.excluded.size()) + " left out";
    }
    return text;
}

double MarkSize(double count, double largestCount, double smallest, double largest) {
    // A zero, negative or non-finite largest count, or a count that is not finite, gives the
    // smallest size. Writing the test as !(largestCount > 0) also catches NaN.
    if (!(largestCount > 0) || !std::isfinite(count) || !std::isfinite(largestCount)) {
        return smallest;
    }
    // The square root makes the mark's area, not its radius, proportional to the count. The clamp
    // keeps the size at or below `largest`. Example: count 25, largest count 100, largest 12 gives
    // 12 × √0.25 = 6, unless `smallest` is larger.
    return std::max(smallest, largest * std::sqrt(std::clamp(count / largestCount, 0.0, 1.0)));
}

std::string NothingPooledSvg(std::string_view what, std::string_view titleId,
                             const PoolResult& result) {
    const std::string reason =
        "Nothing pooled: " + (result.error.empty() ? std::string("no result") : result.error);
    const double margin = 10;
    // The drawing is at least 320 wide and widens to fit the message's estimated text width plus a
    // margin on each side.
    const double width = std::max(320.0, SvgTextWidth(SvgCharacterCount(reason)) + 2 * margin);
    const double height = 40;
    std::string out;
    AppendSvgPlotStart(out, width, height, titleId, std::string(what) + ": " + reason);
    // A baseline 4 below the middle of the 40-high drawing centres a line of text by eye.
    AppendSvgText(out, margin, height / 2 + 4, "start", reason, " class=\"error\"");
    out += "</svg>";
    return out;
}

std::string CutText(std::string_view text, std::size_t characters) {
    // Text that already fits is returned unchanged, with no ellipsis.
    if (SvgCharacterCount(text) <= characters) {
        return std::string(text);
    }
    // Cut before the first byte of the last character that fits, for the ellipsis.
    std::size_t counted = 0;
    std::size_t at = 0;
    for (; at < text.size(); ++at) {
        // Only UTF-8 lead bytes are counted, that is, bytes whose top two bits are not 10. The
        // loop stops on the lead byte of character number `characters`, so the cut keeps
        // characters − 1 whole characters. Example: "abcdef" cut to 4 stops at 'd' and gives
        // "abc…", which is 4 characters.
        if ((static_cast<unsigned char>(text[at]) & 0xC0) != 0x80 && ++counted == characters) {
            break;
        }
    }
    return std::string(text.substr(0, at)) + "\u2026";
}

void AppendLevelMark(std::string& out, std::size_t index, double x, double y, double r,
                     std::string_view className, std::string_view paint) {
    // The corners of the square, the triangle and the diamond about (0, 0),
    // in units of r.
    struct Corner {
        double x;
        double y;
    };
    // The square's corners sit at ±0.9 r. The triangle's and diamond's corners reach further out
    // than r, so all four shapes look about the same size. Each table's corners average to (0, 0).
    static constexpr Corner kSquare[] = {{-0.9, -0.9}, {0.9, -0.9}, {0.9, 0.9}, {-0.9, 0.9}};
    static constexpr Corner kTriangle[] = {{0, -1.3}, {1.13, 0.65}, {-1.13, 0.65}};
    static constexpr Corner kDiamond[] = {{0, -1.25}, {1.25, 0}, {0, 1.25}, {-1.25, 0}};
    // The shape cycles with the index: 0 is a circle, 1 a square, 2 a triangle and 3 a diamond,
    // then the cycle repeats from index 4.
    const std::size_t shape = index % 4;
    if (shape == 0) {
        out += "<circle class=\"";
        out += className;
        out += '"';
        AppendSvgAttribute(out, "cx", x);
        AppendSvgAttribute(out, "cy", y);
        AppendSvgAttribute(out, "r", r);
    } else {
        const std::span<const Corner> corners = shape == 1   ? std::span<const Corner>(kSquare)
                                                : shape == 2 ? std::span<const Corner>(kTriangle)
                                                             : std::span<const Corner>(kDiamond);
        out += "<polygon class=\"";
        out += className;
        out += "\" points=\"";
        for (std::size_t k = 0; k < corners.size(); ++k) {
            // Corner pairs are separated by a blank, with none before the first pair, giving
            // points="x,y x,y …".
            out += k == 0 ? "" : " ";
            AppendSvgNumber(out, x + r * corners[k].x);
            out += ',';
            AppendSvgNumber(out, y + r * corners[k].y);
        }
        out += '"';
    }
    // `paint` comes after the geometry, so each attribute in it must start with its own blank.
    out += paint;
    out += "/>";
}

std::vector<std::size_t> LevelOfStudies(const CovariateResult& result) {
    std::vector<std::size_t> levels;
    // Only a categorical covariate maps studies to levels. Callers treat the empty vector as
    // meaning "no level".
    if (result.kind != CovariateKind::Categorical) {
        return levels;
    }
    // There is one entry per covariate value, in the same order, so the vector can be shorter than
    // the list of pooled studies.
    for (const std::string& value : result.values) {
        std::size_t l = 0;
        // This is a linear search by label. A value that matches no level gets the index
        // result.levels.size(), one past the last level.
        while (l < result.levels.size() && result.levels[l].level != value) {
            ++l;
        }
        levels.push_back(l);
    }
    return levels;
}

std::string LevelName(const CovariateResult& result, const CovariateLevel& level) {
    if (result.kind == CovariateKind::Categorical) {
        return level.level;
    }
    // A continuous level reads like "at the lowest age 31.5", with the value given to four
    // significant digits.
    return "at the " + level.level + " " + result.name + " " + FormatSignificant(level.value, 4);
}

std::string LevelsWords(const CovariateResult& result) {
    std::string text = "by " + result.name + ", " + ModelWords(result.pooling.model) + ": ";
    for (std::size_t l = 0; l < result.levels.size(); ++l) {
        const CovariateLevel& level = result.levels[l];
        text += l == 0 ? "" : "; ";
        text += LevelName(result, level);
        if (result.kind == CovariateKind::Categorical) {
            // The study count is given only for categorical levels; a continuous level's estimate
            // uses every study.
            text += " (" + StudiesWords(level.studies.size()) + ")";
        }
        const PooledSummary& s = level.pooled.summary;
        // A level that failed gives its error and skips its estimates, and the text moves on to
        // the next level.
        if (!level.pooled.ok) {
            text += ", not pooled: " + level.pooled.error;
            continue;
        }
        text += ", summary sensitivity " + EstimateWords(s.sensitivity, result.pooling.level) +
                ", summary specificity " + EstimateWords(s.specificity, result.pooling.level);
    }
    // Studies left out of the whole pooling are counted once, at the end, after all the levels.
    if (!result.pooling.excluded.empty()) {
        text += "; " + StudiesWords(result.pooling.excluded.size()) + " left out";
    }
    return text;
}

std::string NothingPooledSvg(std::string_view what, std::string_view titleId,
                             const CovariateResult& result) {
    // Only the error is carried over, so the drawing matches the plain pooling's failed drawing.
    PoolResult failed;
    failed.error = result.error;
    return NothingPooledSvg(what, titleId, failed);
}

}  // namespace kelvara::pool_svg_detail
