// The "95% Confidence Intervals" section that --ci prints after the report.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "kelvara/intervals.h"

namespace kelvara::cli {

// A limit or estimate as the section shows it: four decimals, or four in
// scientific notation from ten million on.
std::string FormatLimit(double v);

// What the section adds after the method: why the interval is not defined,
// or for a number needed to treat that spans no effect how to read it; empty
// otherwise.
std::string IntervalNote(const IntervalRow& row);

// The texts of a row of the intervals or the post-test section as those
// sections write them: the estimate, "-" for the limits of an interval that
// is not defined (and "" for a post-test row that has none), and the note.
struct RowCells {
    std::string estimate;
    std::string lower;
    std::string upper;
    std::string note;
};
RowCells IntervalRowCells(const IntervalRow& row);

// The section, starting with the line end that closes the report's notice
// line and one empty line; CR LF line ends like the report, the last line
// closed as well. One line per statistic: label, estimate, lower, upper and
// method, in fixed-width columns; an interval that is not defined shows "-"
// for its limits and says why after the method. The heading names the
// options' level, the line below it z and, other than Wilson's, the
// proportion method; `rows` must have been computed with the same options.
std::string IntervalsText(std::span<const IntervalRow> rows, const IntervalOptions& options = {});

}  // namespace kelvara::cli
