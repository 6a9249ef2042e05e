// Enough patients to estimate a sensitivity and a specificity to a chosen
// precision (Buderer 1996): z^2 p (1 - p) / e^2 patients with (or without)
// the disorder, divided by the prevalence (or 1 - prevalence) for the
// patients to recruit.
#include <algorithm>
#include <string>

#include "kelvara/intervals.h"
#include "kelvara/plan.h"
#include "kelvara/report_json.h"
#include "plan_common.h"

namespace kelvara {

namespace {

using plan_detail::CountText;
using plan_detail::PercentText;

PrecisionArm ComputeArm(double z, double p, double halfWidth, double share) {
    PrecisionArm arm;
    arm.unrounded = z * z * p * (1 - p) / (halfWidth * halfWidth);
    arm.needed = plan_detail::RoundUp(arm.unrounded);
    arm.unroundedTotal = arm.unrounded / share;
    arm.total = plan_detail::RoundUp(arm.unroundedTotal);
    return arm;
}

// Shown in a row's note, so a reader can see how far RoundUp moved the whole count from the
// formula's value.
std::string UnroundedNote(double v) {
    return "unrounded " + FormatResultNumber(v);
}

// Adds two rows per arm: the patients needed with (or without) the disorder, then the patients to
// recruit to get them. Each row carries its unrounded value as a note.
void AddArmRows(ResultTable& table, const PrecisionArm& arm, PlanProportion proportion) {
    const std::string name(PlanProportionName(proportion));
    table.rows.push_back({"Patients " + std::string(plan_detail::CountWords(proportion)),
                          ResultCell::Number(static_cast<double>(arm.needed), NumberRule::Whole),
                          {},
                          {},
                          "",
                          UnroundedNote(arm.unrounded)});
    table.rows.push_back({"Patients to recruit for the " + name,
                          ResultCell::Number(static_cast<double>(arm.total), NumberRule::Whole),
                          {},
                          {},
                          "",
                          UnroundedNote(arm.unroundedTotal)});
}

}  // namespace

// Returns the first problem found, or an empty text when every check passes. The checks run in a
// fixed order: the two proportions, then the prevalence, the half-width and the level. At least
// one of the two proportions must be given. The half-width test is written negated, so a NaN
// half-width also fails it.
std::string ValidatePrecisionPlan(const PrecisionPlanInput& input) {
    if (!input.sensitivity && !input.specificity) {
        return "give the expected sensitivity, the expected specificity or both";
    }
    std::string error;
    if (input.sensitivity) {
        error = plan_detail::CheckOpenUnit("expected sensitivity", *input.sensitivity);
    }
    if (error.empty() && input.specificity) {
        error = plan_detail::CheckOpenUnit("expected specificity", *input.specificity);
    }
    if (error.empty()) {
        error = plan_detail::CheckOpenUnit("prevalence", input.prevalence);
    }
    if (error.empty() && !(input.halfWidth > 0 && input.halfWidth < 1)) {
        error = "the half-width must be greater than 0 and less than 1 (it is " +
                plan_detail::PlainNumber(input.halfWidth) + ")";
    }
    if (error.empty()) {
        error = plan_detail::CheckLevel(input.level);
    }
    return error;
}

// `error` may be null, as when the plot samples many half-widths and only wants to know whether a
// plan exists. On failure the message is moved into `*error` and no plan is returned.
std::optional<PrecisionPlan> PlanPrecision(const PrecisionPlanInput& input, std::string* error) {
    std::string problem = ValidatePrecisionPlan(input);
    if (!problem.empty()) {
        if (error != nullptr) {
            *error = std::move(problem);
        }
        return std::nullopt;
    }
    PrecisionPlan plan;
    plan.input = input;
    // The same z feeds both arms and is echoed in the table, the sentence and the JSON.
    plan.z = ZForLevel(input.level);
    if (input.sensitivity) {
        // Patients with the disorder are a `prevalence` share of the recruits, so that share
        // scales the sensitivity's count up to recruits.
        plan.sensitivity =
            ComputeArm(plan.z, *input.sensitivity, input.halfWidth, input.prevalence);
        plan.total = plan.sensitivity->total;
    }
    if (input.specificity) {
        // Patients without the disorder are the remaining 1 − prevalence share; with prevalence
        // 0.2 the divisor is 0.8. When both arms are planned, the total is the larger recruit
        // count, so one recruitment is enough for both.
        plan.specificity =
            ComputeArm(plan.z, *input.specificity, input.halfWidth, 1 - input.prevalence);
        plan.total = std::max(plan.total, plan.specificity->total);
    }
    return plan;
}

ResultTable PrecisionPlanTable(const PrecisionPlan& plan) {
    ResultTable table;
    table.key = "plan";
    table.heading = "Study Size for Precision";
    table.conditions = "z = " + plan_detail::PlainNumber(plan.z) + " (" +
                       LevelPercentText(plan.input.level) + "%), half-width " +
                       plan_detail::PlainNumber(plan.input.halfWidth) + ", prevalence " +
                       plan_detail::PlainNumber(plan.input.prevalence) + " (Buderer 1996)";
    table.methodColumn = false;
    table.limitColumns = false;
    if (plan.sensitivity) {
        AddArmRows(table, *plan.sensitivity, PlanProportion::Sensitivity);
    }
    if (plan.specificity) {
        AddArmRows(table, *plan.specificity, PlanProportion::Specificity);
    }
    // The combined row appears only when both arms were planned; with a single arm, that arm's
    // recruit row is already the answer.
    if (plan.sensitivity && plan.specificity) {
        table.rows.push_back(
            {"Patients to recruit",
             ResultCell::Number(static_cast<double>(plan.total), NumberRule::Whole),
             {},
             {},
             "",
             "the larger, enough for both"});
    }
    return table;
}

std::string PrecisionPlanSentence(const PrecisionPlan& plan) {
    using plan_detail::Are;
    using plan_detail::Patients;
    const PrecisionPlanInput& in = plan.input;
    const std::string within = " to within \u00b1" + plan_detail::PointsText(in.halfWidth) +
                               " with " + LevelPercentText(in.level) + "% confidence, ";
    const std::string prevalence = "at a prevalence of " + PercentText(in.prevalence) + "%, ";
    const std::string recruit = " to be recruited";
    // Validation guarantees at least one arm, so when either is missing the other one is present
    // and is dereferenced here.
    if (!plan.sensitivity || !plan.specificity) {
        const bool sensitivity = plan.sensitivity.has_value();
        const PrecisionArm& arm = sensitivity ? *plan.sensitivity : *plan.specificity;
        const PlanProportion proportion =
            sensitivity ? PlanProportion::Sensitivity : PlanProportion::Specificity;
        return "To estimate a " + std::string(PlanProportionName(proportion)) + " of " +
               PercentText(sensitivity ? *in.sensitivity : *in.specificity) + "%" + within +
               Patients(arm.needed) + " " + std::string(plan_detail::CountWords(proportion)) + " " +
               std::string(Are(arm.needed)) + " needed; " + prevalence + Patients(arm.total) + " " +
               std::string(Are(arm.total)) + recruit + " (Buderer 1996).";
    }
    return "To estimate a sensitivity of " + PercentText(*in.sensitivity) +
           "% and a specificity of " + PercentText(*in.specificity) + "%" + within +
           Patients(plan.sensitivity->needed) + " with the disorder and " +
           CountText(plan.specificity->needed) + " without it are needed; " + prevalence +
           Patients(plan.sensitivity->total) + " " + std::string(Are(plan.sensitivity->total)) +
           recruit + " for the sensitivity and " + CountText(plan.specificity->total) +
           " for the specificity, so " + Patients(plan.total) + " " + std::string(Are(plan.total)) +
           recruit + " (Buderer 1996).";
}

// The member names "width" and "level" are the same names the request's inputs are read by, so the
// input can be sent back as given. An arm that was not planned gives no value for its counts,
// through the `count` helper.
void AppendPrecisionPlanJson(std::string& out, const PrecisionPlan& plan) {
    const auto count = [](const std::optional<PrecisionArm>& arm, bool total) {
        return arm ? std::optional<double>(static_cast<double>(total ? arm->total : arm->needed))
                   : std::nullopt;
    };
    out += "{\"plan\":\"precision\"";
    plan_detail::AppendOptionalMember(out, "sensitivity", plan.input.sensitivity);
    plan_detail::AppendOptionalMember(out, "specificity", plan.input.specificity);
    plan_detail::AppendNumberMember(out, "prevalence", plan.input.prevalence);
    plan_detail::AppendNumberMember(out, "width", plan.input.halfWidth);
    plan_detail::AppendNumberMember(out, "level", plan.input.level);
    plan_detail::AppendNumberMember(out, "z", plan.z);
    plan_detail::AppendOptionalMember(out, "diseased", count(plan.sensitivity, false));
    plan_detail::AppendOptionalMember(out, "nonDiseased", count(plan.specificity, false));
    plan_detail::AppendOptionalMember(out, "totalForSensitivity", count(plan.sensitivity, true));
    plan_detail::AppendOptionalMember(out, "totalForSpecificity", count(plan.specificity, true));
    plan_detail::AppendNumberMember(out, "total", static_cast<double>(plan.total));
    // The sentence and table are rebuilt here from the plan, so the JSON, the sentence and the
    // table all come from the same counts.
    plan_detail::CloseWithSentenceAndTable(out, PrecisionPlanSentence(plan),
                                           PrecisionPlanTable(plan));
}

}  // namespace kelvara
