// The criterion plot of one test as SVG: sensitivity and specificity at
// each cut-off, against the cut-off's value, each with its confidence band,
// and the cut-off shown across.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "kelvara/intervals.h"
#include "kelvara/roc_svg.h"
#include "kelvara/svg_writer.h"
#include "roc_svg_parts.h"

namespace kelvara {

namespace {

using namespace roc_svg_detail;

// The plot area runs from x 56 to 504 and from y kTop = 38 to kBottom = 315, with the key above it
// at y 15 and the axis title below it.
constexpr double kWidth = 520;
constexpr double kHeight = 360;
constexpr double kLine = 15;
constexpr double kLeft = 56;
constexpr double kRight = kWidth - 16;
constexpr double kTop = 2 * kLine + 8;  // the key above the plot
constexpr double kBottom = kHeight - 3 * kLine;
// Criteria closer than this along the values, in the drawing's units,
// share a column: only its first and last are drawn.
constexpr double kColumn = 0.5;

// A criterion as drawn: where, and the two proportions with their limits.
struct Drawn {
    // x is already in drawing units, while the estimates and limits are still proportions from 0
    // to 1, mapped later by Y.
    double x = 0;
    double se = 0, seLower = 0, seUpper = 0;
    double sp = 0, spLower = 0, spUpper = 0;
};

// The curve's criteria, the first and last of each column of the drawing,
// with their intervals.
std::vector<Drawn> Criteria(const RocTestResult& test, const ValueScale& x,
                            const IntervalOptions& intervals) {
    const std::vector<RocCurvePoint> curve = RocCurve(test);
    const auto n1 = static_cast<double>(test.diseased);
    const auto n0 = static_cast<double>(test.nonDiseased);
    std::vector<Drawn> drawn;
    for (std::size_t i = 0; i < curve.size(); ++i) {
        // A criterion's column is floor(x / 0.5), and it is kept only if it is the first or last
        // of its column: at x 100.1, 100.2 and 100.4, all in column 200, the middle one is
        // dropped.
        const double at = x.At(curve[i].cutoff);
        const auto column = [&](std::size_t k) { return std::floor(x.At(curve[k].cutoff) / kColumn); };
        const bool first = i == 0 || column(i - 1) != column(i);
        const bool last = i + 1 == curve.size() || column(i + 1) != column(i);
        if (!first && !last) {
            continue;
        }
        const auto tp = static_cast<double>(curve[i].tp);
        // True negatives are the non-diseased count less the false positives, so specificity is tn
        // / n0.
        const double tn = n0 - static_cast<double>(curve[i].fp);
        // Each limit comes from the analysis' own interval method and level.
        const Limits se = ProportionInterval(tp, n1, intervals);
        const Limits sp = ProportionInterval(tn, n0, intervals);
        drawn.push_back({at, tp / n1, se.lower, se.upper, tn / n0, sp.lower, sp.upper});
    }
    return drawn;
}

double Y(double proportion) {
    // Maps 0 to kBottom and 1 to kTop (0.5 gives 315 − 277 × 0.5 = 176.5); the clamp keeps any
    // limit outside 0 to 1 inside the plot.
    return kBottom - (kBottom - kTop) * std::clamp(proportion, 0.0, 1.0);
}

void AppendPoint(std::string& out, double x, double y) {
    // No space goes straight after the attribute's opening quote, so the first point follows it
    // directly; out must not be empty.
    if (out.back() != '"') {
        out += ' ';
    }
    AppendSvgNumber(out, x);
    out += ',';
    AppendSvgNumber(out, y);
}

// A proportion's band (its upper limits along, its lower ones back) and its
// line through the criteria.
void Proportion(std::string& out, const std::vector<Drawn>& drawn, double Drawn::* estimate,
                double Drawn::* lower, double Drawn::* upper, std::string_view name,
                std::size_t style) {
    // Style 0 is used for sensitivity and style 1 for specificity, the same as in Key.
    const std::string colour(TestColour(style));
    out += "<polygon class=\"band " + std::string(name) + "\" fill=\"" + colour +
           "\" fill-opacity=\"0.15\" stroke=\"none\" points=\"";
    // The upper limits from left to right, then the lower limits back from right to left, close
    // the polygon into a band around the line.
    for (const Drawn& d : drawn) {
        AppendPoint(out, d.x, Y(d.*upper));
    }
    for (auto it = drawn.rbegin(); it != drawn.rend(); ++it) {
        AppendPoint(out, it->x, Y((*it).*lower));
    }
    out += "\"/><polyline class=\"line " + std::string(name) + "\" fill=\"none\"" +
           Stroke(colour, 2, TestDashes(style)) + " points=\"";
    for (const Drawn& d : drawn) {
        AppendPoint(out, d.x, Y(d.*estimate));
    }
    out += "\"/>";
}

void ProportionAxis(std::string& out) {
    out += "<g class=\"axis y\" stroke=\"black\" stroke-width=\"1\"><path d=\"";
    AppendSvgMoveStep(out, kLeft, kTop, 'V', kBottom);
    // Six ticks at 0, 0.2, up to 1, each 5 units long, pointing left from the axis.
    for (int k = 0; k <= 5; ++k) {
        AppendSvgMoveStep(out, kLeft, Y(k / 5.0), 'h', -5);
    }
    out += "\"/></g><g fill=\"black\">";
    for (int k = 0; k <= 5; ++k) {
        // Labels end 8 units left of the axis and are centred on their tick.
        AppendSvgText(out, kLeft - 8, Y(k / 5.0), "end", MarkWords(k / 5.0),
                      " class=\"tick y\" dominant-baseline=\"central\"");
    }
    out += "</g>";
}

void Key(std::string& out) {
    const char* names[] = {"Sensitivity", "Specificity"};
    for (std::size_t i = 0; i < 2; ++i) {
        // Both entries are on one row, 160 units apart: a 28-unit swatch, then the name 6 units
        // after it.
        const double x = kLeft + static_cast<double>(i) * 160;
        AppendSvgLine(out, x, kLine, x + 28, kLine,
                      " class=\"swatch\"" + Stroke(TestColour(i), 2, TestDashes(i)));
        AppendSvgText(out, x + 34, kLine + 4, "start", names[i],
                      " class=\"key-name\" fill=\"black\"");
    }
}

void CutoffLine(std::string& out, const RocTestResult& test, const ShownCutoff& cutoff,
                const ValueScale& x) {
    // CutoffOf decides whether the test has a cut-off to show.
    if (!cutoff.shown) {
        return;
    }
    const double at = x.At(cutoff.cutoff);
    AppendSvgLine(out, at, kTop, at, kBottom,
                  " class=\"cutoff\" stroke=\"black\" stroke-width=\"1\" "
                  "stroke-dasharray=\"2 3\"");
    // The label goes on the side with more room: a line at x 400, right of the middle at 280, gets
    // its label ending at 396.
    const bool left = at > (kLeft + kRight) / 2;
    AppendSvgText(out, left ? at - 4 : at + 4, kTop + 12, left ? "end" : "start",
                  CutoffWords(test, cutoff), " class=\"cutoff-label\" fill=\"black\"");
}

std::string Title(const RocTestResult& test, const ShownCutoff& cutoff,
                  const IntervalOptions& intervals) {
    std::string title = "Criterion plot of " + test.name +
                        ": sensitivity and specificity against the cut-off (positive " +
                        (test.direction == RocDirection::Lower ? "at or below" : "at or above") +
                        " it), with " + LevelPercentText(intervals.level) + "% " +
                        std::string(ProportionMethodName(intervals.method)) +
                        " confidence bands";
    if (cutoff.shown) {
        title += "; " + CutoffWords(test, cutoff) + ": " +
                 SeSpWords(cutoff.sensitivity, cutoff.specificity);
    }
    return title + ".";
}

}  // namespace

std::string RocCriterionSvg(const RocResult& result, std::size_t index) {
    std::string why;
    // When there is no test at index, TestAt fills why, and a placeholder carrying that text is
    // drawn instead.
    const RocTestResult* test = TestAt(result, index, why);
    if (test == nullptr) {
        return NothingSvg(kWidth, kHeight, "kelvara-roc-criterion-title", why);
    }
    const IntervalOptions& intervals = result.options.intervals;
    const ValueRange range = RangeOf(*test);
    // The horizontal scale spans the test's least to most value over kLeft to kRight.
    const ValueScale x = ScaleOver(range.least, range.most, kLeft, kRight);
    const std::vector<Drawn> drawn = Criteria(*test, x, intervals);
    const ShownCutoff cutoff = CutoffOf(*test);

    std::string out;
    out.reserve(32768);
    AppendSvgPlotStart(out, kWidth, kHeight, "kelvara-roc-criterion-title",
                       Title(*test, cutoff, intervals));
    Key(out);
    ProportionAxis(out);
    AppendHorizontalAxis(out, x, kBottom, kLeft, kRight);
    out += "<g fill=\"black\">";
    AppendSvgText(out, (kLeft + kRight) / 2, kHeight - 6, "middle",
                  "Cut-off (" + test->name + ")", " class=\"name x\"");
    out += "</g>";
    // With no criteria, only the axes and key are drawn.
    if (!drawn.empty()) {
        Proportion(out, drawn, &Drawn::se, &Drawn::seLower, &Drawn::seUpper, "sensitivity", 0);
        Proportion(out, drawn, &Drawn::sp, &Drawn::spLower, &Drawn::spUpper, "specificity", 1);
    }
    // The cut-off line comes after the bands, so it is drawn over them.
    CutoffLine(out, *test, cutoff, x);
    out += "</svg>";
    return out;
}

}  // namespace kelvara
