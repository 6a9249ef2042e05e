#include "kelvara/ui/StudyTableModel.h"

#include <QBrush>
#include <QColor>
#include <QStringList>

#include <map>
#include <span>
#include <utility>

#include "kelvara/csv.h"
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
    const std::size_t first = fields.size() == 4 ? 1 : 0;
    for (std::size_t k = 0; k < fields.size(); ++k) {
        const std::size_t column = std::min<std::size_t>(first + k, row.texts.size() - 1);
        QString& text = row.texts[column];
        if (first + k >= row.texts.size()) {
            text += QLatin1Char(',');
        }
        text += FromStd(fields[k]);
    }
    return row;
}

}  // namespace

StudyTableModel::StudyTableModel(QObject* parent) : QAbstractTableModel(parent) {}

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

void StudyTableModel::Recheck() {
    studies_.clear();
    badRows_.clear();
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        rows_[i] = Check(rows_[i].row, int(i) + 1);
        if (rows_[i].study) {
            studies_.push_back(*rows_[i].study);
        } else if (!rows_[i].message.isEmpty()) {
            badRows_.append(int(i) + 1);
        }
    }
    emit studiesChanged();
}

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
    emit dataChanged(index(0, 0), index(rowCount() - 1, kMessageColumn));
}

void StudyTableModel::AppendBlankRows(int count) {
    InsertStudyRows(rowCount(), std::vector<Row>(std::size_t(std::max(count, 0))));
}

std::vector<StudyTableModel::Row> StudyTableModel::RowsOfCsv(std::string_view text) {
    const StudiesCsv read = ReadStudiesCsv(text);
    std::map<int, QString> messages;
    for (const StudyRowError& bad : read.bad) {
        messages[bad.line] = FromStd(bad.message);
    }
    std::map<int, bool> studyLines;
    for (const PoolStudy& study : read.studies) {
        studyLines[study.line] = true;
    }
    std::vector<Row> rows;
    std::vector<std::string> fields;
    int number = 0;
    if (text.starts_with("\xEF\xBB\xBF")) {
        text.remove_prefix(3);  // a UTF-8 byte order mark
    }
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        ++number;
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        const auto message = messages.find(number);
        if (message == messages.end() && !studyLines.contains(number)) {
            continue;  // blank, or the header
        }
        Row row;
        if (!SplitCsvLine(line, fields).empty()) {
            row.texts[0] = FromStd(line);  // kept whole, to be mended by hand
        } else {
            row = RowOfFields(fields);
        }
        if (message != messages.end()) {
            // Only the whole line's faults stay: a cell's is found again.
            row.lineMessage = message->second;
            if (Check(Row{row.texts, QString()}, number).message == message->second) {
                row.lineMessage.clear();
            }
        }
        rows.push_back(row);
    }
    return rows;
}

std::vector<StudyTableModel::Row> StudyTableModel::RowsOfTabSeparated(const QString& text) {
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
    return RowsOfCsv(csv);
}

std::string StudyTableModel::CsvText() const {
    if (badRows_.isEmpty()) {
        return StudiesCsvText(studies_);
    }
    std::string csv = "id,a,b,c,d\n";
    for (const Checked& checked : rows_) {
        if (checked.study || !checked.message.isEmpty()) {
            for (std::size_t k = 0; k < checked.row.texts.size(); ++k) {
                if (k > 0) {
                    csv += ',';
                }
                AppendCsvField(csv, checked.row.texts[k].toStdString());
            }
            csv += '\n';
        }
    }
    return csv;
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
    return parent.isValid() ? 0 : kTextColumns + 1;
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
            return index.column() == kMessageColumn
                       ? checked.message
                       : checked.row.texts[std::size_t(index.column())];
        case Qt::ToolTipRole:
            return bad ? checked.message : QVariant();
        case Qt::BackgroundRole:
            return bad ? QBrush(kBadRowColour) : QVariant();
        case Qt::TextAlignmentRole:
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
    static const std::array<const char*, kTextColumns + 1> kTitles = {"id", "a", "b",
                                                                      "c",  "d", "Message"};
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

bool StudyTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::EditRole || index.column() >= kTextColumns ||
        index.row() >= rowCount()) {
        return false;
    }
    Row& row = rows_[std::size_t(index.row())].row;
    const QString text = value.toString();
    if (row.texts[std::size_t(index.column())] == text) {
        return true;
    }
    row.texts[std::size_t(index.column())] = text;
    row.lineMessage.clear();  // the line as read is gone
    Recheck();
    emit dataChanged(this->index(index.row(), 0), this->index(index.row(), kMessageColumn));
    return true;
}

bool StudyTableModel::removeRows(int row, int count, const QModelIndex& parent) {
    if (parent.isValid() || row < 0 || count <= 0 || row + count > rowCount()) {
        return false;
    }
    beginRemoveRows(QModelIndex(), row, row + count - 1);
    rows_.erase(rows_.begin() + row, rows_.begin() + row + count);
    endRemoveRows();
    Recheck();
    if (rowCount() > 0) {
        emit dataChanged(index(0, 0), index(rowCount() - 1, kMessageColumn));
    }
    return true;
}

}  // namespace kelvara::ui
