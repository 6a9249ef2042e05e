// The page's requests of the comparison of two tests and of the study
// plans (kelvara/request.h): good requests against published values and
// formulas worked here, and bad requests against the sentence they get.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "kelvara/json_reader.h"
#include "kelvara/plan.h"
#include "kelvara/request.h"

namespace kelvara {
namespace {

constexpr double kZ975 = 1.959963984540054;  // the normal's 97.5% point
constexpr double kZ80 = 0.8416212335729143;  // its 80% point

JsonValue Answer(const std::string& request) {
    std::string error;
    std::optional<JsonValue> value = ParseJson(AnswerRequest(request), error);
    EXPECT_TRUE(value) << error;
    return value.value_or(JsonValue{});
}

double Number(const JsonValue& answer, std::initializer_list<std::string_view> path) {
    const JsonValue* value = &answer;
    for (const std::string_view name : path) {
        value = value->Find(name);
        if (value == nullptr) {
            ADD_FAILURE() << "no member " << name;
            return NAN;
        }
    }
    return value->number;
}

bool StartsWithSvg(const JsonValue& answer, std::string_view member) {
    const JsonValue* svg = answer.Find(member);
    return svg != nullptr && svg->type == JsonValue::Type::String &&
           svg->string.starts_with("<svg");
}

// The CASS data (Weiner 1979; exercise test = test 1, chest-pain history =
// test 2), with the published comparison: difference in sensitivity 0.0855,
// Tango's interval 0.0528 to 0.1197, relative sensitivity 1.1036 (1.0614 to
// 1.1475). The cells are given as texts and as numbers alike.
TEST(PairedRequest, TheCassDataGiveThePublishedComparison) {
    for (const std::string cells : {R"(["473", "29", "81", "25", "22", "46", "44", "151"])",
                                    R"([473, 29, 81, 25, 22, 46, 44, 151])",
                                    R"([" 473", "29", "81", "25", "22", "46", "44", "151 "])"}) {
        const JsonValue answer = Answer(R"({"analysis": "paired", "cells": )" + cells + "}");
        EXPECT_DOUBLE_EQ(Number(answer, {"sensitivityDifference", "estimate"}), (81.0 - 29) / 608);
        EXPECT_NEAR(Number(answer, {"sensitivityDifference", "lower"}), 0.0528, 5e-5);
        EXPECT_NEAR(Number(answer, {"sensitivityDifference", "upper"}), 0.1197, 5e-5);
        EXPECT_NEAR(Number(answer, {"relativeSensitivity", "estimate"}), 1.1036, 5e-5);
        EXPECT_NEAR(Number(answer, {"relativeSensitivity", "lower"}), 1.0614, 5e-5);
        EXPECT_NEAR(Number(answer, {"relativeSensitivity", "upper"}), 1.1475, 5e-5);
        EXPECT_DOUBLE_EQ(Number(answer, {"test1", "specificity", "estimate"}), (44.0 + 151) / 263);
        const JsonValue* tables = answer.Find("tables");
        ASSERT_NE(tables, nullptr);
        ASSERT_EQ(tables->items.size(), 3u);
        EXPECT_EQ(tables->items[2].Find("key")->string, "comparison");
        EXPECT_TRUE(StartsWithSvg(answer, "roc"));
    }
}

// The level and method choose every interval: Clopper-Pearson at 90% for
// test 1's sensitivity, 502 of 608, between the limits at which the binomial
// tails are 5% (found here by bisection).
TEST(PairedRequest, TheLevelAndMethodChooseTheIntervals) {
    const JsonValue answer = Answer(
        R"({"analysis": "paired", "cells": [473, 29, 81, 25, 22, 46, 44, 151],
            "level": "90%", "method": "exact"})");
    const auto tail = [](double p, bool upper) {
        double sum = 0;
        for (int k = 0; k <= 608; ++k) {
            if (upper ? k >= 502 : k <= 502) {
                sum += std::exp(std::lgamma(609.0) - std::lgamma(k + 1.0) - std::lgamma(609.0 - k) +
                                k * std::log(p) + (608 - k) * std::log1p(-p));
            }
        }
        return sum;
    };
    const auto bisect = [&](bool upper) {
        double low = 0.5;
        double high = 1;
        for (int i = 0; i < 100; ++i) {
            const double mid = (low + high) / 2;
            ((tail(mid, upper) < 0.05) == upper ? low : high) = mid;
        }
        return (low + high) / 2;
    };
    EXPECT_NEAR(Number(answer, {"test1", "sensitivity", "lower"}), bisect(true), 1e-9);
    EXPECT_NEAR(Number(answer, {"test1", "sensitivity", "upper"}), bisect(false), 1e-9);
}

// Precision (Buderer 1996): Se 0.9, P 0.1, half-width 0.05 at 95% gives 139
// with the disorder and 1,383 to recruit (R epiR::epi.ssdxsesp(Se = 0.9,
// Sp = 0.85, Py = 0.1, epsilon = 0.05, error = "absolute", nsize = 1)); the
// specificity's from z^2 Sp (1 - Sp) / e^2 worked here. Fractions and
// percentages, numbers and texts, read alike.
TEST(PlanRequest, APrecisionPlanGivesBuderersNumbers) {
    for (const std::string inputs :
         {R"("sensitivity": 0.9, "specificity": 0.85, "prevalence": 0.1, "width": 0.05)",
          R"("sensitivity": "90%", "specificity": "0.85", "prevalence": "10%", "width": "5%",
             "level": 0.95)"}) {
        const JsonValue answer =
            Answer(R"({"analysis": "plan", "plan": "precision", )" + inputs + "}");
        EXPECT_EQ(Number(answer, {"diseased"}), 139);
        EXPECT_EQ(Number(answer, {"totalForSensitivity"}), 1383);
        const double nonDiseased = kZ975 * kZ975 * 0.85 * 0.15 / (0.05 * 0.05);
        EXPECT_EQ(Number(answer, {"nonDiseased"}), std::ceil(nonDiseased));
        EXPECT_EQ(Number(answer, {"totalForSpecificity"}), std::ceil(nonDiseased / 0.9));
        EXPECT_EQ(Number(answer, {"total"}), 1383);
        EXPECT_TRUE(answer.Find("sentence")->string.find("1,383") != std::string::npos);
        EXPECT_TRUE(StartsWithSvg(answer, "plot"));
    }
}

// Two tests (Connor 1987): Se 0.8 and 0.9, discordant pairs under
// conditional independence psi = 0.8 * 0.1 + 0.9 * 0.2, power 0.8 at 5%:
// n = (z_a sqrt(psi) + z_b sqrt(psi - d^2))^2 / d^2, worked here.
TEST(PlanRequest, APairedPlanGivesConnorsNumber) {
    const JsonValue answer = Answer(
        R"({"analysis": "plan", "plan": "paired", "sensitivity": 0.8, "sensitivity2": 0.9,
            "power": 0.8, "prevalence": 0.3, "discordant": ""})");
    const double psi = 0.8 * 0.1 + 0.9 * 0.2;
    const double n = std::pow(kZ975 * std::sqrt(psi) + kZ80 * std::sqrt(psi - 0.01), 2) / 0.01;
    EXPECT_EQ(Number(answer, {"diseased"}), std::ceil(n));
    EXPECT_EQ(Number(answer, {"total"}), std::ceil(n / 0.3));
    EXPECT_NEAR(Number(answer, {"discordant"}), psi, 1e-15);
    EXPECT_TRUE(StartsWithSvg(answer, "plot"));
}

