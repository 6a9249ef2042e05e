// A section of results as every front end shows it: a heading, the line that
// says how its numbers were formed, and rows of label, estimate, lower and
// upper limit, method and note. The engine builds the tables of every
// analysis; the command line prints them with the text writer below, the
// page and --json take them from the JSON writer, and the windows show them
// through one table model. A number is written here, once, by its cell's
// rule, so it reads the same everywhere. Plain C++, no Qt.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kelvara {

// How a number cell is written.
enum class NumberRule : std::uint8_t {
    Decimal4,  // four decimals, four in scientific notation from ten million on:
               // "0.8000", "-12.5000", "1.2346e+07"; "NaN", "Inf", "-Inf"
    Whole,     // an integer with thousands separated by commas: "1,383"
    PValue,    // a probability: four decimals, from below 0.0001 three in
               // scientific notation: "0.0432", "7.290e-07"; 0 is "0"
};

// The text of a number by its rule.
std::string FormatResultNumber(double v, NumberRule rule = NumberRule::Decimal4);

// One cell: nothing, a number with its display rule, or a text (such as the
// "-" of a limit that is not defined).
struct ResultCell {
    enum class Kind : std::uint8_t { Absent, Number, Text };
    Kind kind = Kind::Absent;
    NumberRule rule = NumberRule::Decimal4;
    double value = 0;
    std::string text;

    static ResultCell Number(double v, NumberRule rule = NumberRule::Decimal4);
    static ResultCell Text(std::string text);
    // The cell as it is shown: "" when absent.
    std::string Shown() const;
};

struct ResultRow {
    std::string label;
    ResultCell estimate;
    ResultCell lower;
    ResultCell upper;
    std::string method;  // ignored by a table without a method column
    std::string note;    // "" for none
};

struct ResultTable {
    std::string key;         // the table's name in JSON: "intervals", "posttest"
    std::string heading;     // "95% Confidence Intervals"
    std::string conditions;  // "z = 1.959963984540054, no continuity correction"
    bool methodColumn = true;
    bool limitColumns = true;  // false for a table of numbers without limits
    std::vector<ResultRow> rows;
};

// The columns of a table, as a window shows them: Statistic, Estimate, Lower
// and Upper (when the table has limits), Method (when it has methods), Note.
enum class ResultColumn : std::uint8_t { Label, Estimate, Lower, Upper, Method, Note };
std::vector<ResultColumn> ResultColumns(const ResultTable& table);
// "Statistic", "Estimate", "Lower", "Upper", "Method", "Note".
std::string_view ResultColumnTitle(ResultColumn column);
// Whether a column holds numbers (shown aligned to the right).
bool IsNumberColumn(ResultColumn column);
// A row's text in a column.
std::string ResultCellText(const ResultRow& row, ResultColumn column);

// The fixed-width text of a table, each line closed by `lineEnd`: an empty
// line, the heading, the conditions, an empty line, the column titles
// (Statistic 44 wide, Estimate, Lower and Upper 13 each, right-aligned, the
// limits' only when the table has them, then "  Method" when the table has
// that column), and a line per row. A row's
// limits are left out when both are absent; after them comes "  " and the
// method with "; " and the note, or in a table without methods "  " and the
// note when there is one.
void AppendResultTableText(std::string& out, const ResultTable& table, std::string_view lineEnd);
std::string ResultTableText(const ResultTable& table, std::string_view lineEnd);

// The tab-separated text of a table, as a window copies it: the column
// titles, then one line per row, every line closed by LF.
std::string ResultTableTabSeparated(const ResultTable& table);

// A table as a JSON object: "key", "heading", "conditions", "columns" (the
// titles), "rows": [{"label", "estimate", "lower", "upper", ["method",]
// "note"}], where a number cell is {"text", "value"} (value unrounded, null
// when not finite), a text cell {"text"} and an absent cell null.
void AppendResultTableJson(std::string& out, const ResultTable& table);

}  // namespace kelvara
