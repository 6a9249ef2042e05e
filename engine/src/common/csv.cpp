#include "kelvara/csv.h"

#include <charconv>
#include <cmath>

#include "kelvara/number_format.h"

namespace kelvara {

namespace {

bool IsBlank(char ch) {
    return ch == ' ' || ch == '\t';
}

// A piece of the input, safe to show in a message: at most 40 bytes, control
// characters as '?'.
std::string Excerpt(std::string_view text) {
    constexpr std::size_t kLimit = 40;
    std::string shown;
    for (const char ch : text.substr(0, kLimit)) {
        const auto byte = static_cast<unsigned char>(ch);
        shown += (byte < 0x20 || byte == 0x7F) ? '?' : ch;
    }
    if (text.size() > kLimit) {
        shown += "...";
    }
    return shown;
}

// Whether a cell that is a decimal number may read as infinity: only one
// with an exponent, or one of more than 308 characters (the largest double,
// about 1.8e308, has 309 digits).
bool MayOverflow(std::string_view cell) {
    return cell.size() > 308 || cell.find_first_of("eE") != std::string_view::npos;
}

// The cells' names joined: "a,b,c,d", with "id," before them for a row with
// an id.
std::string CellList(std::span<const std::string_view> cells, bool withId) {
    std::string list = withId ? "id" : "";
    for (const std::string_view name : cells) {
        if (!list.empty()) {
            list += ',';
        }
        list += name;
    }
    return list;
}

// "expected 4 fields (a,b,c,d), found 3", or both counts while no line has
// fixed them.
std::string FieldCountError(std::span<const std::string_view> cells, std::size_t expected,
                            std::size_t found) {
    const std::size_t n = cells.size();
    std::string error = "expected ";
    if (expected == n || expected == n + 1) {
        error += std::to_string(expected) + " fields (" + CellList(cells, expected == n + 1) + ")";
    } else {
        error += std::to_string(n) + " fields (" + CellList(cells, false) + ") or " +
                 std::to_string(n + 1) + " (" + CellList(cells, true) + ")";
    }
    error += ", found " + std::to_string(found);
    return error;
}

// "expected 6 fields (id,a,b,c,d and pretest), found 5".
std::string ExtraFieldCountError(const CsvRowShape& shape, std::size_t expected,
                                 std::size_t found) {
    return "expected " + std::to_string(expected + 1) + " fields (" +
           CellList(shape.cells, expected == shape.cells.size() + 1) + " and " +
           std::string(shape.extraColumn) + "), found " + std::to_string(found);
}

// The fields of a line with the one at `skip` (if any) left out: a view
// that does not copy them.
class FieldsWithout {
  public:
    FieldsWithout(const std::vector<std::string>& fields, std::optional<std::size_t> skip)
        : fields_(fields), skip_(skip) {}
    std::size_t size() const { return fields_.size() - (skip_ ? 1 : 0); }
    std::string_view operator[](std::size_t k) const {
        return fields_[skip_ && k >= *skip_ ? k + 1 : k];
    }

  private:
    const std::vector<std::string>& fields_;
    std::optional<std::size_t> skip_;
};

// A header line: as many fields as a row, with each cell field a name that
// is neither empty nor a number.
bool IsHeader(const FieldsWithout& fields, std::size_t cellCount) {
    if (fields.size() != cellCount && fields.size() != cellCount + 1) {
        return false;
    }
    for (std::size_t k = fields.size() - cellCount; k < fields.size(); ++k) {
        const std::string_view cell = TrimBlanks(fields[k]);
        if (cell.empty() || IsDecimalNumber(cell)) {
            return false;
        }
    }
    return true;
}

bool SameNameInAnyCase(std::string_view field, std::string_view name) {
    field = TrimBlanks(field);
    if (field.size() != name.size()) {
        return false;
    }
    for (std::size_t i = 0; i < field.size(); ++i) {
        const char ch = field[i];
        const char lower = (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch - 'A' + 'a') : ch;
        if (lower != name[i]) {
            return false;
        }
    }
    return true;
}

// The place of the extra column in a header line: the first field with its
// name, when the others make a header.
std::optional<std::size_t> FindExtraColumn(const std::vector<std::string>& fields,
                                           const CsvRowShape& shape) {
    for (std::size_t k = 0; k < fields.size(); ++k) {
        if (SameNameInAnyCase(fields[k], shape.extraColumn)) {
            if (IsHeader(FieldsWithout(fields, k), shape.cells.size())) {
                return k;
            }
            return std::nullopt;
        }
    }
    return std::nullopt;
}

CsvRow BadRow(std::string error) {
    CsvRow row;
    row.kind = CsvRow::Kind::Bad;
    row.error = std::move(error);
    return row;
}

}  // namespace

std::string_view SplitCsvLine(std::string_view line, std::vector<std::string>& fields) {
    std::size_t count = 0;
    std::size_t i = 0;
    while (true) {
        if (count == fields.size()) {
            fields.emplace_back();
        }
        std::string& field = fields[count++];
        field.clear();
        if (i < line.size() && line[i] == '"') {
            ++i;
            bool closed = false;
            while (i < line.size()) {
                if (line[i] == '"') {
                    if (i + 1 < line.size() && line[i + 1] == '"') {
                        field += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                field += line[i++];
            }
            if (!closed) {
                fields.resize(count);
                return "a quoted field is not closed on its line";
            }
            while (i < line.size() && IsBlank(line[i])) {
                ++i;
            }
            if (i < line.size() && line[i] != ',') {
                fields.resize(count);
                return "text follows a closing quote";
            }
        } else {
            const std::size_t comma = line.find(',', i);
            const std::size_t end = comma == std::string_view::npos ? line.size() : comma;
            field.assign(line.substr(i, end - i));
            i = end;
        }
        if (i >= line.size()) {
            break;
        }
        ++i;  // the comma
    }
    fields.resize(count);
    return {};
}

void AppendCsvField(std::string& out, std::string_view field) {
    if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
        out += field;
        return;
    }
    out += '"';
    for (const char ch : field) {
        if (ch == '"') {
            out += '"';
        }
        out += ch;
    }
    out += '"';
}

void AppendCsvNumber(std::string& out, double v) {
    if (!std::isfinite(v)) {
        return;
    }
    std::array<char, 32> buffer;  // written by to_chars before it is read
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), v);
    out.append(buffer.data(), result.ptr);
}

