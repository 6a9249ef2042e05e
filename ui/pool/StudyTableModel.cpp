/*
 * Keeps the study rows as editable text, checks each row into either a study or a message, and
 * collects the good studies with their covariate values for pooling. ReadCsv turns text into Rows,
 * and ReadTabSeparated first turns tabs into CSV for it. SetRows, InsertStudyRows, setData,
 * removeRows and SetCovariateName each change rows_ or the covariate name and then call Recheck.
 * Recheck rebuilds studies_, covariateValues_ and badRows_ from the rows and emits studiesChanged.
 * The covariate column is in the model only while a covariate name is set, and CsvText writes the
 * rows back out as CSV.
 */
#include "kelvara/ui/StudyTableModel.h"

#include <QBrush>
#include <QColor>
#include <QStringList>

#include <map>
#include <span>
#include <utility>

#include "kelvara/csv.h"
#include "kelvara/number_format.h"
#include "kelvara/study_csv.h"

namespace kelvara::ui {

namespace {

// The tint of a bad row.
const QColor kBadRowColour{255, 214, 214};

QString FromStd(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

bool IsBlankText(const QString& text) {
    return text.trimmed().isEmpty();
}

// A line's fields as the row's texts: the last four are the counts and one
// before them the id; a line with more keeps the rest in its last cell, one
// with fewer leaves the last cells blank, so that nothing is lost.
StudyTableModel::Row RowOfFields(const std::vector<std::string>& fields) {
    StudyTableModel::Row row;
    // Exactly four fields are taken as the counts alone, so they start at column 1 and the id
    // stays blank.
    const std::size_t first = fields.size() == 4 ? 1 : 0;
    for (std::size_t k = 0; k < fields.size(); ++k) {
        // A field past the last text column is appended to it after a comma. So a 'd' followed by
        // an extra 'x' leaves 'd,x' in the last cell.
        const std::size_t column = std::min<std::size_t>(first + k, row.texts.size() - 1);
        QString& text = row.texts[column];
        if (first + k >= row.texts.size()) {
            text += QLatin1Char(',');
        }
        text += FromStd(fields[k]);
    }
    return row;
}

// Trims, then lowers ASCII letters only. Every other byte is kept, so UTF-8 text passes through
// unchanged.
std::string Lower(std::string_view text) {
    std::string lower(TrimBlanks(text));
    for (char& ch : lower) {
        ch = (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch - 'A' + 'a') : ch;
    }
    return lower;
}

// The first line of `text` without its LF or CR LF, taken off the text.
std::string_view TakeLine(std::string_view& text) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // With no LF the whole rest is taken and the text is left empty, which ends the callers'
    // loops.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.ends_with('\r')) {
        line.remove_suffix(1);
    }
    return line;
}

// Where the first line that is not blank names one column more than
// "id,a,b,c,d" (every field a name: neither empty nor a number): that
// column's place and name, the one not named id, a, b, c or d, else the last.
struct CovariateHeader {
    std::size_t place = 0;
    std::string name;
};
// Looks at the first non-blank line alone, and returns at that line whatever it finds.
std::optional<CovariateHeader> CovariatePlace(std::string_view text) {
    std::vector<std::string> fields;
    while (!text.empty()) {
        const std::string_view line = TakeLine(text);
        if (TrimBlanks(line).empty()) {
            continue;
        }
        // The line must split without a message, and must have exactly one field more than the
        // text columns.
        if (!SplitCsvLine(line, fields).empty() ||
            fields.size() != std::size_t(StudyTableModel::kTextColumns) + 1) {
            return std::nullopt;
        }
        std::vector<std::size_t> others;
        for (std::size_t k = 0; k < fields.size(); ++k) {
            const std::string name = Lower(fields[k]);
            if (name.empty() || IsDecimalNumber(name)) {
                return std::nullopt;
            }
            if (name != "id" && name != "a" && name != "b" && name != "c" && name != "d") {
                others.push_back(k);
            }
        }
        // Example: 'id,a,b,year,c,d' has one unknown name, so place 3 and 'year'.
        // 'study,a,b,c,d,year' has two, so the last field is taken: place 5, 'year'.
        const std::size_t place = others.size() == 1 ? others.front() : fields.size() - 1;
        return CovariateHeader{place, std::string(TrimBlanks(fields[place]))};
    }
    return std::nullopt;
}

}  // namespace

StudyTableModel::StudyTableModel(QObject* parent) : QAbstractTableModel(parent) {}

