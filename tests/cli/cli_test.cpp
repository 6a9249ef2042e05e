/*
 * Checks the four-cell mode of kelvara-report end to end inside the test process. RunWith passes
 * the arguments and a text standard input to RunReportCommand, and returns the exit status with
 * everything written to standard output and standard error. The expected report comes from the
 * library's own Calculate on the same cells, so these tests pin the streams, exit statuses and
 * option parsing rather than the arithmetic. Status 0 means a report was written, 1 a run stopped
 * by its data, and 2 wrong usage. The JSON form is parsed back and checked against the text form
 * entry by entry.
 */
#include "command_run.h"
#include "report_command.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "kelvara/report.h"
#include "kelvara/report_json.h"

namespace kelvara::cli {
namespace {

using test_support::CommandRun;
using test_support::kExpectedUsage;
using test_support::RunWith;

// Builds the report the command should print, using a fresh CalculationState so nothing carries
// over between calls. It dereferences the report, so callers pass only tables that calculate.
std::string ReportText(const char* a, const char* b, const char* c, const char* d) {
    CalculationState state;
    return std::string(Calculate(a, b, c, d, state).report->Text());
}

TEST(ReportCommand, WritesTheReportAndNothingElse) {
    const CommandRun run = RunWith({"45", "15", "20", "30"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, ReportText("45", "15", "20", "30"));
    // Cells are A B on the first row and C D on the second, so sensitivity is A over column 1: 45
    // / (45 + 20) = 0.6923. The number 58 is the length of the expected line.
    EXPECT_EQ(run.out.substr(0, 58), "Sensitivity (true positive rate) .................  0.6923");
    EXPECT_NE(run.out.back(), '\n');
}

TEST(ReportCommand, EmptyTableStopsWithStatusOne) {
    const CommandRun run = RunWith({"", "", "", ""});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "No data entered. Cannot calculate.\n");
}

TEST(ReportCommand, WarningsGoToStandardErrorInOrder) {
    // Empty cells read as 0. With only A = 5, both row 2 (C + D) and column 2 (B + D) are 0; each
    // gets its own warning, then the zero-cell caution follows, and the report is still written.
    const CommandRun run = RunWith({"5", "", "", ""});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err,
              "Row 2 equals 0. Check your data.\n"
              "Column 2 equals 0. Check your data.\n"
              "Caution: a cell of 0 may invalidate results.\n");
    EXPECT_EQ(run.out, ReportText("5", "", "", ""));
}

TEST(ReportCommand, NegativeCountsAreCellTexts) {
    const std::string expected = ReportText("-5", "10", "20", "30");
    for (const auto& args : std::vector<std::vector<std::string_view>>{
             {"--", "-5", "10", "20", "30"}, {"-5", "10", "20", "30"}}) {
        const CommandRun run = RunWith(args);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, expected);
    }
    // After "--" even an option's name is a cell text (it reads as 0).
    const CommandRun dashed = RunWith({"--", "--json", "1", "2", "3"});
    EXPECT_EQ(dashed.status, 0);
    EXPECT_EQ(dashed.out, ReportText("", "1", "2", "3"));
}

struct UsageCase {
    std::vector<std::string_view> args;
    int status;
    bool usageOnStderr;
};

class ReportCommandUsage : public testing::TestWithParam<UsageCase> {};

TEST_P(ReportCommandUsage, ExitStatusAndStreams) {
    const UsageCase& c = GetParam();
    const CommandRun run = RunWith(c.args);
    EXPECT_EQ(run.status, c.status);
    if (c.usageOnStderr) {
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, kExpectedUsage);
    }
}

// On wrong usage the usage text is the whole of standard error and standard output stays empty. A
// lone "-" counts as a cell, but a trailing "--" does not, so "1 2 3 --" still has only three
// cells.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReportCommandUsage,
    testing::Values(UsageCase{{}, 2, true}, UsageCase{{"1", "2", "3"}, 2, true},
                    UsageCase{{"1", "2", "3", "4", "5"}, 2, true},
                    UsageCase{{"--frobnicate", "1", "2", "3", "4"}, 2, true},
                    UsageCase{{"-x", "1", "2", "3", "4"}, 2, true},
                    UsageCase{{"--json"}, 2, true}, UsageCase{{"-", "1", "2", "3"}, 0, false},
                    UsageCase{{"1", "2", "3", "--"}, 2, true}));