// The exact plan of a specificity: the request reads what PlanExact is given.
TEST(PlanRequest, AnExactPlanOfASpecificity) {
    const JsonValue answer = Answer(
        R"({"analysis": "plan", "plan": "exact", "specificity": "95%", "minimum": 0.85,
            "power": 0.9, "level": "90%"})");
    ExactPlanInput input;
    input.proportion = PlanProportion::Specificity;
    input.expected = 0.95;
    input.minimum = 0.85;
    input.power = 0.9;
    input.level = 0.9;
    const std::optional<ExactPlan> plan = PlanExact(input);
    ASSERT_TRUE(plan);
    EXPECT_EQ(Number(answer, {"nonDiseased"}), plan->stable);
    EXPECT_EQ(Number(answer, {"smallestWithPower"}), plan->smallestWithPower);
    EXPECT_TRUE(StartsWithSvg(answer, "plot"));
}

// The telomerase data (Glas 2003), pooled by the bivariate GLMM: Stata
// metandi's published summary, Se 0.7672 (0.6982 to 0.8243) and Sp 0.9122
// (0.7498 to 0.9730), within its five nodes' rounding of the optimum; by
// the Reitsma model, R mada's published Se 0.76 (0.69 to 0.82) and Sp 0.88
// (0.72 to 0.95).
constexpr const char* kTelomerase =
    "id,a,b,c,d\\n1,25,1,8,25\\n2,17,3,4,11\\n3,88,16,16,31\\n4,16,3,10,80\\n"
    "5,40,1,17,137\\n6,38,6,9,24\\n7,23,0,19,12\\n8,27,2,6,18\\n9,14,3,3,29\\n10,37,22,7,7";

