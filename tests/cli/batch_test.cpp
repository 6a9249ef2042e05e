// kelvara-report --batch, and the CSV pieces under it.
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "batch.h"
#include "csv.h"
#include "kelvara/intervals.h"
#include "kelvara/report.h"
#include "command_run.h"
#include "report_command.h"

namespace kelvara::cli {
namespace {

// ---------------------------------------------------------------------------
// CSV pieces.

TEST(Csv, DecimalNumbers) {
    // Accepted: an optional sign, digits with a point before, after or between them, and an
    // optional exponent that has digits of its own; leading zeros are allowed.
    for (const std::string_view yes : {"0", "12", "-3", "+0.5", ".5", "5.", "1e3", "1E-3",
                                       "2.5e+10", "007", "999999"}) {
        EXPECT_TRUE(IsDecimalNumber(yes)) << yes;
    }
    // Rejected: surrounding spaces, trailing letters, hex, nan and inf, a decimal comma, an
    // exponent without digits, a lone point or sign, a doubled sign, two points, and a digit
    // outside ASCII.
    for (const std::string_view no : {"", " 1", "1 ", "12abc", "0x10", "nan", "inf", "1,5",
                                      "e3", "1e", "1e+", ".", "-", "+", "--1", "1.2.3", "１"}) {
        EXPECT_FALSE(IsDecimalNumber(no)) << no;
    }
}

// Unquoted fields keep their spaces, quotes are stripped, a doubled quote inside quotes reads as
// one, and spaces between a closing quote and the comma are dropped ("\"q\"  ,4" gives "q" and
// "4").
TEST(Csv, SplitsQuotedAndPlainFields) {
    struct Case {
        std::string_view line;
        std::vector<std::string> fields;
        std::string_view error;
    };
    const Case cases[] = {
        {"a,b,c,d", {"a", "b", "c", "d"}, ""},
        {"", {""}, ""},
        {",,", {"", "", ""}, ""},
        {" 1 , 2", {" 1 ", " 2"}, ""},
        {"\"x,y\",1", {"x,y", "1"}, ""},
        {"\"say \"\"hi\"\"\",2", {"say \"hi\"", "2"}, ""},
        {"\"\",3", {"", "3"}, ""},
        {"\"q\"  ,4", {"q", "4"}, ""},
        {"\"open,1", {}, "a quoted field is not closed on its line"},
        {"\"q\"x,1", {}, "text follows a closing quote"},
    };
    // The vector starts with leftover values and is reused across cases, so equality with c.fields
    // shows that SplitCsvLine replaces the contents instead of appending; after an error its
    // contents are not checked.
    std::vector<std::string> fields = {"left", "over", "from", "before", "x"};
    for (const Case& c : cases) {
        const std::string_view error = SplitCsvLine(c.line, fields);
        EXPECT_EQ(error, c.error) << c.line;
        if (c.error.empty()) {
            EXPECT_EQ(fields, c.fields) << c.line;
        }
    }
}

// A comma, a quote, LF or CR makes the field quoted, with each inner quote doubled; semicolons,
// points and spaces alone do not.
TEST(Csv, QuotesOnlyWhatNeedsIt) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"plain", "plain"},       {"", ""},
        {"a,b", "\"a,b\""},       {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"two\nlines", "\"two\nlines\""}, {"cr\r", "\"cr\r\""},
        {"a; b. c", "a; b. c"},
    };
    for (const auto& [field, expected] : cases) {
        // A fresh string for each case, so that after the append `out` holds exactly what was
        // written for that one field.
        std::string out;
        AppendCsvField(out, field);
        EXPECT_EQ(out, expected);
    }
}

// ---------------------------------------------------------------------------
// The batch run. Its output is read back with a reader written here, on its
// own, for records of one line each.

