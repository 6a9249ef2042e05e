// The ROC curves of the tests of an analysis as SVG: ROC space with its
// diagonal, each test's empirical curve in its colour and line style, its
// Youden cut-off marked with its own shape, and a key with each area.
#include "kelvara/roc_svg.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "kelvara/roc_space_svg.h"
#include "kelvara/svg_writer.h"
#include "roc_svg_parts.h"

namespace kelvara {

namespace {

using namespace roc_svg_detail;

// The square of ROC space has its top left corner at (kLeft, kTop) and is kSide units on each
// side; every curve point, Youden mark and axis is placed through kFrame's X and Y.
constexpr double kLeft = 64;
constexpr double kTop = 20;
constexpr double kSide = 440;
constexpr RocSpaceFrame kFrame{kLeft, kTop, kSide};
constexpr double kYTitleX = 18;
// The key's column starts 24 units to the right of the square.
constexpr double kKeyX = kLeft + kSide + 24;
constexpr double kSwatch = 32;
constexpr double kLine = 15;
constexpr double kKeyEntry = 3 * kLine;  // the name, the area, a gap
// The width leaves room after the swatch and its 8-unit gap for 36 characters of kSvgCharWidth
// each.
constexpr double kWidth = kKeyX + kSwatch + 8 + 36 * kSvgCharWidth;
// Under the square: the axes' labels and title.
constexpr double kBelow = 3.5 * kLine + 8;
// Points closer than this, both ways, in the drawing's units, are drawn as
// one: a curve of a million patients stays a few thousand points.
constexpr double kThin = 0.25;

// The key has one slot of kKeyEntry per test plus one for the closing note, so the height is
// whichever is taller, the square with its labels or the key: with 9 tests 20 + 15 + 45 * 10 = 485
// is under 20 + 440 + 60.5 = 520.5, but with 10 tests 530 wins.
double Height(std::size_t tests) {
    return std::max(kTop + kSide + kBelow, kTop + kLine + kKeyEntry * static_cast<double>(tests + 1));
}

// The curve's points in the drawing, from (1, 1) to (0, 0), those that
// would fall on the last one kept left out.
std::string CurvePoints(const RocTestResult& test) {
    // Dividing the counts by the diseased and non-diseased totals gives each point's sensitivity
    // and false-positive rate.
    const std::vector<RocCurvePoint> curve = RocCurve(test);
    const auto n1 = static_cast<double>(test.diseased);
    const auto n0 = static_cast<double>(test.nonDiseased);
    std::vector<std::pair<double, double>> points;
    points.reserve(curve.size() + 2);
    // The ends (1, 1) and (0, 0) are added, so the polyline always spans the square, whatever
    // points RocCurve returns.
    points.emplace_back(kFrame.X(1), kFrame.Y(1));
    for (const RocCurvePoint& p : curve) {
        points.emplace_back(kFrame.X(static_cast<double>(p.fp) / n0),
                            kFrame.Y(static_cast<double>(p.tp) / n1));
    }
    points.emplace_back(kFrame.X(0), kFrame.Y(0));
    std::string text;
    // Reserves about 16 characters per point, for at most 8192 points.
    text.reserve(16 * std::min<std::size_t>(points.size(), 8192));
    std::pair<double, double> last = points.front();
    for (std::size_t i = 0; i < points.size(); ++i) {
        const auto& p = points[i];
        // Distance is measured from the last point kept, not from the previous one, so a slow
        // drift of tiny steps still gets a point every kThin units: at x 64.0, 64.1, 64.2 and
        // 64.3, only 64.0 and 64.3 are written.
        const bool far = std::fabs(p.first - last.first) >= kThin ||
                         std::fabs(p.second - last.second) >= kThin;
        // The last point, (0, 0), is kept even when it is near the one before it.
        if (i != 0 && !far && i + 1 != points.size()) {
            continue;
        }
        // A point exactly equal to the last kept one is dropped, so no pair is written twice.
        if (i != 0 && p == last) {
            continue;
        }
        if (!text.empty()) {
            text += ' ';
        }
        AppendSvgNumber(text, p.first);
        text += ',';
        AppendSvgNumber(text, p.second);
        last = p;
    }
    return text;
}

void Curve(std::string& out, const RocTestResult& test, std::size_t index) {
    // The class, colour and dashes follow the test's index, so the curve matches its key swatch.
    out += "<polyline class=\"curve test-" + std::to_string(index) + "\" fill=\"none\"" +
           Stroke(TestColour(index), 2, TestDashes(index)) +
           " stroke-linejoin=\"round\" points=\"" + CurvePoints(test) + "\"/>";
}

void YoudenMark(std::string& out, const RocTestResult& test, std::size_t index) {
    // A test with no Youden cut-off gets no mark.
    if (test.youden.empty()) {
        return;
    }
    // Only the first of the Youden cut-offs is marked.
    const RocCutoff& y = test.youden.front();
    // The mark's x is 1 − specificity, the false-positive rate, as on the curve.
    AppendTestMark(out, index, kFrame.X(1 - y.specificity), kFrame.Y(y.sensitivity),
                   "youden test-" + std::to_string(index));
}

void KeyEntry(std::string& out, const RocTestResult& test, std::size_t index, double level) {
    // Each entry is 45 units tall, and the first name's baseline is at kTop + kLine = 35.
    const double top = kTop + kLine + kKeyEntry * static_cast<double>(index);
    // The swatch sits 4 units above the name's baseline and has the test's mark at its middle.
    AppendSvgLine(out, kKeyX, top - 4, kKeyX + kSwatch, top - 4,
                  " class=\"swatch test-" + std::to_string(index) + "\"" +
                      Stroke(TestColour(index), 2, TestDashes(index)));
    AppendTestMark(out, index, kKeyX + kSwatch / 2, top - 4, "swatch-mark");
    AppendSvgText(out, kKeyX + kSwatch + 8, top, "start", test.name,
                  " class=\"key-name\" fill=\"black\"");
    AppendSvgText(out, kKeyX + kSwatch + 8, top + kLine, "start",
                  "AUC " + AreaWords(test.auc, level).substr(5),
                  " class=\"key-area\" fill=\"black\"");
}

std::string TestWords(const RocTestResult& test, double level) {
    std::string words = test.name + ", " + AreaWords(test.auc, level);
    if (!test.youden.empty()) {
        const RocCutoff& y = test.youden.front();
        words += ", Youden's cut-off " + CriterionWords(test.direction, y.cutoff) + ": " +
                 SeSpWords(y.sensitivity, y.specificity);
    }
    return words;
}

std::string Title(const RocResult& result) {
    const double level = result.options.intervals.level;
    // "curve" or "curves" depending on the number of tests.
    std::string title = result.tests.size() == 1 ? "ROC curve of " : "ROC curves of ";
    for (std::size_t i = 0; i < result.tests.size(); ++i) {
        title += (i == 0 ? "" : "; ") + TestWords(result.tests[i], level);
    }
    return title + ".";
}

}  // namespace

std::string RocCurveSvg(const RocResult& result) {
    // A failed result, or one with no tests, gives a placeholder sized for an empty key, with the
    // result's error or a default message.
    if (!result.ok || result.tests.empty()) {
        return NothingSvg(kWidth, Height(0), "kelvara-roc-curve-title",
                          result.error.empty() ? "No test to draw." : result.error);
    }
    const std::size_t count = result.tests.size();
    std::string out;
    out.reserve(32768);
    AppendSvgPlotStart(out, kWidth, Height(count), "kelvara-roc-curve-title", Title(result));
    AppendRocSpaceAxes(out, kFrame, kYTitleX);
    out += "<g class=\"curves\">";
    for (std::size_t i = 0; i < count; ++i) {
        Curve(out, result.tests[i], i);
    }
    // All the curves are drawn before any mark, so no later curve covers an earlier test's Youden
    // mark.
    for (std::size_t i = 0; i < count; ++i) {
        YoudenMark(out, result.tests[i], i);
    }
    out += "</g><g class=\"key\">";
    for (std::size_t i = 0; i < count; ++i) {
        KeyEntry(out, result.tests[i], i, result.options.intervals.level);
    }
    // The note goes in the slot after the last entry, the extra slot that Height counts.
    AppendSvgText(out, kKeyX, kTop + kLine + kKeyEntry * static_cast<double>(count), "start",
                  "Marks: Youden's cut-off", " class=\"key-note\" fill=\"black\"");
    out += "</g></svg>";
    return out;
}

}  // namespace kelvara
