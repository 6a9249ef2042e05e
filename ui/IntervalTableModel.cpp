/*
 * Presents a list of interval rows as a read-only six-column Qt table and as tab-separated text.
 * SetRows replaces the whole list inside a model reset, so attached views reread everything. Both
 * data and TabSeparated go through CellText, so a copy holds the same strings the view shows. The
 * three numeric columns are formatted with the Fixed4 pattern and right-aligned.
 */
#include "kelvara/ui/IntervalTableModel.h"

#include <string>
#include <string_view>

#include "kelvara/number_format.h"

namespace kelvara::ui {

namespace {

// Reads the view by its explicit length, so text that does not end in a null byte converts
// correctly.
QString FromStd(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

QString Number(double v) {
    return FromStd(FormatNumber(v, Pattern::Fixed4));
}

// Estimate, Lower and Upper are the numeric columns, right-aligned in both cells and headers.
bool IsNumberColumn(int column) {
    return column == IntervalTableModel::Estimate || column == IntervalTableModel::Lower ||
           column == IntervalTableModel::Upper;
}

// Why there is no interval, or how to read a number needed to treat whose
// interval holds infinity: from the NNT of benefit through infinity to the
// NNT of harm (its upper limit is minus the NNT of harm).
QString NoteText(const IntervalRow& row) {
    // An undefined row gives its reason. A row spanning no effect gives its lower limit and the
    // negated upper one: lower 12.5 and upper -8 read as Number(12.5) and Number(8).
    if (!row.defined) {
        return FromStd(NotDefinedNote(row.reason));
    }
    if (row.spansNoEffect) {
        return QStringLiteral("spans no effect: NNT(benefit) ") + Number(row.lower) +
               QStringLiteral(" to Inf to NNT(harm) ") + Number(-row.upper);
    }
    return QString();
}

}  // namespace

IntervalTableModel::IntervalTableModel(QObject* parent) : QAbstractTableModel(parent) {}

void IntervalTableModel::SetRows(std::vector<IntervalRow> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

QStringList IntervalTableModel::Headers() {
    return {tr("Statistic"), tr("Estimate"), tr("Lower"), tr("Upper"), tr("Method"), tr("Note")};
}

QString IntervalTableModel::CellText(const IntervalRow& row, int column) {
    switch (column) {
        case Statistic:
            return FromStd(row.label);
        case Estimate:
            return Number(row.estimate);
        case Lower:
            // An undefined row still shows its estimate but a dash for both limits.
            return row.defined ? Number(row.lower) : QStringLiteral("-");
        case Upper:
            return row.defined ? Number(row.upper) : QStringLiteral("-");
        case Method:
            return FromStd(row.method);
        case Note:
            return NoteText(row);
        default:
            return QString();
    }
}

QString IntervalTableModel::TabSeparated() const {
    QString text = Headers().join(QLatin1Char('\t')) + QLatin1Char('\n');
    for (const IntervalRow& row : rows_) {
        // Cells are joined by tabs, and every line, the header included, ends in a newline, so two
        // rows give three lines.
        for (int column = 0; column < ColumnCount; ++column) {
            if (column > 0) {
                text += QLatin1Char('\t');
            }
            text += CellText(row, column);
        }
        text += QLatin1Char('\n');
    }
    return text;
}

int IntervalTableModel::rowCount(const QModelIndex& parent) const {
    // The table is flat: any valid parent has no children.
    return parent.isValid() ? 0 : int(rows_.size());
}

int IntervalTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant IntervalTableModel::data(const QModelIndex& index, int role) const {
    // Rows past the end of the list give an empty variant instead of indexing out of range.
    if (!index.isValid() || index.row() >= int(rows_.size())) {
        return {};
    }
    if (role == Qt::DisplayRole) {
        return CellText(rows_[std::size_t(index.row())], index.column());
    }
    if (role == Qt::TextAlignmentRole) {
        return int(IsNumberColumn(index.column()) ? Qt::AlignRight | Qt::AlignVCenter
                                                  : Qt::AlignLeft | Qt::AlignVCenter);
    }
    return {};
}

QVariant IntervalTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Vertical headers and out-of-range sections fall back to the base class's defaults.
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    if (role == Qt::DisplayRole) {
        return Headers().at(section);
    }
    if (role == Qt::TextAlignmentRole && IsNumberColumn(section)) {
        return int(Qt::AlignRight | Qt::AlignVCenter);
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

}  // namespace kelvara::ui
