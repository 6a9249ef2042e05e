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
#include "pool_svg_parts.h"

namespace kelvara {

namespace {

using pool_svg_detail::Drawable;
using pool_svg_detail::kPooledColour;
using pool_svg_detail::kStudyColour;
using pool_svg_detail::kTicks;

constexpr double kMargin = 10;
constexpr double kHeader = 40;    // the band of the columns' titles
constexpr double kRow = 18;       // a study's row
constexpr double kGap = 16;       // between columns
constexpr double kPanelGap = 36;  // between the panels, room for their end labels
constexpr double kPanel = 200;    // a panel's width
constexpr double kTick = 5;       // length of an axis' marks
constexpr double kBaseline = 4;   // from a row's middle to its text's baseline
constexpr double kLargestSquare = 12;
constexpr double kSmallestSquare = 3;
constexpr double kDiamond = 7;             // half the height of the pooled diamond
constexpr std::size_t kIdCharacters = 24;  // longer ids are cut to this with an ellipsis
constexpr std::array<std::string_view, 4> kCountTitles = {"TP", "FP", "FN", "TN"};

// A proportion with two decimals, "0.76"; "-" when not finite.
std::string Fixed2(double v) {
    if (!std::isfinite(v)) {
        return "-";
    }
    std::array<char, 64> buffer;  // written by to_chars before it is read
    const auto written =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), v, std::chars_format::fixed, 2);
    return {buffer.data(), written.ptr};
}

// "0.76 (0.55–0.91)", or the estimate alone when its limits are not defined.
std::string ProportionText(const PoolEstimate& e) {
    std::string text = Fixed2(e.estimate);
    if (std::isfinite(e.lower) && std::isfinite(e.upper)) {
        text += " (" + Fixed2(e.lower) + "\u2013" + Fixed2(e.upper) + ")";
    }
    return text;
}
constexpr std::size_t kProportionCharacters = 16;  // "0.76 (0.55–0.91)"

// A study's name in its row: its id, cut to kIdCharacters with the
// ellipsis, or its line.
std::string RowName(const PoolStudy& study, std::size_t index) {
    if (study.id.empty()) {
        std::string name = study.line > 0 ? "line " : "#";
        name += std::to_string(study.line > 0 ? static_cast<std::size_t>(study.line) : index + 1);
        return name;
    }
    if (SvgCharacterCount(study.id) <= kIdCharacters) {
        return study.id;
    }
    // Cut before the first byte of the last character that fits, for the ellipsis.
    std::size_t characters = 0;
    std::size_t at = 0;
    for (; at < study.id.size(); ++at) {
        if ((static_cast<unsigned char>(study.id[at]) & 0xC0) != 0x80 &&
            ++characters == kIdCharacters) {
            break;
        }
    }
    return study.id.substr(0, at) + "\u2026";
}

std::string CountText(double v) {
    return FormatResultNumber(v, NumberRule::Whole);
}

// Where everything goes: x of the columns, and of the panels' 0 and 1.
struct Layout {
    double idX = kMargin;
    std::array<double, 4> countRight{};  // the counts' right edges
    double seTextX = 0;
    double spTextX = 0;
    double sePanel = 0;  // x of 0 on the sensitivity panel
    double spPanel = 0;
    double width = 0;
    double rowsTop = 0;
    double height = 0;
    double pooledY = 0;
    double axisY = 0;

    double RowY(std::size_t i) const { return rowsTop + (static_cast<double>(i) + 0.5) * kRow; }
};

