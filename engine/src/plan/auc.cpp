// Enough patients for the area under a measured test's ROC curve, with
// n0 = ratio n1 patients without the disorder for n1 with it:
//   - to within a half-width W: the n1 at which z times Hanley & McNeil's
//     (1982) standard error is W, from the quadratic that the variance makes
//     of n1 when n0 = ratio n1;
//   - with power B to show the area above A0 (Obuchowski & McClish 1997):
//     n1 = (z_a sqrt(V(A0)) + z_b sqrt(V(A)))^2 / (A - A0)^2, with V the
//     binormal variance function.
// Both round n1 up from its unrounded value, and n0 up from ratio times
// that count.
#include <algorithm>
#include <cmath>
#include <string>

#include "../common/portable_math.h"
#include "kelvara/intervals.h"
#include "kelvara/plan.h"
#include "kelvara/report_json.h"
#include "plan_common.h"

namespace kelvara {

namespace {

using plan_detail::NormalProbability;
using plan_detail::PercentText;
using plan_detail::RatioWords;
using plan_detail::PlainNumber;
using plan_detail::RoundedNumber;

// Hanley & McNeil's variance as (c0 + c1 n1 + c2 n0) / (n1 n0).
struct HanleyMcNeilTerms {
    double c0 = 0;  // A (1 - A) - (Q1 - A^2) - (Q2 - A^2), never negative
    double c1 = 0;  // Q1 - A^2
    double c2 = 0;  // Q2 - A^2
};

HanleyMcNeilTerms TermsOf(double auc) {
    const double a2 = auc * auc;
    const double q1 = auc / (2 - auc);
    const double q2 = 2 * a2 / (1 + auc);
    HanleyMcNeilTerms terms;
    terms.c1 = q1 - a2;
    terms.c2 = q2 - a2;
    terms.c0 = auc * (1 - auc) - terms.c1 - terms.c2;
    return terms;
}

// The n1 at which z SE = W with n0 = ratio n1: the positive root of
// t ratio n1^2 - (c1 + ratio c2) n1 - c0 = 0, t = (W / z)^2.
double WidthDiseased(const AucPlanInput& in, double z) {
    // Setting z^2 (c0 + c1 n1 + c2 ratio n1) / (ratio n1^2) equal to W^2 gives the quadratic.
    // Since c0 is not negative and the leading term is positive, the root with the plus sign is
    // the positive one.
    const HanleyMcNeilTerms terms = TermsOf(in.auc);
    const double t = (in.halfWidth / z) * (in.halfWidth / z);
    const double quadratic = t * in.ratio;
    const double linear = terms.c1 + in.ratio * terms.c2;
    // For A = 0.8, W = 0.05, z = 1.96 and ratio 1: t = 0.00065077 and linear = 0.097778. The root
    // is (0.097778 + 0.098603) / 0.0013015, about 150.9, which rounding turns into 151.
    return (linear + std::sqrt(linear * linear + 4 * quadratic * terms.c0)) / (2 * quadratic);
}

// v0 is the variance at the minimal area and va the one at the expected area, and PlanAuc passes
// them in that order. The clamp stops a negative sum, which only a negative zBeta can give, from
// squaring into a positive count. Validation keeps the difference above zero.
double PowerDiseased(const AucPlanInput& in, double zAlpha, double zBeta, double v0, double va) {
    const double sum = std::max(0.0, zAlpha * std::sqrt(v0) + zBeta * std::sqrt(va));
    const double difference = in.auc - in.minimum;
    return sum * sum / (difference * difference);
}

// The power reached with n1 patients with the disorder.
double PowerAt(const AucPlan& plan, double diseased) {
    // This inverts the count formula: power = Phi((sqrt(n1) (A - A0) - z_a sqrt(V0)) / sqrt(VA)).
    // When the sum was not clamped, the argument at the unrounded n1 is exactly z_b, so rounding
    // up can only add power.
    const double shift = std::sqrt(diseased) * (plan.input.auc - plan.input.minimum);
    return NormalProbability((shift - plan.zAlpha * std::sqrt(plan.varianceMinimum)) /
                             std::sqrt(plan.varianceExpected));
}

}  // namespace

// The numerator is the published form, equal to c0 + c1 n1 + c2 n0, and the max keeps a negative
// numerator out of the square root. For A = 0.8 and n1 = n0 = 151: 14.827 / 22801 gives an SE of
// 0.02550, and times 1.96 that is 0.04998, just inside W = 0.05.
double HanleyMcNeilStandardError(double auc, double diseased, double nonDiseased) {
    const HanleyMcNeilTerms terms = TermsOf(auc);
    const double numerator =
        auc * (1 - auc) + (diseased - 1) * terms.c1 + (nonDiseased - 1) * terms.c2;
    return std::sqrt(std::max(0.0, numerator) / (diseased * nonDiseased));
}

// The result is n1 times the variance; PowerDiseased and PowerAt divide by n1 through the squared
// shift. Where a is 0 this gives 0.0099 (8 + 8 / R), which is 0.1584 at R = 1.
double BinormalAucVariance(double auc, double ratio) {
    const double a = 1.414 * plan_detail::PowerQuantile(auc);
    const double a2 = a * a;
    return 0.0099 * Exp(-a2 / 2) * ((5 * a2 + 8) + (a2 + 8) / ratio);
}

// Each check runs only while no earlier one has failed, so the first failure is the one reported.
// The width goal skips the minimal area and the power, and ratio and level are checked last for
// both goals.
std::string ValidateAucPlan(const AucPlanInput& input) {
    std::string error = plan_detail::CheckOpenUnit("expected area", input.auc);
    const bool width = input.goal == AucPlanGoal::Width;
    // The negated form makes a NaN half-width fail as well.
    if (error.empty() && width && !(input.halfWidth > 0 && input.halfWidth < 1)) {
        error = "the half-width must be greater than 0 and less than 1 (it is " +
                PlainNumber(input.halfWidth) + ")";
    }
    if (error.empty() && !width) {
        error = plan_detail::CheckOpenUnit("minimal area", input.minimum);
    }
    // A strictly positive difference is needed because PowerDiseased divides by its square.
    if (error.empty() && !width && !(input.auc > input.minimum)) {
        error = "the expected area (" + PlainNumber(input.auc) +
                ") must exceed the minimal area (" + PlainNumber(input.minimum) + ")";
    }
    if (error.empty() && !width) {
        error = plan_detail::CheckOpenUnit("power", input.power);
    }
    if (error.empty()) {
        error = plan_detail::CheckRatioAndLevel(input.ratio, input.level);
    }
    return error;
}

// Validation comes first, then the unrounded counts for the chosen goal, then the patient limit,
// then rounding, then the value reached. On any problem the message goes to error only when error
// is not null, and nothing is returned.
std::optional<AucPlan> PlanAuc(const AucPlanInput& input, std::string* error) {
    std::string problem = ValidateAucPlan(input);
    AucPlan plan;
    plan.input = input;
    plan.zAlpha = ZForLevel(input.level);
    if (problem.empty()) {
        if (input.goal == AucPlanGoal::Width) {
            plan_detail::SetUnroundedCounts(plan, WidthDiseased(input, plan.zAlpha), input.ratio);
        } else {
            plan.zBeta = plan_detail::PowerQuantile(input.power);
            plan.varianceExpected = BinormalAucVariance(input.auc, input.ratio);
            plan.varianceMinimum = BinormalAucVariance(input.minimum, input.ratio);
            plan_detail::SetUnroundedCounts(plan,
                                            PowerDiseased(input, plan.zAlpha, plan.zBeta,
                                                          plan.varianceMinimum,
                                                          plan.varianceExpected),
                                            input.ratio);
        }
        // Written negated so that a NaN or infinite total is refused as well.
        if (!(plan.unroundedTotal <= kAucPlanMaxPatients)) {
            problem = plan_detail::TooManyPatients(
                input.goal == AucPlanGoal::Width ? "a wider half-width"
                                                 : "a minimal area further from the expected one");
        }
    }
    if (!problem.empty()) {
        if (error != nullptr) {
            *error = std::move(problem);
        }
        return std::nullopt;
    }
    // Counts are rounded only for plans that passed the limit. Both the reached value below and
    // the report use these rounded counts.
    plan_detail::RoundCounts(plan, input.ratio);
    const auto n1 = static_cast<double>(plan.diseased);
    // For the width goal this is z times the standard error at the rounded counts, the half-width
    // actually reached. For the power goal it is the power at the rounded n1.
    plan.reached = input.goal == AucPlanGoal::Width
                       ? plan.zAlpha * HanleyMcNeilStandardError(
                                           input.auc, n1, static_cast<double>(plan.nonDiseased))
                       : PowerAt(plan, n1);
    return plan;
}

// Both goals share the count rows. The conditions line names the method behind each goal, and the
// last row holds the value reached under a label that matches the goal.
ResultTable AucPlanTable(const AucPlan& plan) {
    const AucPlanInput& in = plan.input;
    const bool width = in.goal == AucPlanGoal::Width;
    ResultTable table;
    table.key = "plan";
    table.heading = "Study Size for the Area under the ROC Curve";
    // This suffix is shared by both conditions strings.
    const std::string ratio = ", " + PlainNumber(in.ratio) + " without the disorder per patient with it";
    if (width) {
        table.conditions = "z = " + PlainNumber(plan.zAlpha) + " (" + LevelPercentText(in.level) +
                           "%), expected area " + PlainNumber(in.auc) + ", half-width " +
                           PlainNumber(in.halfWidth) + ratio + " (Hanley & McNeil 1982)";
    } else {
        table.conditions = "two-sided at " + PercentText(1 - in.level) + "% (z = " +
                           PlainNumber(plan.zAlpha) + "), power " + PlainNumber(in.power) +
                           " (z = " + PlainNumber(plan.zBeta) + "), expected area " +
                           PlainNumber(in.auc) + " against " + PlainNumber(in.minimum) + ratio +
                           " (Obuchowski & McClish 1997)";
    }
    table.methodColumn = false;
    table.limitColumns = false;
    plan_detail::AppendCountRows(table, plan);
    table.rows.push_back({width ? "Half-width reached" : "Power reached",
                          ResultCell::Number(plan.reached),
                          {},
                          {},
                          "",
                          "with the counts above"});
    return table;
}

// The counts in the sentence come from the rounded plan, so they match the table's count rows.
std::string AucPlanSentence(const AucPlan& plan) {
    const AucPlanInput& in = plan.input;
    if (in.goal == AucPlanGoal::Width) {
        return "To estimate an area under the ROC curve of " + RoundedNumber(in.auc) +
               " to within \u00b1" + RoundedNumber(in.halfWidth) + " with " +
               LevelPercentText(in.level) + "% confidence, with " + RatioWords(in.ratio) + ", " +
               plan_detail::CountsWords(plan.diseased, plan.nonDiseased, plan.total) + " (Hanley & McNeil 1982).";
    }
    return "To show that an area under the ROC curve expected to be " + RoundedNumber(in.auc) +
           " exceeds " + RoundedNumber(in.minimum) + ", at the two-sided " +
           PercentText(1 - in.level) + "% level with a power of " + PercentText(in.power) +
           "% and " + RatioWords(in.ratio) + ", " + plan_detail::CountsWords(plan.diseased, plan.nonDiseased, plan.total) +
           " (Obuchowski & McClish 1997).";
}

// The object opened here is closed by CloseWithSentenceAndTable, so the JSON carries the same
// sentence and table as the report.
void AppendAucPlanJson(std::string& out, const AucPlan& plan) {
    const AucPlanInput& in = plan.input;
    const bool width = in.goal == AucPlanGoal::Width;
    // For members that do not belong to the goal, this gives nullopt instead of the value.
    const auto when = [](bool given, double v) {
        return given ? std::optional<double>(v) : std::nullopt;
    };
    out += "{\"plan\":\"auc\"";
    plan_detail::AppendTextMember(out, "goal", width ? "width" : "power");
    plan_detail::AppendNumberMember(out, "auc", in.auc);
    plan_detail::AppendOptionalMember(out, "width", when(width, in.halfWidth));
    plan_detail::AppendOptionalMember(out, "power", when(!width, in.power));
    plan_detail::AppendOptionalMember(out, "minimum", when(!width, in.minimum));
    plan_detail::AppendNumberMember(out, "ratio", in.ratio);
    plan_detail::AppendNumberMember(out, "level", in.level);
    plan_detail::AppendNumberMember(out, "z", plan.zAlpha);
    plan_detail::AppendCountMembers(out, plan);
    // The key changes with the goal, just as the table row's label does.
    plan_detail::AppendNumberMember(out, width ? "halfWidthReached" : "powerReached",
                                    plan.reached);
    plan_detail::CloseWithSentenceAndTable(out, AucPlanSentence(plan), AucPlanTable(plan));
}

}  // namespace kelvara
