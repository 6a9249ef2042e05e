// The plan for the area under a ROC curve: the half-width plan against
// Hanley & McNeil's standard error written here and searched patient by
// patient, and against their published CT example; the power plan against
// R's pROC (power.roc.test, run when R and pROC are installed) and against
// the binormal variance function written here; the checks of the inputs;
// and the page's request.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "command_output.h"
#include "kelvara/json_reader.h"
#include "kelvara/plan.h"
#include "kelvara/request.h"

namespace kelvara {
namespace {

// Standard normal quantiles, from R: qnorm(c(0.975, 0.95, 0.995, 0.8, 0.9)).
constexpr double kZ95 = 1.959963984540054;
constexpr double kZ90 = 1.6448536269514722;
constexpr double kZ99 = 2.5758293035489004;
constexpr double kZPower80 = 0.8416212335729143;
constexpr double kZPower90 = 1.2815515655446004;

// Hanley & McNeil (1982), equation 2, as printed.
double HanleyMcNeilSe(double a, double n1, double n0) {
    const double q1 = a / (2 - a);
    const double q2 = 2 * a * a / (1 + a);
    return std::sqrt((a * (1 - a) + (n1 - 1) * (q1 - a * a) + (n0 - 1) * (q2 - a * a)) /
                     (n1 * n0));
}

// The standard normal distribution function, for a quantile by bisection.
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

// Obuchowski & McClish's (1997) variance function of the area for one
// patient with the disorder, binormal with equal spreads: a = 1.414 z(A).
double ObuchowskiVariance(double area, double ratio) {
    const double a = 1.414 * Quantile(area);
    return 0.0099 * std::exp(-a * a / 2) * ((5 * a * a + 8) + (a * a + 8) / ratio);
}

AucPlan Planned(const AucPlanInput& input) {
    std::string error;
    const std::optional<AucPlan> plan = PlanAuc(input, &error);
    EXPECT_TRUE(plan) << error;
    return plan.value_or(AucPlan{});
}

AucPlanInput WidthInput(double auc, double width, double ratio, double level) {
    AucPlanInput input;
    input.goal = AucPlanGoal::Width;
    input.auc = auc;
    input.halfWidth = width;
    input.ratio = ratio;
    input.level = level;
    return input;
}

AucPlanInput PowerInput(double auc, double power, double minimum, double ratio, double level) {
    AucPlanInput input;
    input.goal = AucPlanGoal::Power;
    input.auc = auc;
    input.power = power;
    input.minimum = minimum;
    input.ratio = ratio;
    input.level = level;
    return input;
}

// ---------------------------------------------------------------------------
// Half-width (Hanley & McNeil 1982)

// Their CT example: 51 patients with the disorder and 58 without, area
// 0.8932, standard error 0.0325.
TEST(AucPlan, HanleyMcNeilsStandardErrorOfTheirCtExample) {
    EXPECT_NEAR(HanleyMcNeilStandardError(0.8932, 51, 58), 0.0325, 5e-5);
    // Planned for that area, half-width and ratio, the study is theirs.
    const AucPlan plan = Planned(WidthInput(0.8932, kZ95 * 0.0325, 58.0 / 51.0, 0.95));
    EXPECT_NEAR(plan.unroundedDiseased, 51, 0.2);
}

// The unrounded count is where z SE reaches the half-width exactly, and the
// rounded count is the first whole number of patients with the disorder
// (searched one by one, with ratio times as many without) that reaches it.
TEST(AucPlan, HalfWidthCountIsTheFirstThatReachesIt) {
    const struct {
        double auc, width, ratio, level, z;
    } cases[] = {
        {0.8, 0.05, 1, 0.95, kZ95},   {0.9, 0.03, 2, 0.95, kZ95},  {0.7, 0.1, 0.5, 0.9, kZ90},
        {0.95, 0.02, 3.5, 0.99, kZ99}, {0.6, 0.07, 1, 0.95, kZ95}, {0.3, 0.05, 1.25, 0.95, kZ95},
    };
    for (const auto& c : cases) {
        const AucPlan plan = Planned(WidthInput(c.auc, c.width, c.ratio, c.level));
        const double n1 = plan.unroundedDiseased;
        EXPECT_NEAR(c.z * HanleyMcNeilSe(c.auc, n1, c.ratio * n1), c.width, 1e-12) << c.auc;
        std::int64_t first = 1;
        while (c.z * HanleyMcNeilSe(c.auc, static_cast<double>(first),
                                    c.ratio * static_cast<double>(first)) > c.width) {
            ++first;
        }
        EXPECT_EQ(plan.diseased, first) << c.auc;
        EXPECT_EQ(plan.nonDiseased,
                  static_cast<std::int64_t>(std::ceil(c.ratio * static_cast<double>(first))))
            << c.auc;
        EXPECT_EQ(plan.total, plan.diseased + plan.nonDiseased);
        EXPECT_DOUBLE_EQ(plan.unroundedNonDiseased, c.ratio * n1);
        EXPECT_DOUBLE_EQ(plan.unroundedTotal, (1 + c.ratio) * n1);
        EXPECT_LE(plan.reached, c.width) << c.auc;
        EXPECT_NEAR(plan.reached,
                    c.z * HanleyMcNeilSe(c.auc, static_cast<double>(plan.diseased),
                                         static_cast<double>(plan.nonDiseased)),
                    1e-15);
    }
}

// ---------------------------------------------------------------------------
// Power (Obuchowski & McClish 1997)

struct PowerCase {
    double auc, power, ratio, level;
};
constexpr PowerCase kPowerCases[] = {
    {0.7, 0.8, 1, 0.95},  {0.7, 0.8, 2, 0.95},  {0.8, 0.8, 1, 0.95},   {0.8, 0.9, 1, 0.95},
    {0.9, 0.8, 2, 0.95},  {0.75, 0.9, 0.5, 0.99}, {0.65, 0.85, 3, 0.9}, {0.95, 0.8, 1, 0.95},
};

// pROC's power.roc.test for one curve against 0.5, each case's ncases and
// ncontrols on a line.
TEST(AucPlan, PowerMatchesProcsPowerRocTest) {
    std::ostringstream script;
    script.precision(17);
    script << "suppressMessages(library(pROC));";
    for (const PowerCase& c : kPowerCases) {
        script << "r<-power.roc.test(auc=" << c.auc << ",sig.level=" << 1 - c.level
               << ",power=" << c.power << ",kappa=" << c.ratio
               << ");cat(sprintf('%.15g %.15g\\n',r[['ncases']],r[['ncontrols']]));";
    }
    const std::string out =
        reference::CommandOutput("Rscript -e \"" + script.str() + "\" 2>/dev/null");
    std::istringstream lines(out);
    for (const PowerCase& c : kPowerCases) {
        double cases = 0;
        double controls = 0;
        if (!(lines >> cases >> controls)) {
            GTEST_SKIP() << "R with pROC is not installed";
        }
        const AucPlan plan = Planned(PowerInput(c.auc, c.power, 0.5, c.ratio, c.level));
        EXPECT_NEAR(plan.unroundedDiseased, cases, 1e-9 * cases) << c.auc << " " << c.ratio;
        EXPECT_NEAR(plan.unroundedNonDiseased, controls, 1e-9 * controls) << c.auc;
    }
}

// Against the formula written here, for minimal areas other than 0.5 too;
// the power at the rounded count is reached, and one patient fewer misses
// it.
TEST(AucPlan, PowerCountFromTheBinormalVarianceFunction) {
    const struct {
        double auc, minimum, power, ratio, level, z, zBeta;
    } cases[] = {
        {0.8, 0.5, 0.8, 1, 0.95, kZ95, kZPower80},   {0.85, 0.7, 0.9, 2, 0.95, kZ95, kZPower90},
        {0.9, 0.75, 0.8, 0.5, 0.9, kZ90, kZPower80}, {0.95, 0.9, 0.9, 1, 0.99, kZ99, kZPower90},
        {0.6, 0.3, 0.8, 1, 0.95, kZ95, kZPower80},
    };
    for (const auto& c : cases) {
        const AucPlan plan = Planned(PowerInput(c.auc, c.power, c.minimum, c.ratio, c.level));
        const double v0 = ObuchowskiVariance(c.minimum, c.ratio);
        const double va = ObuchowskiVariance(c.auc, c.ratio);
        const double root = c.z * std::sqrt(v0) + c.zBeta * std::sqrt(va);
        const double n1 = root * root / ((c.auc - c.minimum) * (c.auc - c.minimum));
        EXPECT_NEAR(plan.unroundedDiseased, n1, 1e-9 * n1) << c.auc << " " << c.minimum;
        EXPECT_EQ(plan.diseased, static_cast<std::int64_t>(std::ceil(n1)));
        const auto powerAt = [&](double n) {
            return Phi((std::sqrt(n) * (c.auc - c.minimum) - c.z * std::sqrt(v0)) / std::sqrt(va));
        };
        EXPECT_NEAR(plan.reached, powerAt(static_cast<double>(plan.diseased)), 1e-9);
        EXPECT_GE(plan.reached, c.power);
        if (plan.diseased > 1) {
            EXPECT_LT(powerAt(static_cast<double>(plan.diseased - 1)), c.power);
        }
    }
}

// ---------------------------------------------------------------------------
// Inputs out of range, and the request

TEST(AucPlan, InputsOutOfRangeAreSaid) {
    const struct {
        AucPlanInput input;
        const char* error;
    } cases[] = {
        {WidthInput(1, 0.05, 1, 0.95),
         "the expected area must lie strictly between 0 and 1 (it is 1)"},
        {WidthInput(0.8, 0, 1, 0.95),
         "the half-width must be greater than 0 and less than 1 (it is 0)"},
        {WidthInput(0.8, 0.05, 0, 0.95),
         "the ratio of patients without the disorder to those with it must lie between 0.001 "
         "and 1000 (it is 0)"},
        {WidthInput(0.8, 0.05, 1, 1), "the confidence level must lie strictly between 0 and 1 (it is 1)"},
        {PowerInput(0.7, 0.8, 0.75, 1, 0.95),
         "the expected area (0.7) must exceed the minimal area (0.75)"},
        {PowerInput(0.8, 1.2, 0.5, 1, 0.95),
         "the power must lie strictly between 0 and 1 (it is 1.2)"},
        {PowerInput(0.8, 0.8, 0, 1, 0.95),
         "the minimal area must lie strictly between 0 and 1 (it is 0)"},
        {WidthInput(0.8, 1e-9, 1, 0.95),
         "these values need more than 1,000,000,000,000 patients; choose a wider half-width"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(PlanAuc(c.input, &error));
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(ValidateAucPlan(c.input).empty(), std::string(c.error).starts_with("these"));
    }
}

TEST(AucPlan, RequestAnswersWithTheCountsAndThePlot) {
    std::string error;
    const std::optional<JsonValue> answer = ParseJson(
        AnswerRequest(R"({"analysis": "plan", "plan": "auc", "auc": "0.8", "power": "80%",
                          "ratio": 2, "level": 0.95})"),
        error);
    ASSERT_TRUE(answer) << error;
    ASSERT_EQ(answer->Find("error"), nullptr);
    const AucPlan plan = Planned(PowerInput(0.8, 0.8, 0.5, 2, 0.95));
    EXPECT_EQ(answer->Find("goal")->string, "power");
    EXPECT_EQ(answer->Find("diseased")->number, static_cast<double>(plan.diseased));
    EXPECT_EQ(answer->Find("nonDiseased")->number, static_cast<double>(plan.nonDiseased));
    EXPECT_EQ(answer->Find("total")->number, static_cast<double>(plan.total));
    EXPECT_EQ(answer->Find("diseasedUnrounded")->number, plan.unroundedDiseased);
    EXPECT_EQ(answer->Find("width")->type, JsonValue::Type::Null);
    EXPECT_EQ(answer->Find("minimum")->number, 0.5);
    EXPECT_NE(answer->Find("plot")->string.find("<svg"), std::string::npos);

    const struct {
        const char* request;
        const char* error;
    } refused[] = {
        {R"({"analysis": "plan", "plan": "auc", "auc": 0.8})",
         "give either the half-width or the power"},
        {R"({"analysis": "plan", "plan": "auc", "auc": 0.8, "width": 0.05, "power": 0.8})",
         "give either the half-width or the power"},
        {R"({"analysis": "plan", "plan": "auc", "width": 0.05})", "give the expected area"},
        {R"({"analysis": "plan", "plan": "auc", "auc": 0.8, "width": 0.05, "minimum": 0.6})",
         "the minimal acceptable value goes with the power"},
        {R"({"analysis": "plan", "plan": "auc", "auc": 0.8, "power": 0.8, "minimum": 0.9})",
         "the expected area (0.8) must exceed the minimal area (0.9)"},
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