Layout LayoutOf(const PoolResult& result) {
    std::size_t idCharacters = 7;  // "Summary"
    std::array<std::size_t, 4> countCharacters{2, 2, 2, 2};
    for (std::size_t i = 0; i < result.studies.size(); ++i) {
        const PoolStudy& s = result.studies[i].study;
        idCharacters = std::max(idCharacters, SvgCharacterCount(RowName(s, i)));
        const std::array<double, 4> counts{s.a, s.b, s.c, s.d};
        for (std::size_t k = 0; k < 4; ++k) {
            countCharacters[k] = std::max(countCharacters[k], CountText(counts[k]).size());
        }
    }
    Layout g;
    double x = g.idX + SvgTextWidth(idCharacters);
    for (std::size_t k = 0; k < 4; ++k) {
        x += kGap + SvgTextWidth(countCharacters[k]);
        g.countRight[k] = x;
    }
    g.seTextX = x + kGap;
    g.spTextX = g.seTextX + SvgTextWidth(kProportionCharacters) + kGap;
    g.sePanel = g.spTextX + SvgTextWidth(kProportionCharacters) + kGap + kPanelGap / 2;
    g.spPanel = g.sePanel + kPanel + kPanelGap;
    g.width = g.spPanel + kPanel + kPanelGap / 2 + kMargin;
    g.rowsTop = kMargin + kHeader + 4;
    const double rowsBottom = g.rowsTop + static_cast<double>(result.studies.size()) * kRow;
    g.pooledY = rowsBottom + 6 + kRow;
    g.axisY = g.pooledY + kDiamond + 8;
    g.height = g.axisY + kTick + 34 + kMargin;
    return g;
}

double PanelX(double panel, double proportion) {
    return panel + kPanel * std::clamp(proportion, 0.0, 1.0);
}

void Headers(std::string& out, const Layout& g, double level) {
    const double first = kMargin + kHeader - 20;  // baselines of the two lines
    const double second = kMargin + kHeader - 6;
    out += "<g class=\"headers\" font-weight=\"bold\">";
    AppendSvgText(out, g.idX, second, "start", "Study");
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

// A panel's axis under the rows: its line, marks, labels and title.
void Axis(std::string& out, const Layout& g, double panel, std::string_view id,
          std::string_view title) {
    out += "<g class=\"axis ";
    out += id;
    out += "\" stroke=\"black\" stroke-width=\"1\">";
    AppendSvgLine(out, panel, g.axisY, panel + kPanel, g.axisY, "");
    out += "<path d=\"";
    for (const double tick : kTicks) {
        AppendSvgMoveStep(out, PanelX(panel, tick), g.axisY, 'v', kTick);
    }
    out += "\"/></g><g class=\"ticks ";
    out += id;
    out += "\">";
    for (const double tick : kTicks) {
        AppendSvgText(out, PanelX(panel, tick), g.axisY + kTick + 12, "middle",
                      pool_svg_detail::TickText(tick));
    }
    out += "</g>";
    AppendSvgText(out, panel + kPanel / 2, g.axisY + kTick + 30, "middle", title,
                  " font-weight=\"bold\"");
}

// One study's mark on a panel: its interval's line and its square.
void Mark(std::string& out, double panel, double y, const PoolEstimate& e, double side,
          std::string_view id) {
    if (!std::isfinite(e.estimate)) {
        return;
    }
    if (std::isfinite(e.lower) && std::isfinite(e.upper)) {
        AppendSvgLine(out, PanelX(panel, e.lower), y, PanelX(panel, e.upper), y,
                      " stroke=\"black\" stroke-width=\"1\"");
    }
    out += "<rect class=\"";
    out += id;
    out += '"';
    AppendSvgAttribute(out, "x", PanelX(panel, e.estimate) - side / 2);
    AppendSvgAttribute(out, "y", y - side / 2);
    AppendSvgAttribute(out, "width", side);
    AppendSvgAttribute(out, "height", side);
    out += " fill=\"";
    out += kStudyColour;
    out += "\"/>";
}

void StudyRow(std::string& out, const Layout& g, const PoolResult& result, std::size_t i,
              double largestDiseased, double largestHealthy) {
    const PoolStudyResult& s = result.studies[i];
    const double y = g.RowY(i);
    out += "<g class=\"study\"><title>";
    AppendSvgEscaped(out, s.study.id.empty() ? RowName(s.study, i) : s.study.id);
    AppendSvgEscaped(
        out, ": sensitivity " + pool_svg_detail::EstimateWords(s.sensitivity, result.level) +
                 ", specificity " + pool_svg_detail::EstimateWords(s.specificity, result.level));
    out += "</title>";
    AppendSvgText(out, g.idX, y + kBaseline, "start", RowName(s.study, i));
    const std::array<double, 4> counts{s.study.a, s.study.b, s.study.c, s.study.d};
    for (std::size_t k = 0; k < 4; ++k) {
        AppendSvgText(out, g.countRight[k], y + kBaseline, "end", CountText(counts[k]));
    }
    AppendSvgText(out, g.seTextX, y + kBaseline, "start", ProportionText(s.sensitivity));
    AppendSvgText(out, g.spTextX, y + kBaseline, "start", ProportionText(s.specificity));
    Mark(out, g.sePanel, y, s.sensitivity,
         pool_svg_detail::MarkSize(s.study.a + s.study.c, largestDiseased, kSmallestSquare,
                                   kLargestSquare),
         "se");
    Mark(out, g.spPanel, y, s.specificity,
         pool_svg_detail::MarkSize(s.study.b + s.study.d, largestHealthy, kSmallestSquare,
                                   kLargestSquare),
         "sp");
    out += "</g>";
}

// The pooled estimate under a panel: a diamond over its limits (a small one
// when they are not defined) and a dashed line at it through the rows.
void Diamond(std::string& out, const Layout& g, double panel, const PoolEstimate& e,
             std::string_view id) {
    if (!std::isfinite(e.estimate)) {
        return;
    }
    const double x = PanelX(panel, e.estimate);
    const double left = Drawable(e) ? PanelX(panel, e.lower) : x - kDiamond / 2;
    const double right = Drawable(e) ? PanelX(panel, e.upper) : x + kDiamond / 2;
    AppendSvgLine(out, x, g.rowsTop, x, g.axisY,
                  " stroke=\"#999999\" stroke-width=\"1\" stroke-dasharray=\"4 3\"");
    out += "<polygon class=\"pooled ";
    out += id;
    out += "\" points=\"";
    const std::array<std::pair<double, double>, 4> corners{{{left, g.pooledY},
                                                            {x, g.pooledY - kDiamond},
                                                            {right, g.pooledY},
                                                            {x, g.pooledY + kDiamond}}};
    for (std::size_t k = 0; k < corners.size(); ++k) {
        out += k == 0 ? "" : " ";
        AppendSvgNumber(out, corners[k].first);
        out += ',';
        AppendSvgNumber(out, corners[k].second);
    }
    out += "\" fill=\"";
    out += kPooledColour;
    out += "\"/>";
}

}  // namespace

