// kelvara-report --plan auc-paired: the text and JSON of the plan for two
// tests' areas on the same patients, and a clear message with status 2 for
// every value it refuses.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <string_view>
#include <vector>

#include "command_run.h"

namespace kelvara::cli {
namespace {

using test_support::CommandRun;
using test_support::RunWith;

// pROC 1.18.0: power.roc.test(list(A1 = sqrt(2) * qnorm(0.8), B1 = 1,
// A2 = sqrt(2) * qnorm(0.9), B2 = 1, rn = 0.5, ra = 0.5, delta = 0.1),
// power = 0.8, kappa = K) gives ncases 131.85766230563 (K = 1) and
// 109.680039488154 (K = 2).
constexpr double kProcCases = 131.85766230563;
// At ratio 2 the JSON test expects this count rounded up to 110 diseased, with 220 non-diseased
// and 330 in all, and the non-diseased unrounded count is twice this value.
constexpr double kProcCasesRatio2 = 109.680039488154;

// Each expected fragment is searched for on its own, so their order is not checked and only the
// quoted lines pin the column layout. At ratio 1, 131.8577 is kProcCases to four decimals and
// rounds up to 132 for each group, giving 264 patients.
TEST(PlanAucPairedCli, TextIsTheTableThenTheSentence) {
    const CommandRun run = RunWith({"--plan", "auc-paired", "--auc", "0.8", "--auc2", "0.9",
                                    "--correlation", "0.5", "--power", "0.8"});
    // ASSERT stops the test on a nonzero status, so the fragment checks never run against an error
    // run; the error text is streamed as the failure message.
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    for (const std::string_view part : {
             std::string_view("Study Size for Comparing Two Areas under ROC Curves\r\n"),
             std::string_view("areas 0.8 (test 1) and 0.9 (test 2), results correlated 0.5 "
                              "within each group"),
             std::string_view("Patients with the disorder                            132  "
                              "unrounded 131.8577\r\n"),
             std::string_view("Patients without the disorder                         132  "),
             std::string_view("Patients to recruit                                   264  "),
             std::string_view("To show that two tests done on the same patients differ in the "
                              "area under their ROC curves, expected to be 0.8 (test 1) and 0.9 "
                              "(test 2) with the results correlated 0.5 among the patients "
                              "with the disorder and among those without it, at the two-sided "
                              "5% level with a power of 80% and as many patients without the "
                              "disorder as with it, 132 patients with the disorder and 132 "
                              "without it are needed, 264 patients in all (Obuchowski & "
                              "McClish 1997).\r\n"),
         }) {
        // On failure, both the missing fragment and the whole output are printed, so a layout
        // drift can be seen at once.
        EXPECT_NE(run.out.find(part), std::string::npos) << part << "\n" << run.out;
    }
    // The fragment search cannot tell where the sentence sits, so this pins it as the very end of
    // the output, closed by CRLF.
    EXPECT_TRUE(run.out.ends_with("(Obuchowski & McClish 1997).\r\n"));
}

TEST(PlanAucPairedCli, JsonGivesRoundedAndUnroundedCounts) {
    // "80%" for --auc must come out as exactly 0.8 in the JSON, so the percentage and fraction
    // forms give the same plan.
    const CommandRun run = RunWith({"--plan", "auc-paired", "--auc", "80%", "--auc2", "0.9",
                                    "--correlation", "0.5", "--power", "0.8", "--ratio", "2",
                                    "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    const nlohmann::json plan = nlohmann::json::parse(run.out);
    EXPECT_EQ(plan.at("plan"), "auc-paired");
    EXPECT_EQ(plan.at("auc"), 0.8);
    EXPECT_EQ(plan.at("auc2"), 0.9);
    EXPECT_EQ(plan.at("correlation"), 0.5);
    EXPECT_EQ(plan.at("ratio"), 2);
    EXPECT_EQ(plan.at("level"), 0.95);
    // The difference 0.1 is auc2 minus auc; 0.9 - 0.8 is not exactly 0.1 in double, hence the
    // tolerance.
    EXPECT_NEAR(plan.at("difference").get<double>(), 0.1, 1e-15);
    // Relative tolerance: 1e-9 of 109.68 allows about 1.1e-7.
    EXPECT_NEAR(plan.at("diseasedUnrounded").get<double>(), kProcCasesRatio2,
                1e-9 * kProcCasesRatio2);
    EXPECT_NEAR(plan.at("nonDiseasedUnrounded").get<double>(), 2 * kProcCasesRatio2,
                2e-9 * kProcCasesRatio2);
    // 109.68 rounds up to 110. 2 × 110 and the ceiling of 219.36 both give 220, so this check
    // cannot tell the two roundings apart.
    EXPECT_EQ(plan.at("diseased"), 110);
    EXPECT_EQ(plan.at("nonDiseased"), 220);
    EXPECT_EQ(plan.at("total"), 330);
    // The power at the rounded counts must reach at least the requested 0.8.
    EXPECT_GE(plan.at("powerReached").get<double>(), 0.8);
    // The correlation between the two areas must lie strictly between 0 and the 0.5 correlation
    // given for the results.
    EXPECT_GT(plan.at("areaCorrelation").get<double>(), 0);
    EXPECT_LT(plan.at("areaCorrelation").get<double>(), 0.5);
    EXPECT_NE(plan.at("sentence").get<std::string>().find("110 patients with the disorder"),
              std::string::npos);

    // The same plan at ratio 1, the unrounded count pROC's.
    const CommandRun one = RunWith({"--plan", "auc-paired", "--auc", "0.8", "--auc2", "0.9",
                                    "--correlation", "0.5", "--power", "0.8", "--json"});
    ASSERT_EQ(one.status, 0) << one.err;
    // At ratio 1 both groups are kProcCases, so the total is 263.715, checked to a relative 1e-9.
    EXPECT_NEAR(nlohmann::json::parse(one.out).at("totalUnrounded").get<double>(), 2 * kProcCases,
                2e-9 * kProcCases);
}

TEST(PlanAucPairedCli, EveryBadValueIsSaidWithStatus2) {
    // `good` lacks --auc2, so the first case, which adds nothing, hits the missing --auc2 message.
    // Every other case adds --auc2 first.
    const std::vector<std::string_view> good = {"--plan", "auc-paired", "--auc", "0.8",
                                                "--correlation", "0.5", "--power", "0.8"};
    const struct {
        std::vector<std::string_view> more;
        const char* err;
    } cases[] = {
        {{}, "--plan auc-paired needs --auc2"},
        {{"--auc2", "0.9", "--width", "0.05"}, "--width is not an option of --plan auc-paired"},
        {{"--auc2", "0.9", "--minimum", "0.6"}, "--minimum is not an option of --plan auc-paired"},
        {{"--auc2", "high"},
         "--auc2: \"high\" is not a number; write a fraction (0.9) or a percentage (90%)"},
        {{"--auc2", "0.8"}, "the areas of the two tests must differ (both are 0.8)"},
        {{"--auc2", "1.2"}, "the area of test 2 must lie strictly between 0 and 1 (it is 1.2)"},
        {{"--auc2", "0.9", "--ratio", "0"},
         "the ratio of patients without the disorder to those with it must lie between 0.001 "
         "and 1000 (it is 0)"},
        {{"--auc2", "0.9", "--level", "95"},
         "the confidence level must lie strictly between 0 and 1 (it is 95)"},
        {{"--auc2", "0.9", "--auc2", "0.85"}, "--auc2 is given twice"},
    };
    for (const auto& c : cases) {
        // A fresh copy for each case, so arguments appended by one case never reach the next.
        std::vector<std::string_view> args = good;
        args.insert(args.end(), c.more.begin(), c.more.end());
        const CommandRun run = RunWith(args);
        // The expected message is streamed so that a failure names the case.
        EXPECT_EQ(run.status, 2) << c.err;
        EXPECT_EQ(run.out, "");
        // Each refusal is one line on stderr, prefixed with the program name and ending in "\n",
        // while stdout stays empty.
        EXPECT_EQ(run.err, "kelvara-report: " + std::string(c.err) + "\n");
    }
    // --correlation is tested apart from the table because `good` already holds --correlation 0.5;
    // adding another would give "--correlation is given twice" instead.
    const CommandRun correlation =
        RunWith({"--plan", "auc-paired", "--auc", "0.8", "--auc2", "0.9", "--correlation", "1",
                 "--power", "0.8"});
    EXPECT_EQ(correlation.status, 2);
    EXPECT_EQ(correlation.err,
              "kelvara-report: the correlation of the results must lie strictly between -1 and 1 "
              "(it is 1)\n");
    // Here --correlation is left out entirely, which `good` cannot express.
    const CommandRun missing =
        RunWith({"--plan", "auc-paired", "--auc", "0.8", "--auc2", "0.9", "--power", "0.8"});
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.err, "kelvara-report: --plan auc-paired needs --correlation\n");
}

}  // namespace
}  // namespace kelvara::cli
