// kelvara-report --pretest: the section after the report, "posttest" in the
// JSON and the post-test columns of --batch.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "bayes.h"
#include "command_run.h"
#include "csv.h"

namespace kelvara::cli {
namespace {

using test_support::CommandRun;
using test_support::RunWith;

using Bayes = reference::BayesProbabilities;
using reference::ByBayes;
using reference::WithRatio;

// One parameter: the pre-test probability as typed on the command line, the value it must parse
// to, and the cell counts a, b, c, d.
struct Case {
    const char* pretest;
    double p;
    double a, b, c, d;
};

// Integer text for a count, "45" for 45.0; std::to_string on the double itself would give
// "45.000000".
std::string Count(double v) {
    return std::to_string(static_cast<long long>(v));
}

// Lets GoogleTest name a failing parameter by its counts and pre-test text instead of dumping the
// struct's raw bytes.
void PrintTo(const Case& k, std::ostream* os) {
    *os << k.a << " " << k.b << " " << k.c << " " << k.d << " at " << k.pretest;
}

class PretestJson : public testing::TestWithParam<Case> {};

// Runs one table with --ci and checks the posttest object: both post-test probabilities against
// Bayes' rule from the reference code, the PPV equal to the positive one and the NPV equal to one
// minus the negative one.
TEST_P(PretestJson, PostTestObjectMatchesBayesAndTheRatiosLimits) {
    const Case k = GetParam();
    const std::string a = Count(k.a), b = Count(k.b), c = Count(k.c), d = Count(k.d);
    const CommandRun run = RunWith({"--json", "--ci", "--pretest", k.pretest, a, b, c, d});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto json = nlohmann::json::parse(run.out);
    const auto& post = json.at("posttest");
    EXPECT_EQ(post.at("pretest").get<double>(), k.p);
    const Bayes bayes = ByBayes(k.a, k.b, k.c, k.d, k.p);
    EXPECT_NEAR(post.at("positive").at("probability").get<double>(), bayes.positive, 1e-14);
    EXPECT_NEAR(post.at("negative").at("probability").get<double>(), bayes.negative, 1e-14);
    EXPECT_NEAR(post.at("ppv").get<double>(), bayes.positive, 1e-14);
    EXPECT_NEAR(post.at("npv").get<double>(), 1 - bayes.negative, 1e-14);
    // The limits: the pre-test odds times the limits the intervals give the
    // likelihood ratios in the same JSON.
    for (const auto& entry : json.at("entries")) {
        const std::string label = entry.at("label");
        const char* side = label.starts_with("Likelihood Ratio(+)")   ? "positive"
                           : label.starts_with("Likelihood Ratio(-)") ? "negative"
                                                                      : nullptr;
        if (side == nullptr) {
            continue;
        }
        const auto& ci = entry.at("ci");
        const auto& result = post.at(side);
        // A post-test limit is defined exactly when the ratio's interval is; when it is not, both
        // limits are null and the reason is the one given for the ratio.
        ASSERT_EQ(result.at("defined").get<bool>(), ci.at("defined").get<bool>()) << side;
        if (ci.at("defined").get<bool>()) {
            // Each limit comes from applying the matching limit of the ratio's interval to p
            // through WithRatio.
            EXPECT_NEAR(result.at("lower").get<double>(),
                        WithRatio(k.p, ci.at("lower").get<double>()), 1e-14);
            EXPECT_NEAR(result.at("upper").get<double>(),
                        WithRatio(k.p, ci.at("upper").get<double>()), 1e-14);
            EXPECT_FALSE(result.contains("reason"));
        } else {
            EXPECT_TRUE(result.at("lower").is_null());
            EXPECT_TRUE(result.at("upper").is_null());
            EXPECT_EQ(result.at("reason"), ci.at("reason"));
        }
    }
    // Without --ci the same object.
    const CommandRun alone = RunWith({"--json", "--pretest", k.pretest, a, b, c, d});
    EXPECT_EQ(nlohmann::json::parse(alone.out).at("posttest"), post);
}

// "0.12" and "12%" must parse alike; the b = 0 table gives an infinite LR(+), the c = 0 table an
// LR(-) of 0, and 1e-6 tries a very small probability written in exponent form.
INSTANTIATE_TEST_SUITE_P(Tables, PretestJson,
                         testing::Values(Case{"0.12", 0.12, 45, 15, 20, 30},
                                         Case{"12%", 0.12, 45, 15, 20, 30},
                                         Case{"0.5", 0.5, 10, 0, 5, 20},  // LR(+) infinite
                                         Case{"3%", 0.03, 10, 5, 0, 20},  // LR(-) of 0
                                         Case{"1e-6", 1e-6, 900, 12, 100, 988}));

// --pretest must leave the report and its standard error as they are and only append a section: a
// CRLF that closes the report's last line, one empty line, then the heading.
TEST(Pretest, ReportUnchangedThenTheSectionAfterTheIntervals) {
    const CommandRun plain = RunWith({"45", "15", "20", "30"});
    const CommandRun withPretest = RunWith({"--pretest", "12%", "45", "15", "20", "30"});
    ASSERT_EQ(withPretest.status, 0);
    EXPECT_EQ(withPretest.err, plain.err);
    ASSERT_EQ(withPretest.out.compare(0, plain.out.size(), plain.out), 0);
    // The notice line closed, one empty line, the heading.
    const std::string section = withPretest.out.substr(plain.out.size());
    // rfind from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(section.rfind("\r\n\r\nPost-test Probability\r\n95% limits: ", 0), 0u) << section;
    EXPECT_TRUE(section.ends_with("\r\n"));

    const CommandRun ci = RunWith({"--ci", "45", "15", "20", "30"});
    const CommandRun both = RunWith({"--ci", "--pretest", "12%", "45", "15", "20", "30"});
    ASSERT_EQ(both.out.compare(0, ci.out.size(), ci.out), 0);
    // After the intervals, whose last line is closed: one empty line.
    EXPECT_EQ(both.out.substr(ci.out.size()), section.substr(2));
}

TEST(Pretest, LimitsFollowTheChosenLevel) {
    // At 90% the limits are those of the ratios' 90% intervals, narrower
    // than at 95%, also without --ci.
    const auto at = [](std::vector<std::string_view> args) {
        // Parses the JSON output of one run with the given arguments.
        return nlohmann::json::parse(RunWith(args).out);
    };
    const auto ninety =
        at({"--json", "--ci", "--level", "90%", "--pretest", "0.12", "45", "15", "20", "30"});
    const auto alone =
        at({"--json", "--level", "0.9", "--pretest", "0.12", "45", "15", "20", "30"});
    const auto ninetyFive = at({"--json", "--pretest", "0.12", "45", "15", "20", "30"});
    // Takes the lower limit of the 90% LR(+) interval from the entries of the --ci run.
    double ratioLower = 0;
    for (const auto& entry : ninety.at("entries")) {
        if (entry.at("label").get<std::string>().starts_with("Likelihood Ratio(+)")) {
            ratioLower = entry.at("ci").at("lower").get<double>();
        }
    }
    const double lower = ninety.at("posttest").at("positive").at("lower").get<double>();
    EXPECT_NEAR(lower, WithRatio(0.12, ratioLower), 1e-15);
    // --level "0.9" without --ci gives the same posttest object as "90%" with it.
    EXPECT_EQ(alone.at("posttest"), ninety.at("posttest"));
    // A 90% interval is narrower, so its lower limit lies above the 95% one.
    EXPECT_GT(lower, ninetyFive.at("posttest").at("positive").at("lower").get<double>());
    const CommandRun text =
        RunWith({"--level", "90%", "--pretest", "0.12", "45", "15", "20", "30"});
    EXPECT_NE(text.out.find("\r\n90% limits: "), std::string::npos);
    // --method still needs --ci.
    EXPECT_EQ(RunWith({"--method", "exact", "--pretest", "0.12", "45", "15", "20", "30"}).status,
              2);
}

// Reads each row of the text section back as numbers and compares them with the JSON within
// 0.00005, half a unit in the fourth decimal shown.
TEST(Pretest, SectionShowsTheNumbersOfTheJson) {
    const CommandRun text = RunWith({"--pretest=0.3", "45", "15", "20", "30"});
    const auto json =
        nlohmann::json::parse(RunWith({"--json", "--pretest=0.3", "45", "15", "20", "30"}).out);
    const auto& post = json.at("posttest");
    // Label, then the estimate, lower and upper limit to four decimals.
    const auto numbers = [&](const std::string& label) {
        // Finds the label at the start of a line, then reads whitespace-separated numbers from the
        // rest of that line until the stream fails.
        const std::size_t at = text.out.find("\r\n" + label + " ");
        EXPECT_NE(at, std::string::npos) << label;
        const std::size_t end = text.out.find("\r\n", at + 2);
        std::istringstream line(
            text.out.substr(at + 2 + label.size(), end - at - 2 - label.size()));
        std::vector<double> values;
        double v = 0;
        while (line >> v) {
            values.push_back(v);
        }
        return values;
    };
    const auto expect = [](const std::vector<double>& shown, std::vector<double> values) {
        ASSERT_EQ(shown.size(), values.size());
        for (std::size_t i = 0; i < shown.size(); ++i) {
            EXPECT_NEAR(shown[i], values[i], 0.00005);
        }
    };
    expect(numbers("Pre-test probability p"), {0.3});
    // 0.3 / 0.7 = 0.428571..., shown as 0.4286.
    expect(numbers("Pre-test odds"), {0.3 / 0.7});
    const auto& pos = post.at("positive");
    const auto& neg = post.at("negative");
    expect(numbers("Post-test probability, positive result"),
           {pos.at("probability"), pos.at("lower"), pos.at("upper")});
    expect(numbers("Post-test probability, negative result"),
           {neg.at("probability"), neg.at("lower"), neg.at("upper")});
    // The PPV row reuses the limits of the positive post-test probability.
    expect(numbers("Positive predictive value at p"),
           {post.at("ppv"), pos.at("lower"), pos.at("upper")});
    // The NPV is one minus the negative post-test probability, so its lower limit comes from the
    // negative upper limit and its upper limit from the negative lower one.
    expect(numbers("Negative predictive value at p"),
           {post.at("npv"), 1 - neg.at("upper").get<double>(), 1 - neg.at("lower").get<double>()});
}

// With b = 0 there is no false positive, so the positive estimate is 1.0000 and the log-method
// limits give way to dashes and the reason.
TEST(Pretest, UndefinedLimitsShowADashAndTheReason) {
    const CommandRun run = RunWith({"--pretest", "0.2", "10", "0", "5", "20"});
    EXPECT_NE(run.out.find("Post-test probability, positive result             1.0000            "
                           "-            -  not defined: the log method needs a > 0 and b > 0\r\n"),
              std::string::npos)
        << run.out;
}

// Each bad value stops the run with status 2 and no standard output, with an error that starts
// with the option's prefix and holds the listed phrase: a bare 12 asks for a percentage, 0 and 1
// lie outside the open interval, nan is not a number, a blank is empty.
TEST(Pretest, BadValuesStopWithStatus2AndAMessage) {
    struct Bad {
        const char* text;
        const char* message;
    };
    for (const Bad bad : {Bad{"12", "For a percentage, write 12%."}, Bad{"0", "between 0 and 1"},
                          Bad{"1", "between 0 and 1"}, Bad{"100%", "between 0% and 100%"},
                          Bad{"-0.2", "between 0 and 1"}, Bad{"abc", "is not a number"},
                          Bad{"nan", "is not a number"}, Bad{" ", "is empty"}}) {
        const CommandRun run = RunWith({"--pretest", bad.text, "45", "15", "20", "30"});
        EXPECT_EQ(run.status, 2) << bad.text;
        EXPECT_EQ(run.out, "") << bad.text;
        EXPECT_EQ(run.err.rfind("kelvara-report: --pretest: ", 0), 0u) << run.err;
        EXPECT_NE(run.err.find(bad.message), std::string::npos) << run.err;
        // The same in a batch: nothing is read.
        const CommandRun batch = RunWith({"--batch", "-", "--pretest", bad.text}, "1,2,3,4\n");
        EXPECT_EQ(batch.status, 2) << bad.text;
        EXPECT_EQ(batch.out, "") << bad.text;
    }
    // No value after --pretest, an empty value after '=' and a repeated option are usage errors as
    // well.
    EXPECT_EQ(RunWith({"--pretest"}).status, 2);
    EXPECT_EQ(RunWith({"--pretest=", "1", "2", "3", "4"}).status, 2);
    EXPECT_EQ(RunWith({"--pretest", "0.1", "--pretest", "0.2", "1", "2", "3", "4"}).status, 2);
}

// An all-empty table fails with status 1 and prints no text; the JSON output still parses but has
// no posttest object.
TEST(Pretest, NothingForAnEmptyTable) {
    const CommandRun run = RunWith({"--pretest", "0.1", "", "", "", ""});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    const CommandRun json = RunWith({"--json", "--pretest", "0.1", "", "", "", ""});
    EXPECT_FALSE(nlohmann::json::parse(json.out).contains("posttest"));
}

TEST(Pretest, HelpNamesTheOption) {
    EXPECT_NE(RunWith({"--help"}).out.find("--pretest P"), std::string::npos);
}

// ---------------------------------------------------------------------------
// --batch --pretest

struct Csv {
    // The first CSV line, then each following line as one row of fields.
    std::vector<std::string> header;
    std::vector<std::vector<std::string>> rows;