std::vector<std::string> ParseCsvRecord(std::string_view line) {
    // Starts with one empty field, so an empty line reads as one empty field and each comma opens
    // the next one: "a,\"b,c\"" gives "a" and "b,c".
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char ch = line[i];
        if (quoted) {
            // Inside quotes, a doubled quote is a literal quote; the index skips the second one.
            if (ch == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                fields.back() += '"';
                ++i;
            } else if (ch == '"') {
                quoted = false;
            } else {
                fields.back() += ch;
            }
        } else if (ch == '"') {
            quoted = true;
        } else if (ch == ',') {
            fields.emplace_back();
        } else {
            fields.back() += ch;
        }
    }
    // Still inside quotes at the end means the record's quoted field was not closed on its line.
    EXPECT_FALSE(quoted) << line;
    return fields;
}

// Field finds a column by its header name, so the tests do not depend on column positions, except
// where they check positions on purpose.
struct BatchOutput {
    int status = 0;
    std::vector<std::string> header;
    std::vector<std::vector<std::string>> rows;
    std::string err;

    std::string Field(std::size_t row, std::string_view column) const {
        for (std::size_t k = 0; k < header.size(); ++k) {
            if (header[k] == column) {
                // at() fails the test with an exception when the row or the column is out of
                // range.
                return rows.at(row).at(k);
            }
        }
        // A missing column is recorded as a failure and reads as empty, so the test goes on.
        ADD_FAILURE() << "no column " << column;
        return {};
    }
};

// The first line is the header and every later line is a row with as many fields as the header.
// The output must use LF line ends only, even for CR LF input, and must end in a line end.
BatchOutput ParseOutput(int status, const std::string& out, const std::string& err) {
    BatchOutput result;
    result.status = status;
    result.err = err;
    std::istringstream lines(out);
    std::string line;
    bool first = true;
    while (std::getline(lines, line)) {
        EXPECT_EQ(line.find('\r'), std::string::npos);
        if (first) {
            result.header = ParseCsvRecord(line);
            first = false;
        } else {
            result.rows.push_back(ParseCsvRecord(line));
            EXPECT_EQ(result.rows.back().size(), result.header.size()) << line;
        }
    }
    // Even empty input yields a header line.
    EXPECT_FALSE(first) << "no header line";
    EXPECT_TRUE(out.empty() || out.back() == '\n');
    return result;
}

BatchOutput RunBatchOn(const std::string& input, bool ci = false, bool progress = false) {
    // The two flags fill the first fields of BatchSettings; the rest keep their defaults.
    const test_support::CommandRun run = test_support::RunBatchWith(input, BatchSettings{ci, progress});
    return ParseOutput(run.status, run.out, run.err);
}

double ParseDouble(const std::string& text) {
    double value = 0;
    // The whole text must convert without an error, so an empty or partly numeric cell fails here;
    // exact comparisons later rely on the written text parsing back to the same double.
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    EXPECT_EQ(result.ec, std::errc()) << text;
    EXPECT_EQ(result.ptr, text.data() + text.size()) << text;
    return value;
}

TEST(Batch, HeaderNamesEveryColumnOnce) {
    const BatchOutput plain = RunBatchOn("");
    EXPECT_EQ(plain.status, 0);
    EXPECT_TRUE(plain.rows.empty());
    // 12 leading columns, 38 statistics and the error column.
    ASSERT_EQ(plain.header.size(), 12u + 38u + 1u);
    EXPECT_EQ(plain.header.front(), "line");
    EXPECT_EQ(plain.header[1], "id");
    EXPECT_EQ(plain.header[11], "messages");
    EXPECT_EQ(plain.header.back(), "error");
    const BatchOutput ci = RunBatchOn("", true);
    // --ci adds a lower and an upper column per interval; they come right after the statistics
    // (index 50 onward), so "error" stays last.
    ASSERT_EQ(ci.header.size(), plain.header.size() + 2 * kIntervalCount);
    std::vector<std::string> sorted = ci.header;
    std::sort(sorted.begin(), sorted.end());
    // After sorting, adjacent equal names would mean a duplicate column.
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
    EXPECT_EQ(ci.header[50], "Sensitivity_lower");
    EXPECT_EQ(ci.header[51], "Sensitivity_upper");
}

