#include "pool_svg_parts.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include "kelvara/intervals.h"
#include "kelvara/nomogram_content.h"
#include "kelvara/svg_writer.h"

namespace kelvara::pool_svg_detail {

namespace {

std::string ModelWords(PoolModel model) {
    return model == PoolModel::Reitsma ? "bivariate normal model (Reitsma)"
                                       : "bivariate binomial GLMM";
}

std::string StudiesWords(std::size_t count) {
    return std::to_string(count) + (count == 1 ? " study" : " studies");
}

}  // namespace

std::string TickText(double tick) {
    std::array<char, 32> buffer;  // written by to_chars before it is read
    const auto written = std::to_chars(buffer.data(), buffer.data() + buffer.size(), tick);
    return {buffer.data(), written.ptr};
}

std::string PercentWords(double proportion) {
    if (proportion == 0 || proportion == 1) {
        return proportion == 0 ? "0%" : "100%";
    }
    return NomogramPercentText(proportion);
}

bool Drawable(const PoolEstimate& e) {
    return std::isfinite(e.estimate) && std::isfinite(e.lower) && std::isfinite(e.upper);
}

std::string EstimateWords(const PoolEstimate& e, double level) {
    if (!std::isfinite(e.estimate)) {
        return "not defined";
    }
    std::string text = PercentWords(e.estimate);
    if (std::isfinite(e.lower) && std::isfinite(e.upper)) {
        text += " (" + LevelPercentText(level) + "% CI " + PercentWords(e.lower) + "\u2013" +
                PercentWords(e.upper) + ")";
    } else {
        text += " (limits not defined)";
    }
    return text;
}

std::string ResultWords(const PoolResult& result) {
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
    if (!(largestCount > 0) || !std::isfinite(count) || !std::isfinite(largestCount)) {
        return smallest;
    }
    return std::max(smallest, largest * std::sqrt(std::clamp(count / largestCount, 0.0, 1.0)));
}

std::string NothingPooledSvg(std::string_view what, std::string_view titleId,
                             const PoolResult& result) {
    const std::string reason =
        "Nothing pooled: " + (result.error.empty() ? std::string("no result") : result.error);
    const double margin = 10;
    const double width = std::max(320.0, SvgTextWidth(SvgCharacterCount(reason)) + 2 * margin);
    const double height = 40;
    std::string out;
    AppendSvgPlotStart(out, width, height, titleId, std::string(what) + ": " + reason);
    AppendSvgText(out, margin, height / 2 + 4, "start", reason, " class=\"error\"");
    out += "</svg>";
    return out;
}

}  // namespace kelvara::pool_svg_detail
