// kelvara-report --pool with --covariate: one level is the pooling itself,
// --separate pools each level as --pool pools its rows, the ultrasound
// studies of Kearon et al. (1998) as a real two-level example, and what the
// covariate refuses.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "command_run.h"

namespace kelvara::cli {
namespace {

using test_support::CommandRun;
using test_support::RunWith;

// Kearon et al. (1998), from R metadat's dat.kearon1998: 34 studies of
// ultrasound for deep vein thrombosis, in symptomatic or asymptomatic
// patients; four lack a diseased or a non-diseased.
const std::string kKearonFile = KELVARA_GOLDEN_DIR "/../data/kearon1998.csv";

// The telomerase studies with a group column: "x" for the first five.
const std::string kGrouped =
    "id,a,b,c,d,group\n"
    "T01,25,1,8,25,x\nT02,17,3,4,11,x\nT03,88,16,16,31,x\nT04,16,3,10,80,x\n"
    "T05,40,1,17,137,x\nT06,38,6,9,24,y\nT07,23,0,19,12,y\nT08,27,2,6,18,y\n"
    "T09,14,3,3,29,y\nT10,37,22,7,7,y\n";

// The rows of kGrouped whose group is `level`, without the column.
std::string RowsOf(const std::string& level) {
    // Keeps the four count columns of the header and drops the group column; the scan for rows
    // starts just past the header's newline.
    std::string out = "id,a,b,c,d\n";
    std::size_t at = kGrouped.find('\n') + 1;
    while (at < kGrouped.size()) {
        // Each row of kGrouped ends in a newline, so this find stops at the end of the current
        // row.
        const std::size_t end = kGrouped.find('\n', at);
        const std::string line = kGrouped.substr(at, end - at);
        // The group is the last field, so the last comma splits it off: for level "y",
        // "T06,38,6,9,24,y" becomes "T06,38,6,9,24".
        const std::size_t comma = line.rfind(',');
        if (line.substr(comma + 1) == level) {
            out += line.substr(0, comma) + "\n";
        }
        at = end + 1;
    }
    return out;
}

// Checks, as a non-fatal expectation that prints the run's standard error, that the command exited
// with status 0, then parses its standard output as JSON.
nlohmann::json Json(const CommandRun& run) {
    EXPECT_EQ(run.status, 0) << run.err;
    return nlohmann::json::parse(run.out);
}

// With every study in one level the covariate has nothing to split, so for both models the result
// should equal a plain --pool over the same ten rows.
TEST(PoolCovariateCommand, OneLevelGivesThePoolingsPooledObject) {
    std::string oneLevel = kGrouped;
    // Turns each ",y" label into ",x"; the last row also ends in a newline, so no y label is left.
    for (std::size_t at = 0; (at = oneLevel.find(",y\n", at)) != std::string::npos;) {
        oneLevel.replace(at, 3, ",x\n");
    }
    for (const char* model : {"glmm", "reitsma"}) {
        const nlohmann::json with = Json(
            RunWith({"--json", "--pool", "-", "--model", model, "--covariate", "group"}, oneLevel));
        const nlohmann::json plain = Json(RunWith({"--json", "--pool", "-", "--model", model},
                                                  RowsOf("x") + RowsOf("y").substr(11)));
        ASSERT_EQ(with["covariate"]["levels"].size(), 1u);
        // Both the single level's pooled object and the top-level pooled object must match the
        // plain run exactly.
        EXPECT_EQ(with["covariate"]["levels"][0]["pooled"], plain["pooled"]) << model;
        EXPECT_EQ(with["pooled"], plain["pooled"]) << model;
    }
}

// --separate fits each level on its own: each level's pooled object must equal a plain --pool over
// only that level's rows, and no covariate tests are given.
TEST(PoolCovariateCommand, SeparateLevelsArePooledAsTheirRows) {
    for (const char* model : {"glmm", "reitsma"}) {
        const nlohmann::json j = Json(RunWith(
            {"--json", "--pool", "-", "--model", model, "--covariate", "group", "--separate"},
            kGrouped));
        const nlohmann::json& c = j["covariate"];
        EXPECT_EQ(c["model"], "separate");
        EXPECT_TRUE(c["tests"].is_null());
        ASSERT_EQ(c["levels"].size(), 2u);
        for (const nlohmann::json& level : c["levels"]) {
            // The level's own name picks the rows that are pooled again, so each level is checked
            // against its own subset.
            const std::string name = level["level"];
            const nlohmann::json own =
                Json(RunWith({"--json", "--pool", "-", "--model", model}, RowsOf(name)));
            EXPECT_EQ(level["pooled"], own["pooled"]) << model << " " << name;
        }
    }
}

// Real data with a two-level categorical covariate and the baseline chosen by name; the four
// studies lacking a diseased or a non-diseased are excluded before fitting.
TEST(PoolCovariateCommand, KearonSymptomaticAgainstAsymptomatic) {
    const nlohmann::json j = Json(RunWith(
        {"--json", "--pool", kKearonFile, "--covariate", "Patients", "--baseline", "symptomatic"}));
    EXPECT_EQ(j["excluded"].size(), 4u);
    const nlohmann::json& c = j["covariate"];
    EXPECT_EQ(c["name"], "Patients");
    EXPECT_EQ(c["kind"], "categorical");
    EXPECT_EQ(c["baseline"], "symptomatic");
    EXPECT_EQ(c["comparison"], "indirect");
    ASSERT_EQ(c["levels"].size(), 2u);
    // 16 + 14 = 30 studies, the 34 less the four excluded; the baseline level comes first.
    EXPECT_EQ(c["levels"][0]["studies"].size(), 16u);
    EXPECT_EQ(c["levels"][1]["studies"].size(), 14u);
    // One comparison only: the other level against the baseline.
    ASSERT_EQ(c["comparisons"].size(), 1u);
    const nlohmann::json& versus = c["comparisons"][0];
    EXPECT_EQ(versus["level"], "asymptomatic");
    // Ultrasound misses many asymptomatic thromboses: sensitivity falls by
    // far more than chance allows; the relative sensitivity's interval lies
    // below 1 and holds the ratio of the levels' summaries.
    const double seSymptomatic = c["levels"][0]["pooled"]["sensitivity"]["estimate"];
    const double seAsymptomatic = c["levels"][1]["pooled"]["sensitivity"]["estimate"];
    // The relative sensitivity is the non-baseline level's pooled sensitivity divided by the
    // baseline's.
    EXPECT_NEAR(versus["relativeSensitivity"]["estimate"].get<double>(),
                seAsymptomatic / seSymptomatic, 1e-12);
    EXPECT_LT(versus["relativeSensitivity"]["upper"].get<double>(), 1.0);
    EXPECT_LT(versus["logitSensitivityDifference"]["p"].get<double>(), 0.001);
    for (const char* test : {"both", "sensitivity", "specificity"}) {
        EXPECT_EQ(c["tests"][test]["kind"], "likelihood-ratio") << test;
    }
    // The joint test of the covariate on both logits has two degrees of freedom, one for each
    // logit.
    EXPECT_EQ(c["tests"]["both"]["df"], 2);
    EXPECT_LT(c["tests"]["sensitivity"]["p"].get<double>(), 0.001);
    for (const char* key : {"tau2Sensitivity", "tau2Specificity", "rho"}) {
        EXPECT_TRUE(c["withoutCovariate"].contains(key)) << key;
    }
    // withoutCovariate is the fit with no covariate, so its between-study variance must equal that
    // of the top-level pooled object.
    EXPECT_EQ(c["withoutCovariate"]["tau2Sensitivity"], j["pooled"]["tau2Sensitivity"]);

    // The text report with the covariate typed in lower case: the column "Patients" is still
    // found, and the heading uses the name as typed.
    const CommandRun text = RunWith({"--pool", kKearonFile, "--covariate", "patients"});
    EXPECT_EQ(text.status, 0) << text.err;
    EXPECT_NE(text.out.find("Pooled Estimates by patients"), std::string::npos);
    EXPECT_NE(text.out.find("Tests of the Covariate and Heterogeneity"), std::string::npos);
    EXPECT_EQ(text.out.find("NaN"), std::string::npos);
}

// Years as a numeric covariate: the levels are the mean, 2001.6 (20016 over ten studies), then the
// lowest and the highest value, 1998 and 2005.
TEST(PoolCovariateCommand, ContinuousCovariate) {
    std::string text = "id,a,b,c,d,year\n";
    const char* rows[] = {"T01,25,1,8,25,1998", "T02,17,3,4,11,1999", "T03,88,16,16,31,2000",
                          "T04,16,3,10,80,2001", "T05,40,1,17,137,2001", "T06,38,6,9,24,2002",
                          "T07,23,0,19,12,2003", "T08,27,2,6,18,2003",  "T09,14,3,3,29,2004",
                          "T10,37,22,7,7,2005"};
    for (const char* row : rows) {
        text += std::string(row) + "\n";
    }
    const nlohmann::json j = Json(RunWith({"--json", "--pool", "-", "--covariate", "year"}, text));
    const nlohmann::json& c = j["covariate"];
    EXPECT_EQ(c["kind"], "continuous");
    EXPECT_TRUE(c["baseline"].is_null());
    ASSERT_EQ(c["levels"].size(), 3u);
    EXPECT_EQ(c["levels"][0]["level"], "mean");
    EXPECT_DOUBLE_EQ(c["levels"][0]["value"].get<double>(), 2001.6);
    EXPECT_EQ(c["levels"][1]["value"], 1998);
    EXPECT_EQ(c["levels"][2]["value"], 2005);
    // The summary logit at the highest value is that at the mean plus the
    // slope times the distance.
    const double slope = c["slopes"]["logitSensitivity"]["estimate"];
    const double atMean = c["levels"][0]["pooled"]["logitSensitivity"]["estimate"];
    const double atHigh = c["levels"][2]["pooled"]["logitSensitivity"]["estimate"];
    // Traced: 2005 - 2001.6 = 3.4, so the logit at 2005 is the logit at the mean plus 3.4 slopes.
    EXPECT_NEAR(atHigh, atMean + slope * (2005 - 2001.6), 1e-9);
    EXPECT_EQ(c["tests"]["both"]["df"], 2);
    // --categorical reads the years as labels.
    const nlohmann::json labels = Json(
        RunWith({"--json", "--pool", "-", "--covariate", "year", "--categorical"}, text));
    EXPECT_EQ(labels["covariate"]["kind"], "categorical");
    // Read as labels the years give eight levels, 1998 to 2005, since 2001 and 2003 each belong to
    // two studies.
    EXPECT_EQ(labels["covariate"]["levels"].size(), 8u);
}

// Status 3 for a covariate or baseline name that matches nothing, status 5 for data the model
// cannot use; each case must print exactly its message on standard error.
TEST(PoolCovariateCommand, NamesThatNameNothingAndDataThatCannotBeModelled) {
    struct Case {
        std::vector<std::string_view> args;
        std::string input;
        int status;
        std::string err;
    };
    // In the third case every study has the value 0.3; in the fourth the one y study has a = c =
    // 0, so that level has no diseased.
    const Case cases[] = {
        {{"--pool", "-", "--covariate", "setting"},
         kGrouped,
         3,
         "kelvara-report: no column is named \"setting\" (--covariate); a header line must name "
         "it\n"},
        {{"--pool", "-", "--covariate", "group", "--baseline", "z"},
         kGrouped,
         3,
         "kelvara-report: no level of \"group\" is \"z\" (--baseline)\n"},
        {{"--pool", "-", "--covariate", "group"},
         "id,a,b,c,d,group\nA,1,2,3,4,0.3\nB,5,6,7,8,0.3\nC,4,4,4,4,0.3\n",
         5,
         "kelvara-report: the covariate \"group\" has one value only (0.3) in the studies "
         "pooled: there is nothing to regress on\n"},
        {{"--pool", "-", "--covariate", "group"},
         "id,a,b,c,d,group\nA,1,2,3,4,x\nB,5,6,7,8,x\nC,0,4,0,4,y\n",
         5,
         "kelvara-report: the level \"y\" of \"group\" has no usable study: none has both a "
         "diseased and a non-diseased\n"},
    };
    for (const Case& c : cases) {
        const CommandRun run = RunWith(c.args, c.input);
        EXPECT_EQ(run.status, c.status) << c.err;
        EXPECT_EQ(run.err, c.err);
    }
}

}  // namespace
}  // namespace kelvara::cli
