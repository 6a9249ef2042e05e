/*
 * Reads a CSV of studies' 2 x 2 tables into PoolStudy values and writes them back as CSV.
 * ReadStudiesCsv splits the text into lines with NextLine and passes each line to ReadCsvRow,
 * along with a CsvLayout that carries what earlier rows set up. It hands each good row to
 * ReadStudyCells for the four counts. A failing row goes into bad with its line number (counted
 * from 1), its id and the message, and reading carries on. StudiesCsvText writes an id,a,b,c,d
 * header and then one row per study.
 */
#include "kelvara/study_csv.h"

#include <array>

#include "kelvara/csv.h"
#include "kelvara/number_format.h"

namespace kelvara {

namespace {

// The next line of `text` from `at` without its LF or CR LF, as --batch's
// line reader hands it on (a last line without LF keeps a CR it ends with).
// False at the end of the text.
bool NextLine(std::string_view text, std::size_t& at, std::string_view& line) {
    // A text that ends in LF yields no empty last line: "x\n" gives one line, then false.
    if (at >= text.size()) {
        return false;
    }
    const std::size_t newline = text.find('\n', at);
    if (newline == std::string_view::npos) {
        line = text.substr(at);
        at = text.size();
        return true;
    }
    line = text.substr(at, newline - at);
    at = newline + 1;
    if (line.ends_with('\r')) {
        line.remove_suffix(1);
    }
    return true;
}

}  // namespace

std::optional<PoolStudy> ReadStudyCells(std::string_view id,
                                        std::span<const std::string_view> cells, int line,
                                        std::string& error) {
    if (cells.size() != kTableCellNames.size()) {
        error = "expected 4 cells (a,b,c,d), found " + std::to_string(cells.size());
        return std::nullopt;
    }
    std::array<double, 4> counts{};
    // Cells are checked in order, and the first bad one ends the read with its message.
    for (std::size_t k = 0; k < counts.size(); ++k) {
        const std::string_view cell = TrimBlanks(cells[k]);
        error = CsvCellError(kTableCellNames[k], cell);
        if (!error.empty()) {
            return std::nullopt;
        }
        counts[k] = TextToNumber(cell);
        // Zero counts pass; only negative ones are refused.
        if (counts[k] < 0) {
            error = "cell " + std::string(kTableCellNames[k]) + " is negative";
            return std::nullopt;
        }
    }
    return PoolStudy{line, std::string(id), counts[0], counts[1], counts[2], counts[3]};
}

StudiesCsv ReadStudiesCsv(std::string_view text, std::string_view column) {
    StudiesCsv read;
    // The header's names are matched in lower case.
    std::string lower(column);
    // Only ASCII A to Z are lowered; every other byte is kept as it is.
    for (char& ch : lower) {
        ch = (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch - 'A' + 'a') : ch;
    }
    const CsvRowShape shape{kTableCellNames, lower};
    CsvLayout layout;
    std::vector<std::string> fields;
    std::size_t at = 0;
    std::string_view line;
    int number = 0;
    std::string error;
    while (NextLine(text, at, line)) {
        ++number;
        // A line longer than kMaxCsvLine is not parsed: ReadCsvRow gets an empty view and the flag
        // instead.
        const bool tooLong = line.size() > kMaxCsvLine;
        const CsvRow row =
            ReadCsvRow(tooLong ? std::string_view() : line, tooLong, shape, layout, fields);
        // Rows of kind None are skipped without a report.
        if (row.kind == CsvRow::Kind::None) {
            continue;
        }
        if (row.kind == CsvRow::Kind::Bad) {
            read.bad.push_back({number, std::string(row.id), row.error});
            continue;
        }
        const std::array<std::string_view, 4> cells = {row.cells[0], row.cells[1], row.cells[2],
                                                       row.cells[3]};
        if (std::optional<PoolStudy> study = ReadStudyCells(row.id, cells, number, error)) {
            read.studies.push_back(std::move(*study));
            // A value of the extra column is kept only for a study that read well, so column stays
            // in step with studies.
            if (layout.extraColumn) {
                read.column.emplace_back(row.extra);
            }
        } else {
            read.bad.push_back({number, std::string(row.id), error});
        }
    }
    read.columnFound = layout.extraColumn.has_value();
    return read;
}

std::string NoColumnNamed(std::string_view column) {
    return "no column is named \"" + std::string(column) + "\"";
}

std::string StudiesCsvText(std::span<const PoolStudy> studies) {
    std::string text = "id,a,b,c,d\n";
    for (const PoolStudy& study : studies) {
        AppendCsvField(text, study.id);
        for (const double count : {study.a, study.b, study.c, study.d}) {
            text += ',';
            AppendCsvNumber(text, count);
        }
        text += '\n';
    }
    return text;
}

}  // namespace kelvara