// A row of blank texts checks to neither a study nor a message, which is what IsBlank and Recheck
// count as an empty row. A line message read with the row wins over the cells. Otherwise
// ReadStudyCells reads text 0 as the id and texts 1 to 4 as the counts, with `line` for its
// message. The covariate is not checked.
StudyTableModel::Checked StudyTableModel::Check(const Row& row, int line) {
    Checked checked{row, std::nullopt, QString()};
    bool blank = true;
    for (const QString& text : row.texts) {
        blank = blank && IsBlankText(text);
    }
    if (blank) {
        return checked;
    }
    if (!row.lineMessage.isEmpty()) {
        checked.message = row.lineMessage;
        return checked;
    }
    std::array<std::string, kTextColumns> utf8;
    for (std::size_t k = 0; k < utf8.size(); ++k) {
        utf8[k] = row.texts[k].toStdString();
    }
    const std::array<std::string_view, 4> cells = {utf8[1], utf8[2], utf8[3], utf8[4]};
    std::string error;
    checked.study = ReadStudyCells(utf8[0], std::span<const std::string_view>(cells), line, error);
    if (!checked.study) {
        checked.message = FromStd(error);
    }
    return checked;
}

// A row's line number is its place plus one. Only rows that check to a study add a covariate
// value, so covariateValues_ stays parallel to studies_. Blank rows go into neither list nor into
// badRows_.
void StudyTableModel::Recheck() {
    studies_.clear();
    covariateValues_.clear();
    badRows_.clear();
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        rows_[i] = Check(rows_[i].row, int(i) + 1);
        if (rows_[i].study) {
            studies_.push_back(*rows_[i].study);
            covariateValues_.push_back(rows_[i].row.covariate.toStdString());
        } else if (!rows_[i].message.isEmpty()) {
            badRows_.append(int(i) + 1);
        }
    }
    emit studiesChanged();
}

// The reset ends before Recheck, which then fills in each row's study and message.
void StudyTableModel::SetRows(const std::vector<Row>& rows) {
    beginResetModel();
    rows_.clear();
    for (const Row& row : rows) {
        rows_.push_back({row, std::nullopt, QString()});
    }
    endResetModel();
    Recheck();
}

void StudyTableModel::InsertStudyRows(int row, const std::vector<Row>& rows) {
    if (rows.empty()) {
        return;
    }
    // A place outside 0 to rowCount means the end. Example: with rowCount 3, two rows asked at
    // place 7 go in at 3 and 4.
    if (row < 0 || row > rowCount()) {
        row = rowCount();
    }
    beginInsertRows(QModelIndex(), row, row + int(rows.size()) - 1);
    std::vector<Checked> inserted;
    for (const Row& r : rows) {
        inserted.push_back({r, std::nullopt, QString()});
    }
    rows_.insert(rows_.begin() + row, inserted.begin(), inserted.end());
    endInsertRows();
    Recheck();
    // Rows after the insertion have new numbers and may read differently.
    emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

void StudyTableModel::AppendBlankRows(int count) {
    // A negative count becomes an empty vector, which InsertStudyRows ignores.
    InsertStudyRows(rowCount(), std::vector<Row>(std::size_t(std::max(count, 0))));
}

std::vector<StudyTableModel::Row> StudyTableModel::RowsOfCsv(std::string_view text) {
    return ReadCsv(text).rows;
}

// Reads the text twice. ReadStudiesCsv gives the studies and the bad lines by number. Each line is
// then split again to keep its text, counting lines from 1 to match those numbers. Only lines that
// gave a study or an error become rows, so the header and blank lines drop out.
StudyTableModel::ReadRows StudyTableModel::ReadCsv(std::string_view text) {
    if (text.starts_with("\xEF\xBB\xBF")) {
        text.remove_prefix(3);  // a UTF-8 byte order mark
    }
    const std::optional<CovariateHeader> header = CovariatePlace(text);
    const std::string name = header ? header->name : std::string();
    // Reused by every SplitCsvLine call below.
    std::vector<std::string> fields;
    const StudiesCsv read = ReadStudiesCsv(text, name);
    std::map<int, QString> messages;
    for (const StudyRowError& bad : read.bad) {
        messages[bad.line] = FromStd(bad.message);
    }
    std::map<int, bool> studyLines;
    for (const PoolStudy& study : read.studies) {
        studyLines[study.line] = true;
    }
    ReadRows rows{{}, FromStd(name)};
    int number = 0;
    while (!text.empty()) {
        const std::string_view line = TakeLine(text);
        ++number;
        const auto message = messages.find(number);
        if (message == messages.end() && !studyLines.contains(number)) {
            continue;  // blank, or the header
        }
        Row row;
        if (!SplitCsvLine(line, fields).empty()) {
            row.texts[0] = FromStd(line);  // kept whole, to be mended by hand
        } else if (header && fields.size() == std::size_t(kTextColumns) + 1) {
            const std::string covariate = fields[header->place];
            fields.erase(fields.begin() + std::ptrdiff_t(header->place));
            row = RowOfFields(fields);
            row.covariate = FromStd(covariate);
        } else {
            row = RowOfFields(fields);
        }
        if (message != messages.end()) {
            // Only the whole line's faults stay: a cell's is found again.
            row.lineMessage = message->second;
            // Check gets the row without its line message, since it would otherwise hand that
            // message straight back.
            if (Check(Row{row.texts, QString(), QString()}, number).message == message->second) {
                row.lineMessage.clear();
            }
        }
        rows.rows.push_back(row);
    }
    return rows;
}

std::vector<StudyTableModel::Row> StudyTableModel::RowsOfTabSeparated(const QString& text) {
    return ReadTabSeparated(text).rows;
}

// Each tab-separated field is written as a CSV field, with a CR before the LF dropped, so that
// ReadCsv sees the same lines and columns.
StudyTableModel::ReadRows StudyTableModel::ReadTabSeparated(const QString& text) {
    std::string csv;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        QString trimmed = line;
        if (trimmed.endsWith(QLatin1Char('\r'))) {
            trimmed.chop(1);
        }
        const QStringList fields = trimmed.split(QLatin1Char('\t'));
        for (qsizetype k = 0; k < fields.size(); ++k) {
            if (k > 0) {
                csv += ',';
            }
            AppendCsvField(csv, fields[k].toStdString());
        }
        csv += '\n';
    }
    return ReadCsv(csv);
}

