// What the three study plans share: the texts of their sentences and
// messages, and the pieces of their JSON.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "kelvara/plan.h"

namespace kelvara::plan_detail {

// A proportion as a percentage without the sign, to six significant digits:
// 0.9 is "90", 0.925 "92.5", 0.07 "7" (not 7.000000000000001).
std::string PercentText(double proportion);
// "5 percentage points", "1 percentage point", "2.5 percentage points".
std::string PointsText(double proportion);
// A number as it was most likely typed: the shortest form that reads back.
std::string PlainNumber(double v);
// A computed value to six significant digits: 0.1 for 0.09999999999999998.
std::string RoundedNumber(double v);
// "1 patient", "1,383 patients"; and the verb that goes with it, "is" or
// "are".
std::string Patients(std::int64_t n);
std::string_view Are(std::int64_t n);
// A count with its thousands separated: "1,383".
std::string CountText(std::int64_t n);

// "" when `value` lies strictly between 0 and 1, else "the NAME must lie
// strictly between 0 and 1 (it is VALUE)".
std::string CheckOpenUnit(std::string_view name, double value);
// The same for the confidence level, in the words of the other checks.
std::string CheckLevel(double level);

// The quantile of the standard normal distribution at a power in (0, 1):
// negative below a power of 1/2.
double PowerQuantile(double power);

// The smallest whole number not below `v`, for a finite v >= 0.
std::int64_t RoundUp(double v);

// JSON members, each preceded by a comma: ,"name":value.
void AppendNumberMember(std::string& out, std::string_view name, double v);
void AppendOptionalMember(std::string& out, std::string_view name, std::optional<double> v);
void AppendTextMember(std::string& out, std::string_view name, std::string_view text);
// The end of a plan's object: ,"sentence":"...","table":{...}}.
void CloseWithSentenceAndTable(std::string& out, const std::string& sentence,
                               const ResultTable& table);

// The name of the count of patients a proportion is about, in JSON:
// "diseased" or "nonDiseased"; and in words: "with the disorder" or
// "without the disorder".
std::string_view CountKey(PlanProportion proportion);
std::string_view CountWords(PlanProportion proportion);

}  // namespace kelvara::plan_detail
