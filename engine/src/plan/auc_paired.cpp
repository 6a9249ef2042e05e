// Enough patients to show that two measured tests done on the same patients
// differ in the area under their ROC curves (Obuchowski & McClish 1997).
//
// Each test's curve is binormal with equal spreads: a = sqrt(2) z(A), b = 1,
// so that its area is exactly A. With R = n0 / n1 and r the correlation of
// the two tests' results within each group of patients, the area's
// derivatives f = dA/da and g = dA/db, and the published expressions
//   n1 Var(a) = 1 + b^2 / R + a^2 / 2,  n1 Var(b) = b^2 (1 + R) / (2 R),
//   n1 Cov(a1, a2) = r + r b1 b2 / R + r^2 a1 a2 / 2,
//   n1 Cov(b1, b2) = b1 b2 (r^2 + R r^2) / (2 R),
//   n1 Cov(a1, b2) = r^2 a1 b2 / 2,
// give n1 Var(A) = f^2 Var(a) + g^2 Var(b) (as published, without the
// a-b term) and n1 Cov(A1, A2) = f1 f2 Cov(a1, a2) + g1 g2 Cov(b1, b2) +
// f1 g2 Cov(a1, b2) + f2 g1 Cov(a2, b1). Test 1 is the reference: under
// the null hypothesis the difference's variance is V0 = 2 Var(A1) -
// 2 Cov, under the areas expected VA = Var(A1) + Var(A2) - 2 Cov, and
// n1 = (z_a sqrt(V0) + z_b sqrt(VA))^2 / (A2 - A1)^2.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "../common/portable_math.h"
#include "kelvara/intervals.h"
#include "kelvara/plan.h"
#include "kelvara/report_json.h"
#include "plan_common.h"