// With no bad rows and no covariate, StudiesCsvText writes the studies. Otherwise a header line
// comes first, with the covariate's name if there is one. While no row is bad, each study is
// written from its read numbers. Once any row is bad, every non-blank row is written as typed, so
// nothing is lost. Blank rows are skipped either way.
std::string StudyTableModel::CsvText() const {
    if (badRows_.isEmpty() && !HasCovariate()) {
        return StudiesCsvText(studies_);
    }
    std::string csv = "id,a,b,c,d";
    AddCovariateCsv(csv, Row{{}, {}, covariateName_});
    csv += '\n';
    for (const Checked& checked : rows_) {
        if (checked.study && badRows_.isEmpty()) {
            AppendCsvField(csv, checked.study->id);
            for (const double count : {checked.study->a, checked.study->b, checked.study->c,
                                       checked.study->d}) {
                csv += ',';
                AppendCsvNumber(csv, count);
            }
        } else if (checked.study || !checked.message.isEmpty()) {
            for (std::size_t k = 0; k < checked.row.texts.size(); ++k) {
                if (k > 0) {
                    csv += ',';
                }
                AppendCsvField(csv, checked.row.texts[k].toStdString());
            }
        } else {
            continue;
        }
        AddCovariateCsv(csv, checked.row);
        csv += '\n';
    }
    return csv;
}

// Adds a field only while there is a covariate column, so the header and every row have the same
// number of fields.
void StudyTableModel::AddCovariateCsv(std::string& csv, const Row& row) const {
    if (HasCovariate()) {
        csv += ',';
        AppendCsvField(csv, row.covariate.toStdString());
    }
}

// The first name inserts the column, an empty name removes it, and any other name renames it in
// place. Each path changes covariateName_ between the matching begin and end calls, so columnCount
// reports the new width just as the view is told.
void StudyTableModel::SetCovariateName(const QString& name) {
    const QString trimmed = name.trimmed();
    if (trimmed == covariateName_) {
        return;
    }
    if (covariateName_.isEmpty()) {
        beginInsertColumns(QModelIndex(), kCovariateColumn, kCovariateColumn);
        covariateName_ = trimmed;
        endInsertColumns();
    } else if (trimmed.isEmpty()) {
        beginRemoveColumns(QModelIndex(), kCovariateColumn, kCovariateColumn);
        covariateName_.clear();
        endRemoveColumns();
    } else {
        covariateName_ = trimmed;
        emit headerDataChanged(Qt::Horizontal, kCovariateColumn, kCovariateColumn);
    }
    Recheck();
}

