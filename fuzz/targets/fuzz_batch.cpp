// Fuzzes kelvara-report --batch as a whole: any bytes as the input file, the
// CSV output read back and checked against the input line by line, and
// against the single-table report for every good row.
//
// The input is the file itself. An odd length runs with --ci, an even one
// without. Each input runs on one thread; one in eight also on two, with
// small chunks, which must write the same bytes.

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "batch.h"
#include "kelvara/contingency_table.h"
#include "kelvara/intervals.h"
#include "kelvara/number_format.h"
#include "kelvara/report.h"
#include "kelvara/statistics.h"
#include "value_forms.h"

namespace {

using kelvara::fuzz::Quoted;

// The exit status and both captured streams of one batch run, compared whole between the
// single-thread and two-thread runs.
struct Run {
    int status;
    std::string out;
    std::string err;
};

// Runs the batch tool in memory on the input and captures both output streams.
Run RunBatch(std::string_view input, const kelvara::cli::BatchSettings& settings) {
    std::istringstream in{std::string(input)};
    std::ostringstream out;
    std::ostringstream err;
    const int status = kelvara::cli::RunBatch(in, out, err, settings);
    return {status, out.str(), err.str()};
}

// The output as CSV records: fields separated by commas, records by LF; a
// field in double quotes may hold commas, quotes (doubled) and line ends.
std::vector<std::vector<std::string>> ReadCsv(std::string_view text) {
    std::vector<std::vector<std::string>> records;
    // A record starts as one empty field, so a line with no comma gives a one-field record; after
    // each LF the record is reset the same way.
    std::vector<std::string> record(1);
    bool quoted = false;
    bool fieldStart = true;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char ch = text[i];
        if (quoted) {
            if (ch == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                record.back() += '"';
                ++i;
            } else if (ch == '"') {
                quoted = false;
                // After a closing quote only a comma, an LF or the end may follow, so "ab"c fails.
                KELVARA_REQUIRE(i + 1 == text.size() || text[i + 1] == ',' || text[i + 1] == '\n',
                                "text after a closing quote in the output");
            } else {
                record.back() += ch;
            }
            continue;
        }
        // A quote opens a quoted field only at the very start of a field; anywhere else it fails
        // the check below.
        if (ch == '"' && fieldStart) {
            quoted = true;
            fieldStart = false;
        } else if (ch == ',') {
            record.emplace_back();
            fieldStart = true;
        } else if (ch == '\n') {
            records.push_back(std::move(record));
            record.assign(1, std::string());
            fieldStart = true;
        } else {
            KELVARA_REQUIRE(ch != '"' && ch != '\r', "a bare quote or CR in the output");
            record.back() += ch;
            fieldStart = false;
        }
    }
    KELVARA_REQUIRE(!quoted, "the output ends inside a quoted field");
    // Only an LF pushes a record, so a last record without one would otherwise be dropped
    // silently.
    KELVARA_REQUIRE(text.empty() || text.back() == '\n', "the output does not end with LF");
    return records;
}

bool IsBlank(char ch) {
    return ch == ' ' || ch == '\t';
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// An optional sign, digits with an optional point (at least one digit), and
// an optional exponent with at least one digit; nothing else.
bool IsNumber(std::string_view text) {
    // Examples: "1.", ".5" and "-2e+3" pass; ".", "e5", "1e", "0x1" and " 1" fail, because no
    // blanks are skipped here.
    std::size_t i = 0;
    const auto digits = [&] {
        const std::size_t from = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            ++i;
        }
        return i - from;
    };
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        ++i;
    }
    std::size_t mantissa = digits();
    if (i < text.size() && text[i] == '.') {
        ++i;
        mantissa += digits();
    }
    if (mantissa == 0) {
        return false;
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
            ++i;
        }
        if (digits() == 0) {
            return false;
        }
    }
    return i == text.size();
}