TEST(ReportCommand, HelpAndVersion) {
    const CommandRun help = RunWith({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.err, "");
    // Help goes to standard output and begins with the full usage text; rfind at position 0 tests
    // for a prefix.
    EXPECT_EQ(help.out.rfind(kExpectedUsage, 0), 0u);
    const CommandRun version = RunWith({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "kelvara-report " + std::string(kelvara::kVersion) + "\n");
}

TEST(ReportCommand, JsonAgreesWithTheTextForm) {
    const CommandRun run = RunWith({"--json", "45", "15", "20", "30"});
    ASSERT_EQ(run.status, 0);
    const auto json = nlohmann::json::parse(run.out);
    EXPECT_EQ(json["messages"], nlohmann::json::array());
    EXPECT_EQ(json["stopped"], false);
    // The totals are the row and column sums: 45 + 15 = 60, 20 + 30 = 50, 45 + 20 = 65, 15 + 30 =
    // 45, and 110 in all.
    EXPECT_EQ(json["totals"], (nlohmann::json{{"row1", 60}, {"row2", 50}, {"col1", 65},
                                              {"col2", 45}, {"total", 110}}));
    const std::string text = ReportText("45", "15", "20", "30");
    EXPECT_EQ(json["report"], text);
    const auto& entries = json["entries"];
    // The 40 entries split the report so that their texts, joined in order, give it byte for byte.
    // Each text starts with its label, and 38 entries carry a number whose shown form appears in
    // the text.
    ASSERT_EQ(entries.size(), 40u);
    std::string joined;
    int withValue = 0;
    for (const auto& entry : entries) {
        joined += entry["text"].get<std::string>();
        const std::string label = entry["label"];
        EXPECT_EQ(entry["text"].get<std::string>().rfind(label, 0), 0u) << label;
        if (entry.contains("value")) {
            ++withValue;
            EXPECT_NE(entry["text"].get<std::string>().find(entry["shown"].get<std::string>()),
                      std::string::npos);
        }
    }
    EXPECT_EQ(joined, text);
    EXPECT_EQ(withValue, 38);
    // Exact equality holds only if the writer prints enough digits for the double to parse back
    // unchanged.
    EXPECT_EQ(entries[0]["value"].get<double>(), 45.0 / 65);  // round-trips exactly
    EXPECT_EQ(entries[0]["shown"], "0.6923");
    EXPECT_EQ(entries[30]["label"], "Conditional Probabilities");
    EXPECT_EQ(entries[28]["value"], 3);
}

TEST(ReportCommand, JsonOfAStoppedRun) {
    // A stopped run still writes JSON to standard output, with a null report and no entries, and
    // its message also goes to standard error.
    const CommandRun run = RunWith({"--json", "", "", "", ""});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "No data entered. Cannot calculate.\n");
    const auto json = nlohmann::json::parse(run.out);
    EXPECT_EQ(json["messages"], nlohmann::json::array({"No data entered. Cannot calculate."}));
    EXPECT_EQ(json["stopped"], true);
    EXPECT_TRUE(json["report"].is_null());
    EXPECT_TRUE(json["entries"].empty());
    EXPECT_EQ(json["totals"]["total"], 0);
}

TEST(ReportCommand, JsonNonFiniteValuesAreNull) {
    const CommandRun run = RunWith({"--json", "5", "", "", ""});
    const auto json = nlohmann::json::parse(run.out);
    EXPECT_EQ(json["messages"].size(), 3u);
    // With only A = 5, B and D are 0, so B / (B + D) is 0 / 0. Its value becomes null while the
    // shown text stays "NaN"; sensitivity is 5 / 5 = 1.
    EXPECT_TRUE(json["entries"][2]["value"].is_null());  // false positive rate, 0 / 0
    EXPECT_EQ(json["entries"][2]["shown"], "NaN");
    EXPECT_EQ(json["entries"][0]["value"], 1.0);
}

TEST(ReportCommand, JsonEscapesPastedText) {
    // The cell texts never reach the JSON, but the escaper must hold for any bytes.
    std::string out;
    AppendJsonString(out, std::string("a\"b\\c\r\n\t\x01\x7f\xff\xc3\xa9", 13));
    EXPECT_EQ(out, "\"a\\\"b\\\\c\\r\\n\\t\\u0001\\u007f\\ufffd\xc3\xa9\"");
    EXPECT_EQ(nlohmann::json::parse(out).get<std::string>(),
              std::string("a\"b\\c\r\n\t\x01\x7f\xef\xbf\xbd\xc3\xa9"));
}

}  // namespace
}  // namespace kelvara::cli
