/*
 * Turns a ResultTable, whose rows hold a label, an estimate, limits, a method and a note, into
 * aligned plain text, tab-separated text or JSON. Numbers are stored as values in ResultCell and
 * formatted only when shown, by the cell's NumberRule, so every form shows the same text for a
 * number. JSON also carries the unrounded value. ResultColumns sets the columns of the
 * tab-separated and JSON forms; the plain text lays out its columns from the table's flags and
 * each row's cells.
 */
#include "kelvara/result_table.h"

#include <array>
#include <charconv>
#include <cmath>
#include <string>

#include "kelvara/number_format.h"
#include "kelvara/report_json.h"

namespace kelvara {

namespace {

// These are the widths of the label column and of each number column in the plain text. A longer
// text is written whole and pushes the rest of its line to the right.
constexpr std::size_t kLabelWidth = 44;
constexpr std::size_t kNumberWidth = 13;

std::string Scientific(double v, int decimals) {
    std::array<char, 40> buffer;  // written by to_chars before it is read
    // Writes `decimals` digits after the point: 12345678 with 4 gives "1.2346e+07".
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), v,
                                      std::chars_format::scientific, decimals);
    return std::string(buffer.data(), result.ptr);
}

// Digits in groups of three, a comma between groups: "1,383".
std::string GroupedInteger(std::int64_t v) {
    const std::string digits = FormatInteger(v);
    // Traced for -1383: sign is 1 and count is 4, and only i = 1 has (4 - 1) % 3 == 0, so out
    // becomes "-1,383".
    const std::size_t sign = (!digits.empty() && digits[0] == '-') ? 1 : 0;
    std::string out(digits, 0, sign);
    const std::size_t count = digits.size() - sign;
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0 && (count - i) % 3 == 0) {
            out += ',';
        }
        out += digits[sign + i];
    }
    return out;
}

void PadRight(std::string& out, std::string_view text, std::size_t width) {
    out += text;
    if (text.size() < width) {
        out.append(width - text.size(), ' ');
    }
}

void PadLeft(std::string& out, std::string_view text, std::size_t width) {
    if (text.size() < width) {
        out.append(width - text.size(), ' ');
    }
    out += text;
}

void AppendCellJson(std::string& out, const ResultCell& cell) {
    switch (cell.kind) {
        case ResultCell::Kind::Absent:
            out += "null";
            return;
        case ResultCell::Kind::Text:
            out += "{\"text\":";
            AppendJsonString(out, cell.text);
            out += '}';
            return;
        // A number is written both as its shown text, formatted by its rule, and as its unrounded
        // value.
        case ResultCell::Kind::Number:
            out += "{\"text\":";
            AppendJsonString(out, cell.Shown());
            out += ",\"value\":";
            AppendJsonNumber(out, cell.value);
            out += '}';
            return;
    }
}

}  // namespace

std::string FormatResultNumber(double v, NumberRule rule) {
    if (!std::isfinite(v)) {
        return FormatNumber(v, Pattern::Fixed4);
    }
    switch (rule) {
        case NumberRule::Whole:
            // The cast truncates toward zero, so 2.7 shows as "2". From 1e15 up the scientific
            // form is used instead.
            return std::fabs(v) < 1e15 ? GroupedInteger(static_cast<std::int64_t>(v))
                                       : Scientific(v, 4);
        case NumberRule::PValue:
            // An exact zero is written "0" here, where the test below would give "0.000e+00".
            if (v == 0) {
                return "0";
            }
            // Below 1e-4 in size, three decimals of scientific form are used: 3.2e-5 shows as
            // "3.200e-05".
            return std::fabs(v) < 1e-4 ? Scientific(v, 3) : FormatNumber(v, Pattern::Fixed4);
        case NumberRule::Decimal4:
            break;
    }
    // Every finite value then fits a 13-wide column: at most
    // "-9999999.9999" or "-1.0000e+300".
    return std::fabs(v) < 1e7 ? FormatNumber(v, Pattern::Fixed4) : Scientific(v, 4);
}

ResultCell ResultCell::Number(double v, NumberRule rule) {
    ResultCell cell;
    cell.kind = Kind::Number;
    cell.rule = rule;
    cell.value = v;
    return cell;
}

ResultCell ResultCell::Text(std::string text) {
    ResultCell cell;
    cell.kind = Kind::Text;
    cell.text = std::move(text);
    return cell;
}

// An absent cell shows as the empty string. It pads to blanks in the plain text and leaves an
// empty field in the tab-separated form.
std::string ResultCell::Shown() const {
    switch (kind) {
        case Kind::Number:
            return FormatResultNumber(value, rule);
        case Kind::Text:
            return text;
        case Kind::Absent:
            break;
    }
    return std::string();
}

std::vector<ResultColumn> ResultColumns(const ResultTable& table) {
    // The order is fixed: Label and Estimate, then Lower and Upper, then Method, and Note always
    // last. That gives three to six columns.
    std::vector<ResultColumn> columns = {ResultColumn::Label, ResultColumn::Estimate};
    if (table.limitColumns) {
        columns.push_back(ResultColumn::Lower);
        columns.push_back(ResultColumn::Upper);
    }
    if (table.methodColumn) {
        columns.push_back(ResultColumn::Method);
    }
    columns.push_back(ResultColumn::Note);
    return columns;
}