TEST(PoolRequest, TheTelomeraseDataGiveThePublishedSummaries) {
    const struct {
        const char* model;
        double sensitivity[3];
        double specificity[3];
        double tolerance;
    } cases[] = {
        {"glmm", {0.7672, 0.6982, 0.8243}, {0.9122, 0.7498, 0.9730}, 1e-3},
        {"reitsma", {0.76, 0.69, 0.82}, {0.88, 0.72, 0.95}, 5e-3},
    };
    for (const auto& c : cases) {
        const JsonValue answer = Answer(std::string(R"({"analysis": "pool", "model": ")") +
                                        c.model + R"(", "csv": ")" + kTelomerase + "\"}");
        const char* names[] = {"estimate", "lower", "upper"};
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(Number(answer, {"pooled", "sensitivity", names[i]}), c.sensitivity[i],
                        c.tolerance)
                << c.model << " " << names[i];
            EXPECT_NEAR(Number(answer, {"pooled", "specificity", names[i]}), c.specificity[i],
                        c.tolerance)
                << c.model << " " << names[i];
        }
        EXPECT_EQ(answer.Find("studies")->items.size(), 10u);
        EXPECT_TRUE(answer.Find("leaveOneOut")->items.empty()) << "left out unless asked for";
        ASSERT_NE(answer.Find("tables"), nullptr);
        EXPECT_EQ(answer.Find("tables")->items[0].Find("key")->string, "pooled");
    }
}

// A pre-test probability (a percent text, as the page's field gives it):
// the post-test probability of a positive result is the pre-test odds times
// the pooled LR(+), as a probability; both drawings are there.
TEST(PoolRequest, APretestProbabilityAddsThePostTestSection) {
    const JsonValue answer = Answer(
        std::string(R"({"analysis": "pool", "pretest": "20", "csv": ")") + kTelomerase + "\"}");
    const double odds = Number(answer, {"pooled", "lrPositive", "estimate"}) * 0.2 / 0.8;
    EXPECT_NEAR(Number(answer, {"posttest", "positive", "probability"}), odds / (1 + odds), 1e-12);
    EXPECT_EQ(answer.Find("pretestError")->string, "");
    EXPECT_EQ(answer.Find("tables")->items.back().Find("key")->string, "posttest");
    EXPECT_TRUE(StartsWithSvg(answer, "forest"));
    EXPECT_TRUE(StartsWithSvg(answer, "sroc"));
    const JsonValue refused = Answer(
        std::string(R"({"analysis": "pool", "pretest": "100", "csv": ")") + kTelomerase + "\"}");
    EXPECT_EQ(refused.Find("posttest"), nullptr);
    EXPECT_NE(refused.Find("pretestError")->string, "");
}

// Bad rows: nothing pooled, each row with its line, id and the batch's message.
TEST(PoolRequest, BadRowsAreListedWithTheirMessages) {
    const JsonValue answer = Answer(
        R"({"analysis": "pool", "csv": "id,a,b,c,d\n1,25,1,8,25\nsecond,17,x,4,11\n3,88,16,16,31\n4,1,2\n"})");
    ASSERT_NE(answer.Find("error"), nullptr);
    EXPECT_EQ(answer.Find("pooled"), nullptr);
    const JsonValue* bad = answer.Find("badRows");
    ASSERT_NE(bad, nullptr);
    ASSERT_EQ(bad->items.size(), 2u);
    EXPECT_EQ(bad->items[0].Find("line")->number, 3);
    EXPECT_EQ(bad->items[0].Find("id")->string, "second");
    EXPECT_EQ(bad->items[0].Find("message")->string, "cell b is not a number: \"x\"");
    EXPECT_EQ(bad->items[1].Find("line")->number, 5);
}

