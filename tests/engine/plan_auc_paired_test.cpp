// The plan for comparing the areas of two tests done on the same patients:
// against R's pROC (power.roc.test with the two curves' binormal
// parameters, run when R and pROC are installed), against the published
// closed form of the binormal variance when the results are uncorrelated,
// the counts a user expects to move with the inputs, the checks of the
// inputs, and the page's request.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <sstream>
#include <string>

#include "command_output.h"
#include "kelvara/json_reader.h"
#include "kelvara/plan.h"
#include "kelvara/request.h"

namespace kelvara {
namespace {

// Standard normal quantiles, from R: qnorm(c(0.975, 0.8)).
constexpr double kZ95 = 1.959963984540054;
constexpr double kZPower80 = 0.8416212335729143;

double Phi(double z) {
    return 0.5 * std::erfc(-z / std::sqrt(2.0));
}

double Quantile(double p) {
    double low = -10;
    double high = 10;
    for (int i = 0; i < 200; ++i) {
        const double mid = (low + high) / 2;
        (Phi(mid) < p ? low : high) = mid;
    }
    return (low + high) / 2;
}

AucPairedPlanInput Input(double auc, double auc2, double correlation, double power, double ratio,
                         double level = 0.95) {
    AucPairedPlanInput input;
    input.auc = auc;
    input.auc2 = auc2;
    input.correlation = correlation;
    input.power = power;
    input.ratio = ratio;
    input.level = level;
    return input;
}

AucPairedPlan Planned(const AucPairedPlanInput& input) {
    std::string error;
    const std::optional<AucPairedPlan> plan = PlanAucPaired(input, &error);
    EXPECT_TRUE(plan) << error;
    return plan.value_or(AucPairedPlan{});
}

struct OracleCase {
    double auc, auc2, correlation, power, ratio, level;
};
constexpr OracleCase kOracleCases[] = {
    {0.8, 0.9, 0.5, 0.8, 1, 0.95},    {0.9, 0.8, 0.5, 0.8, 1, 0.95},
    {0.8, 0.9, 0, 0.8, 1, 0.95},      {0.8, 0.9, 0.5, 0.8, 2, 0.95},
    {0.7, 0.75, 0.3, 0.9, 1, 0.95},   {0.65, 0.85, 0.7, 0.85, 0.5, 0.99},
    {0.92, 0.95, 0.6, 0.9, 3, 0.9},   {0.75, 0.7, -0.2, 0.8, 1.5, 0.95},
    {0.3, 0.2, 0.4, 0.8, 1, 0.95},
};

// pROC's power.roc.test for two curves given as a list: binormal A = sqrt(2)
// qnorm(area), B = 1, the same correlation among cases and controls, delta
// the difference of the areas. Each case gives ncases and ncontrols, and
// the power pROC finds at our rounded counts.
TEST(AucPairedPlan, MatchesProcsPowerRocTest) {
    std::ostringstream script;
    script.precision(17);
    script << "suppressMessages(library(pROC));";
    for (const OracleCase& c : kOracleCases) {
        const AucPairedPlan plan =
            Planned(Input(c.auc, c.auc2, c.correlation, c.power, c.ratio, c.level));
        script << "p<-list(A1=sqrt(2)*qnorm(" << c.auc << "),B1=1,A2=sqrt(2)*qnorm(" << c.auc2
               << "),B2=1,rn=" << c.correlation << ",ra=" << c.correlation
               << ",delta=" << c.auc2 - c.auc << ");"
               << "r<-power.roc.test(p,sig.level=" << 1 - c.level << ",power=" << c.power
               << ",kappa=" << c.ratio << ");"
               << "q<-power.roc.test(p,sig.level=" << 1 - c.level << ",ncases=" << plan.diseased
               << ",ncontrols=" << plan.nonDiseased << ");"
               << "cat(sprintf('%.15g %.15g %.15g\\n',r[['ncases']],r[['ncontrols']],"
                  "q[['power']]));";
    }
    const std::string out =
        reference::CommandOutput("Rscript -e \"" + script.str() + "\" 2>/dev/null");
    std::istringstream lines(out);
    for (const OracleCase& c : kOracleCases) {
        double cases = 0;
        double controls = 0;
        double power = 0;
        if (!(lines >> cases >> controls >> power)) {
            GTEST_SKIP() << "R with pROC is not installed";
        }
        const AucPairedPlan plan =
            Planned(Input(c.auc, c.auc2, c.correlation, c.power, c.ratio, c.level));
        EXPECT_NEAR(plan.unroundedDiseased, cases, 1e-9 * cases) << c.auc << " " << c.auc2;
        EXPECT_NEAR(plan.unroundedNonDiseased, controls, 1e-9 * controls) << c.auc;
        EXPECT_EQ(plan.diseased, static_cast<std::int64_t>(std::ceil(cases))) << c.auc;
        EXPECT_NEAR(plan.reached, power, 1e-9) << c.auc << " " << c.auc2;
    }
}

// Uncorrelated results: the difference's variance is the two areas'
// variances, each Obuchowski & McClish's closed form for equal spreads,
// exp(-a^2 / 2) / (32 pi) ((5 a^2 + 8) + (a^2 + 8) / R) with a = sqrt(2)
// z(A); under the null hypothesis test 1's twice.
TEST(AucPairedPlan, UncorrelatedResultsGiveTheClosedForm) {
    const auto variance = [](double area, double ratio) {
        const double a = std::numbers::sqrt2 * Quantile(area);
        return std::exp(-a * a / 2) / (32 * std::numbers::pi) *
               ((5 * a * a + 8) + (a * a + 8) / ratio);
    };
    const struct {
        double auc, auc2, ratio;
    } cases[] = {{0.8, 0.9, 1}, {0.7, 0.6, 2}, {0.95, 0.85, 0.5}, {0.55, 0.7, 4}};
    for (const auto& c : cases) {
        const AucPairedPlan plan = Planned(Input(c.auc, c.auc2, 0, 0.8, c.ratio));
        const double v1 = variance(c.auc, c.ratio);
        const double v2 = variance(c.auc2, c.ratio);
        const double root = kZ95 * std::sqrt(2 * v1) + kZPower80 * std::sqrt(v1 + v2);
        const double n1 = root * root / ((c.auc2 - c.auc) * (c.auc2 - c.auc));
        EXPECT_NEAR(plan.unroundedDiseased, n1, 1e-9 * n1) << c.auc << " " << c.auc2;
        EXPECT_NEAR(plan.areaCorrelation, 0, 1e-15);
        // The power at the rounded count reaches the power wanted; one
        // patient fewer misses it.
        const auto powerAt = [&](double n) {
            return Phi((std::sqrt(n) * std::abs(c.auc2 - c.auc) - kZ95 * std::sqrt(2 * v1)) /
                       std::sqrt(v1 + v2));
        };
        EXPECT_NEAR(plan.reached, powerAt(static_cast<double>(plan.diseased)), 1e-9);
        EXPECT_GE(plan.reached, 0.8);
        EXPECT_LT(powerAt(static_cast<double>(plan.diseased - 1)), 0.8);
        EXPECT_EQ(plan.nonDiseased,
                  static_cast<std::int64_t>(std::ceil(c.ratio * static_cast<double>(plan.diseased))));
        EXPECT_EQ(plan.total, plan.diseased + plan.nonDiseased);
    }
}

// More power, a smaller difference or less correlated results need more
// patients; turning both tests' direction round (each area A becomes
// 1 - A) needs the same; results correlated 0.5 give areas correlated
// about 0.3.
TEST(AucPairedPlan, CountsMoveAsAUserExpects) {
    const double base = Planned(Input(0.8, 0.88, 0.5, 0.8, 1)).unroundedDiseased;
    EXPECT_LT(base, Planned(Input(0.8, 0.88, 0.5, 0.9, 1)).unroundedDiseased);
    EXPECT_LT(base, Planned(Input(0.8, 0.86, 0.5, 0.8, 1)).unroundedDiseased);
    EXPECT_LT(base, Planned(Input(0.8, 0.88, 0.3, 0.8, 1)).unroundedDiseased);
    EXPECT_GT(base, Planned(Input(0.8, 0.88, 0.7, 0.8, 1)).unroundedDiseased);
    EXPECT_LT(base, Planned(Input(0.8, 0.88, 0.5, 0.8, 1, 0.99)).unroundedDiseased);
    // More patients without the disorder per patient with it: fewer with it.
    EXPECT_GT(base, Planned(Input(0.8, 0.88, 0.5, 0.8, 2)).unroundedDiseased);

    const OracleCase mirrored[] = {{0.8, 0.88, 0.5, 0.8, 1, 0.95},
                                   {0.65, 0.9, 0.2, 0.9, 2.5, 0.9},
                                   {0.92, 0.85, -0.3, 0.85, 0.5, 0.95}};
    for (const OracleCase& c : mirrored) {
        const AucPairedPlan plan =
            Planned(Input(c.auc, c.auc2, c.correlation, c.power, c.ratio, c.level));
        const AucPairedPlan turned =
            Planned(Input(1 - c.auc, 1 - c.auc2, c.correlation, c.power, c.ratio, c.level));
        EXPECT_NEAR(turned.unroundedDiseased, plan.unroundedDiseased,
                    1e-9 * plan.unroundedDiseased)
            << c.auc;
        EXPECT_NEAR(turned.areaCorrelation, plan.areaCorrelation, 1e-12) << c.auc;
    }
    const double areas = Planned(Input(0.8, 0.9, 0.5, 0.8, 1)).areaCorrelation;
    EXPECT_GT(areas, 0.25);
    EXPECT_LT(areas, 0.35);
}

TEST(AucPairedPlan, InputsOutOfRangeAreSaid) {
    const struct {
        AucPairedPlanInput input;
        const char* error;
    } cases[] = {
        {Input(1, 0.9, 0.5, 0.8, 1), "the area of test 1 must lie strictly between 0 and 1 (it is 1)"},
        {Input(0.8, 0, 0.5, 0.8, 1), "the area of test 2 must lie strictly between 0 and 1 (it is 0)"},
        {Input(0.8, 0.8, 0.5, 0.8, 1), "the areas of the two tests must differ (both are 0.8)"},
        {Input(0.8, 0.9, 1, 0.8, 1),
         "the correlation of the results must lie strictly between -1 and 1 (it is 1)"},
        {Input(0.8, 0.9, -1.5, 0.8, 1),
         "the correlation of the results must lie strictly between -1 and 1 (it is -1.5)"},
        {Input(0.8, 0.9, std::nan(""), 0.8, 1),
         "the correlation of the results must lie strictly between -1 and 1 (it is nan)"},
        {Input(0.8, 0.9, 0.5, 1, 1), "the power must lie strictly between 0 and 1 (it is 1)"},
        {Input(0.8, 0.9, 0.5, 0.8, 5000),
         "the ratio of patients without the disorder to those with it must lie between 0.001 "
         "and 1000 (it is 5000)"},
        {Input(0.8, 0.9, 0.5, 0.8, 1, 0),
         "the confidence level must lie strictly between 0 and 1 (it is 0)"},
        {Input(0.8, 0.8 + 1e-9, 0.5, 0.8, 1),
         "these values need more than 1,000,000,000,000 patients; choose areas further apart"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(PlanAucPaired(c.input, &error)) << c.error;
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(ValidateAucPairedPlan(c.input).empty(), std::string(c.error).starts_with("these"));
    }
}

TEST(AucPairedPlan, RequestAnswersWithTheCountsAndThePlot) {
    std::string error;
    const std::optional<JsonValue> answer = ParseJson(
        AnswerRequest(R"({"analysis": "plan", "plan": "auc-paired", "auc": "0.8", "auc2": 0.9,
                          "correlation": "0.5", "power": "80%", "ratio": 2})"),
        error);
    ASSERT_TRUE(answer) << error;
    ASSERT_EQ(answer->Find("error"), nullptr);
    const AucPairedPlan plan = Planned(Input(0.8, 0.9, 0.5, 0.8, 2));
    EXPECT_EQ(answer->Find("plan")->string, "auc-paired");
    EXPECT_EQ(answer->Find("diseased")->number, static_cast<double>(plan.diseased));
    EXPECT_EQ(answer->Find("nonDiseased")->number, static_cast<double>(plan.nonDiseased));
    EXPECT_EQ(answer->Find("total")->number, static_cast<double>(plan.total));
    EXPECT_EQ(answer->Find("diseasedUnrounded")->number, plan.unroundedDiseased);
    EXPECT_EQ(answer->Find("correlation")->number, 0.5);
    EXPECT_NE(answer->Find("plot")->string.find("<svg"), std::string::npos);

    const struct {
        const char* request;
        const char* error;
    } refused[] = {
        {R"({"analysis": "plan", "plan": "auc-paired", "auc": 0.8, "correlation": 0.5,
             "power": 0.8})",
         "give the expected area of test 2"},
        {R"({"analysis": "plan", "plan": "auc-paired", "auc": 0.8, "auc2": 0.9, "power": 0.8})",
         "give the correlation of the results"},
        {R"({"analysis": "plan", "plan": "auc-paired", "auc": 0.8, "auc2": 0.9,
             "correlation": "high", "power": 0.8})",
         "the correlation of the results \"high\" is not a number; write a fraction (0.9) or a "
         "percentage (90%)"},
    };
    for (const auto& r : refused) {
        const std::optional<JsonValue> no = ParseJson(AnswerRequest(r.request), error);
        ASSERT_TRUE(no) << error;
        const JsonValue* said = no->Find("error");
        ASSERT_NE(said, nullptr) << r.request;
        EXPECT_EQ(said->string, r.error);
    }
}

}  // namespace
}  // namespace kelvara
