// What the study plans share: the texts of their sentences and
// messages, and the pieces of their JSON.
#pragma once

#include <algorithm>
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

// "" when the ratio of patients without the disorder to those with it lies
// between 0.001 and 1000, else a sentence saying it does not.
std::string CheckRatio(double ratio);

// The quantile of the standard normal distribution at a power in (0, 1):
// negative below a power of 1/2.
double PowerQuantile(double power);

// The standard normal distribution function.
double NormalProbability(double z);

// The words of a measured test's plan: "as many patients without the
// disorder as with it" or "2 patients without the disorder for each with
// it"; "N patients with the disorder and M without it are needed, T in all".
std::string RatioWords(double ratio);
std::string CountsWords(std::int64_t diseased, std::int64_t nonDiseased, std::int64_t total);
// A row of counted patients, its unrounded value beside it.
ResultRow CountRow(const std::string& label, std::int64_t count, double unrounded);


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

// The patients of a measured test's plan (AucPlan, AucPairedPlan): from the
// unrounded n1, n0 = ratio n1 and their total; then n1 rounded up, n0
// rounded up from ratio times that count, each at least 1.
template <typename Plan>
void SetUnroundedCounts(Plan& plan, double diseased, double ratio) {
    plan.unroundedDiseased = diseased;
    plan.unroundedNonDiseased = ratio * diseased;
    plan.unroundedTotal = diseased + plan.unroundedNonDiseased;
}
template <typename Plan>
void RoundCounts(Plan& plan, double ratio) {
    plan.diseased = std::max<std::int64_t>(1, RoundUp(plan.unroundedDiseased));
    plan.nonDiseased =
        std::max<std::int64_t>(1, RoundUp(ratio * static_cast<double>(plan.diseased)));
    plan.total = plan.diseased + plan.nonDiseased;
}
// Their rows in the plan's table, and their JSON members: "diseased",
// "nonDiseased", "total", then the same with "Unrounded".
template <typename Plan>
void AppendCountRows(ResultTable& table, const Plan& plan) {
    table.rows.push_back(
        CountRow("Patients with the disorder", plan.diseased, plan.unroundedDiseased));
    table.rows.push_back(
        CountRow("Patients without the disorder", plan.nonDiseased, plan.unroundedNonDiseased));
    table.rows.push_back(CountRow("Patients to recruit", plan.total, plan.unroundedTotal));
}
void AppendCountMembers(std::string& out, std::int64_t diseased, std::int64_t nonDiseased,
                        std::int64_t total, double unroundedDiseased,
                        double unroundedNonDiseased, double unroundedTotal);
template <typename Plan>
void AppendCountMembers(std::string& out, const Plan& plan) {
    AppendCountMembers(out, plan.diseased, plan.nonDiseased, plan.total, plan.unroundedDiseased,
                       plan.unroundedNonDiseased, plan.unroundedTotal);
}
// "these values need more than 1,000,000,000,000 patients; choose " and the
// advice: for a measured test's plan that would need more than
// kAucPlanMaxPatients.
std::string TooManyPatients(std::string_view advice);
// "" when the ratio and the level are in range, else the first sentence
// saying which is not.
std::string CheckRatioAndLevel(double ratio, double level);

}  // namespace kelvara::plan_detail
