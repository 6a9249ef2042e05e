// Planning a diagnostic accuracy study: how many patients to recruit.
//
// Five plans, each with its inputs, a check of them that says in one
// sentence what is out of range, its numbers, a result table, a sentence for
// the study protocol and a JSON object:
//   - precision: enough patients for a sensitivity and/or specificity to be
//     estimated within a half-width at a level (Buderer 1996);
//   - exact: enough patients for the lower limit of the Clopper-Pearson
//     interval to lie above a minimal acceptable value with a given power,
//     from the binomial distribution itself (after Flahault, Cadilhac &
//     Thomas 2005);
//   - paired: enough patients to detect a difference between the
//     sensitivities (or specificities) of two tests done on the same
//     patients with McNemar's test (Connor 1987);
//   - auc: enough patients with and without the disorder for the area under
//     a measured test's ROC curve to be estimated within a half-width
//     (Hanley & McNeil 1982), or shown above a minimal area with a given
//     power (Obuchowski & McClish 1997);
//   - auc-paired: enough patients to show that two measured tests done on
//     the same patients differ in the area under their ROC curves
//     (Obuchowski & McClish 1997).
// Counts are rounded up once, each from its own unrounded value. Plain C++,
// no Qt.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kelvara/result_table.h"

namespace kelvara {

// Which proportion a plan is about: the sensitivity counts patients with the
// disorder, the specificity patients without it.
enum class PlanProportion : std::uint8_t { Sensitivity, Specificity };

// "sensitivity" or "specificity".
std::string_view PlanProportionName(PlanProportion proportion);

// ---- Precision (Buderer 1996) ----

struct PrecisionPlanInput {
    std::optional<double> sensitivity;  // expected; at least one of the two
    std::optional<double> specificity;
    double prevalence = 0;  // in the population to be sampled
    double halfWidth = 0;   // of the confidence interval, as a proportion (0.05)
    double level = 0.95;
};

// One proportion's numbers: z^2 p (1 - p) / e^2 patients with (sensitivity)
// or without (specificity) the disorder, and that divided by the prevalence
// (or by 1 - prevalence) patients to recruit.
struct PrecisionArm {
    double unrounded = 0;
    std::int64_t needed = 0;
    double unroundedTotal = 0;
    std::int64_t total = 0;
};

struct PrecisionPlan {
    PrecisionPlanInput input;
    double z = 0;
    std::optional<PrecisionArm> sensitivity;
    std::optional<PrecisionArm> specificity;
    std::int64_t total = 0;  // the larger of the arms' totals
};

// "" when the inputs can be planned, else one sentence saying what is out of
// range (the first such value).
std::string ValidatePrecisionPlan(const PrecisionPlanInput& input);
// The plan; nothing, with the sentence in `error` when given, for inputs
// ValidatePrecisionPlan refuses.
std::optional<PrecisionPlan> PlanPrecision(const PrecisionPlanInput& input,
                                           std::string* error = nullptr);
ResultTable PrecisionPlanTable(const PrecisionPlan& plan);
std::string PrecisionPlanSentence(const PrecisionPlan& plan);
// {"plan":"precision", the inputs ("sensitivity", "specificity", null when
// not given, "prevalence", "width", "level"), "z", "diseased", "nonDiseased",
// "totalForSensitivity", "totalForSpecificity" (null for a proportion not
// given), "total", "sentence", "table"}.
void AppendPrecisionPlanJson(std::string& out, const PrecisionPlan& plan);

// ---- Exact, with power (Clopper-Pearson) ----

struct ExactPlanInput {
    PlanProportion proportion = PlanProportion::Sensitivity;
    double expected = 0;  // the true value the study is planned for
    double minimum = 0;   // the lower limit must lie above this
    double power = 0.8;
    double level = 0.95;  // of the two-sided interval
};

// The power is not monotone in n: it saw-tooths, as the number of successes
// the limit needs steps up by whole numbers. So there are two answers.
struct ExactPlan {
    ExactPlanInput input;
    std::int64_t smallestWithPower = 0;  // the first n that has the power
    double powerAtSmallest = 0;
    std::int64_t stable = 0;  // from this n on, every n has the power
    double powerAtStable = 0;
    double normalUnrounded = 0;   // the normal approximation's n, unrounded
    std::int64_t searchedTo = 0;  // the last n examined, see ExactPlanSearchBound
};

// The largest number of patients the exact plan searches up to; inputs whose
// search would go further are refused by ValidateExactPlan.
inline constexpr std::int64_t kExactPlanMaxSearch = 4'000'000;

// The normal approximation's n (unrounded): (z_a sqrt(p0 (1 - p0)) +
// z_b sqrt(p (1 - p)))^2 / (p - p0)^2, with z_a the two-sided point of the
// level and z_b the power's quantile. Valid inputs only.
double ExactPlanNormalApproximation(const ExactPlanInput& input);
// How far the search goes: four times the normal approximation, and at least
// 100 patients.
std::int64_t ExactPlanSearchBound(const ExactPlanInput& input);

std::string ValidateExactPlan(const ExactPlanInput& input);
std::optional<ExactPlan> PlanExact(const ExactPlanInput& input, std::string* error = nullptr);
// The power at each n from `first` to `last` (1 <= first <= last): the
// probability, when the true value is `expected`, that the lower limit lies
// above `minimum`. For a plot of the saw-tooth; nothing for other bounds or
// for inputs ValidateExactPlan refuses.
std::vector<double> ExactPlanPowers(const ExactPlanInput& input, std::int64_t first,
                                    std::int64_t last);
ResultTable ExactPlanTable(const ExactPlan& plan);
std::string ExactPlanSentence(const ExactPlan& plan);
// {"plan":"exact", "proportion" ("sensitivity" or "specificity"), the
// inputs ("sensitivity" or "specificity" for the expected value, "minimum",
// "power", "level"), "diseased" ("nonDiseased" for a specificity): the n from
// which every n has the power, "powerAtDiseased" ("powerAtNonDiseased"),
// "smallestWithPower", "powerAtSmallest", "normalApproximation" (unrounded),
// "searchedTo", "sentence", "table"}.
void AppendExactPlanJson(std::string& out, const ExactPlan& plan);

// ---- Two tests on the same patients (Connor 1987) ----

struct PairedPlanInput {
    PlanProportion proportion = PlanProportion::Sensitivity;
    double first = 0;   // the expected value of the first test
    double second = 0;  // of the second
    // The expected proportion of pairs on which the tests disagree, among
    // the patients counted; when not given, the value under conditional
    // independence: first (1 - second) + second (1 - first).
    std::optional<double> discordant;
    double power = 0.8;
    double prevalence = 0;
    double level = 0.95;  // 1 - the two-sided significance level
};

struct PairedPlan {
    PairedPlanInput input;
    double difference = 0;           // second - first
    double discordant = 0;           // the proportion used
    bool discordantAssumed = false;  // from conditional independence
    double zAlpha = 0;
    double zBeta = 0;
    double unrounded = 0;
    std::int64_t needed = 0;  // with the disorder (without, for a specificity)
    double unroundedTotal = 0;
    std::int64_t total = 0;  // to recruit
};

std::string ValidatePairedPlan(const PairedPlanInput& input);
std::optional<PairedPlan> PlanPaired(const PairedPlanInput& input, std::string* error = nullptr);
ResultTable PairedPlanTable(const PairedPlan& plan);
std::string PairedPlanSentence(const PairedPlan& plan);
// {"plan":"paired", "proportion", the inputs ("sensitivity" and
// "sensitivity2", or "specificity" and "specificity2", "power", "prevalence",
// "level"), "difference", "discordant" (the proportion used, given or
// assumed), "discordantAssumed", "diseased" ("nonDiseased" for a
// specificity), "total", "sentence", "table"}.
void AppendPairedPlanJson(std::string& out, const PairedPlan& plan);

// ---- The area under the ROC curve ----

// What the study is planned for: an interval of the area no wider than a
// half-width, or the power to show that the area exceeds a minimal one.
enum class AucPlanGoal : std::uint8_t { Width, Power };

struct AucPlanInput {
    AucPlanGoal goal = AucPlanGoal::Width;
    double auc = 0;        // the area expected
    double halfWidth = 0;  // Width: of the interval, in units of the area (0.05)
    double power = 0.8;    // Power
    double minimum = 0.5;  // Power: the area the test must be shown to exceed
    double ratio = 1;      // patients without the disorder per patient with it
    double level = 0.95;   // of the interval; 1 - the two-sided significance level
};

struct AucPlan {
    AucPlanInput input;
    double zAlpha = 0;  // the two-sided normal point of the level
    double zBeta = 0;   // Power: the power's quantile
    // The variance of the area times the patients with the disorder (under
    // the expected area, and, for Power, under the minimal one), n1 Var(A)
    // as n1 grows with the ratio fixed: what the plan divides.
    double varianceExpected = 0;
    double varianceMinimum = 0;
    // Patients with the disorder, n1, and without it, n0 = ratio n1: the
    // unrounded values, and the counts rounded up (n0 from the rounded n1).
    double unroundedDiseased = 0;
    std::int64_t diseased = 0;
    double unroundedNonDiseased = 0;
    std::int64_t nonDiseased = 0;
    double unroundedTotal = 0;
    std::int64_t total = 0;
    // At the rounded counts: the half-width (Width) or the power (Power).
    double reached = 0;
};

// The Hanley & McNeil (1982) standard error of an area A estimated from n1
// patients with the disorder and n0 without it, with Q1 = A / (2 - A) and
// Q2 = 2 A^2 / (1 + A):
// sqrt((A (1 - A) + (n1 - 1)(Q1 - A^2) + (n0 - 1)(Q2 - A^2)) / (n1 n0)).
double HanleyMcNeilStandardError(double auc, double diseased, double nonDiseased);

// The variance function of the binormal model with equal spreads
// (Obuchowski & McClish 1997, with the published constants): with
// a = 1.414 z(A), n1 Var(A) = 0.0099 exp(-a^2 / 2) ((5 a^2 + 8) +
// (a^2 + 8) / ratio).
double BinormalAucVariance(double auc, double ratio);

// The largest count of patients a plan may ask for; inputs that would need
// more are refused.
inline constexpr double kAucPlanMaxPatients = 1e12;

std::string ValidateAucPlan(const AucPlanInput& input);
std::optional<AucPlan> PlanAuc(const AucPlanInput& input, std::string* error = nullptr);
ResultTable AucPlanTable(const AucPlan& plan);
std::string AucPlanSentence(const AucPlan& plan);
// {"plan":"auc", "goal" ("width" or "power"), the inputs ("auc", "width",
// "power", "minimum", null for those the goal does not take, "ratio",
// "level"), "z", "diseased", "nonDiseased", "total" (the counts rounded
// up), "diseasedUnrounded", "nonDiseasedUnrounded", "totalUnrounded",
// "halfWidthReached" or "powerReached" (at the rounded counts), "sentence",
// "table"}.
void AppendAucPlanJson(std::string& out, const AucPlan& plan);

// ---- The areas of two tests on the same patients ----

struct AucPairedPlanInput {
    double auc = 0;          // the area expected for test 1, the reference
    double auc2 = 0;         // for test 2
    double correlation = 0;  // of the two tests' results among the patients
                             // with the disorder, and likewise among those
                             // without it (not the correlation of the areas)
    double power = 0.8;
    double ratio = 1;     // patients without the disorder per patient with it
    double level = 0.95;  // 1 - the two-sided significance level
};

struct AucPairedPlan {
    AucPairedPlanInput input;
    double zAlpha = 0;
    double zBeta = 0;
    // n1 times the variance of the difference of the areas: under the null
    // hypothesis (test 1's variance twice, less twice the covariance) and
    // under the areas expected.
    double varianceNull = 0;
    double varianceExpected = 0;
    // n1 times the covariance of the two areas, and their correlation.
    double covariance = 0;
    double areaCorrelation = 0;
    double unroundedDiseased = 0;
    std::int64_t diseased = 0;
    double unroundedNonDiseased = 0;
    std::int64_t nonDiseased = 0;
    double unroundedTotal = 0;
    std::int64_t total = 0;
    double reached = 0;  // the power at the rounded counts
};

std::string ValidateAucPairedPlan(const AucPairedPlanInput& input);
// Binormal curves with equal spreads, a = sqrt(2) z(A) for each test, and
// the variances and covariance of the areas from Obuchowski & McClish's
// (1997) expressions: n1 = (z_a sqrt(V0) + z_b sqrt(VA))^2 / (A2 - A1)^2.
std::optional<AucPairedPlan> PlanAucPaired(const AucPairedPlanInput& input,
                                           std::string* error = nullptr);
ResultTable AucPairedPlanTable(const AucPairedPlan& plan);
std::string AucPairedPlanSentence(const AucPairedPlan& plan);
// {"plan":"auc-paired", the inputs ("auc", "auc2", "correlation", "power",
// "ratio", "level"), "z", "difference" (auc2 - auc), "areaCorrelation",
// "diseased", "nonDiseased", "total" (rounded up), "diseasedUnrounded",
// "nonDiseasedUnrounded", "totalUnrounded", "powerReached", "sentence",
// "table"}.
void AppendAucPairedPlanJson(std::string& out, const AucPairedPlan& plan);

}  // namespace kelvara