std::string PoolForestSvg(const PoolResult& result) {
    constexpr std::string_view kTitleId = "kelvara-forest-title";
    if (!result.ok) {
        return pool_svg_detail::NothingPooledSvg("Forest plot", kTitleId, result);
    }
    const Layout g = LayoutOf(result);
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
    Headers(out, g, result.level);
    AppendSvgLine(out, kMargin, kMargin + kHeader, g.width - kMargin, kMargin + kHeader,
                  " stroke=\"black\" stroke-width=\"1\"");
    Diamond(out, g, g.sePanel, result.summary.sensitivity, "se");
    Diamond(out, g, g.spPanel, result.summary.specificity, "sp");
    for (std::size_t i = 0; i < result.studies.size(); ++i) {
        StudyRow(out, g, result, i, largestDiseased, largestHealthy);
    }
    const double rule = g.pooledY - kRow / 2 - 2;
    AppendSvgLine(out, kMargin, rule, g.width - kMargin, rule,
                  " stroke=\"black\" stroke-width=\"1\"");
    out += "<g class=\"summary\" font-weight=\"bold\">";
    AppendSvgText(out, g.idX, g.pooledY + kBaseline, "start", "Summary");
    AppendSvgText(out, g.seTextX, g.pooledY + kBaseline, "start",
                  ProportionText(result.summary.sensitivity));
    AppendSvgText(out, g.spTextX, g.pooledY + kBaseline, "start",
                  ProportionText(result.summary.specificity));
    out += "</g>";
    Axis(out, g, g.sePanel, "se", "Sensitivity");
    Axis(out, g, g.spPanel, "sp", "Specificity");
    out += "</svg>";
    return out;
}

}  // namespace kelvara
