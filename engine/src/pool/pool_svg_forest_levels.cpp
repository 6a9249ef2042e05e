// The paired forest plot of a pooling with a covariate: the studies grouped
// by level, or in the order of the covariate's value.
#include <algorithm>
#include <cmath>
#include <numeric>
#include <string_view>
#include <tuple>
#include <vector>

#include "kelvara/number_format.h"
#include "kelvara/pool_svg.h"
#include "kelvara/svg_writer.h"
#include "pool_svg_forest.h"
#include "pool_svg_parts.h"

namespace kelvara {

namespace {

using pool_svg_detail::ForestLayout;
using pool_svg_detail::ForestRowPlace;
using pool_svg_detail::kForestBaseline;
using pool_svg_detail::kForestMargin;
using pool_svg_detail::kForestRow;

// Level labels in the heading rows and the covariate column's title are cut to this many
// characters.
constexpr std::size_t kLabelCharacters = 24;  // longer labels are cut with an ellipsis
// This is the grey dashed line drawn through a level's rows at that level's pooled estimate.
constexpr std::string_view kLevelLine =
    " stroke=\"#999999\" stroke-width=\"1\" stroke-dasharray=\"4 3\"";

// The largest diseased and non-diseased counts of the studies pooled.
ForestRowPlace Largest(const CovariateResult& result) {
    // Only the largest counts are set here. The caller fills in index, y and value for each row
    // before drawing it.
    ForestRowPlace place;
    for (const PoolStudyResult& s : result.pooling.studies) {
        // a + c is the diseased total and b + d the non-diseased total. Every row's mark is scaled
        // against these largest totals.
        place.largestDiseased = std::max(place.largestDiseased, s.study.a + s.study.c);
        place.largestHealthy = std::max(place.largestHealthy, s.study.b + s.study.d);
    }
    return place;
}

// A summary row at y: its label and value (in the covariate's column, if
// any) and the level's estimates in numbers and as diamonds.
void SummaryRow(std::string& out, const ForestLayout& g, std::size_t index, double y,
                std::string_view label, std::string_view value, const PooledSummary& s) {
    // The class carries the level's index, so each summary row can be matched to its level.
    out += "<g class=\"summary level-" + std::to_string(index) + "\" font-weight=\"bold\">";
    AppendSvgText(out, g.idX, y + kForestBaseline, "start", label);
    // valueRight is 0 when the layout has no covariate column, so the value is written only in the
    // by-value plot.
    if (g.valueRight > 0) {
        AppendSvgText(out, g.valueRight, y + kForestBaseline, "end", value);
    }
    AppendSvgText(out, g.seTextX, y + kForestBaseline, "start",
                  pool_svg_detail::ForestProportionText(s.sensitivity));
    AppendSvgText(out, g.spTextX, y + kForestBaseline, "start",
                  pool_svg_detail::ForestProportionText(s.specificity));
    for (const auto& [panel, e, id] :
         {std::tuple{g.sePanel, &s.sensitivity, "se"}, {g.spPanel, &s.specificity, "sp"}}) {
        // A diamond needs a finite estimate. AppendForestDiamond handles limits that are not
        // defined, so only the estimate is checked here.
        if (std::isfinite(e->estimate)) {
            pool_svg_detail::AppendForestDiamond(out, panel, *e, id, y);
        }
    }
    out += "</g>";
}

// A dashed line at the level's estimates on both panels from `top` to
// `bottom`, through its studies' rows.
void LevelLines(std::string& out, const ForestLayout& g, const PooledSummary& s, double top,
                double bottom) {
    for (const auto& [panel, e] :
         {std::pair{g.sePanel, &s.sensitivity}, {g.spPanel, &s.specificity}}) {
        // A level with no finite estimate gets no line on that panel. The other panel still gets
        // its line.
        if (std::isfinite(e->estimate)) {
            const double x = pool_svg_detail::ForestPanelX(panel, e->estimate);
            AppendSvgLine(out, x, top, x, bottom, kLevelLine);
        }
    }
}

// The studies grouped by level: a heading row, the level's studies in the
// file's order and its summary row, then half a row's gap.
std::string ByLevel(const CovariateResult& result, std::string_view titleId) {
    const std::vector<std::size_t> levelOf = pool_svg_detail::LevelOfStudies(result);
    const std::size_t levels = result.levels.size();
    // Each level takes 2.5 rows besides its studies: the heading row, the summary row and a
    // half-row gap. Example: 2 levels and 6 studies give 6 + 5 = 11 rows.
    const double rowUnits =
        static_cast<double>(result.pooling.studies.size()) + 2.5 * static_cast<double>(levels);
    const ForestLayout g =
        pool_svg_detail::ForestLayoutOf(result.pooling.studies, rowUnits, 7, 0, false);
    std::string out;
    out.reserve(4096 + 900 * result.pooling.studies.size() + 600 * levels);
    AppendSvgPlotStart(out, g.width, g.height, titleId,
                       "Paired forest plot " + pool_svg_detail::LevelsWords(result));
    pool_svg_detail::AppendForestHeaders(out, g, result.pooling.level);
    pool_svg_detail::AppendForestRule(out, g);
    ForestRowPlace place = Largest(result);
    // y is the middle of the first row, where the first level's heading goes.
    double y = g.rowsTop + kForestRow / 2;
    for (std::size_t l = 0; l < levels; ++l) {
        const CovariateLevel& level = result.levels[l];
        out += "<g class=\"level\" font-weight=\"bold\">";
        AppendSvgText(out, g.idX, y + kForestBaseline, "start",
                      pool_svg_detail::CutText(level.level, kLabelCharacters) + " (" +
                          pool_svg_detail::StudiesWords(level.studies.size()) + ")");
        out += "</g>";
        // The dashed lines span from the bottom of the heading row down through one row per study
        // in the level.
        const double top = y + kForestRow / 2;
        LevelLines(out, g, level.pooled.summary, top,
                   top + kForestRow * static_cast<double>(level.studies.size()));
        for (std::size_t i = 0; i < levelOf.size(); ++i) {
            // Studies are taken in the file's order. A study whose value matched no level has an
            // index past every level, so it never matches l and gets no row.
            if (levelOf[i] == l) {
                y += kForestRow;
                place.index = i;
                // place.index is the study's position in the pooling, so a study without an id is
                // named by that position.
                place.y = y;
                pool_svg_detail::AppendForestStudyRow(out, g, result.pooling.studies[i],
                                                      result.pooling.level, place);
            }
        }
        y += kForestRow;
        SummaryRow(out, g, l, y, "Summary", "", level.pooled.summary);
        // The summary row ends half a row below its middle. The extra row and a half put y at the
        // middle of the next heading row, which leaves a half-row gap between levels.
        y += 1.5 * kForestRow;
    }
    pool_svg_detail::AppendForestAxes(out, g);
    out += "</svg>";
    return out;
}

// The studies in the order of the covariate's value, shown in its column,
// then the summary at its lowest, mean and highest values.
std::string ByValue(const CovariateResult& result, std::string_view titleId) {
    const std::size_t count = result.pooling.studies.size();
    std::vector<double> numbers;
    std::size_t valueCharacters = 0;
    // Only studies that have a value are placed, so at most min(studies, values) rows are drawn.
    for (std::size_t i = 0; i < count && i < result.values.size(); ++i) {
        numbers.push_back(TextToNumber(result.values[i]));
        // The covariate column must be wide enough for the widest value text, for the level values
        // given to four significant digits, and for the title.
        valueCharacters = std::max(valueCharacters, SvgCharacterCount(result.values[i]));
    }
    std::vector<std::size_t> order(numbers.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // A stable sort by numeric value keeps the file's order among studies with equal values.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return numbers[a] < numbers[b]; });
    std::vector<std::size_t> levels(result.levels.size());
    std::iota(levels.begin(), levels.end(), std::size_t{0});
    // The summary rows are ordered by the level's value, lowest first. values and the summaries
    // are still looked up by the level's original index.
    std::stable_sort(levels.begin(), levels.end(), [&](std::size_t a, std::size_t b) {
        return result.levels[a].value < result.levels[b].value;
    });
    std::vector<std::string> values;
    for (const CovariateLevel& level : result.levels) {
        values.push_back(FormatSignificant(level.value, 4));
        valueCharacters = std::max(valueCharacters, values.back().size());
    }
    const std::string title = pool_svg_detail::CutText(result.name, kLabelCharacters);
    valueCharacters = std::max(valueCharacters, SvgCharacterCount(title));
    // One row per study, one per level summary, and half a row for the gap before the summaries.
    const double rowUnits = static_cast<double>(order.size() + levels.size()) + 0.5;
    const ForestLayout g = pool_svg_detail::ForestLayoutOf(result.pooling.studies, rowUnits, 14,
                                                           valueCharacters, false);
    std::string out;
    out.reserve(4096 + 900 * count);
    AppendSvgPlotStart(out, g.width, g.height, titleId,
                       "Paired forest plot " + pool_svg_detail::LevelsWords(result) +
                           "; the studies in the order of " + result.name);
    pool_svg_detail::AppendForestHeaders(out, g, result.pooling.level, title);
    pool_svg_detail::AppendForestRule(out, g);
    ForestRowPlace place = Largest(result);
    for (std::size_t k = 0; k < order.size(); ++k) {
        place.index = order[k];
        place.y = g.RowY(k);
        // The value is shown as the study's text, not as the parsed number used for sorting.
        place.value = result.values[order[k]];
        pool_svg_detail::AppendForestStudyRow(out, g, result.pooling.studies[order[k]],
                                              result.pooling.level, place);
    }
    // The first summary row's middle is half a row below where the next study row's middle would
    // be. The black rule sits 2 above that next study row's middle, inside the gap.
    double y = g.RowY(order.size()) + kForestRow / 2;
    AppendSvgLine(out, kForestMargin, y - kForestRow / 2 - 2, g.width - kForestMargin,
                  y - kForestRow / 2 - 2, " stroke=\"black\" stroke-width=\"1\"");
    for (const std::size_t l : levels) {
        // Each summary row's label is "At the " followed by the level's label, and its value
        // column shows the level's value.
        SummaryRow(out, g, l, y, "At the " + result.levels[l].level, values[l],
                   result.levels[l].pooled.summary);
        y += kForestRow;
    }
    pool_svg_detail::AppendForestAxes(out, g);
    out += "</svg>";
    return out;
}

}  // namespace

std::string CovariateForestSvg(const CovariateResult& result) {
    constexpr std::string_view kTitleId = "kelvara-forest-title";
    // A failed result gets the small "Nothing pooled" drawing instead of a plot.
    if (!result.ok) {
        return pool_svg_detail::NothingPooledSvg("Forest plot", kTitleId, result);
    }
    // A categorical covariate groups the studies by level. Any other kind orders them by value.
    return result.kind == CovariateKind::Categorical ? ByLevel(result, kTitleId)
                                                     : ByValue(result, kTitleId);
}

}  // namespace kelvara
