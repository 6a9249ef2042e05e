// The Fagan nomogram of a post-test calculation as an SVG drawing, for the
// web page: the same scales, lines, bands, labels and key as the desktop's
// picture, in a fixed frame of kNomogramSvgWidth x kNomogramSvgHeight units
// that the page scales to its width. Plain C++, no Qt.
#pragma once

#include <string>

#include "kelvara/posttest.h"

namespace kelvara {

inline constexpr double kNomogramSvgWidth = 640;
inline constexpr double kNomogramSvgHeight = 500;

// A whole <svg> element (no XML declaration), black on white, its text in
// 12-unit sans-serif. Every number in it is finite: a result whose ratio is
// not finite or not above 0 has no line, and one whose limits are not
// defined has no band.
std::string NomogramSvg(const PostTest& post);

}  // namespace kelvara
