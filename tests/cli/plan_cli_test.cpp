// kelvara-report --plan: the study plans' text, their JSON and the messages
// for wrong usage and values out of range.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "command_run.h"
#include "kelvara/plan.h"
#include "plan_command.h"

namespace kelvara::cli {
namespace {

using test_support::CommandRun;

// Calls the plan command directly on string streams rather than the whole program, so status,
// stdout and stderr come straight from RunPlanCommand. The arguments are taken by value.
CommandRun RunPlan(std::vector<std::string_view> args) {
    std::ostringstream out;
    std::ostringstream err;
    const int status = RunPlanCommand(args, out, err);
    return {status, out.str(), err.str()};
}

// The arguments are taken by value, so "--json" is appended to a copy and the caller's list is
// untouched. The JSON ends in a bare "}\n", unlike the text's CRLF lines. EXPECT rather than
// ASSERT lets parsing still be tried after a failed check.
nlohmann::json PlanJson(std::vector<std::string_view> args) {
    args.push_back("--json");
    const CommandRun run = RunPlan(args);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(run.out.ends_with("}\n"));
    return nlohmann::json::parse(run.out);
}

TEST(PlanCli, PrecisionTextIsTheTableThenTheSentence) {
    // 139 and 1,383: epiR 2.0.57, epi.ssdxsesp(test = 0.9, type = "se",
    // Py = 1 and Py = 0.1, epsilon = 0.05, error = "absolute").
    const CommandRun run = RunPlan(
        {"--plan", "precision", "--sensitivity", "0.9", "--prevalence", "0.1", "--width", "0.05"});
    // The status is asserted first so the byte-for-byte comparison is never made against an error
    // run.
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // 138.2925 equals z² × 0.9 × 0.1 / 0.05² (3.84146 × 0.09 / 0.0025). Dividing it by the
    // prevalence 0.1 gives 1382.9252. Each count is rounded up to 139 and 1,383, and the text uses
    // a thousands separator.
    const std::string expected =
        "\r\n"
        "Study Size for Precision\r\n"
        "z = 1.9599639845400538 (95%), half-width 0.05, prevalence 0.1 (Buderer 1996)\r\n"
        "\r\n"
        "Statistic                                        Estimate\r\n"
        "Patients with the disorder                            139  unrounded 138.2925\r\n"
        "Patients to recruit for the sensitivity             1,383  unrounded 1382.9252\r\n"
        "\r\n"
        "To estimate a sensitivity of 90% to within \u00b15 percentage points with 95% "
        "confidence, 139 patients with the disorder are needed; at a prevalence of 10%, 1,383 "
        "patients are to be recruited (Buderer 1996).\r\n";
    EXPECT_EQ(run.out, expected);
}

// All five plans go through the same line-ending and last-sentence checks.
TEST(PlanCli, EveryPlanWritesCrLfLinesEndingInItsSentence) {
    const std::vector<std::vector<std::string_view>> commands = {
        {"--plan", "precision", "--sensitivity", "0.9", "--specificity", "0.85", "--prevalence",
         "0.1", "--width", "0.05"},
        {"--plan", "exact", "--sensitivity", "0.9", "--minimum", "0.8", "--power", "0.8"},
        {"--plan", "paired", "--sensitivity", "0.8", "--sensitivity2", "0.9", "--power", "0.8",
         "--prevalence", "0.3"},
        {"--plan", "auc", "--auc", "0.8", "--width", "0.05"},
        {"--plan", "auc", "--auc", "0.8", "--power", "0.8", "--ratio", "2"},
    };
    for (const auto& args : commands) {
        const CommandRun run = RunPlan(args);
        ASSERT_EQ(run.status, 0) << run.err;
        std::size_t bareLf = 0;
        for (std::size_t i = 0; i < run.out.size(); ++i) {
            // Counts each "\n" not preceded by "\r"; the i == 0 test keeps a leading "\n" from
            // reading before the string.
            bareLf += run.out[i] == '\n' && (i == 0 || run.out[i - 1] != '\r');
        }
        EXPECT_EQ(bareLf, 0u) << args[1];
        // The last blank line (CRLF CRLF) opens the closing paragraph, which must be the sentence.
        const std::size_t sentence = run.out.rfind("\r\n\r\n");
        ASSERT_NE(sentence, std::string::npos);
        // Adding 4 skips the two CRLFs themselves.
        const std::string last = run.out.substr(sentence + 4);
        EXPECT_TRUE(last.starts_with("To ") || last.starts_with("For ")) << last;
        EXPECT_TRUE(last.ends_with(").\r\n")) << last;
        // The first CRLF must be the final one, so the sentence is a single line.
        EXPECT_EQ(last.find("\r\n"), last.size() - 2) << "one line";
    }
}

TEST(PlanCli, PrecisionJsonAtAChosenLevel) {
    // epiR 2.0.57: epi.ssdxsesp(test = 0.8, type = "se", Py = 1 and 0.3,
    // epsilon = 0.07, error = "absolute", conf.level = 0.90) 89 and 295; for
    // test = 0.95, type = "sp", Py = 0 and 0.3: 27 and 38.
    const auto json = PlanJson({"--plan", "precision", "--sensitivity", "80%", "--specificity",
                                "0.95", "--prevalence", "0.3", "--width=0.07", "--level", "90%"});
    EXPECT_EQ(json.at("plan"), "precision");
    EXPECT_EQ(json.at("sensitivity").get<double>(), 0.8);
    EXPECT_EQ(json.at("specificity").get<double>(), 0.95);
    EXPECT_EQ(json.at("prevalence").get<double>(), 0.3);
    EXPECT_EQ(json.at("width").get<double>(), 0.07);
    EXPECT_EQ(json.at("level").get<double>(), 0.9);
    // At 90% z² is about 2.7055, and 2.7055 × 0.8 × 0.2 / 0.07² is about 88.34, which rounds up to
    // 89. The total 295 comes from 88.34 / 0.3 = 294.48, not from 89 / 0.3, which would be 296.67.
    EXPECT_EQ(json.at("diseased"), 89);
    // Likewise 2.7055 × 0.95 × 0.05 / 0.0049 is about 26.23, giving 27. Then 26.23 / 0.7 is about
    // 37.47, giving 38.
    EXPECT_EQ(json.at("nonDiseased"), 27);
    EXPECT_EQ(json.at("totalForSensitivity"), 295);
    EXPECT_EQ(json.at("totalForSpecificity"), 38);
    // When both proportions are planned, the total is the larger of the two totals, 295 over 38.
    EXPECT_EQ(json.at("total"), 295);
    EXPECT_EQ(json.at("table").at("rows").size(), 5u);
    // Below 1,000 the estimate's text has no separator.
    EXPECT_EQ(json.at("table").at("rows")[1].at("estimate").at("text"), "295");
    EXPECT_TRUE(json.at("sentence").get<std::string>().ends_with("(Buderer 1996)."));

    const auto specificity = PlanJson({"--plan", "precision", "--specificity", "0.95",
                                       "--prevalence", "0.3", "--width", "0.07", "--level", "0.9"});
    // With only --specificity, the sensitivity keys are present but null rather than absent.
    EXPECT_TRUE(specificity.at("diseased").is_null());
    EXPECT_TRUE(specificity.at("totalForSensitivity").is_null());
    EXPECT_EQ(specificity.at("total"), 38);
}

TEST(PlanCli, ExactJsonHasBothAnswersAndTheirPowers) {
    const auto json =
        PlanJson({"--plan", "exact", "--sensitivity", "0.9", "--minimum", "0.8", "--power", "80%"});
    // The command line's result must equal a direct library call given the same values plus 0.95,
    // the level the command line leaves at its default.
    const auto plan = PlanExact({PlanProportion::Sensitivity, 0.9, 0.8, 0.8, 0.95});
    ASSERT_TRUE(plan);
    EXPECT_EQ(json.at("plan"), "exact");
    EXPECT_EQ(json.at("proportion"), "sensitivity");
    EXPECT_EQ(json.at("sensitivity").get<double>(), 0.9);
    EXPECT_EQ(json.at("minimum").get<double>(), 0.8);
    EXPECT_EQ(json.at("power").get<double>(), 0.8);
    EXPECT_EQ(json.at("diseased"), plan->stable);
    EXPECT_EQ(json.at("smallestWithPower"), plan->smallestWithPower);
    // Two different answers are reported: the smallest count reaching the power lies below the
    // reported diseased count, and both counts must reach 0.8.
    EXPECT_LT(json.at("smallestWithPower").get<int>(), json.at("diseased").get<int>());
    EXPECT_GE(json.at("powerAtDiseased").get<double>(), 0.8);
    EXPECT_GE(json.at("powerAtSmallest").get<double>(), 0.8);
    EXPECT_EQ(json.at("powerAtDiseased").get<double>(), plan->powerAtStable);
    // The search must reach at least four times the normal-approximation count.
    EXPECT_GE(json.at("searchedTo").get<int>(), 4 * json.at("normalApproximation").get<double>());

    const auto sp = PlanJson({"--plan", "exact", "--specificity", "0.95", "--minimum", "0.9",
                              "--power", "0.9", "--level", "0.9"});
    EXPECT_EQ(sp.at("proportion"), "specificity");
    EXPECT_TRUE(sp.contains("nonDiseased"));
    EXPECT_TRUE(sp.contains("powerAtNonDiseased"));
    // Unlike the precision plan, the exact plan omits the other group's keys entirely instead of
    // setting them to null.
    EXPECT_FALSE(sp.contains("diseased"));
}

TEST(PlanCli, PairedJsonStatesTheDiscordanceUsed) {
    const auto assumed = PlanJson({"--plan", "paired", "--sensitivity", "0.8", "--sensitivity2",
                                   "0.9", "--power", "0.8", "--prevalence", "0.3"});
    EXPECT_EQ(assumed.at("plan"), "paired");
    // Without --discordant, the assumed share is 0.8 × 0.1 + 0.2 × 0.9 = 0.26, the two ways a pair
    // can disagree if the tests are independent; the tolerance covers floating-point error.
    EXPECT_NEAR(assumed.at("discordant").get<double>(), 0.26, 1e-15);
    EXPECT_EQ(assumed.at("discordantAssumed"), true);
    const auto given =
        PlanJson({"--plan", "paired", "--sensitivity", "0.8", "--sensitivity2", "0.9",
                  "--discordant", "0.2", "--power", "0.8", "--prevalence", "0.3"});
    EXPECT_EQ(given.at("discordant").get<double>(), 0.2);
    EXPECT_EQ(given.at("discordantAssumed"), false);
    EXPECT_EQ(given.at("sensitivity2").get<double>(), 0.9);
    // The library's own plan for the same values, including discordance 0.2, must give the same
    // counts as the command line.
    const auto plan = PlanPaired({PlanProportion::Sensitivity, 0.8, 0.9, 0.2, 0.8, 0.3});
    EXPECT_EQ(given.at("diseased"), plan->needed);
    EXPECT_EQ(given.at("total"), plan->total);
    // Fewer discordant pairs, fewer patients.
    EXPECT_LT(given.at("diseased").get<int>(), assumed.at("diseased").get<int>());

    const auto sp = PlanJson({"--plan", "paired", "--specificity", "0.9", "--specificity2", "0.95",
                              "--power", "0.8", "--prevalence", "0.3"});
    EXPECT_EQ(sp.at("proportion"), "specificity");
    EXPECT_TRUE(sp.contains("nonDiseased"));
}

TEST(PlanCli, AucJsonHasTheCountsRoundedAndUnrounded) {
    // pROC 1.18.0: power.roc.test(auc = 0.8, sig.level = 0.05, power = 0.8,
    // kappa = 2) gives ncases 9.75511626713977 and ncontrols twice that.
    const auto power = PlanJson({"--plan", "auc", "--auc", "0.8", "--power", "80%", "--ratio", "2"});
    EXPECT_EQ(power.at("plan"), "auc");
    EXPECT_EQ(power.at("goal"), "power");
    EXPECT_NEAR(power.at("diseasedUnrounded").get<double>(), 9.75511626713977, 1e-9);
    EXPECT_NEAR(power.at("nonDiseasedUnrounded").get<double>(), 2 * 9.75511626713977, 2e-9);
    EXPECT_EQ(power.at("diseased"), 10);
    EXPECT_EQ(power.at("nonDiseased"), 20);
    EXPECT_EQ(power.at("total"), 30);
    // With no --minimum, the power goal is reported against 0.5.
    EXPECT_EQ(power.at("minimum").get<double>(), 0.5);
    // Of the width and power goals, only the one asked for is filled; the other is null.
    EXPECT_TRUE(power.at("width").is_null());
    EXPECT_TRUE(power.at("sentence").get<std::string>().ends_with("(Obuchowski & McClish 1997)."));

    // Hanley & McNeil's standard error at 0.8: z SE first within 0.05 at
    // 151 patients of each kind (their equation 2, evaluated by hand: at 150,
    // z SE = 0.050147; at 151, 0.049980).
    const auto width = PlanJson({"--plan", "auc", "--auc", "0.8", "--width", "0.05"});
    EXPECT_EQ(width.at("goal"), "width");
    EXPECT_EQ(width.at("diseased"), 151);
    EXPECT_EQ(width.at("nonDiseased"), 151);
    EXPECT_EQ(width.at("total"), 302);
    // The half-width at 151 per group must be within 0.05, consistent with the hand figures
    // 0.050147 at 150 and 0.049980 at 151.
    EXPECT_LE(width.at("halfWidthReached").get<double>(), 0.05);
    EXPECT_TRUE(width.at("power").is_null());
}

// Every case must exit with status 2, print nothing on stdout and give exactly one prefixed line
// on stderr.
TEST(PlanCli, WrongUsageAndValuesOutOfRange) {
    const struct {
        std::vector<std::string_view> args;
        const char* err;
    } cases[] = {
        {{"--plan", "bogus"},
         "unknown plan \"bogus\"; valid plans: precision, exact, paired, auc, auc-paired"},
        {{"--plan"}, "--plan needs a value"},
        {{"--json"}, "--plan needs a value: precision, exact, paired, auc or auc-paired"},
        {{"--plan", "precision", "--sensitivity", "0.9", "--prevalence", "0.1"},
         "--plan precision needs --width"},
        {{"--plan", "precision", "--sensitivity", "0.9", "--prevalence", "0.1", "--width", "0.05",
          "--minimum", "0.8"},
         "--minimum is not an option of --plan precision"},
        {{"--plan", "precision", "--sensitivity", "abc", "--prevalence", "0.1", "--width", "0.05"},
         "--sensitivity: \"abc\" is not a number; write a fraction (0.9) or a percentage (90%)"},
        {{"--plan", "precision", "--sensitivity", "0.9", "--prevalence", "0.1", "--width", "0.05",
          "--width", "0.04"},
         "--width is given twice"},
        {{"--plan", "precision", "--sensitivity", "0.9", "--prevalence", "0.1", "--width="},
         "--width needs a value"},
        {{"--plan", "precision", "5"}, "unexpected argument \"5\" with --plan"},
        {{"--plan", "precision", "--sensitivity", "120%", "--prevalence", "0.1", "--width", "0.05"},
         "the expected sensitivity must lie strictly between 0 and 1 (it is 1.2)"},
        {{"--plan", "precision", "--specificity", "0.9", "--prevalence", "0.1", "--width", "0"},
         "the half-width must be greater than 0 and less than 1 (it is 0)"},
        {{"--plan", "precision", "--specificity", "0.9", "--prevalence", "0.1", "--width", "0.05",
          "--level", "1"},
         "the confidence level must lie strictly between 0 and 1 (it is 1)"},
        {{"--plan", "exact", "--sensitivity", "0.9", "--specificity", "0.9", "--minimum", "0.8",
          "--power", "0.8"},
         "--plan exact needs either --sensitivity or --specificity"},
        {{"--plan", "exact", "--sensitivity", "0.8", "--minimum", "0.9", "--power", "0.8"},
         "the minimal sensitivity (0.9) must be below the expected sensitivity (0.8)"},
        {{"--plan", "exact", "--sensitivity", "0.9", "--minimum", "0.8", "--power", "1"},
         "the power must lie strictly between 0 and 1 (it is 1)"},
        {{"--plan", "paired", "--sensitivity", "0.8", "--sensitivity2", "0.9", "--specificity2",
          "0.9", "--power", "0.8", "--prevalence", "0.3"},
         "--specificity2 goes with --specificity"},
        {{"--plan", "paired", "--sensitivity", "0.8", "--power", "0.8", "--prevalence", "0.3"},
         "--plan paired needs --sensitivity2"},
        {{"--plan", "paired", "--sensitivity", "0.8", "--sensitivity2", "0.9", "--discordant",
          "0.005", "--power", "0.8", "--prevalence", "0.3"},
         "the proportion of discordant pairs (0.005) cannot be below the difference between the "
         "sensitivity values (0.1), which is made of discordant pairs"},
        {{"--plan", "auc", "--auc", "0.8"}, "--plan auc needs either --width or --power"},
        {{"--plan", "auc", "--auc", "0.8", "--width", "0.05", "--power", "0.8"},
         "--plan auc needs either --width or --power"},
        {{"--plan", "auc", "--width", "0.05"}, "--plan auc needs --auc"},
        {{"--plan", "auc", "--auc", "0.8", "--width", "0.05", "--minimum", "0.6"},
         "--minimum goes with --power"},
        {{"--plan", "auc", "--auc", "0.8", "--width", "0.05", "--prevalence", "0.3"},
         "--prevalence is not an option of --plan auc"},
        {{"--plan", "auc", "--auc", "0.7", "--power", "0.8", "--minimum", "0.75"},
         "the expected area (0.7) must exceed the minimal area (0.75)"},
        {{"--plan", "auc", "--auc", "0.8", "--width", "0.05", "--ratio", "0"},
         "the ratio of patients without the disorder to those with it must lie between 0.001 "
         "and 1000 (it is 0)"},
        {{"--plan", "sensitivity", "--auc", "0.8"},
         "unknown plan \"sensitivity\"; valid plans: precision, exact, paired, auc, "
         "auc-paired"},
    };
    // The table covers refusals during reading (unknown plan, missing or repeated values, bad
    // numbers) as well as range checks; "120%" is reported as 1.2, and "--json" with no --plan
    // lists the plans.
    for (const auto& c : cases) {
        const CommandRun run = RunPlan(c.args);
        EXPECT_EQ(run.status, 2) << c.err;
        EXPECT_EQ(run.err, "kelvara-report: " + std::string(c.err) + "\n");
        EXPECT_EQ(run.out, "");
    }
}

TEST(PlanCli, PercentagesReadAsTheFractionsThemselves) {
    // "57.7%" is the very double 0.577, which 57.7 / 100 is not.
    const auto percent = PlanJson({"--plan", "precision", "--sensitivity", "57.7%", "--prevalence",
                                   "0.1", "--width", "0.05"});
    // Exact equality: "57.7%" must yield the same double as the literal 0.577.
    EXPECT_EQ(percent.at("sensitivity").get<double>(), 0.577);
    const auto fraction = PlanJson(
        {"--plan", "precision", "--sensitivity", "0.577", "--prevalence", "10%", "--width", "5%"});
    // Percentages and fractions mixed across options must still give the same total.
    EXPECT_EQ(percent.at("total"), fraction.at("total"));
    // "5%" must read as exactly 0.05.
    EXPECT_EQ(fraction.at("width").get<double>(), 0.05);
}

}  // namespace
}  // namespace kelvara::cli