// Every statistic column holds the report's unrounded value, exactly, and is
// empty where that value is not finite; every interval column holds the
// engine's limit, empty where not defined.
TEST(Batch, ValuesAreTheReportsAndTheIntervalsUnrounded) {
    // Tables with zero cells, empty cells, decimals and a negative value, so that some statistics
    // and limits come out non-finite or undefined.
    const char* tables[][4] = {{"45", "15", "20", "30"}, {"10", "0", "5", "5"},
                               {"5", "", "", ""},        {"1", "100", "20", "1"},
                               {"5", "5", "5", "5"},     {"5", "51", "0", "29"},
                               {"2.5", "1", "1", "7.9"}, {"-5", "10", "20", "30"}};
    std::string input;
    for (const auto& t : tables) {
        input += std::string(t[0]) + "," + t[1] + "," + t[2] + "," + t[3] + "\n";
    }
    const BatchOutput output = RunBatchOn(input, true);
    ASSERT_EQ(output.status, 0);
    ASSERT_EQ(output.rows.size(), std::size(tables));
    EXPECT_EQ(output.err, "");
    for (std::size_t r = 0; r < std::size(tables); ++r) {
        const auto& t = tables[r];
        CalculationState state;
        // A fresh state per row computes the report that the batch row must match.
        const Calculation calculation = Calculate(t[0], t[1], t[2], t[3], state);
        ASSERT_TRUE(calculation.report);
        const ResultsReport& report = *calculation.report;
        EXPECT_EQ(output.Field(r, "line"), std::to_string(r + 1));
        EXPECT_EQ(output.Field(r, "id"), "");
        EXPECT_EQ(output.Field(r, "error"), "");
        EXPECT_EQ(ParseDouble(output.Field(r, "a")), calculation.table.a);
        // Unlike a, d and total are compared with the std::to_string text of the computed value.
        EXPECT_EQ(output.Field(r, "d"), std::to_string(calculation.table.CellD));
        EXPECT_EQ(output.Field(r, "total"), std::to_string(calculation.table.GrandSum));
        std::string messages;
        for (const std::string& message : calculation.check.messages) {
            messages += (messages.empty() ? "" : "; ") + message;
        }
        EXPECT_EQ(output.Field(r, "messages"), messages);
        // The 38 statistic columns follow "messages", in report order.
        std::size_t column = 12;
        for (int i = 0; i < ResultsReport::size(); ++i) {
            const auto value = report.Value(i);
            if (!value) {
                continue;
            }
            const std::string& text = output.rows[r].at(column++);
            // A finite value must parse back exactly; a non-finite one leaves the cell empty.
            if (std::isfinite(*value)) {
                EXPECT_EQ(ParseDouble(text), *value) << report.Label(i) << " row " << r;
            } else {
                EXPECT_EQ(text, "") << report.Label(i) << " row " << r;
            }
        }
        EXPECT_EQ(column, 50u);
        // Each bound is checked on its own: empty when the row is undefined or that limit is not
        // finite.
        for (const IntervalRow& row : ConfidenceIntervals(calculation.table)) {
            const std::string lower = output.Field(r, std::string(row.name) + "_lower");
            const std::string upper = output.Field(r, std::string(row.name) + "_upper");
            if (row.defined && std::isfinite(row.lower)) {
                EXPECT_EQ(ParseDouble(lower), row.lower) << row.name;
            } else {
                EXPECT_EQ(lower, "") << row.name;
            }
            if (row.defined && std::isfinite(row.upper)) {
                EXPECT_EQ(ParseDouble(upper), row.upper) << row.name;
            } else {
                EXPECT_EQ(upper, "") << row.name;
            }
        }
    }
}

