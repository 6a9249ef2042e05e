// The JSON form of one calculation.
#pragma once

#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "kelvara/intervals.h"
#include "kelvara/posttest.h"
#include "kelvara/report.h"

namespace kelvara {

// One JSON object: "messages", "stopped", "totals" (row1, row2, col1, col2,
// total), "entries" (label, text, and for value entries "shown" and "value",
// the unrounded double in shortest round-trip form or null when not finite)
// and "report" (the report text, or null when the check stopped).
std::string CalculationJson(const Calculation& calculation);

// The same, with the confidence intervals of the table: each entry that
// has one also gets "ci", see AppendIntervalJson.
std::string CalculationJson(const Calculation& calculation, std::span<const IntervalRow> intervals);

// The same, stating the options the intervals were computed with once, in a
// "ci" object after "totals": "level", "z" and "method" (the proportion
// method's name).
std::string CalculationJson(const Calculation& calculation, std::span<const IntervalRow> intervals,
                            const IntervalOptions& options);

// The same with the options when `options` is given and, when `posttest` is
// given, the post-test numbers: "posttest" after "report", see
// AppendPostTestJson.
std::string CalculationJson(const Calculation& calculation, std::span<const IntervalRow> intervals,
                            const IntervalOptions* options, const PostTest* posttest);

// The post-test numbers as a JSON object: "pretest", then "positive" and
// "negative", each with "probability", "lower", "upper", "defined" and
// "reason" when not defined, then "ppv" and "npv". Unrounded doubles, null
// when not finite.
void AppendPostTestJson(std::string& out, const PostTest& post);

// One interval as a JSON object: "defined", "method", "lower" and "upper"
// (null when not defined, or for an infinite limit of the number needed to
// treat), "reason" when not defined, and for the number needed to treat
// "spansNoEffect".
void AppendIntervalJson(std::string& out, const IntervalRow& row);

// Appends a JSON string literal for UTF-8 text; invalid bytes become U+FFFD.
void AppendJsonString(std::string& out, std::string_view text);
// Appends a double in shortest round-trip form, or null when it is not finite.
void AppendJsonNumber(std::string& out, double v);
// Appends one member of an object, "name":value, without a separator: a
// number as AppendJsonNumber writes it, or a string.
void AppendJsonMember(std::string& out, std::string_view name, double v);
void AppendJsonMember(std::string& out, std::string_view name, std::string_view text);
// Appends members of numbers, "name":value separated by commas (no comma
// before the first or after the last); null for a value that is missing or
// not finite.
using JsonNumberMember = std::pair<std::string_view, std::optional<double>>;
void AppendJsonNumberMembers(std::string& out, std::initializer_list<JsonNumberMember> members);

}  // namespace kelvara
