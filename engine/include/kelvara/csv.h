// CSV as Kelvara reads and writes it: a line split into fields, a field
// written back, decimal numbers, and one reader of the rows of counts that
// every front end takes from CSV (the 2 x 2 tables of --batch and of pooled
// studies, the eight counts of two tests on the same patients), so that each
// reads them by the same rules and says the same of a bad row.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kelvara {

// Splits one line at its commas. A field that begins with a double quote is
// quoted: it ends at the next lone quote, "" inside stands for one quote, and
// only blanks may follow the closing quote. Fields are copied into `fields`
// (reused between calls). Returns an empty text on success, else what is
// wrong with the line; a quoted field cannot span lines.
std::string_view SplitCsvLine(std::string_view line, std::vector<std::string>& fields);

// Appends a field, in double quotes (with its quotes doubled) when it holds a
// comma, a quote, a carriage return or a line feed.
void AppendCsvField(std::string& out, std::string_view field);

// Appends the shortest text that reads back as the same double ("0.1",
// "25", "1e+300"); nothing when the value is not finite.
void AppendCsvNumber(std::string& out, double v);

// True when the whole text is one decimal number: an optional sign, digits
// with an optional decimal point (or a point followed by digits), and an
// optional exponent with at least one digit. "12", "-3", "+0.5", ".5", "5.",
// "1e3" are numbers; "", "12abc", "0x10", "nan", "inf", "1,5", "e3" are not.
bool IsDecimalNumber(std::string_view text);

// ---------------------------------------------------------------------------
// Rows of counts.
//
// A CSV of counts has one row per line: the cells in a fixed order, with or
// without an id field before them ("a,b,c,d" or "id,a,b,c,d" for a 2 x 2
// table). The rules, the same for every reader:
// - a blank line is no row;
// - the first line that is not blank may begin with a UTF-8 byte order mark,
//   and is a header (no row) when each of its cell fields is a name: neither
//   empty nor a number; it fixes whether rows have an id;
// - otherwise the first row fixes it, and every row must have as many fields;
// - a cell, blanks around it aside, is empty (read as 0) or a decimal number
//   (IsDecimalNumber) that is finite;
// - a line longer than kMaxCsvLine bytes is a bad row.
// A caller may name one more column (`extraColumn`, such as "pretest"),
// which a header may hold at any place, named in any case; then each row
// must have that field too, and its text is handed back as it is.
//
// Use: one CsvLayout per input, and ReadCsvRow on each line in order (lines
// without their LF or CR LF, numbered from 1 by the caller, blank ones
// included). Messages are short and lower case: "cell b is not a number:
// \"x\"", "expected 5 fields (id,a,b,c,d), found 3"; a front end shows them
// as "line N: message".

// The longest line taken; a longer one is a bad row.
inline constexpr std::size_t kMaxCsvLine = 65536;

// The most cells a row may have.
inline constexpr std::size_t kMaxCsvCells = 8;

// The 2 x 2 table's cells: a = true positives, b = false positives,
// c = false negatives, d = true negatives.
inline constexpr std::array<std::string_view, 4> kTableCellNames = {"a", "b", "c", "d"};

// What a row holds: its cells' names in order (1 to kMaxCsvCells), and the
// name of the one more column a header may hold, or none.
struct CsvRowShape {
    std::span<const std::string_view> cells;
    std::string_view extraColumn = {};
};

// What the lines before a line have decided about it.
struct CsvLayout {
    bool firstRecord = true;  // may be a header and begin with a byte order mark
    // The fields of a row, the extra column's aside: the cells' count, or one
    // more with an id; 0 while no line has fixed it.
    std::size_t expected = 0;
    // Where a header's extra column stands, if it has one.
    std::optional<std::size_t> extraColumn;

    // Once settled, no later line changes it.
    bool Settled() const { return !firstRecord && expected != 0; }
};

// One line read: no row (a blank line or the header), a bad row with its
// error, or a good row.
struct CsvRow {
    enum class Kind : std::uint8_t { None, Bad, Good };
    Kind kind = Kind::None;
    // The row's id ("" without an id column), its cells (the first
    // shape.cells.size(), blanks around them removed) and with an extra
    // column its field, as it is. They point into the line and into the
    // `fields` given to ReadCsvRow, and live as long as both.
    std::string_view id;
    std::array<std::string_view, kMaxCsvCells> cells{};
    std::string_view extra;
    std::string error;  // for a bad row
};

// Reads one line (`tooLong`: longer than kMaxCsvLine, its text not kept) by
// the rules above, and updates `layout` for the lines after it. `fields` is
// scratch space, reused between calls, that the row may point into.
CsvRow ReadCsvRow(std::string_view line, bool tooLong, const CsvRowShape& shape, CsvLayout& layout,
                  std::vector<std::string>& fields);

// What is wrong with one cell's text (blanks around it removed) by the rules
// above: "cell NAME is not a number: \"...\"" (at most 40 bytes of it, control
// characters as '?'), "cell NAME is too large", or "" when it is good.
std::string CsvCellError(std::string_view name, std::string_view cell);

}  // namespace kelvara