bool IsDecimalNumber(std::string_view text) {
    return !text.empty() && NumberLength(text) == text.size();
}

std::string CsvCellError(std::string_view name, std::string_view cell) {
    if (!cell.empty() && !IsDecimalNumber(cell)) {
        return "cell " + std::string(name) + " is not a number: \"" + Excerpt(cell) + "\"";
    }
    // No infinite cell is taken, although the window reads one.
    if (MayOverflow(cell) && !std::isfinite(TextToNumber(cell))) {
        return "cell " + std::string(name) + " is too large";
    }
    return {};
}

CsvRow ReadCsvRow(std::string_view line, bool tooLong, const CsvRowShape& shape, CsvLayout& layout,
                  std::vector<std::string>& fields) {
    if (tooLong) {
        layout.firstRecord = false;
        return BadRow("line longer than " + std::to_string(kMaxCsvLine) + " bytes");
    }
    if (layout.firstRecord && line.starts_with("\xEF\xBB\xBF")) {
        line.remove_prefix(3);  // a UTF-8 byte order mark
    }
    if (TrimBlanks(line).empty()) {
        return {};  // blank lines are no rows
    }
    const std::string_view syntax = SplitCsvLine(line, fields);
    const bool wasFirst = layout.firstRecord;
    layout.firstRecord = false;
    if (!syntax.empty()) {
        return BadRow(std::string(syntax));
    }
    const std::size_t n = shape.cells.size();
    if (wasFirst && !shape.extraColumn.empty()) {
        if (const std::optional<std::size_t> column = FindExtraColumn(fields, shape)) {
            layout.extraColumn = column;
            layout.expected = fields.size() - 1;
            return {};
        }
    }
    if (wasFirst && IsHeader(FieldsWithout(fields, std::nullopt), n)) {
        layout.expected = fields.size();
        return {};
    }
    CsvRow row;
    if (layout.extraColumn) {
        if (fields.size() != layout.expected + 1) {
            return BadRow(ExtraFieldCountError(shape, layout.expected, fields.size()));
        }
        row.extra = fields[*layout.extraColumn];
    }
    const FieldsWithout rowFields(fields, layout.extraColumn);
    if (layout.expected == 0 && (rowFields.size() == n || rowFields.size() == n + 1)) {
        layout.expected = rowFields.size();
    }
    if (rowFields.size() != layout.expected) {
        return BadRow(FieldCountError(shape.cells, layout.expected, rowFields.size()));
    }
    const std::size_t offset = layout.expected - n;
    row.id = offset == 1 ? rowFields[0] : std::string_view();
    for (std::size_t k = 0; k < n; ++k) {
        const std::string_view cell = TrimBlanks(rowFields[offset + k]);
        row.cells[k] = cell;
        std::string error = CsvCellError(shape.cells[k], cell);
        if (!error.empty()) {
            row.kind = CsvRow::Kind::Bad;
            row.error = std::move(error);
            return row;
        }
    }
    row.kind = CsvRow::Kind::Good;
    return row;
}

}  // namespace kelvara
