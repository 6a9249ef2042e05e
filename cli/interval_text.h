// The "95% Confidence Intervals" section that --ci prints after the report.
#pragma once

#include <span>
#include <string>

#include "kelvara/intervals.h"

namespace kelvara::cli {

// The section, starting with the line end that closes the report's notice
// line and one empty line; CR LF line ends like the report, the last line
// closed as well. One line per statistic: label, estimate, lower, upper and
// method, in fixed-width columns; an interval that is not defined shows "-"
// for its limits and says why after the method.
std::string IntervalsText(std::span<const IntervalRow> rows);

}  // namespace kelvara::cli
