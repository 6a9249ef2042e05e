#include "plan_common.h"

#include <array>
#include <charconv>
#include <cmath>

#include "kelvara/intervals.h"
#include "kelvara/number_format.h"
#include "kelvara/report_json.h"

namespace kelvara::plan_detail {

std::string PercentText(double proportion) {
    return RoundedNumber(proportion * 100);
}

std::string PointsText(double proportion) {
    const std::string percent = PercentText(proportion);
    return percent + (percent == "1" ? " percentage point" : " percentage points");
}

std::string PlainNumber(double v) {
    std::array<char, 40> buffer;  // written by to_chars before it is read
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), v);
    return std::string(buffer.data(), result.ptr);
}

std::string RoundedNumber(double v) {
    return FormatSignificant(v, 6);
}

std::string CountText(std::int64_t n) {
    return FormatResultNumber(static_cast<double>(n), NumberRule::Whole);
}

std::string Patients(std::int64_t n) {
    return CountText(n) + (n == 1 ? " patient" : " patients");
}

std::string_view Are(std::int64_t n) {
    return n == 1 ? "is" : "are";
}

std::string CheckOpenUnit(std::string_view name, double value) {
    if (value > 0 && value < 1) {
        return std::string();
    }
    return "the " + std::string(name) + " must lie strictly between 0 and 1 (it is " +
           PlainNumber(value) + ")";
}

std::string CheckLevel(double level) {
    return CheckOpenUnit("confidence level", level);
}

double PowerQuantile(double power) {
    // The normal point of the level 2 power - 1 is the power's quantile.
    if (power == 0.5) {
        return 0;
    }
    return power > 0.5 ? NormalPointForLevel(2 * power - 1) : -NormalPointForLevel(1 - 2 * power);
}

std::int64_t RoundUp(double v) {
    return static_cast<std::int64_t>(std::ceil(v));
}

void AppendNumberMember(std::string& out, std::string_view name, double v) {
    out += ',';
    AppendJsonMember(out, name, v);
}

void AppendOptionalMember(std::string& out, std::string_view name, std::optional<double> v) {
    if (v) {
        AppendNumberMember(out, name, *v);
        return;
    }
    out += ',';
    AppendJsonString(out, name);
    out += ":null";
}

void AppendTextMember(std::string& out, std::string_view name, std::string_view text) {
    out += ',';
    AppendJsonMember(out, name, text);
}

void CloseWithSentenceAndTable(std::string& out, const std::string& sentence,
                               const ResultTable& table) {
    AppendTextMember(out, "sentence", sentence);
    out += ",\"table\":";
    AppendResultTableJson(out, table);
    out += '}';
}

std::string_view CountKey(PlanProportion proportion) {
    return proportion == PlanProportion::Sensitivity ? "diseased" : "nonDiseased";
}

std::string_view CountWords(PlanProportion proportion) {
    return proportion == PlanProportion::Sensitivity ? "with the disorder" : "without the disorder";
}

}  // namespace kelvara::plan_detail

namespace kelvara {

std::string_view PlanProportionName(PlanProportion proportion) {
    return proportion == PlanProportion::Sensitivity ? "sensitivity" : "specificity";
}

}  // namespace kelvara
