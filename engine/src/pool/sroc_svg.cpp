// The summary ROC plot of a pooling as SVG.
#include <algorithm>
#include <cmath>
#include <string_view>
#include <tuple>
#include <vector>

#include "kelvara/intervals.h"
#include "kelvara/pool_svg.h"
#include "kelvara/roc_space_svg.h"
#include "kelvara/svg_writer.h"
#include "pool_svg_parts.h"
#include "pool_svg_sroc.h"

namespace kelvara {

// Builds an SVG points list "x,y x,y ..." in the frame's coordinates, skipping any point with a
// non-finite rate. If no point is finite the text is empty, which the callers take as nothing to
// draw.
std::string pool_svg_detail::SrocPointsOf(const std::vector<RocPoint>& points) {
    std::string text;
    for (const RocPoint& p : points) {
        if (!std::isfinite(p.fpr) || !std::isfinite(p.tpr)) {
            continue;
        }
        if (!text.empty()) {
            text += ' ';
        }
        AppendSvgNumber(text, kSrocFrame.X(p.fpr));
        text += ',';
        AppendSvgNumber(text, kSrocFrame.Y(p.tpr));
    }
    return text;
}

namespace {

using pool_svg_detail::kPooledColour;
using pool_svg_detail::kStudyColour;

constexpr double kLeft = pool_svg_detail::kSrocFrame.left;
constexpr double kTop = pool_svg_detail::kSrocFrame.top;
constexpr RocSpaceFrame kFrame = pool_svg_detail::kSrocFrame;
constexpr double kYTitleX = pool_svg_detail::kSrocYTitleX;
constexpr double kKeyX = pool_svg_detail::kSrocKeyX;
constexpr double kKeyLine = pool_svg_detail::kSrocKeyLine;
constexpr double kSwatch = pool_svg_detail::kSrocSwatch;
constexpr double kLargestCircle = pool_svg_detail::kSrocLargestCircle;
constexpr double kSmallestCircle = pool_svg_detail::kSrocSmallestCircle;
// The radius of the summary point, both in the plot and in the key.
constexpr double kSummaryRadius = 5;
constexpr int kRegionPoints = pool_svg_detail::kSrocRegionPoints;
constexpr int kCurvePoints = 100;
// The dash pattern that marks the prediction region, both in the plot and on its key line.
constexpr std::string_view kDash = "7 4";

// Maps a false positive rate to the plot's x coordinate through the frame.
double X(double fpr) {
    return kFrame.X(fpr);
}

double Y(double tpr) {
    return kFrame.Y(tpr);
}

using pool_svg_detail::SrocPointsOf;

// What is drawn, for the key and the title.
struct Drawn {
    std::string confidence;  // the regions' and the curve's points, "" when not drawn
    std::string prediction;
    std::string curve;
    bool summary = false;
};

// The HSROC curve over the studies' false positive rates, each with 0.5
// added to its cells so that the range stays inside (0, 1).
std::vector<RocPoint> CurveOf(const PoolResult& result) {
    // low starts above high, so with no studies the test below fails and no curve is drawn.
    double low = 1;
    double high = 0;
    for (const PoolStudyResult& s : result.studies) {
        // For example, b = 0 and d = 9 give 0.5 / 10 = 0.05 rather than 0.
        const double fpr = (s.study.b + 0.5) / (s.study.b + s.study.d + 1);
        low = std::min(low, fpr);
        high = std::max(high, fpr);
    }
    // The curve is drawn only over a range inside (0, 1); low may equal high.
    if (!(low > 0 && low <= high && high < 1)) {
        return {};
    }
    return HsrocCurvePoints(result.fit, low, high, kCurvePoints);
}

Drawn DrawnOf(const PoolResult& result) {
    Drawn d;
    d.confidence = SrocPointsOf(
        PoolRegionPoints(result.fit, PoolRegion::Confidence, result.level, kRegionPoints));
    d.prediction = SrocPointsOf(
        PoolRegionPoints(result.fit, PoolRegion::Prediction, result.level, kRegionPoints));
    d.curve = SrocPointsOf(CurveOf(result));
    d.summary = std::isfinite(result.summary.sensitivity.estimate) &&
                std::isfinite(result.summary.specificity.estimate);
    return d;
}

void Studies(std::string& out, const PoolResult& result) {
    // The largest total a + b + c + d is passed, with each study's own total, to MarkSize for the
    // circle's radius.
    double largest = 0;
    for (const PoolStudyResult& s : result.studies) {
        largest = std::max(largest, s.study.a + s.study.b + s.study.c + s.study.d);
    }
    out += "<g class=\"studies\" fill=\"";
    out += kStudyColour;
    out += "\" fill-opacity=\"0.3\" stroke=\"";
    out += kStudyColour;
    out += "\" stroke-width=\"1\">";
    for (const PoolStudyResult& s : result.studies) {
        const double n = s.study.a + s.study.b + s.study.c + s.study.d;
        // Every study pooled has a diseased and a non-diseased.
        const double tpr = s.study.a / (s.study.a + s.study.c);
        const double fpr = s.study.b / (s.study.b + s.study.d);
        // A study with a + c or b + d equal to zero gives an infinite or NaN rate and gets no
        // circle.
        if (!std::isfinite(tpr) || !std::isfinite(fpr)) {
            continue;
        }
        out += "<circle class=\"study\"";
        AppendSvgAttribute(out, "cx", X(fpr));
        AppendSvgAttribute(out, "cy", Y(tpr));
        AppendSvgAttribute(out, "r",
                           pool_svg_detail::MarkSize(n, largest, kSmallestCircle, kLargestCircle));
        out += "/>";
    }
    out += "</g>";
}

// ` stroke="colour" stroke-width="2"` and the dashes, if any.
std::string Stroke(std::string_view colour, std::string_view dash) {
    std::string attributes = " stroke=\"";
    attributes += colour;
    attributes += "\" stroke-width=\"2\"";
    // An empty dash leaves the line solid.
    if (!dash.empty()) {
        attributes += " stroke-dasharray=\"";
        attributes += dash;
        attributes += '"';
    }
    return attributes;
}

void Outline(std::string& out, std::string_view element, std::string_view id,
             const std::string& points, std::string_view colour, std::string_view dash) {
    // Nothing is written for an empty points list, so a region or curve that could not be computed
    // leaves no element.
    if (points.empty()) {
        return;
    }
    out += '<';
    out += element;
    out += " class=\"";
    out += id;
    out += "\" points=\"" + points + "\" fill=\"none\"" + Stroke(colour, dash) + "/>";
}

// The summary point, or its sample in the key.
void SummaryPoint(std::string& out, double x, double y, bool inKey = false) {
    // The key's sample has no class, so only the plotted point carries class "summary".
    out += inKey ? "<circle" : "<circle class=\"summary\"";
    AppendSvgAttribute(out, "cx", x);
    AppendSvgAttribute(out, "cy", y);
    AppendSvgAttribute(out, "r", kSummaryRadius);
    out += " fill=\"";
    out += kPooledColour;
    out += "\" stroke=\"white\" stroke-width=\"1\"/>";
}

// The key: a sample of each thing drawn and its name, then the summary
// point's values.
void Key(std::string& out, const PoolResult& result, const Drawn& d) {
    // y walks down the key. Each entry writes its label beside the sample drawn at the same y,
    // then moves y down by one key line.
    const std::string level = LevelPercentText(result.level) + "%";
    double y = kTop + 10;
    out += "<g class=\"key\">";
    const auto entry = [&](std::string_view name) {
        AppendSvgText(out, kKeyX + kSwatch + 8, y + 4, "start", name);
        y += kKeyLine;
    };
    out += "<circle";
    AppendSvgAttribute(out, "cx", kKeyX + kSwatch / 2);
    AppendSvgAttribute(out, "cy", y);
    AppendSvgAttribute(out, "r", 6);
    out += " fill=\"";
    out += kStudyColour;
    out += "\" fill-opacity=\"0.3\" stroke=\"";
    out += kStudyColour;
    out += "\"/>";
    entry("Study (area by size)");
    if (d.summary) {
        SummaryPoint(out, kKeyX + kSwatch / 2, y, true);
        entry("Summary point");
    }
    // Each tuple holds a pointer to the drawn points, so the key lists a region or the curve only
    // when Drawn has points for it, in the order confidence, prediction, curve.
    for (const auto& [points, name, colour, dash] :
         {std::tuple{&d.confidence, level + " confidence region", kPooledColour,
                     std::string_view()},
          {&d.prediction, level + " prediction region", kPooledColour, kDash},
          {&d.curve, std::string("HSROC curve"), std::string_view("black"), std::string_view()}}) {
        if (points->empty()) {
            continue;
        }
        AppendSvgLine(out, kKeyX, y, kKeyX + kSwatch, y, Stroke(colour, dash));
        entry(name);
    }
    // Half a line of space separates the samples from the summary values.
    y += kKeyLine / 2;
    for (const auto& [name, e] : {std::pair{"Sensitivity", &result.summary.sensitivity},
                                  {"Specificity", &result.summary.specificity}}) {
        if (!std::isfinite(e->estimate)) {
            continue;
        }
        AppendSvgText(out, kKeyX, y + 4, "start",
                      std::string(name) + " " + pool_svg_detail::PercentWords(e->estimate));
        // The value lines are set 4 units closer together than the key's entries.
        y += kKeyLine - 4;
        // The interval line, with an en dash between its bounds, is written only when both bounds
        // are finite.
        if (std::isfinite(e->lower) && std::isfinite(e->upper)) {
            AppendSvgText(out, kKeyX, y + 4, "start",
                          std::string("(") + pool_svg_detail::PercentWords(e->lower) + "\u2013" +
                              pool_svg_detail::PercentWords(e->upper) + ")");
            y += kKeyLine - 4;
        }
    }
    out += "</g>";
}

// "; drawn with the 95% confidence region, the 95% prediction region and the
// HSROC curve", naming what there is.
std::string DrawnWords(const PoolResult& result, const Drawn& d) {
    // Joins the parts as a list: two give "A and B", three give "A, B and C", and none gives an
    // empty string.
    const std::string level = LevelPercentText(result.level) + "%";
    std::vector<std::string> parts;
    if (!d.confidence.empty()) {
        parts.push_back("the " + level + " confidence region");
    }
    if (!d.prediction.empty()) {
        parts.push_back("the " + level + " prediction region");
    }
    if (!d.curve.empty()) {
        parts.push_back("the HSROC curve");
    }
    if (parts.empty()) {
        return "";
    }
    std::string text = "; drawn with ";
    for (std::size_t i = 0; i < parts.size(); ++i) {
        // For three parts, i = 0 adds nothing, i = 1 adds ", " and i = 2, the last, adds " and ".
        text += i == 0 ? "" : (i + 1 == parts.size() ? " and " : ", ");
        text += parts[i];
    }
    return text;
}

}  // namespace

std::string PoolSrocSvg(const PoolResult& result) {
    constexpr std::string_view kTitleId = "kelvara-sroc-title";
    // A failed pooling gets the placeholder from NothingPooledSvg, under the same title id.
    if (!result.ok) {
        return pool_svg_detail::NothingPooledSvg("Summary ROC plot", kTitleId, result);
    }
    const Drawn d = DrawnOf(result);
    std::string out;
    // The reservation allows for the fixed parts plus about 80 characters for each study's circle.
    out.reserve(8192 + 80 * result.studies.size());
    AppendSvgPlotStart(
        out, kPoolSrocWidth, kPoolSrocHeight, kTitleId,
        "Summary ROC plot of " + pool_svg_detail::ResultWords(result) + DrawnWords(result, d));
    AppendRocSpaceAxes(out, kFrame, kYTitleX);
    // SVG paints in document order, so the curve and regions go first and the studies and the
    // summary point are drawn over them.
    Outline(out, "polyline", "hsroc", d.curve, "black", "");
    Outline(out, "polygon", "prediction", d.prediction, kPooledColour, kDash);
    Outline(out, "polygon", "confidence", d.confidence, kPooledColour, "");
    Studies(out, result);
    if (d.summary) {
        // The x axis is the false positive rate, 1 - specificity.
        SummaryPoint(out, X(1 - result.summary.specificity.estimate),
                     Y(result.summary.sensitivity.estimate));
    }
    Key(out, result, d);
    out += "</svg>";
    return out;
}

}  // namespace kelvara