// A request that cannot be answered gets a sentence, and no results.
TEST(Request, BadRequestsOfTheComparisonAndThePlansSayWhy) {
    const struct {
        const char* request;
        const char* says;
    } cases[] = {
        {R"({"analysis": "paired"})", "eight counts"},
        {R"({"analysis": "paired", "cells": [1, 2, 3, 4]})", "eight counts"},
        {R"({"analysis": "paired", "cells": ["1", "x", "3", "4", "5", "6", "7", "8"]})",
         "cell s10 is not a number"},
        {R"({"analysis": "paired", "cells": ["1", "2", "3", "4", "5", "6", "-7", "8"]})",
         "cell r01 is negative"},
        {R"({"analysis": "paired", "cells": ["1", "2", "3", "4", "", "", "", ""]})",
         "no patients without the disorder"},
        {R"({"analysis": "paired", "cells": [1, 2, 3, 4, 5, 6, 7, true]})", "a text or a number"},
        {R"({"analysis": "paired", "cells": [1, 2, 3, 4, 5, 6, 7, 8], "level": 1})", "level"},
        {R"({"analysis": "pool"})", "\"csv\""},
        {R"({"analysis": "pool", "csv": "1,2,3,4", "model": "hsroc"})", "\"glmm\" or \"reitsma\""},
        {R"({"analysis": "pool", "csv": "1,2,3,4\n5,6,7,8", "method": "none"})", "method"},
        {R"({"analysis": "pool", "csv": "1,2,3,4"})", "two"},
        {R"({"analysis": "pool", "csv": "1,2,3,4", "pretest": "prevalence"})", "pre-test"},
        {R"({"analysis": "plan"})",
         "\"precision\", \"exact\", \"paired\", \"auc\" or \"auc-paired\""},
        {R"({"analysis": "plan", "plan": "size"})",
         "\"precision\", \"exact\", \"paired\", \"auc\" or \"auc-paired\""},
        {R"({"analysis": "plan", "plan": "precision", "sensitivity": 0.9, "width": 0.05})",
         "give the prevalence"},
        {R"({"analysis": "plan", "plan": "precision", "sensitivity": "ninety",
             "prevalence": 0.1, "width": 0.05})",
         "the expected sensitivity \"ninety\" is not a number"},
        {R"({"analysis": "plan", "plan": "precision", "sensitivity": 0.9, "prevalence": 0.1,
             "width": 0})",
         "the half-width must be greater than 0"},
        {R"({"analysis": "plan", "plan": "precision", "sensitivity": "1.5", "prevalence": 0.1,
             "width": 0.05})",
         "sensitivity"},
        {R"({"analysis": "plan", "plan": "exact", "sensitivity": 0.9, "specificity": 0.9,
             "minimum": 0.8, "power": 0.8})",
         "either the expected sensitivity or the expected specificity"},
        {R"({"analysis": "plan", "plan": "exact", "sensitivity": 0.8, "minimum": 0.9,
             "power": 0.8})",
         "minim"},
        {R"({"analysis": "plan", "plan": "paired", "sensitivity": 0.8, "sensitivity2": 0.9,
             "discordant": 0.001, "power": 0.8, "prevalence": 0.3})",
         "discordant"},
    };
    for (const auto& c : cases) {
        const JsonValue answer = Answer(c.request);
        ASSERT_FALSE(answer.names.empty()) << c.request;
        ASSERT_EQ(answer.names[0], "error") << c.request;
        EXPECT_EQ(answer.Find("tables"), nullptr) << c.request;
        EXPECT_NE(answer.values[0].string.find(c.says), std::string::npos)
            << c.request << "\n"
            << answer.values[0].string;
    }
}

}  // namespace
}  // namespace kelvara
