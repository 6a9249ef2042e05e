// The paired forest plot of a pooling as SVG.
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string_view>

#include "kelvara/intervals.h"
#include "kelvara/pool_svg.h"
#include "kelvara/result_table.h"
#include "kelvara/svg_writer.h"
#include "pool_svg_forest.h"
#include "pool_svg_parts.h"

namespace kelvara {

namespace pool_svg_detail {

namespace {

constexpr double kMargin = kForestMargin;
constexpr double kHeader = 40;  // the band of the columns' titles
constexpr double kRow = kForestRow;
constexpr double kGap = 16;       // between columns
constexpr double kPanelGap = 36;  // between the panels, room for their end labels
constexpr double kPanel = 200;    // a panel's width
constexpr double kTick = 5;       // length of an axis' marks
constexpr double kBaseline = kForestBaseline;
// The largest and smallest side of a study's square, the range MarkSize scales within.
constexpr double kLargestSquare = 12;
constexpr double kSmallestSquare = 3;
constexpr double kDiamond = kForestDiamond;
constexpr std::size_t kIdCharacters = 24;  // longer ids are cut to this with an ellipsis
// Titles of the count columns, in the order of a study's a, b, c and d.
constexpr std::array<std::string_view, 4> kCountTitles = {"TP", "FP", "FN", "TN"};

// A proportion with two decimals, "0.76"; "-" when not finite.
std::string Fixed2(double v) {
    // A non-finite value is shown as "-" rather than formatted.
    if (!std::isfinite(v)) {
        return "-";
    }
    std::array<char, 64> buffer;  // written by to_chars before it is read
    const auto written =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), v, std::chars_format::fixed, 2);
    // The text runs from the buffer's start up to where to_chars stopped writing.
    return {buffer.data(), written.ptr};
}

// The width kept for each proportion column, with the en dash counted as one character.
constexpr std::size_t kProportionCharacters = 16;  // "0.76 (0.55–0.91)"

// Used both to measure the count columns and to draw them, so the measured widths match the drawn
// text.
std::string CountText(double v) {
    return FormatResultNumber(v, NumberRule::Whole);
}

// A panel's axis under the rows: its line, marks, labels and title.
void Axis(std::string& out, const ForestLayout& g, double panel, std::string_view id,
          std::string_view title) {
    out += "<g class=\"axis ";
    out += id;
    out += "\" stroke=\"black\" stroke-width=\"1\">";
    AppendSvgLine(out, panel, g.axisY, panel + kPanel, g.axisY, "");
    // A single path holds every tick mark, each one a move to the tick's place on the axis
    // followed by a relative vertical step of kTick downwards.
    out += "<path d=\"";
    for (const double tick : kTicks) {
        AppendSvgMoveStep(out, ForestPanelX(panel, tick), g.axisY, 'v', kTick);
    }
    out += "\"/></g><g class=\"ticks ";
    out += id;
    out += "\">";
    for (const double tick : kTicks) {
        // Tick labels sit 12 below the marks' ends, and the panel's title 30 below them.
        AppendSvgText(out, ForestPanelX(panel, tick), g.axisY + kTick + 12, "middle",
                      TickText(tick));
    }
    out += "</g>";
    AppendSvgText(out, panel + kPanel / 2, g.axisY + kTick + 30, "middle", title,
                  " font-weight=\"bold\"");
}

// One study's mark on a panel: its interval's line and its square.
void Mark(std::string& out, double panel, double y, const PoolEstimate& e, double side,
          std::string_view id) {
    // A study without a finite estimate draws nothing on the panel.
    if (!std::isfinite(e.estimate)) {
        return;
    }
    // The interval's line needs both limits finite; the square is drawn even when they are not.
    if (std::isfinite(e.lower) && std::isfinite(e.upper)) {
        AppendSvgLine(out, ForestPanelX(panel, e.lower), y, ForestPanelX(panel, e.upper), y,
                      " stroke=\"black\" stroke-width=\"1\"");
    }
    out += "<rect class=\"";
    out += id;
    out += '"';
    // The square is centred on the estimate's x and on the row's y.
    AppendSvgAttribute(out, "x", ForestPanelX(panel, e.estimate) - side / 2);
    AppendSvgAttribute(out, "y", y - side / 2);
    AppendSvgAttribute(out, "width", side);
    AppendSvgAttribute(out, "height", side);
    out += " fill=\"";
    out += kStudyColour;
    out += "\"/>";
}

}  // namespace