// Distinct non-blank values, in the order first seen. Comparison is exact, so 'A' and 'a' are two
// levels. Example: 'x', ' y', 'x', '' give x and y.
QStringList StudyTableModel::CovariateLevels() const {
    QStringList levels;
    for (const std::string& value : covariateValues_) {
        const QString level = FromStd(TrimBlanks(value));
        if (!level.isEmpty() && !levels.contains(level)) {
            levels.append(level);
        }
    }
    return levels;
}

// A column with no non-blank value is not numeric, and a single non-number among numbers makes it
// not numeric either.
bool StudyTableModel::CovariateIsNumeric() const {
    bool any = false;
    for (const std::string& value : covariateValues_) {
        const std::string_view level = TrimBlanks(value);
        if (!level.empty()) {
            if (!IsDecimalNumber(level)) {
                return false;
            }
            any = true;
        }
    }
    return any;
}

QString StudyTableModel::RowMessage(int row) const {
    return row >= 0 && row < rowCount() ? rows_[std::size_t(row)].message : QString();
}

bool StudyTableModel::IsBlank(int row) const {
    return row >= 0 && row < rowCount() && !rows_[std::size_t(row)].study &&
           rows_[std::size_t(row)].message.isEmpty();
}

int StudyTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}

int StudyTableModel::columnCount(const QModelIndex& parent) const {
    // The message column always counts, plus one more while there is a covariate.
    return parent.isValid() ? 0 : kTextColumns + (HasCovariate() ? 2 : 1);
}

QVariant StudyTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const Checked& checked = rows_[std::size_t(index.row())];
    const bool bad = !checked.message.isEmpty();
    switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            if (index.column() == kCovariateColumn) {
                return checked.row.covariate;
            }
            return index.column() == kMessageColumn
                       ? checked.message
                       : checked.row.texts[std::size_t(index.column())];
        case Qt::ToolTipRole:
            return bad ? checked.message : QVariant();
        case Qt::BackgroundRole:
            return bad ? QBrush(kBadRowColour) : QVariant();
        case Qt::TextAlignmentRole:
            // The count columns, 1 up to the last text column, are right-aligned.
            return index.column() >= 1 && index.column() < kTextColumns
                       ? QVariant(int(Qt::AlignRight | Qt::AlignVCenter))
                       : QVariant();
        default:
            return {};
    }
}

QVariant StudyTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) {
        return {};
    }
    if (orientation == Qt::Vertical) {
        return section + 1;
    }
    // Titles are indexed by column; while there is a covariate, its section shows the covariate's
    // name instead.
    static const std::array<const char*, kTextColumns + 1> kTitles = {"id", "a", "b",
                                                                      "c",  "d", "Message"};
    if (section == kCovariateColumn && HasCovariate()) {
        return covariateName_;
    }
    return section >= 0 && section <= kMessageColumn ? tr(kTitles[std::size_t(section)])
                                                     : QVariant();
}

Qt::ItemFlags StudyTableModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) {
        return Qt::NoItemFlags;
    }
    const Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    return index.column() == kMessageColumn ? flags : flags | Qt::ItemIsEditable;
}

// Returns true for an unchanged value as well. A covariate edit keeps the row's line message and
// refreshes the one cell. A text edit clears that message and refreshes the whole row, because its
// message cell changes too.
bool StudyTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::EditRole || index.column() == kMessageColumn ||
        index.column() >= columnCount() || index.row() >= rowCount()) {
        return false;
    }
    Row& row = rows_[std::size_t(index.row())].row;
    const QString text = value.toString();
    if (index.column() == kCovariateColumn) {
        if (row.covariate != text) {
            row.covariate = text;
            Recheck();
            emit dataChanged(index, index);
        }
        return true;
    }
    if (row.texts[std::size_t(index.column())] == text) {
        return true;
    }
    row.texts[std::size_t(index.column())] = text;
    row.lineMessage.clear();  // the line as read is gone
    Recheck();
    emit dataChanged(this->index(index.row(), 0), this->index(index.row(), columnCount() - 1));
    return true;
}

bool StudyTableModel::removeRows(int row, int count, const QModelIndex& parent) {
    // Rejects an empty or out-of-range span, and any child parent.
    if (parent.isValid() || row < 0 || count <= 0 || row + count > rowCount()) {
        return false;
    }
    beginRemoveRows(QModelIndex(), row, row + count - 1);
    rows_.erase(rows_.begin() + row, rows_.begin() + row + count);
    endRemoveRows();
    Recheck();
    // Every row below the removed ones has a new line number, so the whole table is refreshed.
    // With no rows left there is no range to emit.
    if (rowCount() > 0) {
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    }
    return true;
}

}  // namespace kelvara::ui
