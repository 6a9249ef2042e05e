/*
 * Shared pieces for the ROC pictures: per-test colours, dashes and mark shapes, the words for
 * criteria, areas and cut-offs, a linear ValueScale with marks on round numbers, and the drawing
 * for a result with nothing to show. RangeOf finds both groups' extremes, ScaleOver pads them into
 * a scale, and the axis writers ask that scale for its marks and their drawn positions. CutoffOf
 * picks a test's cut-off once, and CutoffWords and SeSpWords turn it into text. TestAt gives the
 * test to draw or a reason, which callers pass to NothingSvg.
 */
#include "roc_svg_parts.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "kelvara/intervals.h"
#include "kelvara/number_format.h"
#include "kelvara/result_table.h"
#include "kelvara/roc_svg.h"
#include "kelvara/svg_writer.h"

namespace kelvara::roc_svg_detail {

namespace {

// Blue, red, green, purple, orange, grey: apart in hue and in lightness.
constexpr std::array<std::string_view, 6> kColours = {"#2166ac", "#b2182b", "#1b7837",
                                                      "#762a83", "#b35806", "#4d4d4d"};
constexpr double kMarkRadius = 4.5;

}  // namespace

std::string_view TestColour(std::size_t index) {
    // Six colours repeat in turn: tests 0 and 6 are both blue.
    return kColours[index % kColours.size()];
}

std::string_view TestDashes(std::size_t index) {
    return kRocCurveDashes[index % std::size(kRocCurveDashes)];
}

std::string Stroke(std::string_view colour, double width, std::string_view dashes) {
    std::string attributes = " stroke=\"";
    attributes += colour;
    attributes += '"';
    AppendSvgAttribute(attributes, "stroke-width", width);
    if (!dashes.empty()) {
        attributes += " stroke-dasharray=\"";
        attributes += dashes;
        attributes += '"';
    }
    return attributes;
}

void AppendTestMark(std::string& out, std::size_t index, double x, double y,
                    std::string_view className) {
    // The attributes after the shape's own, closing the element with "/>".
    const std::string paint =
        " fill=\"" + std::string(TestColour(index)) + "\" stroke=\"black\" stroke-width=\"1\"/>";
    const double r = kMarkRadius;
    out += "<";
    // Shapes cycle every four tests and colours every six, so a shape and colour pair returns only
    // after twelve tests; test 4 is a circle again, but orange.
    switch (index % 4) {
        case 0:
            out += "circle class=\"" + std::string(className) + "\"";
            AppendSvgAttribute(out, "cx", x);
            AppendSvgAttribute(out, "cy", y);
            AppendSvgAttribute(out, "r", r);
            break;
        case 1:
            out += "rect class=\"" + std::string(className) + "\"";
            AppendSvgAttribute(out, "x", x - r);
            AppendSvgAttribute(out, "y", y - r);
            AppendSvgAttribute(out, "width", 2 * r);
            AppendSvgAttribute(out, "height", 2 * r);
            break;
        default: {
            // A triangle pointing up, or a diamond; centred on the point.
            const bool triangle = index % 4 == 2;
            out += "path class=\"" + std::string(className) + "\" d=\"M";
            AppendSvgNumber(out, x);
            out += ' ';
            // The path starts at the apex, 1.2 r above the point; the triangle's base lies 0.8 r
            // below it and 1.1 r to either side, while the diamond's corners lie 1.2 r out in each
            // direction.
            AppendSvgNumber(out, y - r * 1.2);
            const auto to = [&](double px, double py) {
                out += 'L';
                AppendSvgNumber(out, px);
                out += ' ';
                AppendSvgNumber(out, py);
            };
            if (triangle) {
                to(x + r * 1.1, y + r * 0.8);
                to(x - r * 1.1, y + r * 0.8);
            } else {
                to(x + r * 1.2, y);
                to(x, y + r * 1.2);
                to(x - r * 1.2, y);
            }
            out += "Z\"";
            break;
        }
    }
    out += paint;
}

std::string NumberWords(double v) {
    return FormatResultNumber(v);
}

std::string MarkWords(double v) {
    return FormatSignificant(v, 6);
}

void AppendValueAxis(std::string& out, const ValueScale& scale, double x, double top,
                     double bottom) {
    const std::vector<double> marks = scale.Marks(6);
    out += "<g class=\"axis y\" stroke=\"black\" stroke-width=\"1\"><path d=\"";
    // One path holds the axis line and every tick: a move to the top, a vertical line to the
    // bottom, then a move and a step 5 to the left at each mark.
    AppendSvgMoveStep(out, x, top, 'V', bottom);
    for (const double v : marks) {
        AppendSvgMoveStep(out, x, scale.At(v), 'h', -5);
    }
    out += "\"/></g><g fill=\"black\">";
    for (const double v : marks) {
        AppendSvgText(out, x - 8, scale.At(v), "end", MarkWords(v),
                      " class=\"tick y\" dominant-baseline=\"central\"");
    }
    out += "</g>";
}

void AppendHorizontalAxis(std::string& out, const ValueScale& scale, double y, double left,
                          double right) {
    const std::vector<double> marks = scale.Marks(6);
    out += "<g class=\"axis x\" stroke=\"black\" stroke-width=\"1\"><path d=\"";
    AppendSvgMoveStep(out, left, y, 'H', right);
    for (const double v : marks) {
        AppendSvgMoveStep(out, scale.At(v), y, 'v', 5);
    }
    out += "\"/></g><g fill=\"black\">";
    for (const double v : marks) {
        // Labels sit 17 under the axis line: the 5 of the tick and 12 more.
        AppendSvgText(out, scale.At(v), y + 5 + 12, "middle", MarkWords(v),
                      " class=\"tick x\"");
    }
    out += "</g>";
}

std::string CriterionWords(RocDirection direction, double cutoff) {
    return (direction == RocDirection::Lower ? "\u2264 " : "\u2265 ") + NumberWords(cutoff);
}

std::string AreaWords(const RocAuc& auc, double level) {
    std::string words = "area " + NumberWords(auc.estimate);
    // A non-finite limit on either side means the words give no interval at all.
    if (std::isfinite(auc.lower) && std::isfinite(auc.upper)) {
        return words + " (" + LevelPercentText(level) + "% CI " + NumberWords(auc.lower) +
               " to " + NumberWords(auc.upper) + ")";
    }
    return words + " (limits not defined)";
}

std::string SeSpWords(double sensitivity, double specificity) {
    return "sensitivity " + NumberWords(sensitivity) + ", specificity " +
           NumberWords(specificity);
}

ShownCutoff CutoffOf(const RocTestResult& test) {
    ShownCutoff shown;
    // A cut-off asked for wins over Youden's. Its sensitivity is a / (a + c) and its specificity d
    // / (b + d): a = 26, c = 15, b = 7 and d = 29 give 0.6341 and 0.8056.
    if (test.cutoff && test.cutoffCounts) {
        const RocCounts& k = *test.cutoffCounts;
        shown.shown = true;
        shown.chosen = true;
        shown.cutoff = *test.cutoff;
        shown.sensitivity = static_cast<double>(k.a) / static_cast<double>(k.a + k.c);
        shown.specificity = static_cast<double>(k.d) / static_cast<double>(k.b + k.d);
    } else if (!test.youden.empty()) {
        const RocCutoff& y = test.youden.front();
        shown.shown = true;
        shown.cutoff = y.cutoff;
        shown.sensitivity = y.sensitivity;
        shown.specificity = y.specificity;
    }
    // An empty column makes its share 0 / 0, a NaN, so shown stays true only when the cut-off and
    // both shares are finite.
    shown.shown = shown.shown && std::isfinite(shown.cutoff) &&
                  std::isfinite(shown.sensitivity) && std::isfinite(shown.specificity);
    return shown;
}

std::string CutoffWords(const RocTestResult& test, const ShownCutoff& cutoff) {
    return std::string(cutoff.chosen ? "cut-off " : "Youden's cut-off ") +
           CriterionWords(test.direction, cutoff.cutoff);
}

double ValueScale::At(double v) const {
    // Halved first, so that a range from near -max to near +max stays
    // finite.
    const double share = (v / 2 - low / 2) / (high / 2 - low / 2);
    // With low 0, high 10, from 440 and to 20, v = 5 gives a share of 0.5 and 440 - 0.5 × 420 =
    // 230.
    return from + share * (to - from);
}

std::vector<double> ValueScale::Marks(int count) const {
    const double span = high / 2 - low / 2;  // half the range
    const double raw = 2 * (span / count);
    const double step = raw > 0 && std::isfinite(raw) ? SvgRoundStep(raw) : 0;
    std::vector<double> marks;
    if (!std::isfinite(step) || step <= 0) {
        return {low, high};
    }
    // The first multiple of step at or above low. The 1e-9 keeps a low that is a multiple except
    // for rounding, such as 2.0000000001 steps, from skipping on to the next one.
    const double first = std::ceil(low / step - 1e-9);
    // At most 2 × count + 3 marks are tried, which bounds the loop whatever step comes back.
    for (int k = 0; k <= 2 * count + 2; ++k) {
        const double v = (first + k) * step;
        if (!std::isfinite(v) || v > high + 1e-9 * step) {
            break;
        }
        // With low -0.5 and a step of 2, first is ceil(-0.25) = -0, and its mark (-0) × 2 is
        // written as 0.
        marks.push_back(v == 0 ? 0.0 : v);  // never "-0"
    }
    return marks;
}

ValueScale ScaleOver(double least, double most, double from, double to) {
    // Equal ends, or a NaN, are widened: 5 and 5 become 4.5 and 5.5, and 0 and 0 become -1 and 1.
    if (!(most > least)) {
        const double pad = least == 0 ? 1 : std::fabs(least) / 10;
        least -= pad;
        most += pad;
    }
    // A little room at each end, so that the extreme dots are not on the
    // frame.
    const double room = (most / 2 - least / 2) / 20;
    const double max = std::numeric_limits<double>::max();
    return {std::max(-max, least - room), std::min(max, most + room), from, to};
}

ValueRange RangeOf(const RocTestResult& test) {
    // Starts with least above most, so an empty group changes nothing; each group's first and last
    // values are taken as its least and most, so the values are read as ascending.
    ValueRange range{std::numeric_limits<double>::infinity(),
                     -std::numeric_limits<double>::infinity()};
    for (const std::vector<double>* group : {&test.diseasedValues, &test.nonDiseasedValues}) {
        if (!group->empty()) {
            range.least = std::min(range.least, group->front());
            range.most = std::max(range.most, group->back());
        }
    }
    // With both groups empty, infinity stays above minus infinity and the range falls back to [0,
    // 1].
    if (!(range.least <= range.most)) {
        return {0, 1};
    }
    return range;
}

std::string NothingSvg(double width, double height, std::string_view titleId,
                       std::string_view why) {
    std::string out;
    AppendSvgPlotStart(out, width, height, titleId, why);
    AppendSvgText(out, width / 2, height / 2, "middle", why, " class=\"nothing\" fill=\"black\"");
    out += "</svg>";
    return out;
}

const RocTestResult* TestAt(const RocResult& result, std::size_t index, std::string& why) {
    if (!result.ok) {
        why = result.error.empty() ? "Nothing was analysed." : result.error;
        return nullptr;
    }
    if (index >= result.tests.size()) {
        // Tests are numbered from 1 in the message: index 2 reads "There is no test 3 to draw."
        why = "There is no test " + std::to_string(index + 1) + " to draw.";
        return nullptr;
    }
    // The pointer points into result.tests, so it is valid only while the result lives.
    return &result.tests[index];
}

}  // namespace kelvara::roc_svg_detail