// All four fields are compared as the text of the batch's columns.
struct RowExpectation {
    std::string line;
    std::string id;
    std::string a;       // the a column ("" for a bad row)
    std::string error;   // "" for a good row
};

struct LayoutCase {
    std::string name;
    std::string input;
    int status;
    std::vector<RowExpectation> rows;
    std::string err;
};

// Lets gtest print a failing case by its name.
void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

class BatchLayout : public testing::TestWithParam<LayoutCase> {};

TEST_P(BatchLayout, RowsErrorsAndStatus) {
    const LayoutCase& c = GetParam();
    const BatchOutput output = RunBatchOn(c.input);
    EXPECT_EQ(output.status, c.status);
    EXPECT_EQ(output.err, c.err);
    ASSERT_EQ(output.rows.size(), c.rows.size());
    for (std::size_t r = 0; r < c.rows.size(); ++r) {
        EXPECT_EQ(output.Field(r, "line"), c.rows[r].line) << r;
        EXPECT_EQ(output.Field(r, "id"), c.rows[r].id) << r;
        EXPECT_EQ(output.Field(r, "a"), c.rows[r].a) << r;
        EXPECT_EQ(output.Field(r, "error"), c.rows[r].error) << r;
        if (!c.rows[r].error.empty()) {
            // A bad row carries nothing but its line, id and error.
            for (std::size_t k = 2; k + 1 < output.header.size(); ++k) {
                EXPECT_EQ(output.rows[r][k], "") << output.header[k];
            }
        } else {
            // A good row always has its total.
            EXPECT_NE(output.Field(r, "total"), "");
        }
    }
}

// The line column counts every input line, header and blank lines included; a non-numeric first
// line is a header, a first line of five fields with numbers gives ids, and the first line fixes
// four or five fields for the rest. Empty cells read as 0, spaces inside quotes are trimmed from
// numbers, and control characters in messages become '?'. The case names also serve as test names.
INSTANTIATE_TEST_SUITE_P(
    Cases, BatchLayout,
    testing::Values(
        LayoutCase{"NoHeaderNoId", "45,15,20,30\n10,0,5,5\n", 0,
                   {{"1", "", "45", ""}, {"2", "", "10", ""}}, ""},
        LayoutCase{"HeaderAndId", "id,a,b,c,d\nS1,45,15,20,30\nS2,10,0,5,5", 0,
                   {{"2", "S1", "45", ""}, {"3", "S2", "10", ""}}, ""},
        LayoutCase{"HeaderNoId", "TP,FP,FN,TN\n45,15,20,30\n", 0, {{"2", "", "45", ""}}, ""},
        LayoutCase{"IdNoHeader", "study 1,45,15,20,30\n", 0, {{"1", "study 1", "45", ""}}, ""},
        LayoutCase{"CrLfBomBlankLinesAndQuotes",
                   "\xEF\xBB\xBFid,a,b,c,d\r\n\r\n\"Smith, 1998\",\" 45 \",15,20,30\r\n"
                   "   \r\n\"say \"\"x\"\"\",1,2,3,4\r\n",
                   0, {{"3", "Smith, 1998", "45", ""}, {"5", "say \"x\"", "1", ""}}, ""},
        LayoutCase{"SignsExponentsBlanksAndEmptyCells",
                   "+3,1e2, 7 ,\n-5,0.5,.5,5.\n", 0,
                   {{"1", "", "3", ""}, {"2", "", "-5", ""}}, ""},
        LayoutCase{"EmptyTableIsNoBadRow", ",,,\n", 0, {{"1", "", "0", ""}}, ""},
        LayoutCase{"IdWithEmptyCellsIsNoHeader", "S1,,,,\nS2,1,2,3,4\n", 0,
                   {{"1", "S1", "0", ""}, {"2", "S2", "1", ""}}, ""},
        LayoutCase{"BadRowsAreKeptInPlace", "1,2,3,4\n1,2,3\nx1,1,x,3,4\n1,nan,3,4\n5,6,7,8\n", 3,
                   {{"1", "", "1", ""},
                    {"2", "", "", "expected 4 fields (a,b,c,d), found 3"},
                    {"3", "", "", "expected 4 fields (a,b,c,d), found 5"},
                    {"4", "", "", "cell b is not a number: \"nan\""},
                    {"5", "", "5", ""}},
                   "kelvara-report: line 2: expected 4 fields (a,b,c,d), found 3\n"
                   "kelvara-report: line 3: expected 4 fields (a,b,c,d), found 5\n"
                   "kelvara-report: line 4: cell b is not a number: \"nan\"\n"},
        LayoutCase{"BadCellKeepsItsId", "id,a,b,c,d\nS1,1,2,12abc,4\n", 3,
                   {{"2", "S1", "", "cell c is not a number: \"12abc\""}},
                   "kelvara-report: line 2: cell c is not a number: \"12abc\"\n"},
        LayoutCase{"FirstLineOfThreeFields", "x,y,z\n1,2,3,4\n", 3,
                   {{"1", "", "", "expected 4 fields (a,b,c,d) or 5 (id,a,b,c,d), found 3"},
                    {"2", "", "1", ""}},
                   "kelvara-report: line 1: expected 4 fields (a,b,c,d) or 5 (id,a,b,c,d), "
                   "found 3\n"},
        LayoutCase{"BrokenQuote", "1,2,3,4\n\"S2,1,2,3,4\n", 3,
                   {{"1", "", "1", ""}, {"2", "", "", "a quoted field is not closed on its line"}},
                   "kelvara-report: line 2: a quoted field is not closed on its line\n"},
        LayoutCase{"ControlCharactersInAMessageAreMasked", "1,\x01\x1b[2J,3,4\n", 3,
                   {{"1", "", "", "cell b is not a number: \"??[2J\""}},
                   "kelvara-report: line 1: cell b is not a number: \"??[2J\"\n"}),
    [](const testing::TestParamInfo<LayoutCase>& info) { return info.param.name; });

