// kelvara-report --roc: the cut-off's report is the single table's, the
// criterion table's intervals are the single table's, the JSON's members,
// bad input and the statuses, standard input, and the page's request.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <string>
#include <vector>

#include "command_run.h"
#include "kelvara/request.h"

namespace kelvara::cli {
namespace {

using test_support::CommandRun;
using test_support::RunWith;

// One synthetic patient. Csv writes the outcome text into the reference column and writes a NaN
// marker as the cell NA.
struct Patient {
    const char* outcome;
    double marker;  // NaN: missing
    double score;
};

// 30 patients with ties across the groups, a missing marker and a score on
// a scale where lower values suggest the disorder.
std::vector<Patient> Patients() {
    // Patients is rebuilt on each call, so every caller sees the same 30 rows in the same order.
    std::vector<Patient> patients;
    for (int i = 0; i < 30; ++i) {
        // Every third patient has the disorder: i = 0, 3, ..., 27 gives 10 with it and 20 without.
        const bool sick = i % 3 == 0;
        // Patient 7 is non-diseased, so the marker has 10 diseased, 19 non-diseased and 1 missing,
        // as the JSON test expects. Otherwise the marker is i mod 7, plus 2.5 if diseased, plus
        // 0.5 if i is odd. For example, i = 3 gives 3 + 2.5 + 0.5 = 6, and i = 20 gives 6 + 0 + 0
        // = 6, which is a tie across the groups.
        const double marker = i == 7 ? NAN : (i % 7) + (sick ? 2.5 : 0) + (i % 2) * 0.5;
        // The bool sick counts as 1, so scores run from 5 to 10. A diseased patient scores one
        // lower than a non-diseased one with the same i mod 5, and i = 0 and i = 1 both score 9.
        patients.push_back({sick ? "yes" : "no", marker, static_cast<double>(10 - i % 5 - sick)});
    }
    return patients;
}

// IDs start at 1, and std::to_string writes six decimals, so 2.5 becomes "2.500000".
std::string Csv(const std::vector<Patient>& patients) {
    std::string csv = "ID,outcome,marker,score\n";
    int id = 0;
    for (const Patient& p : patients) {
        csv += std::to_string(++id) + "," + p.outcome + ",";
        if (!std::isnan(p.marker)) {
            csv += std::to_string(p.marker);
        } else {
            csv += "NA";
        }
        csv += "," + std::to_string(p.score) + "\n";
    }
    return csv;
}

// The 2 x 2 table of the marker at "marker >= cut", counted patient by patient.
std::vector<std::string> CountsAt(double cut) {
    // a, b, c and d count diseased-positive, non-diseased-positive, diseased-negative and
    // non-diseased-negative patients. They are returned as text in that order so they can follow
    // "--" on a single-table command line. Patients with a missing marker are skipped.
    long a = 0, b = 0, c = 0, d = 0;
    for (const Patient& p : Patients()) {
        if (std::isnan(p.marker)) {
            continue;
        }
        const bool sick = std::string(p.outcome) == "yes";
        const bool positive = p.marker >= cut;
        // The nested conditional yields a reference to one of the four counters, which is then
        // incremented.
        ++(sick ? (positive ? a : c) : (positive ? b : d));
    }
    return {std::to_string(a), std::to_string(b), std::to_string(c), std::to_string(d)};
}

// Prepends the options that read the CSV from standard input ("-") with outcome as the reference
// and "yes" as the positive label, then feeds Patients' CSV as that input.
CommandRun Roc(std::vector<std::string_view> options) {
    std::vector<std::string_view> args = {"--roc", "-", "--reference", "outcome",
                                          "--positive", "yes"};
    args.insert(args.end(), options.begin(), options.end());
    return RunWith(args, Csv(Patients()));
}

TEST(RocCommand, CutoffWritesTheSingleTablesBytes) {
    // Each variant goes both to --roc and to the single-table command, so every output format and
    // interval option must give the same bytes.
    const std::vector<std::vector<std::string_view>> variants = {
        {}, {"--json"}, {"--ci"}, {"--ci", "--level", "90%", "--method", "exact"},
        {"--pretest", "0.2"}, {"--json", "--ci", "--pretest", "15%"}};
    // 3.5 splits the markers. 0.0 is at or below every marker (the least is 0, at i = 14), so c =
    // d = 0. 100.0 is above them all, so a = b = 0.
    for (const double cut : {3.5, 0.0, 100.0}) {
        // cutText and counts live outside the inner loop because options and single hold
        // string_views into them.
        const std::string cutText = "marker=" + std::to_string(cut);
        const std::vector<std::string> counts = CountsAt(cut);
        for (const auto& variant : variants) {
            std::vector<std::string_view> options = {"--test", "marker", "--cutoff", cutText};
            options.insert(options.end(), variant.begin(), variant.end());
            const CommandRun roc = Roc(options);
            std::vector<std::string_view> single = variant;
            // "--" ends the options, so the four counts follow as operands.
            single.push_back("--");
            single.insert(single.end(), counts.begin(), counts.end());
            const CommandRun table = RunWith(single);
            EXPECT_EQ(roc.status, table.status) << cut;
            EXPECT_EQ(roc.out, table.out) << cut << " " << variant.size();
            EXPECT_EQ(roc.err, table.err) << cut;
            // Guards against the two runs matching only because both wrote nothing.
            EXPECT_FALSE(roc.out.empty());
        }
    }
}

TEST(RocCommand, CriterionTableHasTheSingleTablesIntervals) {
    // The criterion table has one row per cut-off of marker, each with its counts and its
    // intervals at level 0.9 by the Jeffreys method.
    const CommandRun run = Roc({"--json", "--criteria", "--test", "marker", "--level", "0.9",
                                "--method", "jeffreys"});
    ASSERT_EQ(run.status, 0) << run.err;
    const nlohmann::json json = nlohmann::json::parse(run.out);
    const nlohmann::json& criteria = json["tests"][0]["criteria"];
    ASSERT_GT(criteria.size(), 5u);
    for (const nlohmann::json& row : criteria) {
        // Counts tallied by hand at the row's own cut-off must equal the row's counts.
        const std::vector<std::string> counts = CountsAt(row["cutoff"].get<double>());
        for (std::size_t k = 0; k < 4; ++k) {
            EXPECT_EQ(row["counts"][k].get<long>(), std::stol(counts[k]));
        }
        // The same four counts, given to the single-table command with the same level and method,
        // supply the reference intervals.
        const CommandRun single = RunWith({"--json", "--ci", "--level", "0.9", "--method",
                                           "jeffreys", counts[0], counts[1], counts[2], counts[3]});
        const nlohmann::json table = nlohmann::json::parse(single.out);
        // Returns the first entry whose label begins with the given text, so longer labels still
        // match. When no entry matches, it records a failure and returns null JSON.
        const auto entry = [&](const std::string& label) {
            for (const nlohmann::json& e : table["entries"]) {
                if (e.value("label", "").starts_with(label)) {
                    return e;
                }
            }
            ADD_FAILURE() << label;
            return nlohmann::json();
        };
        // Pairs each criteria member with the single table's label for the same measure.
        const std::pair<const char*, const char*> pairs[] = {
            {"sensitivity", "Sensitivity"}, {"specificity", "Specificity"},
            {"lrPositive", "Likelihood Ratio(+)"}, {"lrNegative", "Likelihood Ratio(-)"}};
        for (const auto& [member, label] : pairs) {
            const nlohmann::json e = entry(label);
            // JSON equality is exact, so the bounds must be the very same doubles.
            EXPECT_EQ(row[member]["lower"], e["ci"]["lower"]) << member << " " << row["cutoff"];
            EXPECT_EQ(row[member]["upper"], e["ci"]["upper"]) << member << " " << row["cutoff"];
        }
    }
}

TEST(RocCommand, JsonHasTheMembersAndNoNumberThatIsNotOne) {
    const CommandRun run = Roc({"--json", "--direction", "score=lower", "--bands",
                                "marker=2,4,8", "--partial-auc", "specificity:0.8:1",
                                "--prevalence", "0.3", "--cost-ratio", "2", "--pretest", "0.25"});
    ASSERT_EQ(run.status, 0) << run.err;
    const nlohmann::json json = nlohmann::json::parse(run.out);
    // Without --level the level is 0.95.
    EXPECT_EQ(json["level"], 0.95);
    ASSERT_EQ(json["tests"].size(), 2u);
    const nlohmann::json& marker = json["tests"][0];
    const nlohmann::json& score = json["tests"][1];
    EXPECT_EQ(marker["name"], "marker");
    // From Patients: 10 diseased, and 20 non-diseased less patient 7, whose marker is missing.
    EXPECT_EQ(marker["diseased"], 10);
    EXPECT_EQ(marker["nonDiseased"], 19);
    EXPECT_EQ(marker["missing"], 1);
    EXPECT_EQ(marker["direction"], "higher");
    EXPECT_EQ(score["direction"], "lower");
    for (const char* key : {"estimate", "se", "lower", "upper", "method", "z", "p"}) {
        EXPECT_TRUE(marker["auc"].contains(key)) << key;
    }
    for (const char* key : {"se", "lower", "upper"}) {
        EXPECT_TRUE(marker["aucHanleyMcNeil"][key].is_number()) << key;
    }
    for (const char* key : {"focus", "from", "to", "estimate", "standardized"}) {
        EXPECT_TRUE(marker["partialAuc"].contains(key)) << key;
    }
    for (const char* key : {"cutoff", "sensitivity", "specificity", "j", "counts"}) {
        EXPECT_TRUE(marker["youden"][0].contains(key)) << key;
        EXPECT_TRUE(marker["closestToTopLeft"].contains(key)) << key;
        EXPECT_TRUE(marker["costOptimal"].contains(key)) << key;
    }
    EXPECT_TRUE(marker["closestToTopLeft"]["ties"].is_array());
    // The three bounds 2, 4 and 8 make four bands. The first is open below and the last open
    // above, so their outer ends are null.
    ASSERT_EQ(marker["bands"].size(), 4u);
    EXPECT_TRUE(marker["bands"][0]["from"].is_null());
    EXPECT_TRUE(marker["bands"][3]["to"].is_null());
    EXPECT_EQ(marker["bands"][1]["from"], 2);
    EXPECT_TRUE(marker["bands"][1]["postTestProbability"].is_number());
    // criteria appears only with --criteria.
    EXPECT_FALSE(marker.contains("criteria"));
    // --bands named only marker, so score has no bands.
    EXPECT_TRUE(score["bands"].empty());
    // The score's cost-optimal point from its definition: the largest
    // Se - m (1 - Sp), m = 2 * 0.7 / 0.3.
    double best = -1e9;
    // With direction lower, a patient is positive when score <= cut, and cuts 0 to 11 cover none
    // to all of the scores 5 to 10. Patient 7 counts here, so n0 is 20, and m = 2 * 0.7 / 0.3 ≈
    // 4.67. At cut 5 only the two diseased patients scoring 5 are positive, giving 0.2 - 0 = 0.2.
    // At cut 6 four non-diseased patients join, giving 0.4 - 4.67 * 0.2 ≈ -0.53.
    for (double cut = 0; cut <= 11; cut += 1) {
        long tp = 0, fp = 0, n1 = 0, n0 = 0;
        for (const Patient& p : Patients()) {
            const bool sick = std::string(p.outcome) == "yes";
            ++(sick ? n1 : n0);
            if (p.score <= cut) {
                ++(sick ? tp : fp);
            }
        }
        best = std::max(best, double(tp) / n1 - 2 * 0.7 / 0.3 * double(fp) / n0);
    }
    const nlohmann::json& cost = score["costOptimal"];
    // Only the criterion's value at the reported point is checked, so the point must reach the
    // loop's maximum.
    EXPECT_NEAR(cost["sensitivity"].get<double>() -
                    2 * 0.7 / 0.3 * (1 - cost["specificity"].get<double>()),
                best, 1e-12);
}

TEST(RocCommand, BadInputAndStatuses) {
    // Each case holds the arguments, the standard input, the expected exit status and a part of
    // the expected standard error.
    const struct {
        std::vector<std::string_view> args;
        std::string input;
        int status;
        std::string err;  // a part of the message
    } cases[] = {
        {{"--roc", "-"}, "d,x\n1,1\n0,abc\n", 3, "kelvara-report: line 3: cell x is not a number"},
        {{"--roc", "-"}, "d,x\n1,1\n0,1e400\n", 3, "line 3: cell x is too large"},
        {{"--roc", "-", "--positive", "P"}, "d,x\nP,1\nN,2\nQ,3\n", 3,
         "line 4: a third label in the reference column"},
        {{"--roc", "-"}, "d,x\n1,1\n,2\n", 3, "line 3: the reference value is missing"},
        {{"--roc", "-"}, "d,x,d\n1,1,1\n", 3, "line 1: the column \"d\" is named twice"},
        {{"--roc", "-", "--test", "y"}, "d,x\n1,1\n", 3, "line 1: no column is named \"y\""},
        {{"--roc", "-", "--reference", "y"}, "d,x\n1,1\n", 3, "line 1: no column is named \"y\""},
        {{"--roc", "-"}, "d,x\n1,1\n1,2\n0,NA\n", 5,
         "The test \"x\" has no patients without the disorder."},
        {{"--roc", "-", "--cutoff", "1"}, "d,x,y\n1,1,1\n0,2,2\n", 2, "name the test"},
        {{"--roc", "-", "--cutoff", "z=1"}, "d,x\n1,1\n0,2\n", 2, "no test is named \"z\""},
        {{"--roc", "-", "--direction", "up"}, "", 2, "--direction"},
        {{"--roc", "-", "--partial-auc", "specificity:1:1"}, "", 2, "--partial-auc"},
        {{"--roc", "-", "--auc-interval", "wald"}, "", 2, "--auc-interval"},
        {{"--roc", "-", "--prevalence", "1.5"}, "", 2, "--prevalence"},
        {{"--roc", "-", "--cost-ratio", "0"}, "", 2, "--cost-ratio"},
        {{"--roc", "-", "--bands", "1,x"}, "", 2, "--bands"},
        {{"--roc", "-", "--svg", "pie"}, "", 2, "unknown picture"},
        {{"--roc", "-", "--frobnicate"}, "", 2, "usage: kelvara-report --roc FILE"},
        {{"--roc", "/nonexistent/roc.csv"}, "", 4, "cannot read /nonexistent/roc.csv"},
    };
    // The statuses in the table are 3 for bad cells, labels or columns, 5 for a test with no
    // non-diseased patients, 2 for bad options and 4 for a file that cannot be read.
    for (const auto& c : cases) {
        const CommandRun run = RunWith(c.args, c.input);
        EXPECT_EQ(run.status, c.status) << c.err << "\n" << run.err;
        EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
        // Every case expects a nonzero status, so each one also checks that nothing reaches
        // standard output.
        if (c.status != 0) {
            EXPECT_EQ(run.out, "") << c.err;
        }
    }
}

// The Hanley & McNeil ratings as text through standard input: the numbers
// of the paper in the report.
TEST(RocCommand, TextReportOfTheComputedTomographyRatings) {
    std::string csv = "truth,rating\n";
    // Ratings 1 to 5 for 58 patients without the disorder (33 + 6 + 6 + 11 + 2) and 51 with it (3
    // + 2 + 2 + 11 + 33), matching the report's patient line.
    const int normal[] = {33, 6, 6, 11, 2};
    const int abnormal[] = {3, 2, 2, 11, 33};
    for (int r = 0; r < 5; ++r) {
        for (int i = 0; i < normal[r]; ++i) {
            csv += "0," + std::to_string(r + 1) + "\n";
        }
        for (int i = 0; i < abnormal[r]; ++i) {
            // Rows with the disorder end in CR LF and the others in LF, so both line ends are read
            // in one input.
            csv += "1," + std::to_string(r + 1) + "\r\n";
        }
    }
    const CommandRun run = RunWith({"--roc", "-"}, csv);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("Patients: 51 with the disorder, 58 without, 0 missing"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("0.8932"), std::string::npos);
    EXPECT_NE(run.out.find("SE 0.0325"), std::string::npos);
    EXPECT_NE(run.out.find("0.0307"), std::string::npos);
    // No figure in the text report may print as NaN.
    EXPECT_EQ(run.out.find("nan"), std::string::npos);
}

TEST(RocCommand, RequestAnswersWithTheCommandsJson) {
    // The command's JSON is the reference that the request's answer must reproduce.
    const CommandRun run = Roc({"--json", "--direction", "score=lower", "--criteria",
                                "--level", "0.9", "--auc-interval", "logit"});
    ASSERT_EQ(run.status, 0) << run.err;
    // Each option maps to a request member: --direction becomes an array of "test=direction"
    // strings, and --auc-interval becomes aucInterval.
    nlohmann::json request = {{"analysis", "roc"},       {"csv", Csv(Patients())},
                              {"reference", "outcome"},  {"positive", "yes"},
                              {"direction", {"score=lower"}}, {"criteria", true},
                              {"level", 0.9},            {"aucInterval", "logit"}};
    const std::string answer = AnswerRequest(request.dump());
    // Drops the command's closing "}\n" so that the rest must begin the answer. The answer then
    // adds its own members, tables and text, after those.
    const std::string command = run.out.substr(0, run.out.size() - 2);  // without "}\n"
    EXPECT_EQ(answer.substr(0, command.size()), command);
    const nlohmann::json parsed = nlohmann::json::parse(answer);
    EXPECT_TRUE(parsed["tables"].is_array());
    EXPECT_TRUE(parsed["text"].is_string());
    const nlohmann::json bad = nlohmann::json::parse(
        AnswerRequest(R"({"analysis":"roc","csv":"d,x\n1,1\n0,zz\n"})"));
    EXPECT_NE(bad["error"].get<std::string>().find("line 3: cell x is not a number"),
              std::string::npos);
}

}  // namespace
}  // namespace kelvara::cli
