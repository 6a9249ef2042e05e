// Result tables: how a number is written by its rule, the fixed-width text,
// the tab-separated copy and the JSON form.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "kelvara/json_reader.h"
#include "kelvara/result_table.h"

namespace kelvara {
namespace {

// One row of the table-driven check: the number to write, the rule to write it by, and the exact
// text that FormatResultNumber must return for that pair.
struct FormatCase {
    double value;
    NumberRule rule;
    const char* text;
};

// The fixture holds no state of its own; each FormatCase in the instantiation below runs
// IsWrittenByItsRule once, as its own named test.
class ResultNumber : public testing::TestWithParam<FormatCase> {};

TEST_P(ResultNumber, IsWrittenByItsRule) {
    const FormatCase& c = GetParam();
    EXPECT_EQ(FormatResultNumber(c.value, c.rule), c.text);
}

// Used by the Inf and -Inf cases below, and by the Ratio row of Sample, whose infinite estimate
// must print as Inf in the text and tab forms.
constexpr double kInf = std::numeric_limits<double>::infinity();

// Worked cases: 9999999.99994 rounds at four decimals to 9999999.9999, which stays below ten
// million and so stays fixed; 12345678.9 goes scientific and rounds to 1.2346e+07. Whole puts a
// comma every three digits, also after a minus sign. PValue writes 7.29e-7 in three-decimal
// scientific form, yet 0.0001 stays fixed, zero is a bare 0, and one is 1.0000.
INSTANTIATE_TEST_SUITE_P(
    Cases, ResultNumber,
    testing::Values(FormatCase{0.8, NumberRule::Decimal4, "0.8000"},
                    FormatCase{-12.5, NumberRule::Decimal4, "-12.5000"},
                    // Four decimals up to just below ten million, then scientific.
                    FormatCase{9999999.99994, NumberRule::Decimal4, "9999999.9999"},
                    FormatCase{1e7, NumberRule::Decimal4, "1.0000e+07"},
                    FormatCase{12345678.9, NumberRule::Decimal4, "1.2346e+07"},
                    FormatCase{-3e300, NumberRule::Decimal4, "-3.0000e+300"},
                    FormatCase{kInf, NumberRule::Decimal4, "Inf"},
                    FormatCase{-kInf, NumberRule::Decimal4, "-Inf"},
                    FormatCase{std::nan(""), NumberRule::Decimal4, "NaN"},
                    FormatCase{0, NumberRule::Whole, "0"},
                    FormatCase{139, NumberRule::Whole, "139"},
                    FormatCase{1383, NumberRule::Whole, "1,383"},
                    FormatCase{-1234567, NumberRule::Whole, "-1,234,567"},
                    FormatCase{100000, NumberRule::Whole, "100,000"},
                    FormatCase{0.0432, NumberRule::PValue, "0.0432"},
                    FormatCase{7.29e-7, NumberRule::PValue, "7.290e-07"},
                    FormatCase{0.0001, NumberRule::PValue, "0.0001"},
                    FormatCase{0, NumberRule::PValue, "0"},
                    FormatCase{1, NumberRule::PValue, "1.0000"}));

// Builds three rows: one with every cell and a method; one with an estimate only, whose limit
// cells are empty; and one whose infinite estimate sits beside text cells and has both a method
// and a note. Each row is label, estimate, lower, upper, method, note, the order the tab-separated
// header shows.
ResultTable Sample(bool methodColumn) {
    ResultTable table;
    table.key = "sample";
    table.heading = "Heading";
    table.conditions = "how";
    table.methodColumn = methodColumn;
    table.rows.push_back({"Sensitivity", ResultCell::Number(0.75), ResultCell::Number(0.5),
                          ResultCell::Number(0.9), "Wilson score", ""});
    // The `{}` cells are empty: the text form writes nothing for them, the tab form writes empty
    // fields, and the JSON writes null in their place.
    table.rows.push_back({"Odds", ResultCell::Number(2), {}, {}, "", ""});
    table.rows.push_back({"Ratio", ResultCell::Number(kInf), ResultCell::Text("-"),
                          ResultCell::Text("-"), "log", "not defined: b is 0"});
    return table;
}

// The columns as counted out by hand: label 44 wide, then three numbers 13
// wide each, right-aligned.
TEST(ResultTableText, WritesFixedColumns) {
    // The second argument is the line end; the text opens with one, then the heading and the
    // conditions, then an empty line.
    const std::string text = ResultTableText(Sample(true), "\n");
    // Worked widths: "Statistic" is 9 characters plus 35 spaces, and "Sensitivity" is 11 plus 33,
    // so each label is padded to 44. "       0.7500" is 7 spaces plus 6 digits, 13 wide. The Odds
    // row keeps the two separator spaces before its empty method. On the Ratio row the method and
    // the note are joined by "; ".
    const std::string expected =
        "\nHeading\nhow\n\n"
        "Statistic" +
        std::string(35, ' ') +
        "     Estimate        Lower        Upper  Method\n"
        "Sensitivity" +
        std::string(33, ' ') +
        "       0.7500       0.5000       0.9000  Wilson score\n"
        "Odds" +
        std::string(40, ' ') +
        "       2.0000  \n"
        "Ratio" +
        std::string(39, ' ') +
        "          Inf            -            -  log; not defined: b is 0\n";
    EXPECT_EQ(text, expected);
}

TEST(ResultTableText, WithoutMethodsTheNoteFollowsTheNumbers) {
    // Without the Method column the note comes straight after the numbers, two spaces on, and the
    // Odds row, having no note, ends right after its estimate, with no trailing spaces before the
    // "\r\n".
    const std::string text = ResultTableText(Sample(false), "\r\n");
    EXPECT_NE(text.find("     Estimate        Lower        Upper\r\n"), std::string::npos);
    EXPECT_NE(text.find("Odds" + std::string(40, ' ') + "       2.0000\r\n"), std::string::npos);
    EXPECT_NE(text.find("            -  not defined: b is 0\r\n"), std::string::npos);
    EXPECT_EQ(text.find("Wilson score"), std::string::npos);
}

// The tab form always has a Note column and keeps Method only when methodColumn is set; the Odds
// row's four empty cells give four tabs in a row.
TEST(ResultTableTabSeparated, HasTheWindowsColumns) {
    EXPECT_EQ(ResultTableTabSeparated(Sample(true)),
              "Statistic\tEstimate\tLower\tUpper\tMethod\tNote\n"
              "Sensitivity\t0.7500\t0.5000\t0.9000\tWilson score\t\n"
              "Odds\t2.0000\t\t\t\t\n"
              "Ratio\tInf\t-\t-\tlog\tnot defined: b is 0\n");
    // rfind with position 0 can only match at the start, so comparing its result to 0 is a prefix
    // test on the header line.
    EXPECT_EQ(ResultTableTabSeparated(Sample(false))
                  .rfind("Statistic\tEstimate\tLower\tUpper\tNote\n", 0),
              0u);
}

TEST(ResultTableJson, ReadsBackWithTextsAndValues) {
    std::string json;
    AppendResultTableJson(json, Sample(true));
    std::string error;
    const auto value = ParseJson(json, error);
    ASSERT_TRUE(value) << error << "\n" << json;
    EXPECT_EQ(value->Find("key")->string, "sample");
    EXPECT_EQ(value->Find("heading")->string, "Heading");
    // Six columns, the same as the tab header when the Method column is kept.
    ASSERT_EQ(value->Find("columns")->items.size(), 6u);
    const auto& rows = value->Find("rows")->items;
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].Find("estimate")->Find("text")->string, "0.7500");
    EXPECT_EQ(rows[0].Find("estimate")->Find("value")->number, 0.75);
    // An empty cell is JSON null itself, not an object holding a null.
    EXPECT_EQ(rows[1].Find("lower")->type, JsonValue::Type::Null);
    // An infinite value is shown, and null in JSON; a text cell has no value.
    EXPECT_EQ(rows[2].Find("estimate")->Find("text")->string, "Inf");
    EXPECT_EQ(rows[2].Find("estimate")->Find("value")->type, JsonValue::Type::Null);
    // A text cell's object has a "text" member but no "value" key at all, so Find returns nullptr
    // rather than a null value.
    EXPECT_EQ(rows[2].Find("upper")->Find("value"), nullptr);
    EXPECT_EQ(rows[2].Find("note")->string, "not defined: b is 0");
}

}  // namespace
}  // namespace kelvara
