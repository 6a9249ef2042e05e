/*
 * Shows patient text as a table: rows are the lines after the header line, and columns are the
 * header's names. Lines that failed to read are tinted. SetText swaps the indexed text and drops
 * the errors and the cached split. SetErrors then marks lines by number and signals a full
 * repaint. Row r is line headerLine + 1 + r. Lines are split as CSV only when shown, and the last
 * split row is kept so its cells are not split again.
 */
#include "kelvara/ui/PatientTableModel.h"

#include <QBrush>
#include <QColor>

#include <algorithm>
#include <limits>
#include <utility>

#include "kelvara/csv.h"
#include "kelvara/number_format.h"

namespace kelvara::ui {

namespace {

// The tint of a line not read, and of its faulty cell.
const QColor kBadRowColour{255, 226, 226};
const QColor kBadCellColour{255, 170, 170};

QString FromStd(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

}  // namespace

PatientTableModel::PatientTableModel(QObject* parent)
    : QAbstractTableModel(parent), text_(IndexPatientText({})) {}

void PatientTableModel::SetText(std::shared_ptr<const PatientText> text) {
    beginResetModel();
    // A null text becomes an empty index, so text_ is never null for the other methods.
    text_ = text ? std::move(text) : IndexPatientText({});
    errors_.clear();
    splitRow_ = -1;
    endResetModel();
}

void PatientTableModel::SetErrors(const std::vector<RocReadError>& errors) {
    errors_.clear();
    for (const RocReadError& error : errors) {
        errors_.emplace(error.line, error);  // the first of a line
    }
    if (rowCount() > 0 && columnCount() > 0) {
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    }
    // The vertical headers are announced as well, with a range of 0 to 0 when there are no rows.
    emit headerDataChanged(Qt::Vertical, 0, std::max(rowCount() - 1, 0));
}

std::size_t PatientTableModel::LineOfRow(int row) const {
    return text_->headerLine + 1 + std::size_t(row);
}

int PatientTableModel::RowOfLine(std::size_t line) const {
    if (line <= text_->headerLine || line > text_->LineCount()) {
        return -1;
    }
    return int(line - text_->headerLine - 1);
}

QString PatientTableModel::RowMessage(int row) const {
    const auto error = errors_.find(LineOfRow(row));
    return error == errors_.end() ? QString() : FromStd(RocReadErrorText(error->second));
}

int PatientTableModel::rowCount(const QModelIndex& parent) const {
    // A headerLine of 0 shows no rows at all.
    if (parent.isValid() || text_->headerLine == 0) {
        return 0;
    }
    const std::size_t rows = text_->LineCount() - text_->headerLine;
    // The count is capped at the largest int, so a very long text cannot overflow the row count.
    return int(std::min<std::size_t>(rows, std::numeric_limits<int>::max()));
}

int PatientTableModel::columnCount(const QModelIndex& parent) const {
    // There is always at least one column, so lines still show when there are no names.
    return parent.isValid() ? 0 : std::max(int(text_->names.size()), 1);
}

const std::vector<std::string>& PatientTableModel::FieldsOfRow(int row) const {
    // The cache is reused only for the same row. SetText resets splitRow_ to -1, so a new text
    // never shows old fields.
    if (row != splitRow_) {
        splitRow_ = row;
        const std::string_view line = text_->Line(LineOfRow(row));
        // A non-empty return from SplitCsvLine leaves the line unsplit, and the raw line fills the
        // first column alone.
        if (!SplitCsvLine(line, splitFields_).empty()) {
            splitFields_.assign(1, std::string(line));  // no CSV line: shown whole
        }
    }
    return splitFields_;
}

QVariant PatientTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const auto error = errors_.find(LineOfRow(index.row()));
    const bool bad = error != errors_.end();
    switch (role) {
        case Qt::DisplayRole: {
            const std::vector<std::string>& fields = FieldsOfRow(index.row());
            // Columns beyond the line's own fields show empty.
            return std::size_t(index.column()) < fields.size()
                       ? FromStd(fields[std::size_t(index.column())])
                       : QString();
        }
        case Qt::ToolTipRole:
            return bad ? FromStd(RocReadErrorText(error->second)) : QVariant();
        case Qt::BackgroundRole: {
            if (!bad) {
                return {};
            }
            const std::size_t column = std::size_t(index.column());
            // Only the cell under the error's named column gets the darker tint. An error without
            // a column, or with an unknown one, tints the whole row lighter.
            const bool cell = column < text_->names.size() && !error->second.column.empty() &&
                              text_->names[column] == error->second.column;
            return QBrush(cell ? kBadCellColour : kBadRowColour);
        }
        default:
            return {};
    }
}

QVariant PatientTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Vertical) {
        if (role == Qt::DisplayRole) {
            // The vertical header shows each row's line number in the text, so it matches the
            // error messages.
            return QString::number(LineOfRow(section));
        }
        if (role == Qt::ToolTipRole) {
            return tr("Line %1 of the text").arg(LineOfRow(section));
        }
        return {};
    }
    if (role != Qt::DisplayRole) {
        return {};
    }
    if (std::size_t(section) < text_->names.size()) {
        return FromStd(text_->names[std::size_t(section)]);
    }
    // With no names, the single column is titled Line.
    return section == 0 ? tr("Line") : QVariant();
}

}  // namespace kelvara::ui
