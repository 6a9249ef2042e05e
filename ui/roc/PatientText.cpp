/*
 * Indexes a CSV text by the offset where each line starts, so Line can hand out one line as a view
 * into the stored text without copying. The first non-blank line is taken as the header and split
 * into trimmed column names. CsvOfTabSeparated turns tab-separated text, as a spreadsheet copies
 * it, into CSV, and IsIdColumn spots a column named id in any letter case.
 */
#include "kelvara/ui/PatientText.h"

#include <QStringList>

#include <utility>

#include "kelvara/csv.h"
#include "kelvara/number_format.h"

namespace kelvara::ui {

std::string_view PatientText::Line(std::size_t n) const {
    if (n == 0 || n > lineStarts.size()) {
        return {};
    }
    const std::size_t begin = lineStarts[n - 1];
    std::size_t end = n < lineStarts.size() ? lineStarts[n] - 1 : csv.size();
    if (n == lineStarts.size() && end > begin && csv[end - 1] == '\n') {
        --end;
    }
    if (end > begin && csv[end - 1] == '\r') {
        --end;
    }
    return std::string_view(csv).substr(begin, end - begin);
}

std::shared_ptr<const PatientText> IndexPatientText(std::string csv) {
    auto text = std::make_shared<PatientText>();
    text->csv = std::move(csv);
    const std::string_view all(text->csv);
    // A final line end starts no new line, and an empty text gives no lines at all.
    for (std::size_t start = 0; start < all.size();) {
        text->lineStarts.push_back(start);
        const std::size_t end = all.find('\n', start);
        start = end == std::string_view::npos ? all.size() : end + 1;
    }
    std::vector<std::string> fields;
    for (std::size_t n = 1; n <= text->LineCount(); ++n) {
        std::string_view line = text->Line(n);
        if (n == 1 && line.starts_with("\xEF\xBB\xBF")) {
            line.remove_prefix(3);  // a UTF-8 byte order mark
        }
        if (TrimBlanks(line).empty()) {
            continue;
        }
        // The header line is recorded even when the split reports a problem; the names then stay
        // empty.
        text->headerLine = n;
        if (SplitCsvLine(line, fields).empty()) {
            for (const std::string& field : fields) {
                text->names.emplace_back(TrimBlanks(field));
            }
        }
        break;
    }
    return text;
}

std::string CsvOfTabSeparated(const QString& text) {
    std::string csv;
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.back().isEmpty()) {
        lines.removeLast();  // the line end of the last line
    }
    for (QString line : lines) {
        if (line.endsWith(QLatin1Char('\r'))) {
            line.chop(1);
        }
        const QStringList fields = line.split(QLatin1Char('\t'));
        for (qsizetype k = 0; k < fields.size(); ++k) {
            if (k > 0) {
                csv += ',';
            }
            AppendCsvField(csv, fields[k].toStdString());
        }
        csv += '\n';
    }
    return csv;
}

bool IsIdColumn(std::string_view name) {
    return name.size() == 2 && (name[0] == 'i' || name[0] == 'I') &&
           (name[1] == 'd' || name[1] == 'D');
}

}  // namespace kelvara::ui
