// The rows of the intervals window: one statistic a row, in report order,
// with its estimate, its 95% limits, the method and a note that says why an
// interval is not defined or that a number needed to treat spans no effect.
#pragma once

#include <QAbstractTableModel>
#include <QStringList>

#include <vector>

#include "kelvara/intervals.h"

namespace kelvara::ui {

class IntervalTableModel : public QAbstractTableModel {
    Q_OBJECT

  public:
    enum Column { Statistic, Estimate, Lower, Upper, Method, Note, ColumnCount };

    explicit IntervalTableModel(QObject* parent = nullptr);

    // Replaces every row.
    void SetRows(std::vector<IntervalRow> rows);
    const std::vector<IntervalRow>& Rows() const { return rows_; }

    // The column captions, left to right.
    static QStringList Headers();
    // The text of one cell of a row. The numbers have four decimals; the
    // limits of an interval that is not defined are "-".
    static QString CellText(const IntervalRow& row, int column);

    // The whole table as tab-separated text: the captions, then one line per
    // row, every line closed by LF.
    QString TabSeparated() const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

  private:
    std::vector<IntervalRow> rows_;
};

}  // namespace kelvara::ui