std::string_view ResultColumnTitle(ResultColumn column) {
    switch (column) {
        case ResultColumn::Label:
            return "Statistic";
        case ResultColumn::Estimate:
            return "Estimate";
        case ResultColumn::Lower:
            return "Lower";
        case ResultColumn::Upper:
            return "Upper";
        case ResultColumn::Method:
            return "Method";
        case ResultColumn::Note:
            return "Note";
    }
    // Reached only for a value outside the enumeration.
    return {};
}

bool IsNumberColumn(ResultColumn column) {
    return column == ResultColumn::Estimate || column == ResultColumn::Lower ||
           column == ResultColumn::Upper;
}

std::string ResultCellText(const ResultRow& row, ResultColumn column) {
    switch (column) {
        case ResultColumn::Label:
            return row.label;
        case ResultColumn::Estimate:
            return row.estimate.Shown();
        case ResultColumn::Lower:
            return row.lower.Shown();
        case ResultColumn::Upper:
            return row.upper.Shown();
        case ResultColumn::Method:
            return row.method;
        case ResultColumn::Note:
            return row.note;
    }
    return std::string();
}

void AppendResultTableText(std::string& out, const ResultTable& table, std::string_view lineEnd) {
    // The leading line end separates the table from what is already in `out`. A blank line follows
    // the conditions.
    out += lineEnd;
    out += table.heading;
    out += lineEnd;
    out += table.conditions;
    out += lineEnd;
    out += lineEnd;
    // The header has no Note title, because notes are appended after the method or after two
    // spaces rather than in their own column.
    PadRight(out, ResultColumnTitle(ResultColumn::Label), kLabelWidth);
    PadLeft(out, ResultColumnTitle(ResultColumn::Estimate), kNumberWidth);
    if (table.limitColumns) {
        PadLeft(out, ResultColumnTitle(ResultColumn::Lower), kNumberWidth);
        PadLeft(out, ResultColumnTitle(ResultColumn::Upper), kNumberWidth);
    }
    if (table.methodColumn) {
        out += "  ";
        out += ResultColumnTitle(ResultColumn::Method);
    }
    out += lineEnd;
    for (const ResultRow& row : table.rows) {
        PadRight(out, row.label, kLabelWidth);
        PadLeft(out, row.estimate.Shown(), kNumberWidth);
        // Limits are written for each row whenever either cell is present, not by the table's
        // limitColumns flag. A row without limits ends after its estimate, so its method and note
        // start further left.
        const bool limits = row.lower.kind != ResultCell::Kind::Absent ||
                            row.upper.kind != ResultCell::Kind::Absent;
        if (limits) {
            PadLeft(out, row.lower.Shown(), kNumberWidth);
            PadLeft(out, row.upper.Shown(), kNumberWidth);
        }
        if (table.methodColumn) {
            out += "  ";
            out += row.method;
            // With a method column, the note follows the method after "; ".
            if (!row.note.empty()) {
                out += "; ";
                out += row.note;
            }
        } else if (!row.note.empty()) {
            out += "  ";
            out += row.note;
        }
        out += lineEnd;
    }
}

std::string ResultTableText(const ResultTable& table, std::string_view lineEnd) {
    std::string out;
    // This is only a capacity guess of about 160 characters for each row and six more lines; the
    // text grows past it when needed.
    out.reserve(160 * (table.rows.size() + 6));
    AppendResultTableText(out, table, lineEnd);
    return out;
}

// The columns follow ResultColumns, so unlike the plain text this form has a Note column, and
// absent cells give empty fields between tabs.
std::string ResultTableTabSeparated(const ResultTable& table) {
    const std::vector<ResultColumn> columns = ResultColumns(table);
    std::string out;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        out += i > 0 ? "\t" : "";
        out += ResultColumnTitle(columns[i]);
    }
    out += '\n';
    for (const ResultRow& row : table.rows) {
        for (std::size_t i = 0; i < columns.size(); ++i) {
            out += i > 0 ? "\t" : "";
            out += ResultCellText(row, columns[i]);
        }
        out += '\n';
    }
    return out;
}

void AppendResultTableJson(std::string& out, const ResultTable& table) {
    out += '{';
    AppendJsonMember(out, "key", table.key);
    out += ',';
    AppendJsonMember(out, "heading", table.heading);
    out += ',';
    AppendJsonMember(out, "conditions", table.conditions);
    out += ",\"columns\":[";
    const std::vector<ResultColumn> columns = ResultColumns(table);
    for (std::size_t i = 0; i < columns.size(); ++i) {
        out += i > 0 ? "," : "";
        AppendJsonString(out, ResultColumnTitle(columns[i]));
    }
    out += "],\"rows\":[";
    for (std::size_t i = 0; i < table.rows.size(); ++i) {
        const ResultRow& row = table.rows[i];
        out += i > 0 ? ",{" : "{";
        AppendJsonMember(out, "label", row.label);
        // Estimate, lower and upper are written for every row, as null when absent, whatever
        // limitColumns says; only "method" depends on the table's flag.
        out += ",\"estimate\":";
        AppendCellJson(out, row.estimate);
        out += ",\"lower\":";
        AppendCellJson(out, row.lower);
        out += ",\"upper\":";
        AppendCellJson(out, row.upper);
        if (table.methodColumn) {
            out += ',';
            AppendJsonMember(out, "method", row.method);
        }
        out += ',';
        AppendJsonMember(out, "note", row.note);
        out += '}';
    }
    out += "]}";
}

}  // namespace kelvara