// Gives "0.76 (0.55–0.91)", or only "0.76" when a limit is not finite, or "-" when the estimate is
// not finite.
std::string ForestProportionText(const PoolEstimate& e) {
    std::string text = Fixed2(e.estimate);
    if (std::isfinite(e.lower) && std::isfinite(e.upper)) {
        text += " (" + Fixed2(e.lower) + "\u2013" + Fixed2(e.upper) + ")";
    }
    return text;
}

std::string ForestRowName(const PoolStudy& study, std::size_t index) {
    if (study.id.empty()) {
        std::string name = study.line > 0 ? "line " : "#";
        name += std::to_string(study.line > 0 ? static_cast<std::size_t>(study.line) : index + 1);
        return name;
    }
    return CutText(study.id, kIdCharacters);
}

double ForestPanelX(double panel, double proportion) {
    return panel + kPanel * std::clamp(proportion, 0.0, 1.0);
}

// Places the columns left to right: the ids, an optional value column, the four counts aligned
// right, the two proportion texts, then the two panels, each column as wide as its longest text.
ForestLayout ForestLayoutOf(std::span<const PoolStudyResult> studies, double rowUnits,
                            std::size_t firstCharacters, std::size_t valueCharacters,
                            bool pooledRow) {
    std::size_t idCharacters = firstCharacters;
    // Each count column is at least two characters wide, the width of its title.
    std::array<std::size_t, 4> countCharacters{2, 2, 2, 2};
    for (std::size_t i = 0; i < studies.size(); ++i) {
        const PoolStudy& s = studies[i].study;
        idCharacters = std::max(idCharacters, SvgCharacterCount(ForestRowName(s, i)));
        const std::array<double, 4> counts{s.a, s.b, s.c, s.d};
        for (std::size_t k = 0; k < 4; ++k) {
            countCharacters[k] = std::max(countCharacters[k], CountText(counts[k]).size());
        }
    }
    ForestLayout g;
    g.idX = kMargin;
    double x = g.idX + SvgTextWidth(idCharacters);
    // With no value column valueRight is left as it is, and the header and row code draw that
    // column only when valueRight is above 0.
    if (valueCharacters > 0) {
        x += kGap + SvgTextWidth(valueCharacters);
        g.valueRight = x;
    }
    for (std::size_t k = 0; k < 4; ++k) {
        x += kGap + SvgTextWidth(countCharacters[k]);
        g.countRight[k] = x;
    }
    g.seTextX = x + kGap;
    g.spTextX = g.seTextX + SvgTextWidth(kProportionCharacters) + kGap;
    // Half a panel gap before the first panel, a full gap between the panels and half a gap after,
    // room for the axes' end labels.
    g.sePanel = g.spTextX + SvgTextWidth(kProportionCharacters) + kGap + kPanelGap / 2;
    g.spPanel = g.sePanel + kPanel + kPanelGap;
    g.width = g.spPanel + kPanel + kPanelGap / 2 + kMargin;
    g.rowsTop = kMargin + kHeader + 4;
    const double rowsBottom = g.rowsTop + rowUnits * kRow;
    g.pooledY = rowsBottom + 6 + kRow;
    // With a pooled row the axis goes below its diamond; otherwise it sits 8 below the last row.
    g.axisY = pooledRow ? g.pooledY + kDiamond + 8 : rowsBottom + 8;
    g.height = g.axisY + kTick + 34 + kMargin;
    return g;
}