// One input line's fields; nothing when its quotes are broken.
std::optional<std::vector<std::string>> SplitLine(std::string_view line) {
    std::vector<std::string> fields(1);
    std::size_t i = 0;
    while (true) {
        // A quoted field: find its closing quote, stepping over each doubled quote inside it.
        if (i < line.size() && line[i] == '"') {
            std::size_t close = i + 1;
            while (true) {
                close = line.find('"', close);
                if (close == std::string_view::npos) {
                    return std::nullopt;
                }
                if (close + 1 < line.size() && line[close + 1] == '"') {
                    close += 2;
                    continue;
                }
                break;
            }
            // Copies the content, turning each doubled quote into one.
            for (std::size_t k = i + 1; k < close; ++k) {
                fields.back() += line[k];
                k += line[k] == '"' ? 1 : 0;
            }
            i = close + 1;
            // Blanks may follow a closing quote, but anything other than a comma after them breaks
            // the line.
            while (i < line.size() && IsBlank(line[i])) {
                ++i;
            }
            if (i < line.size() && line[i] != ',') {
                return std::nullopt;
            }
        } else {
            // An unquoted field runs to the next comma or the end of the line, blanks included. A
            // quote inside it, even after leading blanks, stays as text.
            const std::size_t comma = std::min(line.find(',', i), line.size());
            fields.back() = line.substr(i, comma - i);
            i = comma;
        }
        // A trailing comma gives a final empty field. For "a,", i stops at 2, past the comma, so
        // one more empty field is added before the end is reached.
        if (i >= line.size()) {
            return fields;
        }
        ++i;
        fields.emplace_back();
    }
}

// number is the 1-based position in the whole input, counting blank lines.
struct Line {
    std::uint64_t number;
    std::string_view text;
};

// The non-blank lines of the input, numbered from 1: LF ends a line, a CR
// before it goes with it, and the first non-blank line loses a UTF-8 byte
// order mark (so does any blank line before it).
std::vector<Line> NonBlankLines(std::string_view input) {
    std::vector<Line> lines;
    std::uint64_t number = 0;
    bool first = true;
    while (!input.empty()) {
        const std::size_t end = input.find('\n');
        std::string_view text = input.substr(0, end);
        // An npos end means the last line has no LF, and the whole rest is consumed.
        input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
        // A CR is stripped only before an LF, so a CR ending an unterminated last line stays in
        // the text.
        if (end != std::string_view::npos && !text.empty() && text.back() == '\r') {
            text.remove_suffix(1);
        }
        ++number;
        // An overlong line is kept with empty text. This rules it out as a header and as the
        // source of the field count, and it closes the byte-order-mark window even if it is blank.
        if (text.size() > kelvara::cli::kMaxBatchLine) {
            lines.push_back({number, {}});
            first = false;
            continue;
        }
        if (first && text.starts_with("\xEF\xBB\xBF")) {
            text.remove_prefix(3);
        }
        if (!Trim(text).empty()) {
            lines.push_back({number, text});
            first = false;
        }
    }
    return lines;
}

// Whether a first line is taken as a header: 4 or 5 fields whose last four
// are names, neither empty nor numbers.
bool IsHeader(std::string_view line) {
    const auto fields = SplitLine(line);
    if (!fields || (fields->size() != 4 && fields->size() != 5)) {
        return false;
    }
    // With 5 fields the first one, the id column, may be anything; only the last four are checked.
    for (std::size_t k = fields->size() - 4; k < fields->size(); ++k) {
        const std::string_view name = Trim((*fields)[k]);
        if (name.empty() || IsNumber(name)) {
            return false;
        }
    }
    return true;
}

// from_chars accepts no leading '+' or blanks, so a field with either fails the check, as does one
// that parses to a non-finite value.
double ReadDouble(const std::string& text, const std::string& what) {
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    KELVARA_REQUIRE(
        error == std::errc() && end == text.data() + text.size() && std::isfinite(value),
        what + " is no number: " + Quoted(text));
    return value;
}

// A value column: empty when the value is not finite, else its exact value.
void RequireValue(const std::string& text, double value, const std::string& what) {
    // Example: a report value of 0.5 needs a field that reads as exactly 0.5, while NaN or
    // infinity needs an empty field.
    if (!std::isfinite(value)) {
        KELVARA_REQUIRE(text.empty(), what + " should be empty, is " + Quoted(text));
    } else {
        KELVARA_REQUIRE(ReadDouble(text, what) == value,
                        what + " is " + text + ", not the report's value");
    }
}