    // Looks a column up by its header name; an unknown name records a test failure instead of
    // throwing.
    const std::string& Field(std::size_t row, std::string_view column) const {
        for (std::size_t k = 0; k < header.size(); ++k) {
            if (header[k] == column) {
                return rows.at(row).at(k);
            }
        }
        ADD_FAILURE() << "no column " << column;
        return header.at(0);
    }
};

Csv ParseCsv(const std::string& text) {
    Csv csv;
    std::istringstream lines(text);
    std::string line;
    std::vector<std::string> fields;
    while (std::getline(lines, line)) {
        EXPECT_EQ(SplitCsvLine(line, fields), "") << line;
        (csv.header.empty() ? csv.header : csv.rows.emplace_back()) = fields;
    }
    return csv;
}

// --pretest inserts its columns just before the final error column; with --ci the four values are
// followed by the four limits.
TEST(PretestBatch, AddsTheColumnsAfterTheLimitsAndBeforeTheError) {
    const std::string input = "45,15,20,30\n";
    const CommandRun plain = RunWith({"--ci", "--batch", "-"}, input);
    const CommandRun run = RunWith({"--ci", "--batch", "-", "--pretest", "0.12"}, input);
    ASSERT_EQ(run.status, 0) << run.err;
    const Csv before = ParseCsv(plain.out);
    const Csv after = ParseCsv(run.out);
    // All plain columns but the last, error, which moves to the end.
    std::vector<std::string> expected(before.header.begin(), before.header.end() - 1);
    for (const char* name : {"PostTestPositive", "PostTestNegative", "PPVatPretest", "NPVatPretest",
                             "PostTestPositive_lower", "PostTestPositive_upper",
                             "PostTestNegative_lower", "PostTestNegative_upper", "error"}) {
        expected.push_back(name);
    }
    EXPECT_EQ(after.header, expected);
    // The columns before are the same, value for value.
    ASSERT_EQ(after.rows.size(), 1u);
    // k + 1 stops before the error column, the only one whose position changed.
    for (std::size_t k = 0; k + 1 < before.header.size(); ++k) {
        EXPECT_EQ(after.rows[0][k], before.rows[0][k]) << before.header[k];
    }
    const Bayes bayes = ByBayes(45, 15, 20, 30, 0.12);
    EXPECT_NEAR(std::stod(after.Field(0, "PostTestPositive")), bayes.positive, 1e-15);
    EXPECT_NEAR(std::stod(after.Field(0, "PostTestNegative")), bayes.negative, 1e-15);
    EXPECT_NEAR(std::stod(after.Field(0, "PPVatPretest")), bayes.positive, 1e-15);
    EXPECT_NEAR(std::stod(after.Field(0, "NPVatPretest")), 1 - bayes.negative, 1e-15);
    // The batch limits follow the same rule as the JSON: p applied to the lower limit of LR(+) and
    // to the upper limit of LR(-).
    EXPECT_NEAR(std::stod(after.Field(0, "PostTestPositive_lower")),
                WithRatio(0.12, std::stod(after.Field(0, "LRPos_lower"))), 1e-15);
    EXPECT_NEAR(std::stod(after.Field(0, "PostTestNegative_upper")),
                WithRatio(0.12, std::stod(after.Field(0, "LRNeg_upper"))), 1e-15);

    // Without --ci only the four values.
    const Csv short_ = ParseCsv(RunWith({"--batch", "-", "--pretest", "12%"}, input).out);
    EXPECT_EQ(short_.header[short_.header.size() - 2], "NPVatPretest");
    EXPECT_EQ(short_.Field(0, "PostTestPositive"), after.Field(0, "PostTestPositive"));
}

TEST(PretestBatch, AColumnNamedPretestWinsOverTheFlagRowByRow) {
    // The column anywhere, named in any case; an empty cell takes the flag's.
    const std::string input =
        "Pretest,study,TP,FP,FN,TN\n"
        "0.1,one,45,15,20,30\n"
        ",two,45,15,20,30\n"
        "30%,three,45,15,20,30\n"
        "12,four,45,15,20,30\n"
        "0.1,five,45,15,20\n"
        ",,,,,\n";
    // Rows one to three take 0.1, the flag's 0.2 for the empty cell and 0.3 from "30%"; row four's
    // bare 12 is an error, row five lacks a count, and a row of commas is the empty table. The run
    // ends with status 3.
    const CommandRun run = RunWith({"--batch", "-", "--pretest", "0.2"}, input);
    EXPECT_EQ(run.status, 3);
    const Csv csv = ParseCsv(run.out);
    ASSERT_EQ(csv.rows.size(), 6u);
    // The output id column is filled from the study column, wherever that column stands in the
    // input.
    EXPECT_EQ(csv.Field(0, "id"), "one");
    const double pretests[] = {0.1, 0.2, 0.3};
    for (std::size_t row = 0; row < 3; ++row) {
        EXPECT_EQ(csv.Field(row, "error"), "");
        EXPECT_NEAR(std::stod(csv.Field(row, "PostTestPositive")),
                    ByBayes(45, 15, 20, 30, pretests[row]).positive, 1e-15)
            << row;
    }
    EXPECT_EQ(csv.Field(3, "id"), "four");
    // A row whose pre-test value fails gets no results, not even Sensitivity, only its error.
    EXPECT_EQ(csv.Field(3, "PostTestPositive"), "");
    EXPECT_EQ(csv.Field(3, "Sensitivity"), "");
    EXPECT_NE(csv.Field(3, "error").find("For a percentage, write 12%."), std::string::npos);
    EXPECT_EQ(csv.Field(4, "error"), "expected 6 fields (id,a,b,c,d and pretest), found 5");
    // An all-empty row is the empty table, with the flag's probability.
    EXPECT_EQ(csv.Field(5, "messages"), "No data entered. Cannot calculate.");
    EXPECT_EQ(csv.Field(5, "PostTestPositive"), "");
    EXPECT_NE(run.err.find("kelvara-report: line 5: The pre-test probability must lie"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("kelvara-report: line 6: expected 6 fields"), std::string::npos);
    // The same bytes on one thread and on several, small chunks and all.
    for (const char* jobs : {"1", "3"}) {
        const CommandRun again =
            RunWith({"--batch", "-", "--pretest", "0.2", "--jobs", jobs}, input);
        EXPECT_EQ(again.out, run.out) << jobs;
        EXPECT_EQ(again.err, run.err) << jobs;
    }
}

TEST(PretestBatch, TheColumnIsReadOnlyWithTheFlagAndNeedsAHeader) {
    // Without --pretest the file reads as it always has.
    const std::string named = "a,b,c,d,pretest\n45,15,20,30,0.1\n";
    const CommandRun without = RunWith({"--batch", "-"}, named);
    const Csv old = ParseCsv(without.out);
    EXPECT_EQ(old.Field(0, "id"), "45");  // five fields: id,a,b,c,d
    EXPECT_EQ(old.header.back(), "error");
    EXPECT_EQ(old.header[old.header.size() - 2], "NegativeGivenAbsent");
    // With it, the fifth column is the row's pre-test probability.
    const Csv with = ParseCsv(RunWith({"--batch", "-", "--pretest", "0.5"}, named).out);
    EXPECT_EQ(with.Field(0, "id"), "");
    EXPECT_EQ(with.Field(0, "a"), "45");
    EXPECT_NEAR(std::stod(with.Field(0, "PostTestPositive")), ByBayes(45, 15, 20, 30, 0.1).positive,
                1e-15);
    // No header, no pretest column: five fields are id,a,b,c,d.
    const Csv bare = ParseCsv(RunWith({"--batch", "-", "--pretest", "0.5"}, "x,45,15,20,30\n").out);
    EXPECT_EQ(bare.Field(0, "id"), "x");
    EXPECT_NEAR(std::stod(bare.Field(0, "PostTestPositive")), ByBayes(45, 15, 20, 30, 0.5).positive,
                1e-15);
}

}  // namespace
}  // namespace kelvara::cli
