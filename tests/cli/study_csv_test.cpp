// Studies read from CSV by the engine: the same rows are bad, with the same
// messages, as --batch says of the same text; and the general row reader on
// other cell names and an extra column.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "command_run.h"
#include "kelvara/csv.h"
#include "kelvara/study_csv.h"

namespace kelvara::cli {
namespace {

using test_support::RunBatchWith;

// The "kelvara-report: line N: message" lines --batch writes for `text`.
std::string BatchMessages(const std::string& text) {
    // Runs --batch with default settings and keeps only its standard error.
    return RunBatchWith(text, BatchSettings{}).err;
}

// Formats the engine's bad rows exactly as --batch prints them, so the two texts can be compared
// whole.
std::string StudyMessages(const StudiesCsv& read) {
    std::string messages;
    for (const StudyRowError& bad : read.bad) {
        messages += "kelvara-report: line " + std::to_string(bad.line) + ": " + bad.message + "\n";
    }
    return messages;
}

using Counts = std::array<double, 4>;

// Packs the four counts so that one EXPECT_EQ compares them all.
Counts CountsOf(const PoolStudy& s) {
    return {s.a, s.b, s.c, s.d};
}

// Each text has one bad row, on `line`, with the message written out here;
// --batch must say the same of it.
TEST(StudyCsv, BadRowsHaveTheBatchsMessages) {
    struct Case {
        std::string text;
        int line;
        std::string id;
        std::string message;
    };
    const Case cases[] = {
        {"1,2,3\n", 1, "", "expected 4 fields (a,b,c,d) or 5 (id,a,b,c,d), found 3"},
        {"id,a,b,c,d\ns1,1,2,3\n", 2, "", "expected 5 fields (id,a,b,c,d), found 4"},
        {"1,2,3,4\n1,2,3,4,5\n", 2, "", "expected 4 fields (a,b,c,d), found 5"},
        {"s1,1,x,3,4\n", 1, "s1", "cell b is not a number: \"x\""},
        {"a,b,c,d\n1,2,3,0x10\n", 2, "", "cell d is not a number: \"0x10\""},
        {"s,1,2,3,nan\n", 1, "s", "cell d is not a number: \"nan\""},
        {"1,2," + std::string(50, 'z') + ",4\n", 1, "",
         "cell c is not a number: \"" + std::string(40, 'z') + "...\""},
        {"1,\x01q,3,4\n", 1, "", "cell b is not a number: \"?q\""},
        {"1e999,2,3,4\n", 1, "", "cell a is too large"},
        {"\"open,1,2,3,4\n", 1, "", "a quoted field is not closed on its line"},
        {"\"s\"x,1,2,3,4\n", 1, "", "text follows a closing quote"},
        {"\n\n1,2,3,4,5,6\n", 3, "", "expected 4 fields (a,b,c,d) or 5 (id,a,b,c,d), found 6"},
        {"1,2,3,4\n" + std::string(kMaxCsvLine + 1, '7') + "\n", 2, "",
         "line longer than 65536 bytes"},
    };
    for (const Case& c : cases) {
        const StudiesCsv read = ReadStudiesCsv(c.text);
        // Exactly one row is bad per text, and its id is non-empty only in the two five-field
        // rows.
        ASSERT_EQ(read.bad.size(), 1u) << c.text;
        EXPECT_EQ(read.bad[0].line, c.line) << c.text;
        EXPECT_EQ(read.bad[0].id, c.id) << c.text;
        EXPECT_EQ(read.bad[0].message, c.message) << c.text;
        // The joined messages must match --batch's standard error byte for byte.
        EXPECT_EQ(StudyMessages(read), BatchMessages(c.text)) << c.text;
    }
}

// A byte order mark, a header, blank lines, CR LF and blanks around cells,
// and a last line without its line end are read as --batch reads them.
TEST(StudyCsv, ReadsStudiesAsTheBatchDoes) {
    const std::string text =
        "\xEF\xBB\xBFstudy,TP,FP,FN,TN\r\n"
        "\r\n"
        "Kavaler, 25 ,1,8,25\r\n"
        "\"Rahn, 2\",17,3,\t4,11\n"
        "empty,,0,1.5,2e1";
    const StudiesCsv read = ReadStudiesCsv(text);
    EXPECT_TRUE(read.bad.empty());
    ASSERT_EQ(read.studies.size(), 3u);
    const std::array<PoolStudy, 3> expected = {PoolStudy{3, "Kavaler", 25, 1, 8, 25},
                                               PoolStudy{4, "Rahn, 2", 17, 3, 4, 11},
                                               PoolStudy{5, "empty", 0, 0, 1.5, 20}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const PoolStudy& s = read.studies[i];
        EXPECT_EQ(s.line, expected[i].line);
        EXPECT_EQ(s.id, expected[i].id);
        EXPECT_EQ(CountsOf(s), CountsOf(expected[i]));
    }
    // --batch complains of nothing in the same text.
    EXPECT_EQ(BatchMessages(text), "");
}

// A negative count is a table --batch calculates, but no study.
TEST(StudyCsv, NegativeCountIsBad) {
    // The negative cell makes row 2 bad, while row 1 still becomes a study.
    const StudiesCsv read = ReadStudiesCsv("1,2,3,4\n5,-1,3,4\n");
    ASSERT_EQ(read.bad.size(), 1u);
    EXPECT_EQ(read.bad[0].line, 2);
    EXPECT_EQ(read.bad[0].message, "cell b is negative");
    ASSERT_EQ(read.studies.size(), 1u);

    std::string error;
    const std::array<std::string_view, 4> cells = {" 3 ", "", "x", "1"};
    // ReadStudyCells takes an id, four cells and a line number. On a bad cell it returns no study
    // and sets error.
    EXPECT_FALSE(ReadStudyCells("s", cells, 7, error));
    EXPECT_EQ(error, "cell c is not a number: \"x\"");
    const std::array<std::string_view, 4> good = {" 3 ", "", "2", "1e2"};
    // Cells are trimmed, the empty one reads as 0 and "1e2" as 100, and the line number passes
    // into the study.
    const std::optional<PoolStudy> study = ReadStudyCells("s", good, 7, error);
    ASSERT_TRUE(study);
    EXPECT_EQ(study->line, 7);
    EXPECT_EQ(CountsOf(*study), Counts({3, 0, 2, 100}));
}

TEST(StudyCsv, TextReadsBackTheSameStudies) {
    // An id with a comma and quotes, an empty id, and the values 0.1 and 1e300 exercise the
    // writer's quoting and number text.
    const std::vector<PoolStudy> studies = {
        {0, "plain", 25, 1, 8, 25},
        {0, "with, comma \"and quote\"", 0.1, 1e300, 3, 0},
        {0, "", 1, 2, 3, 4},
    };
    const std::string text = StudiesCsvText(studies);
    EXPECT_TRUE(text.starts_with("id,a,b,c,d\nplain,25,1,8,25\n"));
    const StudiesCsv read = ReadStudiesCsv(text);
    EXPECT_TRUE(read.bad.empty());
    ASSERT_EQ(read.studies.size(), studies.size());
    for (std::size_t i = 0; i < studies.size(); ++i) {
        EXPECT_EQ(read.studies[i].line, int(i) + 2);
        EXPECT_EQ(read.studies[i].id, studies[i].id);
        // Exact equality: the written numbers must read back as the same doubles.
        EXPECT_EQ(CountsOf(read.studies[i]), CountsOf(studies[i]));
    }
}

// The row reader on eight named cells, with a header's extra column.
TEST(CsvRows, OtherCellNamesAndAnExtraColumn) {
    constexpr std::array<std::string_view, 8> kNames = {"s11", "s10", "s01", "s00",
                                                        "r11", "r10", "r01", "r00"};
    // Eight cell names, plus an extra column named weight that is not one of the counts.
    const CsvRowShape shape{kNames, "weight"};
    CsvLayout layout;
    std::vector<std::string> fields;
    // With an empty layout, no header or row has fixed the width yet, so both 8 and 9 fields are
    // offered.
    EXPECT_EQ(ReadCsvRow("1,2,3", false, shape, layout, fields).error,
              "expected 8 fields (s11,s10,s01,s00,r11,r10,r01,r00) or 9 "
              "(id,s11,s10,s01,s00,r11,r10,r01,r00), found 3");

    // The layout is cleared so the header can set it. The header's WEIGHT matches weight despite
    // the case, and the header yields no row (kind None).
    layout = {};
    EXPECT_EQ(
        ReadCsvRow("id,s11,s10,s01,WEIGHT,s00,r11,r10,r01,r00", false, shape, layout, fields).kind,
        CsvRow::Kind::None);
    // expected counts the id and the eight cells but not the extra column, whose zero-based
    // position is 4.
    EXPECT_EQ(layout.expected, 9u);
    EXPECT_EQ(layout.extraColumn, std::optional<std::size_t>(4));
    // The extra cell comes back untrimmed and apart from cells, which hold the eight counts in
    // order without it.
    const CsvRow row = ReadCsvRow("p1,1,2,3, 0.5 ,4,5,6,7,8", false, shape, layout, fields);
    ASSERT_EQ(row.kind, CsvRow::Kind::Good) << row.error;
    EXPECT_EQ(row.id, "p1");
    EXPECT_EQ(row.extra, " 0.5 ");
    for (std::size_t k = 0; k < kNames.size(); ++k) {
        EXPECT_EQ(row.cells[k], std::to_string(k + 1));
    }
    // Once the header has named the extra column, a row without it is short: 10 fields are needed.
    EXPECT_EQ(ReadCsvRow("p2,1,2,3,4,5,6,7,8", false, shape, layout, fields).error,
              "expected 10 fields (id,s11,s10,s01,s00,r11,r10,r01,r00 and weight), found 9");
    // The empty extra cell draws no error here, and the bad cell is reported by its name r00.
    EXPECT_EQ(ReadCsvRow("p3,1,2,3,,4,5,6,7,y", false, shape, layout, fields).error,
              "cell r00 is not a number: \"y\"");
}

}  // namespace
}  // namespace kelvara::cli