// The number of fields of a row: that of the first line with 4 or 5.
std::size_t ExpectedFields(const std::vector<Line>& lines) {
    // Lines emptied for length are skipped, and the header line counts like any other. The result
    // is 0 when no line has 4 or 5 fields.
    for (const Line& line : lines) {
        const auto fields = SplitLine(line.text);
        if (!line.text.empty() && fields && (fields->size() == 4 || fields->size() == 5)) {
            return fields->size();
        }
    }
    return 0;
}

// Row layout: field 0 is the line number, 1 the id, 2 to 4 cells a to c, 5 to 10 the whole counts
// and 11 the messages. The report values follow, then the optional interval limits, and last the
// error.
void CheckGoodRow(const std::vector<std::string>& row, std::string_view line, std::size_t expected,
                  bool ci, const std::string& where) {
    const auto fields = SplitLine(line);
    KELVARA_REQUIRE(fields && fields->size() == expected,
                    where + " is a good row, but its line has not the rows' number of fields");
    // offset is 1 when an id column leads the row and 0 otherwise. Without an id, the row's id
    // field must be empty.
    const std::size_t offset = fields->size() - 4;
    KELVARA_REQUIRE(row[1] == (offset == 1 ? (*fields)[0] : std::string()), where + ": wrong id");
    std::array<std::string_view, 4> cells;
    for (std::size_t k = 0; k < 4; ++k) {
        cells[k] = Trim((*fields)[offset + k]);
        KELVARA_REQUIRE(cells[k].empty() || IsNumber(cells[k]),
                        where + " is a good row with a cell that is no number");
        // A good row's cells must read as finite numbers; the check above also allows an empty
        // cell.
        KELVARA_REQUIRE(std::isfinite(kelvara::TextToNumber(cells[k])),
                        where + " is a good row with a cell too large: " + Quoted(cells[k]));
    }
    const kelvara::ContingencyTable table =
        kelvara::BuildTable(cells[0], cells[1], cells[2], cells[3]);
    RequireValue(row[2], table.a, where + " a");
    RequireValue(row[3], table.b, where + " b");
    RequireValue(row[4], table.c, where + " c");
    // d and the sums are whole counts and must match their decimal text exactly.
    const std::int64_t wholes[] = {table.CellD,   table.Row1Sum, table.Row2Sum,
                                   table.Col1Sum, table.Col2Sum, table.GrandSum};
    for (std::size_t k = 0; k < 6; ++k) {
        KELVARA_REQUIRE(row[5 + k] == std::to_string(wholes[k]), where + ": a whole count differs");
    }
    const kelvara::TableCheck check = kelvara::CheckTable(table);
    std::string messages;
    for (const std::string& message : check.messages) {
        // The messages field joins the check's messages with "; ".
        messages += (messages.empty() ? "" : "; ") + message;
    }
    KELVARA_REQUIRE(row[11] == messages, where + ": messages " + Quoted(row[11]));
    std::size_t column = 12;
    // A stopped table leaves every value column empty; only the last column, the error, is not
    // checked here.
    if (check.stop) {
        for (; column + 1 < row.size(); ++column) {
            KELVARA_REQUIRE(row[column].empty(), where + ": a value for an empty table");
        }
        return;
    }
    kelvara::CalculationState state;
    state.table = table;
    // BuildReport on a fresh state computes the statistics itself, giving the values the batch row
    // should carry.
    const kelvara::ResultsReport report = kelvara::BuildReport(state);
    // Only entries with a value take a column, in report order.
    for (int i = 0; i < kelvara::ResultsReport::size(); ++i) {
        if (const auto value = report.Value(i)) {
            RequireValue(row[column++], *value, where + " " + std::string(report.Label(i)));
        }
    }
    if (ci) {
        for (const kelvara::IntervalRow& interval : kelvara::ConfidenceIntervals(table)) {
            const std::string name = where + " " + std::string(interval.name);
            const double nan = std::nan("");
            // An undefined interval's limits are compared as NaN, which requires empty fields.
            RequireValue(row[column++], interval.defined ? interval.lower : nan, name + " lower");
            RequireValue(row[column++], interval.defined ? interval.upper : nan, name + " upper");
        }
    }
    // Every value column must be used up, leaving only the error column.
    KELVARA_REQUIRE(column + 1 == row.size(), where + ": columns left over");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const bool ci = size % 2 == 1;
    const Run run = RunBatch(input, {ci, false, 1});

    // Two threads, chunks of one to three lines: the same bytes. Threads are
    // dear under the sanitizers, so one input in eight, picked by its bytes.
    std::uint32_t hash = 2166136261u;
    // A 32-bit multiply-xor hash of the bytes picks the inputs that also run on two threads, so
    // the same input makes the same choice each time it is replayed.
    for (const char ch : input) {
        hash = (hash ^ static_cast<unsigned char>(ch)) * 16777619u;
    }
    if (hash % 8 == 0) {
        const Run parallel = RunBatch(input, {ci, false, 2, 1 + size % 3});
        KELVARA_REQUIRE(
            parallel.status == run.status && parallel.out == run.out && parallel.err == run.err,
            "two jobs write other bytes than one");
    }

    const auto records = ReadCsv(run.out);
    KELVARA_REQUIRE(!records.empty(), "no header");
    // The expected header goes through the same CSV reader, so the two headers are compared as
    // parsed fields.
    const auto header = ReadCsv(kelvara::cli::BatchHeader(ci) + "\n");
    KELVARA_REQUIRE(records[0] == header[0], "the header differs from BatchHeader");
    const std::size_t width = header[0].size();
    // The 12 leading columns run from the line number to the messages. One column follows for each
    // entry with a value, then two per interval with --ci, then the error column.
    KELVARA_REQUIRE(
        width == 12 + (kelvara::kEntryCount - 2) + (ci ? 2 * kelvara::kIntervalCount : 0) + 1,
        "the header has " + std::to_string(width) + " fields");

    // One row per non-blank line, but for a header.
    const std::vector<Line> lines = NonBlankLines(input);
    std::size_t skipped = 0;
    // Equal counts mean one line gave no row. That line must be a header on the first line, and
    // the output's header record makes up for it.
    if (!lines.empty() && records.size() == lines.size()) {
        KELVARA_REQUIRE(!lines[0].text.empty() && IsHeader(lines[0].text),
                        "the first line is no header, yet has no row");
        skipped = 1;
    }
    KELVARA_REQUIRE(records.size() + skipped == lines.size() + 1,
                    std::to_string(records.size() - 1) + " rows for " +
                        std::to_string(lines.size()) + " non-blank lines");

    const std::size_t expected = ExpectedFields(lines);
    std::string messages;
    bool anyBad = false;
    for (std::size_t r = 1; r < records.size(); ++r) {
        const std::vector<std::string>& row = records[r];
        // Rows pair with lines in order, shifted by one past a skipped header.
        const Line& line = lines[r - 1 + skipped];
        const std::string where = "line " + std::to_string(line.number);
        KELVARA_REQUIRE(row.size() == width, where + " has " + std::to_string(row.size()) +
                                                 " fields, the header " + std::to_string(width));
        KELVARA_REQUIRE(row[0] == std::to_string(line.number), where + " is numbered " + row[0]);
        const std::string& error = row.back();
        // An empty error column marks a good row.
        if (error.empty()) {
            CheckGoodRow(row, line.text, expected, ci, where);
            continue;
        }
        anyBad = true;
        // Every column from the cells up to the error must be empty. The loop starts at 2, so the
        // id column is not checked.
        for (std::size_t k = 2; k + 1 < row.size(); ++k) {
            KELVARA_REQUIRE(row[k].empty(), where + " is bad but has values");
        }
        // Each bad row's error must appear on standard error in the same order and in exactly this
        // format.
        messages += "kelvara-report: " + where + ": " + error + "\n";
    }
    // The status must be 3 if any row is bad and 0 otherwise, including for an input with no rows.
    KELVARA_REQUIRE(
        run.status == (anyBad ? 3 : 0),
        "status " + std::to_string(run.status) + (anyBad ? " with" : " without") + " a bad row");
    KELVARA_REQUIRE(run.err == messages,
                    "standard error differs from the bad rows: " + Quoted(run.err));
    return 0;
}
