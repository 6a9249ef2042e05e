// What the ROC analysis's pictures share: the tests' colours and marks, the
// words of their titles, a scale over the tests' values with marks on round
// numbers, and the drawing of a result that has nothing to draw.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "kelvara/roc.h"

namespace kelvara::roc_svg_detail {

// The colour of the test at `index` (repeating after the last), dark enough
// for thin lines on white.
std::string_view TestColour(std::size_t index);
// Its line's dashes: kRocCurveDashes in turn.
std::string_view TestDashes(std::size_t index);

// ` stroke="colour" stroke-width="w"` and the dashes, when there are any.
std::string Stroke(std::string_view colour, double width, std::string_view dashes);

// The mark of the test at `index` centred at (x, y): a circle, a square, a
// triangle or a diamond in turn, filled with its colour and edged in black.
void AppendTestMark(std::string& out, std::size_t index, double x, double y,
                    std::string_view className);

// A number as the report writes it: "0.8932", "1.2346e+07".
std::string NumberWords(double v);
// A scale mark's label, to six significant digits: "0.2", "1500", "1e+300".
std::string MarkWords(double v);
// The criterion of a cut-off: "≥ 0.205" (higher) or "≤ 0.205" (lower).
std::string CriterionWords(RocDirection direction, double cutoff);
// "area 0.8932 (95% CI 0.8292 to 0.9572)", "(limits not defined)" when not
// finite.
std::string AreaWords(const RocAuc& auc, double level);
// "sensitivity 0.6341, specificity 0.8056".
std::string SeSpWords(double sensitivity, double specificity);

// The cut-off a test's pictures show: the one asked for, else the first of
// Youden's; nothing when the test has neither.
struct ShownCutoff {
    bool shown = false;
    bool chosen = false;  // asked for with --cutoff
    double cutoff = 0;
    double sensitivity = 0;
    double specificity = 0;
};
ShownCutoff CutoffOf(const RocTestResult& test);
// "Youden's cut-off ≥ 0.205" or "cut-off ≥ 0.205".
std::string CutoffWords(const RocTestResult& test, const ShownCutoff& cutoff);

// A linear scale from the data values [low, high] to the drawing's [from,
// to] (`to` may lie below `from`), safe for values near the largest double.
struct ValueScale {
    double low = 0;
    double high = 1;
    double from = 0;
    double to = 1;

    double At(double v) const;
    // Marks on multiples of a round step (1, 2 or 5 times a power of ten),
    // about `count` of them, inside the range.
    std::vector<double> Marks(int count) const;
};
// The scale over [least, most], widened a little when they are equal.
ValueScale ScaleOver(double least, double most, double from, double to);

// The smallest and largest value of a test, over both groups.
struct ValueRange {
    double least = 0;
    double most = 0;
};
ValueRange RangeOf(const RocTestResult& test);

// A vertical scale's line at `x` from `top` to `bottom`, its marks and
// their labels (class "tick y") left of it.
void AppendValueAxis(std::string& out, const ValueScale& scale, double x, double top,
                     double bottom);
// A horizontal scale's line at `y` from `left` to `right`, its marks and
// their labels (class "tick x") under it.
void AppendHorizontalAxis(std::string& out, const ValueScale& scale, double y, double left,
                          double right);

// The drawing of a result with nothing to draw: its frame and a title
// saying why.
std::string NothingSvg(double width, double height, std::string_view titleId,
                       std::string_view why);

// The test at `index`, or null with the reason in `why`.
const RocTestResult* TestAt(const RocResult& result, std::size_t index, std::string& why);

}  // namespace kelvara::roc_svg_detail