// Two header lines: the proportion columns get their names on the first and their interval level
// on the second, all other titles on the second.
void AppendForestHeaders(std::string& out, const ForestLayout& g, double level,
                         std::string_view valueTitle) {
    const double first = kMargin + kHeader - 20;  // baselines of the two lines
    const double second = kMargin + kHeader - 6;
    out += "<g class=\"headers\" font-weight=\"bold\">";
    AppendSvgText(out, g.idX, second, "start", "Study");
    if (g.valueRight > 0) {
        AppendSvgText(out, g.valueRight, second, "end", valueTitle);
    }
    for (std::size_t k = 0; k < 4; ++k) {
        AppendSvgText(out, g.countRight[k], second, "end", kCountTitles[k]);
    }
    for (const auto& [x, name] :
         {std::pair{g.seTextX, "Sensitivity"}, {g.spTextX, "Specificity"}}) {
        AppendSvgText(out, x, first, "start", name);
        AppendSvgText(out, x, second, "start",
                      std::string("(") + LevelPercentText(level) + "% CI)");
    }
    // The panels' names above them too, for a long plot.
    AppendSvgText(out, g.sePanel + kPanel / 2, second, "middle", "Sensitivity");
    AppendSvgText(out, g.spPanel + kPanel / 2, second, "middle", "Specificity");
    out += "</g>";
}

// The rule under the header band spans the width between the margins.
void AppendForestRule(std::string& out, const ForestLayout& g) {
    AppendSvgLine(out, kMargin, kMargin + kHeader, g.width - kMargin, kMargin + kHeader,
                  " stroke=\"black\" stroke-width=\"1\"");
}

void AppendForestAxes(std::string& out, const ForestLayout& g) {
    Axis(out, g, g.sePanel, "se", "Sensitivity");
    Axis(out, g, g.spPanel, "sp", "Specificity");
}

void AppendForestStudyRow(std::string& out, const ForestLayout& g, const PoolStudyResult& s,
                          double level, const ForestRowPlace& place) {
    const double y = place.y;
    out += "<g class=\"study\"><title>";
    // The tooltip shows the full id rather than the cut one, and the fallback name only when there
    // is no id.
    AppendSvgEscaped(out, s.study.id.empty() ? ForestRowName(s.study, place.index) : s.study.id);
    AppendSvgEscaped(out, ": sensitivity " + EstimateWords(s.sensitivity, level) +
                              ", specificity " + EstimateWords(s.specificity, level));
    out += "</title>";
    AppendSvgText(out, g.idX, y + kBaseline, "start", ForestRowName(s.study, place.index));
    if (g.valueRight > 0) {
        AppendSvgText(out, g.valueRight, y + kBaseline, "end", place.value, " class=\"covariate\"");
    }
    const std::array<double, 4> counts{s.study.a, s.study.b, s.study.c, s.study.d};
    for (std::size_t k = 0; k < 4; ++k) {
        AppendSvgText(out, g.countRight[k], y + kBaseline, "end", CountText(counts[k]));
    }
    AppendSvgText(out, g.seTextX, y + kBaseline, "start", ForestProportionText(s.sensitivity));
    AppendSvgText(out, g.spTextX, y + kBaseline, "start", ForestProportionText(s.specificity));
    // Square sides scale with the study's diseased total (a + c) for sensitivity and its healthy
    // total (b + d) for specificity, each against the largest of all rows.
    Mark(out, g.sePanel, y, s.sensitivity,
         MarkSize(s.study.a + s.study.c, place.largestDiseased, kSmallestSquare, kLargestSquare),
         "se");
    Mark(out, g.spPanel, y, s.specificity,
         MarkSize(s.study.b + s.study.d, place.largestHealthy, kSmallestSquare, kLargestSquare),
         "sp");
    out += "</g>";
}

// The diamond spans the interval when Drawable holds, else a fixed width of kDiamond around the
// estimate, and reaches kDiamond above and below y.
void AppendForestDiamond(std::string& out, double panel, const PoolEstimate& e, std::string_view id,
                         double y) {
    const double x = ForestPanelX(panel, e.estimate);
    const double left = Drawable(e) ? ForestPanelX(panel, e.lower) : x - kDiamond / 2;
    const double right = Drawable(e) ? ForestPanelX(panel, e.upper) : x + kDiamond / 2;
    out += "<polygon class=\"pooled ";
    out += id;
    out += "\" points=\"";
    const std::array<std::pair<double, double>, 4> corners{
        {{left, y}, {x, y - kDiamond}, {right, y}, {x, y + kDiamond}}};
    for (std::size_t k = 0; k < corners.size(); ++k) {
        // The corners are written in order as "x,y" pairs separated by spaces: left, top, right,
        // bottom.
        out += k == 0 ? "" : " ";
        AppendSvgNumber(out, corners[k].first);
        out += ',';
        AppendSvgNumber(out, corners[k].second);
    }
    out += "\" fill=\"";
    out += kPooledColour;
    out += "\"/>";
}

