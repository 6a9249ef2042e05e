// kelvara-report --paired: the comparison of two tests on the same patients.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "paired_command.h"

namespace kelvara::cli {
namespace {

// Holds the exit status and both streams of one run.
struct PairedRun {
    int status;
    std::string out;
    std::string err;
};

// Calls RunPairedCommand directly. Its arguments must still include "--paired", since eight counts
// without it give the usage.
PairedRun RunPaired(std::vector<std::string_view> args) {
    std::ostringstream out;
    std::ostringstream err;
    const int status = RunPairedCommand(args, out, err);
    return {status, out.str(), err.str()};
}

// The CASS data (Weiner et al. 1979).
const std::vector<std::string_view> kCass = {"473", "29", "81", "25", "22", "46", "44", "151"};

// Puts the options first, then the counts, which default to the CASS table.
std::vector<std::string_view> With(std::vector<std::string_view> options,
                                   const std::vector<std::string_view>& counts = kCass) {
    options.insert(options.end(), counts.begin(), counts.end());
    return options;
}

// The line of a text that starts with `label`, or "".
std::string LineOf(const std::string& text, std::string_view label) {
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        const std::string line = text.substr(start, end - start);
        if (line.starts_with(label)) {
            return line;
        }
        // On the last line end is npos; substr has then already taken the rest of the text.
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return "";
}

TEST(PairedCli, TextShowsBothTestsAndTheComparisonWithCrLf) {
    const PairedRun run = RunPaired(With({"--paired"}));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // Every line closed by CR LF and nothing else.
    std::size_t lf = 0;
    // Every LF must follow a CR. An LF at position 0 would have nothing before it, hence the
    // ASSERT.
    for (std::size_t i = 0; i < run.out.size(); ++i) {
        if (run.out[i] == '\n') {
            ++lf;
            ASSERT_GT(i, 0u);
            EXPECT_EQ(run.out[i - 1], '\r');
        }
    }
    EXPECT_GT(lf, 30u);
    EXPECT_EQ(run.out.back(), '\n');
    for (const std::string_view heading :
         {"Test 1: 95% Confidence Intervals", "Test 2: 95% Confidence Intervals",
          "Test 2 against Test 1: 95% Confidence Intervals",
          "differences are test 2 - test 1, ratios test 2 / test 1"}) {
        EXPECT_NE(run.out.find(heading), std::string::npos) << heading;
    }
    // The published figures, as shown.
    const std::string difference = LineOf(run.out, "Sensitivity difference  ");
    // The two spaces after "difference" pick the Tango line rather than the Newcombe one. Columns
    // are estimate, lower and upper at four decimals with seven spaces between, followed by the
    // method name.
    EXPECT_NE(difference.find("0.0855       0.0528       0.1197  Tango"), std::string::npos)
        << difference;
    EXPECT_NE(LineOf(run.out, "Sensitivity difference, Newcombe").find("0.0523       0.1193"),
              std::string::npos);
    // The exact p is shown with four significant digits in exponent form.
    EXPECT_NE(LineOf(run.out, "Sensitivity: McNemar exact p").find("7.294e-07"), std::string::npos);
    EXPECT_NE(LineOf(run.out, "Relative sensitivity").find("1.1036       1.0614       1.1475"),
              std::string::npos);
    EXPECT_NE(LineOf(run.out, "Relative false-positive").find("0.9706       0.7354       1.2811"),
              std::string::npos);
    EXPECT_NE(LineOf(run.out, "Relative LR(-)").find("0.5043       0.3782       0.6724"),
              std::string::npos);
    // The relative PPV line carries a note that it applies to a cohort, not a case-control sample.
    EXPECT_NE(LineOf(run.out, "Relative PPV").find("cohort, not a case-control"),
              std::string::npos);
}

TEST(PairedCli, JsonHasExactlyTheListedMembers) {
    const PairedRun run = RunPaired(With({"--json", "--paired"}));
    ASSERT_EQ(run.status, 0) << run.err;
    const nlohmann::json j = nlohmann::json::parse(run.out);
    const std::vector<std::string> top = {"test1",
                                          "test2",
                                          "sensitivityDifference",
                                          "specificityDifference",
                                          "relativeSensitivity",
                                          "relativeSpecificity",
                                          "relativeFalsePositiveFraction",
                                          "relativePPV",
                                          "relativeNPV",
                                          "relativeLRPositive",
                                          "relativeLRNegative"};
    // Exactly eleven members, so an extra member fails even when all the listed ones are present.
    ASSERT_EQ(j.size(), top.size());
    const std::vector<std::string> limits = {"estimate", "lower", "upper"};
    for (const std::string& key : top) {
        ASSERT_TRUE(j.contains(key)) << key;
    }
    for (const char* test : {"test1", "test2"}) {
        // Each test has six measures, each with a numeric estimate, lower and upper.
        ASSERT_EQ(j[test].size(), 6u);
        for (const char* name :
             {"sensitivity", "specificity", "ppv", "npv", "lrPositive", "lrNegative"}) {
            ASSERT_EQ(j[test][name].size(), 3u) << name;
            for (const std::string& member : limits) {
                EXPECT_TRUE(j[test][name][member].is_number()) << name << member;
            }
        }
    }
    for (const char* key : {"sensitivityDifference", "specificityDifference"}) {
        const nlohmann::json& d = j[key];
        // Six members: the estimate and Tango limits, the method name, Newcombe's two limits and
        // McNemar's four statistics.
        EXPECT_EQ(d.size(), 6u);
        EXPECT_EQ(d["method"], "tango");
        EXPECT_EQ(d["newcombe"].size(), 2u);
        EXPECT_EQ(d["mcnemar"].size(), 4u);
        for (const char* member : {"exact", "midp", "asymptotic", "chi2"}) {
            EXPECT_TRUE(d["mcnemar"][member].is_number()) << member;
        }
    }
    const nlohmann::json& s = j["sensitivityDifference"];
    // 52 = 81 − 29 is the discordant difference, taken over the 608 with the disorder; the
    // chi-square is 52² / 110.
    EXPECT_NEAR(s["estimate"].get<double>(), 52.0 / 608, 1e-15);
    EXPECT_NEAR(s["lower"].get<double>(), 0.0528, 5e-5);
    EXPECT_NEAR(s["newcombe"]["upper"].get<double>(), 0.1193, 5e-5);
    EXPECT_NEAR(s["mcnemar"]["chi2"].get<double>(), 52.0 * 52 / 110, 1e-12);
    EXPECT_NEAR(j["test1"]["sensitivity"]["estimate"].get<double>(), 502.0 / 608, 1e-15);
    // Test 2's specificity is (46 + 151) / 263 = 197 / 263.
    EXPECT_NEAR(j["test2"]["specificity"]["estimate"].get<double>(), 197.0 / 263, 1e-15);
    EXPECT_NEAR(j["relativeLRNegative"]["upper"].get<double>(), 0.6724, 5e-5);
}

TEST(PairedCli, SwappedTestsGiveNegatedDifferencesAndInvertedRatios) {
    const PairedRun run = RunPaired(With({"--paired", "--json"}));
    const PairedRun swapped =
        RunPaired(With({"--paired", "--json"}, {"473", "81", "29", "25", "22", "44", "46", "151"}));
    ASSERT_EQ(run.status, 0);
    ASSERT_EQ(swapped.status, 0);
    const nlohmann::json a = nlohmann::json::parse(run.out);
    const nlohmann::json b = nlohmann::json::parse(swapped.out);
    for (const char* key : {"sensitivityDifference", "specificityDifference"}) {
        EXPECT_DOUBLE_EQ(a[key]["estimate"].get<double>(), -b[key]["estimate"].get<double>());
        EXPECT_NEAR(a[key]["lower"].get<double>(), -b[key]["upper"].get<double>(), 1e-14);
        EXPECT_NEAR(a[key]["newcombe"]["upper"].get<double>(),
                    -b[key]["newcombe"]["lower"].get<double>(), 1e-14);
    }
    for (const char* key : {"relativeSensitivity", "relativeSpecificity", "relativePPV",
                            "relativeNPV", "relativeLRPositive", "relativeLRNegative"}) {
        // Inverted ratios multiply to 1, and so do one run's lower limit and the other's upper
        // limit.
        EXPECT_NEAR(a[key]["estimate"].get<double>() * b[key]["estimate"].get<double>(), 1, 1e-13);
        EXPECT_NEAR(a[key]["lower"].get<double>() * b[key]["upper"].get<double>(), 1, 1e-13);
    }
    // Test 1 of the original must equal test 2 of the swap exactly, as JSON values.
    EXPECT_EQ(a["test1"], b["test2"]);
}

TEST(PairedCli, LevelAndMethodAreApplied) {
    // The level given as a percentage and the method joined with "=" are both accepted.
    const PairedRun run = RunPaired(With({"--paired", "--level", "90%", "--method=exact"}));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("Test 2 against Test 1: 90% Confidence Intervals"), std::string::npos);
    EXPECT_NE(run.out.find("proportions: Clopper-Pearson exact"), std::string::npos);
    // Relative sensitivity at 90%: exp(ln r -/+ 1.6449 SE), SE^2 = 110 / (502 * 554).
    const double r = 554.0 / 502;
    const double half = 1.6448536269514722 * std::sqrt(110.0 / (502.0 * 554.0));
    char want[64];
    // Formats the limits at four decimals with seven spaces between, the layout of the text
    // columns.
    std::snprintf(want, sizeof want, "%.4f       %.4f", r * std::exp(-half), r * std::exp(half));
    EXPECT_NE(LineOf(run.out, "Relative sensitivity").find(want), std::string::npos) << want;
}

TEST(PairedCli, EdgeTablesShowNotDefinedAndNoNaN) {
    // With no discordant pairs the relative sensitivity has no limits, and the text says so
    // instead of printing NaN.
    const PairedRun run =
        RunPaired(With({"--paired"}, {"30", "0", "0", "10", "4", "0", "0", "50"}));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.find("NaN"), std::string::npos);
    EXPECT_NE(LineOf(run.out, "Relative sensitivity").find("not defined: no discordant pairs"),
              std::string::npos);
    const PairedRun json =
        RunPaired(With({"--paired", "--json"}, {"0", "0", "6", "4", "3", "2", "1", "20"}));
    ASSERT_EQ(json.status, 0);
    const nlohmann::json j = nlohmann::json::parse(json.out);
    EXPECT_TRUE(j["relativeSensitivity"]["estimate"].is_null());
    EXPECT_TRUE(j["relativeSensitivity"]["lower"].is_null());
}

