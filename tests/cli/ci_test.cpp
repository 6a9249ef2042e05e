// kelvara-report --ci: the intervals after the report and in the JSON.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "kelvara/intervals.h"
#include "kelvara/number_format.h"
#include "kelvara/report.h"
#include "command_run.h"
#include "report_command.h"

namespace kelvara::cli {
namespace {

using test_support::CommandRun;
using test_support::ReadFile;
using test_support::RunWith;

// The lines of a CR LF text; fails on a bare LF.
std::vector<std::string> CrLfLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Empty text gives no lines. Text whose end lacks CR LF fails, and its last partial line is
    // dropped.
    while (start < text.size()) {
        const std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos) {
            ADD_FAILURE() << "text does not end with CR LF";
            break;
        }
        lines.push_back(text.substr(start, end - start));
        // A bare LF inside a CR LF-terminated line is reported.
        EXPECT_EQ(lines.back().find('\n'), std::string::npos) << lines.back();
        start = end + 2;
    }
    return lines;
}

// A shown number: four decimals, or four significant decimals in scientific
// notation; "Inf" for infinity and "NaN" for not-a-number, as in the report.
void ExpectShows(const std::string& shown, double value, const std::string& line) {
    if (std::isinf(value)) {
        // Infinities are checked by sign.
        EXPECT_EQ(shown, value > 0 ? "Inf" : "-Inf") << line;
        return;
    }
    if (std::isnan(value)) {
        EXPECT_EQ(shown, "NaN") << line;
        return;
    }
    double read = 0;
    // from_chars must succeed and consume the whole string, so no stray characters follow the
    // number.
    const auto result = std::from_chars(shown.data(), shown.data() + shown.size(), read);
    ASSERT_EQ(result.ec, std::errc()) << line;
    EXPECT_EQ(result.ptr, shown.data() + shown.size()) << line;
    // The tolerance is absolute (0.00005) for small values and relative for large ones. For
    // example, for 12345.6789 it is about 0.617, matching four significant decimals.
    EXPECT_NEAR(read, value, std::max(0.00005, std::fabs(value) * 0.00005)) << line;
    const std::size_t point = shown.find('.');
    ASSERT_NE(point, std::string::npos) << line;
    // After the point, only digits may appear up to an 'e' or the end. With neither present, both
    // finds return npos and compare equal.
    EXPECT_EQ(shown.find_first_not_of("0123456789", point + 1), shown.find('e', point)) << line;
    // Counts the digits between the point and the exponent, or the end, and requires exactly four.
    EXPECT_EQ(shown.find('e') == std::string::npos ? shown.size() - point - 1
                                                   : shown.find('e') - point - 1,
              4u)
        << line;
}

// The cells are kept as the text typed, so empty, negative and exponent-form entries reach the
// command unchanged.
struct CiTable {
    const char* a;
    const char* b;
    const char* c;
    const char* d;
};

// Lets GoogleTest print the four cells in the name of a failing case.
void PrintTo(const CiTable& t, std::ostream* os) {
    *os << t.a << " " << t.b << " " << t.c << " " << t.d;
}

class CiText : public testing::TestWithParam<CiTable> {};