// The plain plot's pooled estimate under a panel: a dashed line at it
// through the rows and its diamond.
void AppendForestPooled(std::string& out, const ForestLayout& g, double panel,
                        const PoolEstimate& e, std::string_view id) {
    // No diamond or dashed line is drawn for a pooled estimate that is not finite.
    if (!std::isfinite(e.estimate)) {
        return;
    }
    const double x = ForestPanelX(panel, e.estimate);
    // The dashed line runs from the top of the rows down to the axis.
    AppendSvgLine(out, x, g.rowsTop, x, g.axisY,
                  " stroke=\"#999999\" stroke-width=\"1\" stroke-dasharray=\"4 3\"");
    AppendForestDiamond(out, panel, e, id, g.pooledY);
}

}  // namespace pool_svg_detail

namespace {

using pool_svg_detail::AppendForestAxes;
using pool_svg_detail::AppendForestHeaders;
using pool_svg_detail::AppendForestRule;
using pool_svg_detail::AppendForestStudyRow;
using pool_svg_detail::ForestLayout;
using pool_svg_detail::ForestLayoutOf;
using pool_svg_detail::ForestProportionText;
using pool_svg_detail::kForestBaseline;
using pool_svg_detail::kForestMargin;
using pool_svg_detail::kForestRow;

}  // namespace

// A failed pooling gives the placeholder plot; otherwise the plot is drawn in order: headers,
// rule, pooled lines, study rows, summary, axes.
std::string PoolForestSvg(const PoolResult& result) {
    constexpr std::string_view kTitleId = "kelvara-forest-title";
    if (!result.ok) {
        return pool_svg_detail::NothingPooledSvg("Forest plot", kTitleId, result);
    }
    // One row unit per study and no value column; 7 matches the length of "Summary", which is
    // drawn in the id column.
    const ForestLayout g =
        ForestLayoutOf(result.studies, static_cast<double>(result.studies.size()), 7, 0);
    // The largest totals start at 0 and serve only as MarkSize's reference for the squares.
    double largestDiseased = 0;
    double largestHealthy = 0;
    for (const PoolStudyResult& s : result.studies) {
        largestDiseased = std::max(largestDiseased, s.study.a + s.study.c);
        largestHealthy = std::max(largestHealthy, s.study.b + s.study.d);
    }

    std::string out;
    out.reserve(4096 + 900 * result.studies.size());
    AppendSvgPlotStart(out, g.width, g.height, kTitleId,
                       "Paired forest plot of " + pool_svg_detail::ResultWords(result));
    AppendForestHeaders(out, g, result.level);
    AppendForestRule(out, g);
    // The pooled lines are drawn before the rows, so the rows' marks are painted over the dashed
    // lines.
    pool_svg_detail::AppendForestPooled(out, g, g.sePanel, result.summary.sensitivity, "se");
    pool_svg_detail::AppendForestPooled(out, g, g.spPanel, result.summary.specificity, "sp");
    for (std::size_t i = 0; i < result.studies.size(); ++i) {
        AppendForestStudyRow(out, g, result.studies[i], result.level,
                             {i, g.RowY(i), largestDiseased, largestHealthy, {}});
    }
    // The rule above the summary sits half a row plus 2 above the pooled row's centre.
    const double rule = g.pooledY - kForestRow / 2 - 2;
    AppendSvgLine(out, kForestMargin, rule, g.width - kForestMargin, rule,
                  " stroke=\"black\" stroke-width=\"1\"");
    out += "<g class=\"summary\" font-weight=\"bold\">";
    AppendSvgText(out, g.idX, g.pooledY + kForestBaseline, "start", "Summary");
    AppendSvgText(out, g.seTextX, g.pooledY + kForestBaseline, "start",
                  ForestProportionText(result.summary.sensitivity));
    AppendSvgText(out, g.spTextX, g.pooledY + kForestBaseline, "start",
                  ForestProportionText(result.summary.specificity));
    out += "</g>";
    AppendForestAxes(out, g);
    out += "</svg>";
    return out;
}

}  // namespace kelvara