TEST(PairedCli, WrongUsageAndBadCountsExitWithTwo) {
    const std::string usage(kPairedUsage);
    // Every case exits with 2 and writes nothing to standard output. Wrong counts, a missing
    // --paired, --ci, a repeated --level or a --level without a value print the usage; bad cells
    // and levels print one line naming the problem.
    const struct {
        std::vector<std::string_view> args;
        std::string err;
    } cases[] = {
        {With({"--paired"}, {"1", "2", "3", "4", "5", "6", "7"}), usage},
        {With({"--paired"}, {"1", "2", "3", "4", "5", "6", "7", "8", "9"}), usage},
        {With({}), usage},
        {With({"--paired", "--ci"}), usage},
        {With({"--paired", "--level", "0.9", "--level", "0.8"}), usage},
        {{"--paired", "1", "2", "3", "4", "5", "6", "7", "8", "--level"}, usage},
        {With({"--paired"}, {"1", "x", "3", "4", "5", "6", "7", "8"}),
         "kelvara-report: cell s10 is not a number: \"x\"\n"},
        {With({"--paired"}, {"1", "2", "3", "4", "5", "6", "1.5", "8"}),
         "kelvara-report: cell r01 is not a whole count\n"},
        {With({"--paired"}, {"-3", "2", "3", "4", "5", "6", "7", "8"}),
         "kelvara-report: cell s11 is negative\n"},
        {With({"--paired"}, {"0", "0", "0", "0", "5", "6", "7", "8"}),
         "kelvara-report: no patients with the disorder: s11 + s10 + s01 + s00 is 0\n"},
        {With({"--paired", "--level", "2"}),
         "kelvara-report: bad level \"2\"; valid levels: a fraction between 0 and 1 (0.9) or a "
         "percentage between 0% and 100% (90%)\n"},
    };
    for (const auto& row : cases) {
        const PairedRun run = RunPaired(row.args);
        EXPECT_EQ(run.status, 2) << row.err;
        EXPECT_EQ(run.err, row.err);
        EXPECT_EQ(run.out, "");
    }
    // Method names are checked, and an unknown one exits with 2.
    const PairedRun method = RunPaired(With({"--paired", "--method", "bogus"}));
    EXPECT_EQ(method.status, 2);
    EXPECT_TRUE(method.err.starts_with("kelvara-report: unknown method \"bogus\"")) << method.err;
    // "--" ends the options, so a negative count is read (and refused) as one.
    const PairedRun dashes =
        RunPaired({"--paired", "--", "1", "2", "3", "4", "5", "6", "7", "--json"});
    EXPECT_EQ(dashes.status, 2);
    // In the four-cell mode "--json" after "--" reads as 0. Here it is the eighth count, r00, and
    // is refused.
    EXPECT_EQ(dashes.err, "kelvara-report: cell r00 is not a number: \"--json\"\n");
}

}  // namespace
}  // namespace kelvara::cli
