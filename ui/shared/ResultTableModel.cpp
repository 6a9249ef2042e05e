/*
 * Presents a ResultTable to Qt views as a flat table whose columns come from ResultColumns for the
 * current table, and produces tab-separated copies of it. SetTable swaps the table and recomputes
 * the columns inside a model reset; Clear empties the rows but keeps the columns. Display text and
 * the rounded copy come from ResultCellText and ResultTableTabSeparated, while the unrounded copy
 * rewrites the Estimate, Lower and Upper cells with the shortest digits that read back as the same
 * double.
 */
#include "kelvara/ui/ResultTableModel.h"

#include <QStringList>

#include <array>
#include <charconv>
#include <cmath>
#include <string_view>
#include <utility>

namespace kelvara::ui {

namespace {

QString FromStd(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// Only these three columns hold a numeric cell; any other column gives null so the caller falls
// back to the column's text.
const ResultCell* NumberCell(const ResultRow& row, ResultColumn column) {
    switch (column) {
        case ResultColumn::Estimate:
            return &row.estimate;
        case ResultColumn::Lower:
            return &row.lower;
        case ResultColumn::Upper:
            return &row.upper;
        default:
            return nullptr;
    }
}

// The shortest text that reads back as the same double; empty when not
// finite.
QString Unrounded(double v) {
    if (!std::isfinite(v)) {
        return {};
    }
    std::array<char, 32> buffer;  // written by to_chars before it is read
    // 32 characters hold the shortest form of any finite double (e.g. -2.2250738585072014e-308 is
    // 24), so to_chars succeeds and result.ptr marks the end.
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), v);
    return QString::fromLatin1(buffer.data(), qsizetype(result.ptr - buffer.data()));
}

QString Titles(const std::vector<ResultColumn>& columns) {
    QStringList titles;
    for (const ResultColumn column : columns) {
        titles.append(FromStd(ResultColumnTitle(column)));
    }
    // Ends with a newline so rows can be appended straight after.
    return titles.join(QLatin1Char('\t')) + QLatin1Char('\n');
}

}  // namespace

ResultTableModel::ResultTableModel(QObject* parent)
    : QAbstractTableModel(parent), columns_(ResultColumns(table_)) {}

void ResultTableModel::SetTable(ResultTable table) {
    beginResetModel();
    table_ = std::move(table);
    columns_ = ResultColumns(table_);
    endResetModel();
}

void ResultTableModel::Clear() {
    beginResetModel();
    // Columns stay as they were, so the header remains while the rows go.
    table_.rows.clear();
    endResetModel();
}

ResultColumn ResultTableModel::ColumnAt(int column) const {
    // at throws for an out-of-range column; data and headerData check the range before calling.
    return columns_.at(std::size_t(column));
}

QString ResultTableModel::TabSeparated() const {
    return FromStd(ResultTableTabSeparated(table_));
}

QString ResultTableModel::UnroundedTabSeparated() const {
    QString text = Titles(columns_);
    for (const ResultRow& row : table_.rows) {
        QStringList cells;
        for (const ResultColumn column : columns_) {
            const ResultCell* cell = NumberCell(row, column);
            if (cell == nullptr) {
                cells.append(FromStd(ResultCellText(row, column)));
            } else {
                // A number column's cell of any other kind becomes an empty field, not its display
                // text.
                cells.append(cell->kind == ResultCell::Kind::Number ? Unrounded(cell->value)
                                                                    : QString());
            }
        }
        text += cells.join(QLatin1Char('\t')) + QLatin1Char('\n');
    }
    return text;
}

int ResultTableModel::rowCount(const QModelIndex& parent) const {
    // A table has no children, so any valid parent has no rows; the same holds for columns below.
    return parent.isValid() ? 0 : int(table_.rows.size());
}

int ResultTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(columns_.size());
}

QVariant ResultTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) {
        return {};
    }
    const ResultColumn column = ColumnAt(index.column());
    if (role == Qt::DisplayRole) {
        return FromStd(ResultCellText(table_.rows[std::size_t(index.row())], column));
    }
    if (role == Qt::TextAlignmentRole) {
        // Number columns are right-aligned, all others left; both vertically centred.
        return int(IsNumberColumn(column) ? Qt::AlignRight | Qt::AlignVCenter
                                          : Qt::AlignLeft | Qt::AlignVCenter);
    }
    return {};
}

QVariant ResultTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Vertical headers and sections outside the columns fall back to the base class.
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    const ResultColumn column = ColumnAt(section);
    if (role == Qt::DisplayRole) {
        return FromStd(ResultColumnTitle(column));
    }
    if (role == Qt::TextAlignmentRole && IsNumberColumn(column)) {
        return int(Qt::AlignRight | Qt::AlignVCenter);
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

}  // namespace kelvara::ui