TEST(Batch, OverlongLineIsABadRowAndTheNextLineIsRead) {
    // Both just past the limit and far past it, to cover a line that spans more than one read.
    for (const std::size_t length : {kMaxBatchLine + 1, 5 * kMaxBatchLine}) {
        const std::string input = "1,2,3,4\n" + std::string(length, '7') + "\n45,15,20,30\n" +
                                  std::string(length, '8');
        const BatchOutput output = RunBatchOn(input);
        EXPECT_EQ(output.status, 3);
        // The good first line, the long line, the 45 row, and the final long line that has no line
        // end.
        ASSERT_EQ(output.rows.size(), 4u);
        const std::string error = "line longer than " + std::to_string(kMaxBatchLine) + " bytes";
        EXPECT_EQ(output.Field(1, "error"), error);
        EXPECT_EQ(output.Field(2, "a"), "45");
        EXPECT_EQ(output.Field(2, "line"), "3");
        EXPECT_EQ(output.Field(3, "error"), error);
    }
    // The longest line taken is taken.
    const std::string padded = "1,2,3," + std::string(kMaxBatchLine - 7, '0') + "4";
    // 6 bytes of "1,2,3," plus kMaxBatchLine − 7 zeros plus "4" make exactly kMaxBatchLine bytes.
    EXPECT_EQ(RunBatchOn(padded).status, 0);
}