TEST_P(CiText, ReportUnchangedThenOneLinePerInterval) {
    const CiTable& t = GetParam();
    // "--" ends the options, so a cell such as "-3" is read as a count and not an option.
    const CommandRun plain = RunWith({"--", t.a, t.b, t.c, t.d});
    const CommandRun withCi = RunWith({"--ci", "--", t.a, t.b, t.c, t.d});
    EXPECT_EQ(withCi.status, plain.status);
    EXPECT_EQ(withCi.err, plain.err);
    // The report printed with --ci must start with the report printed without it.
    ASSERT_EQ(withCi.out.compare(0, plain.out.size(), plain.out), 0);
    const std::string section = withCi.out.substr(plain.out.size());
    // The section closes the notice line, leaves one empty line, and then
    // every line ends with CR LF like the report.
    ASSERT_EQ(section.rfind("\r\n\r\n95% Confidence Intervals\r\n", 0), 0u);
    const std::vector<std::string> lines = CrLfLines(section.substr(4));
    // The four lines are the heading, the z line, an empty line and the column header, followed by
    // one row per interval.
    ASSERT_EQ(lines.size(), 4u + kIntervalCount);
    EXPECT_EQ(lines[1], "z = 1.9599639845400538, no continuity correction");
    EXPECT_EQ(lines[2], "");
    const std::string& header = lines[3];
    ASSERT_EQ(header.rfind("Statistic", 0), 0u);
    const std::size_t methodColumn = header.find("Method");
    ASSERT_NE(methodColumn, std::string::npos);

    // The expected rows come from the library for the same table, so the text is checked against
    // the computed values.
    const auto rows = ConfidenceIntervals(BuildTable(t.a, t.b, t.c, t.d));
    for (int i = 0; i < kIntervalCount; ++i) {
        const std::string& line = lines[4 + static_cast<std::size_t>(i)];
        const IntervalRow& row = rows[static_cast<std::size_t>(i)];
        EXPECT_EQ(line.rfind(std::string(row.label) + "  ", 0), 0u) << line;
        // Fixed columns: each number right-aligned against the header's
        // column, the method starting under "Method".
        for (const std::string_view column : {"Estimate", "Lower", "Upper"}) {
            // A number's last character sits under the last character of its header word, with a
            // space right after it.
            const std::size_t end = header.find(column) + column.size();
            EXPECT_NE(line[end - 1], ' ') << column << ": " << line;
            EXPECT_EQ(line[end], ' ') << column << ": " << line;
        }
        EXPECT_EQ(line.substr(methodColumn, row.method.size()), row.method) << line;
        // Estimate, lower and upper, in this order, between label and method.
        std::istringstream numbers(line.substr(row.label.size(), methodColumn - row.label.size()));
        std::string estimate, lower, upper, extra;
        numbers >> estimate >> lower >> upper >> extra;
        EXPECT_EQ(extra, "") << line;
        ExpectShows(estimate, row.estimate, line);
        // An undefined interval shows "-" for both limits plus the reason after "; not defined: ".
        if (row.defined) {
            ExpectShows(lower, row.lower, line);
            ExpectShows(upper, row.upper, line);
            EXPECT_EQ(line.find("not defined"), std::string::npos) << line;
        } else {
            EXPECT_EQ(lower, "-") << line;
            EXPECT_EQ(upper, "-") << line;
            EXPECT_NE(line.find("; not defined: " + std::string(row.reason)), std::string::npos)
                << line;
        }
    }
}

// The cases cover ordinary counts, empty cells, zero cells, a negative count and very large
// values.
INSTANTIATE_TEST_SUITE_P(Cases, CiText,
                         testing::Values(CiTable{"45", "15", "20", "30"},
                                         CiTable{"5", "", "", ""},
                                         CiTable{"10", "0", "5", "5"},
                                         CiTable{"5", "51", "0", "29"},
                                         CiTable{"3", "-3", "4", "4"},
                                         CiTable{"999999", "1", "2", "999999"},
                                         CiTable{"1e300", "1", "2", "1"},
                                         CiTable{"1e15", "1", "0", "1"}));

TEST(CiText, MatchesTheGoldenFileAndKeepsTheReportGolden) {
    const std::string report = ReadFile(KELVARA_GOLDEN_DIR "/report_45_15_20_30.txt");
    const std::string withCi = ReadFile(KELVARA_GOLDEN_DIR "/ci_45_15_20_30.txt");
    ASSERT_FALSE(report.empty());
    // The golden file with intervals must begin with the golden report.
    EXPECT_EQ(withCi.compare(0, report.size(), report), 0);
    EXPECT_EQ(RunWith({"--ci", "45", "15", "20", "30"}).out, withCi);
    EXPECT_EQ(RunWith({"45", "15", "20", "30"}).out, report);
}

// 5/56 against 0/29: J runs from -0.0381 to 0.1926 (Newcombe 1998, Table II),
// so the NNT spans no effect.
TEST(CiText, NntSpanningNoEffectReadsAsAltmanWritesIt) {
    const CommandRun run = RunWith({"--ci", "5", "51", "0", "29"});
    const std::size_t section = run.out.find("95% Confidence Intervals");
    ASSERT_NE(section, std::string::npos);
    const std::size_t at = run.out.find("\r\nNumber Needed to Treat", section);
    ASSERT_NE(at, std::string::npos);
    const std::string line = run.out.substr(at + 2, run.out.find("\r\n", at + 2) - at - 2);
    // The NNT line states the span and runs through Inf between benefit and harm.
    EXPECT_NE(line.find("; spans no effect: NNT(benefit) 5.19"), std::string::npos) << line;
    EXPECT_NE(line.find(" to Inf to NNT(harm) 26.2"), std::string::npos) << line;
}

