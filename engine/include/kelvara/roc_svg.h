// The pictures of a ROC analysis as SVG drawings, for the command line's
// --svg, the window and the page. Plain C++, no Qt.
//   - the ROC curve: each test's empirical curve through its points (from
//     everyone positive at (1, 1) to nobody positive at (0, 0)), the chance
//     diagonal, each test's Youden cut-off marked, and a key with each
//     test's area; tests are told apart by line style and mark shape as well
//     as by colour, so that the picture reads in black and white;
//   - the dot diagram of one test: each patient's value as a dot in one of
//     two columns, without and with the disorder, and the cut-off (the one
//     asked for, else Youden's) as a horizontal line. The values are binned
//     into rows one dot high and a row's dots set side by side, centred;
//     when the fullest row would not fit, each dot stands for several
//     patients (said under the columns), so the drawing's size has a bound
//     whatever the number of patients;
//   - the criterion plot of one test: sensitivity and specificity against
//     the cut-off, each with its confidence band (the proportion method and
//     level of the analysis), and the same cut-off as a vertical line.
// Each is a whole <svg> element with a <title> stating the result, the same
// bytes for the same result, and no number that is not finite.
#pragma once

#include <cstddef>
#include <string>

#include "kelvara/roc.h"

namespace kelvara {

// The ROC curve of every test of the result (an empty drawing with a title
// saying so when the result is not ok).
std::string RocCurveSvg(const RocResult& result);

// The dot diagram and the criterion plot of the test at `test` (an index
// into result.tests; an out-of-range index, like a result not ok, draws the
// empty frame with a title saying so).
std::string RocDotSvg(const RocResult& result, std::size_t test);
std::string RocCriterionSvg(const RocResult& result, std::size_t test);

// The line styles that tell the tests apart, in order, repeating after the
// last: the stroke-dasharray of each ("" for a solid line).
inline constexpr const char* kRocCurveDashes[] = {"", "8 4", "2 3", "10 3 2 3", "14 5", "2 5"};

}  // namespace kelvara
