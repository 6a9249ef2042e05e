/*
 * Turns numbers into the words of plan sentences, checks inputs, and writes the JSON pieces that
 * the study plans share. Each check returns an empty string when the value is in range, or a
 * sentence naming the bad value, so that callers can chain checks and keep the first message. Each
 * JSON writer puts a comma before its member, so a plan writes its opening brace and first member
 * itself, then appends members, and ends with CloseWithSentenceAndTable, which adds the closing
 * brace.
 */
#include "plan_common.h"

#include <array>
#include <charconv>
#include <cmath>

#include "../common/portable_math.h"
#include "kelvara/intervals.h"
#include "kelvara/number_format.h"
#include "kelvara/report_json.h"

namespace kelvara::plan_detail {

std::string PercentText(double proportion) {
    return RoundedNumber(proportion * 100);
}

std::string PointsText(double proportion) {
    const std::string percent = PercentText(proportion);
    // The formatted text is compared, not the number, so any value that prints as "1" (0.01, or
    // 0.010000000001) takes the singular.
    return percent + (percent == "1" ? " percentage point" : " percentage points");
}

std::string PlainNumber(double v) {
    // With no format argument, to_chars writes the shortest text that reads back to the same
    // double, which takes far fewer than 40 characters.
    std::array<char, 40> buffer;  // written by to_chars before it is read
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), v);
    // result.ptr marks the end of what was written, since to_chars adds no terminating null.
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
    // NaN fails both comparisons and gets the error message; 0 and 1 themselves are rejected.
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
    // Below 1/2 the symmetry quantile(p) = -quantile(1 - p) is used, with 1 - 2p the level for 1 -
    // p: a power of 0.2 gives -NormalPointForLevel(0.6). A power of exactly 1/2 returns 0
    // directly.
    return power > 0.5 ? NormalPointForLevel(2 * power - 1) : -NormalPointForLevel(1 - 2 * power);
}

std::string CheckRatio(double ratio) {
    // Unlike CheckOpenUnit, both bounds are allowed here, and NaN is rejected.
    if (ratio >= 0.001 && ratio <= 1000) {
        return "";
    }
    return "the ratio of patients without the disorder to those with it must lie between "
           "0.001 and 1000 (it is " +
           PlainNumber(ratio) + ")";
}

std::string TooManyPatients(std::string_view advice) {
    return "these values need more than " +
           CountText(static_cast<std::int64_t>(kAucPlanMaxPatients)) + " patients; choose " +
           std::string(advice);
}

std::string CheckRatioAndLevel(double ratio, double level) {
    std::string error = CheckRatio(ratio);
    // The level is checked only when the ratio passes, so a bad ratio hides a bad level.
    return error.empty() ? CheckLevel(level) : error;
}

void AppendCountMembers(std::string& out, std::int64_t diseased, std::int64_t nonDiseased,
                        std::int64_t total, double unroundedDiseased,
                        double unroundedNonDiseased, double unroundedTotal) {
    AppendNumberMember(out, "diseased", static_cast<double>(diseased));
    AppendNumberMember(out, "nonDiseased", static_cast<double>(nonDiseased));
    AppendNumberMember(out, "total", static_cast<double>(total));
    AppendNumberMember(out, "diseasedUnrounded", unroundedDiseased);
    AppendNumberMember(out, "nonDiseasedUnrounded", unroundedNonDiseased);
    AppendNumberMember(out, "totalUnrounded", unroundedTotal);
}

double NormalProbability(double z) {
    // Uses Phi(z) = erfc(-z / sqrt 2) / 2: z = 0 gives 0.5.
    return 0.5 * Erfc(-z / std::sqrt(2.0));
}

std::string RatioWords(double ratio) {
    // Only a ratio of exactly 1 gets the "as many" wording; 1.0000001 prints as "1 patients
    // without the disorder for each with it".
    if (ratio == 1) {
        return "as many patients without the disorder as with it";
    }
    return RoundedNumber(ratio) + " patients without the disorder for each with it";
}

std::string CountsWords(std::int64_t diseased, std::int64_t nonDiseased, std::int64_t total) {
    return Patients(diseased) + " with the disorder and " + CountText(nonDiseased) +
           " without it are needed, " + Patients(total) + " in all";
}

ResultRow CountRow(const std::string& label, std::int64_t count, double unrounded) {
    return {label,
            ResultCell::Number(static_cast<double>(count), NumberRule::Whole),
            {},
            {},
            "",
            "unrounded " + FormatResultNumber(unrounded)};
}

std::int64_t RoundUp(double v) {
    // Whole values stay as they are; 201.70 becomes 202.
    return static_cast<std::int64_t>(std::ceil(v));
}

void AppendNumberMember(std::string& out, std::string_view name, double v) {
    // The leading comma needs an object already opened and holding a member.
    out += ',';
    AppendJsonMember(out, name, v);
}

void AppendOptionalMember(std::string& out, std::string_view name, std::optional<double> v) {
    if (v) {
        AppendNumberMember(out, name, *v);
        return;
    }
    // An absent value is written as null, so the key is present either way.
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
    // This brace closes the object that the plan opened.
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
    // Any value other than Sensitivity is named specificity.
    return proportion == PlanProportion::Sensitivity ? "sensitivity" : "specificity";
}

}  // namespace kelvara