namespace kelvara {

namespace {

using plan_detail::PercentText;
using plan_detail::PlainNumber;
using plan_detail::RoundedNumber;

// One test's binormal curve and the area's derivatives there.
struct BinormalCurve {
    double a = 0;
    double b = 1;
    double f = 0;  // dA/da
    double g = 0;  // dA/db
};

BinormalCurve CurveOf(double auc) {
    BinormalCurve curve;
    curve.a = std::numbers::sqrt2 * plan_detail::PowerQuantile(auc);
    const double spread = 1 + curve.b * curve.b;
    const double density = Exp(-curve.a * curve.a / (2 * spread)) /
                           std::sqrt(2 * std::numbers::pi * spread);
    curve.f = density;
    curve.g = -curve.a * curve.b * density / spread;
    return curve;
}

// n1 Var(A) for ratio R.
double AreaVariance(const BinormalCurve& c, double ratio) {
    const double varianceA = 1 + c.b * c.b / ratio + c.a * c.a / 2;
    const double varianceB = c.b * c.b * (1 + ratio) / (2 * ratio);
    return c.f * c.f * varianceA + c.g * c.g * varianceB;
}

// n1 Cov(A1, A2) for ratio R and results correlated r in each group.
double AreaCovariance(const BinormalCurve& c1, const BinormalCurve& c2, double r, double ratio) {
    const double r2 = r * r;
    const double aa = r + r * c1.b * c2.b / ratio + r2 * c1.a * c2.a / 2;
    const double bb = c1.b * c2.b * (r2 + ratio * r2) / (2 * ratio);
    const double ab = r2 * c1.a * c2.b / 2;
    const double ba = r2 * c2.a * c1.b / 2;
    return c1.f * c2.f * aa + c1.g * c2.g * bb + c1.f * c2.g * ab + c2.f * c1.g * ba;
}

double PowerAt(const AucPairedPlan& plan, double diseased) {
    const double shift = std::sqrt(diseased) * std::abs(plan.input.auc2 - plan.input.auc);
    return plan_detail::NormalProbability(
        (shift - plan.zAlpha * std::sqrt(plan.varianceNull)) / std::sqrt(plan.varianceExpected));
}

// The variances and the unrounded counts; "" or why there are none.
std::string Compute(AucPairedPlan& plan) {
    const AucPairedPlanInput& in = plan.input;
    const BinormalCurve first = CurveOf(in.auc);
    const BinormalCurve second = CurveOf(in.auc2);
    const double v1 = AreaVariance(first, in.ratio);
    const double v2 = AreaVariance(second, in.ratio);
    plan.covariance = AreaCovariance(first, second, in.correlation, in.ratio);
    plan.areaCorrelation = plan.covariance / std::sqrt(v1 * v2);
    plan.varianceNull = 2 * v1 - 2 * plan.covariance;
    plan.varianceExpected = v1 + v2 - 2 * plan.covariance;
    if (!(plan.varianceNull > 0 && plan.varianceExpected > 0)) {
        return "with these areas and correlation the difference of the areas has no variance; "
               "choose a smaller correlation";
    }
    const double root = std::max(0.0, plan.zAlpha * std::sqrt(plan.varianceNull) +
                                          plan.zBeta * std::sqrt(plan.varianceExpected));
    const double difference = in.auc2 - in.auc;
    plan_detail::SetUnroundedCounts(plan, root * root / (difference * difference), in.ratio);
    if (!(plan.unroundedTotal <= kAucPlanMaxPatients)) {
        return plan_detail::TooManyPatients("areas further apart");
    }
    return "";
}

}  // namespace

std::string ValidateAucPairedPlan(const AucPairedPlanInput& input) {
    std::string error = plan_detail::CheckOpenUnit("area of test 1", input.auc);
    if (error.empty()) {
        error = plan_detail::CheckOpenUnit("area of test 2", input.auc2);
    }
    if (error.empty() && input.auc == input.auc2) {
        error = "the areas of the two tests must differ (both are " + PlainNumber(input.auc) + ")";
    }
    if (error.empty() && !(input.correlation > -1 && input.correlation < 1)) {
        error = "the correlation of the results must lie strictly between -1 and 1 (it is " +
                PlainNumber(input.correlation) + ")";
    }
    if (error.empty()) {
        error = plan_detail::CheckOpenUnit("power", input.power);
    }
    if (error.empty()) {
        error = plan_detail::CheckRatioAndLevel(input.ratio, input.level);
    }
    return error;
}

std::optional<AucPairedPlan> PlanAucPaired(const AucPairedPlanInput& input, std::string* error) {
    std::string problem = ValidateAucPairedPlan(input);
    AucPairedPlan plan;
    plan.input = input;
    if (problem.empty()) {
        plan.zAlpha = ZForLevel(input.level);
        plan.zBeta = plan_detail::PowerQuantile(input.power);
        problem = Compute(plan);
    }
    if (!problem.empty()) {
        if (error != nullptr) {
            *error = std::move(problem);
        }
        return std::nullopt;
    }
    plan_detail::RoundCounts(plan, input.ratio);
    plan.reached = PowerAt(plan, static_cast<double>(plan.diseased));
    return plan;
}

ResultTable AucPairedPlanTable(const AucPairedPlan& plan) {
    const AucPairedPlanInput& in = plan.input;
    ResultTable table;
    table.key = "plan";
    table.heading = "Study Size for Comparing Two Areas under ROC Curves";
    table.conditions = "two-sided at " + PercentText(1 - in.level) + "% (z = " +
                       PlainNumber(plan.zAlpha) + "), power " + PlainNumber(in.power) +
                       " (z = " + PlainNumber(plan.zBeta) + "), areas " + PlainNumber(in.auc) +
                       " (test 1) and " + PlainNumber(in.auc2) + " (test 2), results correlated " +
                       PlainNumber(in.correlation) + " within each group, " +
                       PlainNumber(in.ratio) +
                       " without the disorder per patient with it (Obuchowski & McClish 1997)";
    table.methodColumn = false;
    table.limitColumns = false;
    plan_detail::AppendCountRows(table, plan);
    table.rows.push_back({"Correlation of the two areas",
                          ResultCell::Number(plan.areaCorrelation),
                          {},
                          {},
                          "",
                          "expected from the results' correlation"});
    table.rows.push_back({"Power reached",
                          ResultCell::Number(plan.reached),
                          {},
                          {},
                          "",
                          "with the counts above"});
    return table;
}

std::string AucPairedPlanSentence(const AucPairedPlan& plan) {
    const AucPairedPlanInput& in = plan.input;
    return "To show that two tests done on the same patients differ in the area under their "
           "ROC curves, expected to be " +
           RoundedNumber(in.auc) + " (test 1) and " + RoundedNumber(in.auc2) +
           " (test 2) with the results correlated " + RoundedNumber(in.correlation) +
           " among the patients with the disorder and among those without it, at the "
           "two-sided " +
           PercentText(1 - in.level) + "% level with a power of " + PercentText(in.power) +
           "% and " + plan_detail::RatioWords(in.ratio) + ", " +
           plan_detail::CountsWords(plan.diseased, plan.nonDiseased, plan.total) +
           " (Obuchowski & McClish 1997).";
}

void AppendAucPairedPlanJson(std::string& out, const AucPairedPlan& plan) {
    const AucPairedPlanInput& in = plan.input;
    out += "{\"plan\":\"auc-paired\"";
    plan_detail::AppendNumberMember(out, "auc", in.auc);
    plan_detail::AppendNumberMember(out, "auc2", in.auc2);
    plan_detail::AppendNumberMember(out, "correlation", in.correlation);
    plan_detail::AppendNumberMember(out, "power", in.power);
    plan_detail::AppendNumberMember(out, "ratio", in.ratio);
    plan_detail::AppendNumberMember(out, "level", in.level);
    plan_detail::AppendNumberMember(out, "z", plan.zAlpha);
    plan_detail::AppendNumberMember(out, "difference", in.auc2 - in.auc);
    plan_detail::AppendNumberMember(out, "areaCorrelation", plan.areaCorrelation);
    plan_detail::AppendCountMembers(out, plan);
    plan_detail::AppendNumberMember(out, "powerReached", plan.reached);
    plan_detail::CloseWithSentenceAndTable(out, AucPairedPlanSentence(plan),
                                           AucPairedPlanTable(plan));
}

}  // namespace kelvara
