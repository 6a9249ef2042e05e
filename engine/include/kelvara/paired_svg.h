// The two tests of a paired comparison in ROC space, as an SVG drawing for
// the desktop window and the web page: sensitivity up, 1 - specificity (the
// false-positive fraction) across, both from 0 to 1; each test a point with
// its sensitivity interval drawn upright and its specificity interval drawn
// across (as false-positive fractions), a cross; the line from test 1 to
// test 2; the chance diagonal; and a key. Plain C++, no Qt.
#pragma once

#include <string>

#include "kelvara/paired.h"

namespace kelvara {

inline constexpr double kPairedSvgWidth = 480;
inline constexpr double kPairedSvgHeight = 520;

// A whole <svg> element (no XML declaration) in a fixed frame of
// kPairedSvgWidth x kPairedSvgHeight units, its text in 12-unit sans-serif,
// with a <title> that states both tests' sensitivity and specificity and the
// differences (test 2 - test 1) with their intervals. Every number in it is
// finite: a test whose sensitivity or specificity is not defined has no
// point, and a limit that is not defined no arm of the cross.
std::string PairedRocSvg(const PairedComparison& comparison);

}  // namespace kelvara
