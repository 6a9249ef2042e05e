// ROC space in an SVG drawing, as the pictures of tests and studies share
// it: a square from 0 to 1 both ways, 1 - specificity (the false-positive
// rate) to the right and sensitivity up, with its grid, the chance diagonal,
// the frame, marks and labels every 0.2 and the axes' titles. Plain C++, no
// Qt.
#pragma once

#include <string>

namespace kelvara {

// Where the square is in the drawing's units: its top-left corner and side.
struct RocSpaceFrame {
    double left = 0;
    double top = 0;
    double side = 0;

    double Right() const { return left + side; }
    double Bottom() const { return top + side; }
    // Where a false-positive rate and a sensitivity go; a value outside
    // [0, 1] goes to the nearer edge.
    double X(double falsePositiveRate) const;
    double Y(double sensitivity) const;
};

// The length of the axes' marks, outside the square.
inline constexpr double kRocSpaceTick = 5;

// Appends the grid (class "grid"), the diagonal ("chance"), the frame
// ("frame"), the marks (one path, "marks": for each of 0, 0.2, ..., 1 the
// mark under the square, then the one left of it), their labels in the
// same order ("ticks x", "ticks y"), the title under the square and the
// upright title "Sensitivity" centred on `yTitleX`. The labels and titles
// need about 3.5 lines of text under the square and 40 units left of it.
void AppendRocSpaceAxes(std::string& out, const RocSpaceFrame& frame, double yTitleX);

}  // namespace kelvara
