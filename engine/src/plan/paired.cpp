// Enough patients to detect a difference between the sensitivities (or the
// specificities) of two tests done on the same patients, with McNemar's
// test (Connor 1987): among the patients counted, with psi the proportion of
// pairs on which the tests disagree and delta the difference,
// n = (z_a sqrt(psi) + z_b sqrt(psi - delta^2))^2 / delta^2.
#include <algorithm>
#include <cmath>
#include <string>

#include "kelvara/intervals.h"
#include "kelvara/plan.h"
#include "kelvara/report_json.h"
#include "plan_common.h"

namespace kelvara {

namespace {

using plan_detail::CountText;
using plan_detail::PercentText;
using plan_detail::PlainNumber;

// The discordant pairs are those positive on one test alone: with p1 and p2
// the tests' values, those positive on the second alone are at most
// min(1 - p1, p2), on the first alone at most min(p1, 1 - p2); their
// difference is p2 - p1.
double MostDiscordant(double p1, double p2) {
    // Worked: p1 = 0.8 and p2 = 0.9 give min(0.2, 0.9) + min(0.8, 0.1) = 0.3.
    return std::min(1 - p1, p2) + std::min(p1, 1 - p2);
}

double AssumedDiscordant(double p1, double p2) {
    // The chance that the tests disagree when they err independently: 0.8 and 0.9 give 0.08 + 0.18
    // = 0.26. This always lies between |p2 - p1| and MostDiscordant: it exceeds the difference by
    // 2 p1 (1 - p2) when p2 > p1, and each of its products is at most the matching minimum. That
    // is why an assumed value needs no CheckDiscordant.
    return p1 * (1 - p2) + p2 * (1 - p1);
}

std::string CheckDiscordant(const PairedPlanInput& input, const std::string& name) {
    // Called only when discordant holds a value and both test values have passed the earlier
    // checks.
    const double psi = *input.discordant;
    std::string error = plan_detail::CheckOpenUnit("proportion of discordant pairs", psi);
    const double difference = std::fabs(input.second - input.first);
    // The lower bound also keeps psi - delta^2 non-negative under the square root in PlanPaired,
    // because |delta| < 1 makes delta^2 < |delta|. With 0.8 and 0.9, a psi of 0.05 is rejected
    // here.
    if (error.empty() && psi < difference) {
        error = "the proportion of discordant pairs (" + PlainNumber(psi) +
                ") cannot be below the difference between the " + name + " values (" +
                plan_detail::RoundedNumber(difference) + "), which is made of discordant pairs";
    }
    const double most = MostDiscordant(input.first, input.second);
    // With 0.8 and 0.9, a psi of 0.35 is rejected here, as 0.3 is the most.
    if (error.empty() && psi > most) {
        error = "the proportion of discordant pairs (" + PlainNumber(psi) + ") cannot exceed " +
                plan_detail::RoundedNumber(most) + ", the most these " + name + " values allow";
    }
    return error;
}

}  // namespace

// Checks run in order and only the first message is kept; an empty string means the plan can be
// computed. The test values are checked before the discordant proportion, so the bounds are
// computed from values in (0, 1).
std::string ValidatePairedPlan(const PairedPlanInput& input) {
    const std::string name(PlanProportionName(input.proportion));
    std::string error = plan_detail::CheckOpenUnit(name + " of the first test", input.first);
    if (error.empty()) {
        error = plan_detail::CheckOpenUnit(name + " of the second test", input.second);
    }
    // Equal values would make delta^2 zero, and PlanPaired divides by it.
    if (error.empty() && input.first == input.second) {
        error = "the two tests' " + name + " values must differ (both are " +
                PlainNumber(input.first) + ")";
    }
    if (error.empty() && input.discordant) {
        error = CheckDiscordant(input, name);
    }
    if (error.empty()) {
        error = plan_detail::CheckOpenUnit("power", input.power);
    }
    if (error.empty()) {
        error = plan_detail::CheckOpenUnit("prevalence", input.prevalence);
    }
    if (error.empty()) {
        error = plan_detail::CheckLevel(input.level);
    }
    return error;
}

std::optional<PairedPlan> PlanPaired(const PairedPlanInput& input, std::string* error) {
    std::string problem = ValidatePairedPlan(input);
    if (!problem.empty()) {
        // The pointer may be null when the caller needs no message.
        if (error != nullptr) {
            *error = std::move(problem);
        }
        return std::nullopt;
    }
    PairedPlan plan;
    plan.input = input;
    // This difference is signed so the table can show second minus first; the size depends only on
    // its square.
    plan.difference = input.second - input.first;
    plan.discordantAssumed = !input.discordant;
    // value_or computes the assumed value even when one was given, but then ignores it.
    plan.discordant = input.discordant.value_or(AssumedDiscordant(input.first, input.second));
    plan.zAlpha = ZForLevel(input.level);
    plan.zBeta = plan_detail::PowerQuantile(input.power);
    const double delta2 = plan.difference * plan.difference;
    // PowerQuantile is negative for a power below 1/2, which can make the sum negative. Clamping
    // it to 0 gives a size of 0, rather than a positive size from squaring a negative sum. Worked
    // with z values of 1.96 and 0.8416, p1 0.8, p2 0.9 and the assumed psi 0.26: 1.96 * 0.5099 +
    // 0.8416 * 0.5 = 1.4202.
    const double sum = std::max(0.0, plan.zAlpha * std::sqrt(plan.discordant) +
                                         plan.zBeta * std::sqrt(plan.discordant - delta2));
    // Continuing the example: 1.4202^2 / 0.01 = 201.70, so 202 patients are needed.
    plan.unrounded = sum * sum / delta2;
    plan.needed = plan_detail::RoundUp(plan.unrounded);
    // The counted patients are the diseased for sensitivity and the non-diseased for specificity,
    // and prevalence in (0, 1) keeps this share non-zero.
    const double share =
        input.proportion == PlanProportion::Sensitivity ? input.prevalence : 1 - input.prevalence;
    // The unrounded count is divided, not the rounded one: at a prevalence of 0.2 for sensitivity,
    // 201.70 / 0.2 = 1008.5 gives 1009, not 1010.
    plan.unroundedTotal = plan.unrounded / share;
    plan.total = plan_detail::RoundUp(plan.unroundedTotal);
    return plan;
}

ResultTable PairedPlanTable(const PairedPlan& plan) {
    const PairedPlanInput& in = plan.input;
    const std::string name(PlanProportionName(in.proportion));
    ResultTable table;
    table.key = "plan";
    table.heading = "Study Size for Comparing Two Tests";
    // The significance is shown as 1 - level, so a level of 0.95 reads "5%".
    table.conditions = "McNemar's test, two-sided at " + PercentText(1 - in.level) +
                       "% (z = " + PlainNumber(plan.zAlpha) + "), power " + PlainNumber(in.power) +
                       " (z = " + PlainNumber(plan.zBeta) + "), prevalence " +
                       PlainNumber(in.prevalence) + " (Connor 1987)";
    table.methodColumn = false;
    table.limitColumns = false;
    const auto whole = [](std::int64_t n) {
        return ResultCell::Number(static_cast<double>(n), NumberRule::Whole);
    };
    table.rows.push_back({"Difference in " + name,
                          ResultCell::Number(plan.difference),
                          {},
                          {},
                          "",
                          "second test minus first"});
    table.rows.push_back(
        {"Discordant pairs",
         ResultCell::Number(plan.discordant),
         {},
         {},
         "",
         plan.discordantAssumed ? "assumed: the tests err independently" : "given"});
    table.rows.push_back({"Patients " + std::string(plan_detail::CountWords(in.proportion)),
                          whole(plan.needed),
                          {},
                          {},
                          "",
                          "unrounded " + FormatResultNumber(plan.unrounded)});
    table.rows.push_back({"Patients to recruit",
                          whole(plan.total),
                          {},
                          {},
                          "",
                          "unrounded " + FormatResultNumber(plan.unroundedTotal)});
    return table;
}

std::string PairedPlanSentence(const PairedPlan& plan) {
    const PairedPlanInput& in = plan.input;
    const std::string name(PlanProportionName(in.proportion));
    const std::string words(plan_detail::CountWords(in.proportion));
    std::string sentence = "To detect a difference of " +
                           plan_detail::PointsText(std::fabs(plan.difference)) + " between " +
                           name + " values of " + PercentText(in.first) + "% and " +
                           PercentText(in.second) +
                           "% of two tests done on the same patients, with McNemar's test at "
                           "the two-sided " +
                           PercentText(1 - in.level) + "% level and a power of " +
                           PercentText(in.power) + "%, and " + PercentText(plan.discordant) +
                           "% of the patients " + words + " expected to have discordant results";
    if (plan.discordantAssumed) {
        sentence += " (as if the tests erred independently of each other)";
    }
    // Patients and Are both use the count, so one patient "is" needed and 202 patients "are".
    return sentence + ", " + plan_detail::Patients(plan.needed) + " " + words + " " +
           std::string(plan_detail::Are(plan.needed)) + " needed; at a prevalence of " +
           PercentText(in.prevalence) + "%, " + plan_detail::Patients(plan.total) + " " +
           std::string(plan_detail::Are(plan.total)) + " to be recruited (Connor 1987).";
}

void AppendPairedPlanJson(std::string& out, const PairedPlan& plan) {
    const PairedPlanInput& in = plan.input;
    const std::string name(PlanProportionName(in.proportion));
    // The JSON object is opened with its first member, which the comma-led members below rely on.
    out += "{\"plan\":\"paired\"";
    plan_detail::AppendTextMember(out, "proportion", name);
    plan_detail::AppendNumberMember(out, name, in.first);
    // The keys are "sensitivity" and "sensitivity2", or the specificity pair, the same names
    // ReadPairedPlanInput reads.
    plan_detail::AppendNumberMember(out, name + "2", in.second);
    plan_detail::AppendNumberMember(out, "power", in.power);
    plan_detail::AppendNumberMember(out, "prevalence", in.prevalence);
    plan_detail::AppendNumberMember(out, "level", in.level);
    plan_detail::AppendNumberMember(out, "difference", plan.difference);
    plan_detail::AppendNumberMember(out, "discordant", plan.discordant);
    out += ",\"discordantAssumed\":";
    out += plan.discordantAssumed ? "true" : "false";
    // The rounded counts alone go into the JSON; the unrounded ones appear only in the table's
    // notes.
    plan_detail::AppendNumberMember(out, plan_detail::CountKey(in.proportion),
                                    static_cast<double>(plan.needed));
    plan_detail::AppendNumberMember(out, "total", static_cast<double>(plan.total));
    // This call adds the closing brace, so no member can follow it.
    plan_detail::CloseWithSentenceAndTable(out, PairedPlanSentence(plan), PairedPlanTable(plan));
}

}  // namespace kelvara