// 70001 rows, the last one bad, so the run passes 65536 rows once.
TEST(Batch, ProgressLineOnlyWhenAskedFor) {
    std::string input;
    for (int i = 0; i < 70000; ++i) {
        input += "45,15,20,30\n";
    }
    input += "1,2\n";
    const BatchOutput quiet = RunBatchOn(input);
    // Without progress, standard error holds only the bad row's message.
    EXPECT_EQ(quiet.err, "kelvara-report: line 70001: expected 4 fields (a,b,c,d), found 2\n");
    const BatchOutput terminal = RunBatchOn(input, false, true);
    EXPECT_EQ(terminal.rows.size(), 70001u);
    // The progress line starts with a CR and no clearing; each later message and the closing count
    // clear the line first with CR ESC [K.
    EXPECT_EQ(terminal.err,
              "\rkelvara-report: 65536 rows"
              "\r\x1b[Kkelvara-report: line 70001: expected 4 fields (a,b,c,d), found 2\n"
              "\r\x1b[Kkelvara-report: 70001 rows, 1 bad\n");
}

// ---------------------------------------------------------------------------
// Through the command: files, standard input, statuses and usage.

using test_support::CommandRun;
using test_support::kExpectedUsage;
using test_support::RunWith;

// The path carries the test's name so tests do not share a file, and the file is removed when the
// object goes; binary mode writes the bytes unchanged.
class TempFile {
public:
    explicit TempFile(const std::string& content)
        : path_(testing::TempDir() + "kelvara_batch_" +
                testing::UnitTest::GetInstance()->current_test_info()->name() + ".csv") {
        std::ofstream(path_, std::ios::binary) << content;
    }
    ~TempFile() { std::remove(path_.c_str()); }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// A path, --batch=path and standard input ("-") must give identical output and the same message
// for the bad row.
TEST(BatchCommand, FileAndStandardInputGiveTheSameOutput) {
    const std::string input = "id,a,b,c,d\nS1,45,15,20,30\nS2,1,x,3,4\n";
    const TempFile file(input);
    const CommandRun fromFile = RunWith({"--batch", file.path()});
    const std::string joined = "--batch=" + file.path();
    const CommandRun fromJoined = RunWith({joined});
    const CommandRun fromStdin = RunWith({"--batch", "-"}, input);
    for (const CommandRun* run : {&fromFile, &fromJoined, &fromStdin}) {
        EXPECT_EQ(run->status, 3);
        EXPECT_EQ(run->out, fromFile.out);
        EXPECT_EQ(run->err, "kelvara-report: line 3: cell b is not a number: \"x\"\n");
    }
    // The header and two rows, the bad one included.
    EXPECT_EQ(std::count(fromFile.out.begin(), fromFile.out.end(), '\n'), 3);
    const CommandRun withCi = RunWith({"--ci", "--batch", "-"}, input);
    // With --ci the first line is the interval header.
    EXPECT_EQ(withCi.out.substr(0, withCi.out.find('\n')), BatchHeader(true));
}

TEST(BatchCommand, UnreadableFileIsStatusFour) {
    const CommandRun run = RunWith({"--batch", "/nonexistent/kelvara.csv"});
    EXPECT_EQ(run.status, 4);
    EXPECT_EQ(run.out, "");
    // Only the prefix is checked, since the reason text comes from the system.
    EXPECT_EQ(run.err.rfind("kelvara-report: cannot read /nonexistent/kelvara.csv: ", 0), 0u)
        << run.err;
}

// --batch without a value or with an empty one, with table numbers, with --json or given twice,
// and --ci without a table or with three numbers.
TEST(BatchCommand, WrongUsage) {
    const std::vector<std::vector<std::string_view>> cases = {
        {"--batch"},
        {"--batch="},
        {"--batch", "f.csv", "1", "2", "3", "4"},
        {"--json", "--batch", "f.csv"},
        {"--batch", "a.csv", "--batch", "b.csv"},
        {"--ci"},
        {"--ci", "1", "2", "3"},
    };
    for (const auto& args : cases) {
        const CommandRun run = RunWith(args);
        // The argument count identifies the failing case.
        EXPECT_EQ(run.status, 2) << args.size();
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err,
                  kExpectedUsage);
    }
}

}  // namespace
}  // namespace kelvara::cli