TEST(CiText, StoppedRunPrintsNothing) {
    const CommandRun run = RunWith({"--ci", "", "", "", ""});
    // All empty cells stop the run with status 1 and a single line on standard error.
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "No data entered. Cannot calculate.\n");
}

TEST(CiJson, EachEntryWithAnIntervalGetsCi) {
    const CommandRun plain = RunWith({"--json", "45", "15", "20", "30"});
    EXPECT_EQ(plain.out.find("\"ci\""), std::string::npos);
    // Both flag orders must give the same checks.
    for (const auto& args : std::vector<std::vector<std::string_view>>{
             {"--json", "--ci", "45", "15", "20", "30"},
             {"--ci", "--json", "45", "15", "20", "30"}}) {
        const CommandRun run = RunWith(args);
        ASSERT_EQ(run.status, 0);
        const auto json = nlohmann::json::parse(run.out);
        const auto plainJson = nlohmann::json::parse(plain.out);
        EXPECT_EQ(json["report"], plainJson["report"]);
        const auto rows = ConfidenceIntervals(BuildTable("45", "15", "20", "30"));
        std::size_t next = 0;
        const auto& entries = json["entries"];
        ASSERT_EQ(entries.size(), 40u);
        for (int i = 0; i < 40; ++i) {
            const auto& entry = entries[static_cast<std::size_t>(i)];
            // Rows are in entry order, and row.entry holds the JSON index, so one pass matches
            // each row to its entry.
            if (next < rows.size() && rows[next].entry == i) {
                const IntervalRow& row = rows[next++];
                ASSERT_TRUE(entry.contains("ci")) << i;
                const auto& ci = entry["ci"];
                EXPECT_EQ(ci["defined"], true);
                // Exact equality depends on the JSON writer round-tripping doubles.
                EXPECT_EQ(ci["lower"].get<double>(), row.lower);  // round-trips exactly
                EXPECT_EQ(ci["upper"].get<double>(), row.upper);
                EXPECT_EQ(ci["method"], std::string(row.method));
                EXPECT_FALSE(ci.contains("reason"));
                // Only the NNT row carries the spansNoEffect key.
                EXPECT_EQ(ci.contains("spansNoEffect"), row.name == "NNT");
            } else {
                EXPECT_FALSE(entry.contains("ci")) << i;
                // Apart from "ci" the entry is as without --ci.
            }
            // Removing "ci" must leave the entry equal to the one from the plain run.
            auto without = entry;
            without.erase("ci");
            EXPECT_EQ(without, plainJson["entries"][static_cast<std::size_t>(i)]);
        }
        // Every computed row must have been matched to an entry.
        EXPECT_EQ(next, rows.size());
    }
}

TEST(CiJson, NotDefinedSaysWhyAndSpanningNntIsFlagged) {
    const auto zeroB = nlohmann::json::parse(RunWith({"--json", "--ci", "10", "0", "5", "5"}).out);
    // With b = 0, the interval at entry 13 cannot use the log method, so both limits are null and
    // the reason is given.
    const auto& lrPos = zeroB["entries"][13]["ci"];
    EXPECT_EQ(lrPos["defined"], false);
    EXPECT_TRUE(lrPos["lower"].is_null());
    EXPECT_TRUE(lrPos["upper"].is_null());
    EXPECT_EQ(lrPos["reason"], "the log method needs a > 0 and b > 0");
    EXPECT_EQ(lrPos["method"], std::string(kMethodLog));

    const auto spanning =
        nlohmann::json::parse(RunWith({"--json", "--ci", "5", "51", "0", "29"}).out);
    // The label confirms that entry 28 is the NNT. A positive lower and negative upper limit mark
    // the span through infinity.
    const auto& nnt = spanning["entries"][28];
    EXPECT_EQ(nnt["label"], "Number Needed to Treat ............................  ");
    EXPECT_EQ(nnt["ci"]["spansNoEffect"], true);
    EXPECT_GT(nnt["ci"]["lower"].get<double>(), 0);
    EXPECT_LT(nnt["ci"]["upper"].get<double>(), 0);
}

TEST(CiJson, StoppedRunHasNoEntries) {
    const CommandRun run = RunWith({"--json", "--ci", "", "", "", ""});
    EXPECT_EQ(run.status, 1);
    // A stopped JSON run still writes JSON, with an empty entries array.
    EXPECT_TRUE(nlohmann::json::parse(run.out)["entries"].empty());
}

}  // namespace
}  // namespace kelvara::cli
