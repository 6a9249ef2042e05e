// A result table of the engine as a Qt table model: the table's columns with
// their titles, each cell the text the engine writes for it (so a number
// reads as it does on the command line), numbers aligned to the right. The
// intervals window and the post-test window show their tables through it.
#pragma once

#include <QAbstractTableModel>
#include <QString>

#include <vector>

#include "kelvara/result_table.h"

namespace kelvara::ui {

class ResultTableModel : public QAbstractTableModel {
    Q_OBJECT

  public:
    explicit ResultTableModel(QObject* parent = nullptr);

    // Replaces the table, its columns and every row.
    void SetTable(ResultTable table);
    // No rows; the columns stay.
    void Clear();
    const ResultTable& Table() const { return table_; }

    // The column of a model column.
    ResultColumn ColumnAt(int column) const;

    // The table as tab-separated text, as shown: the column titles, then one
    // line per row, every line closed by LF.
    QString TabSeparated() const;
    // The same with every number unrounded, the shortest text that reads back
    // as the same double (empty when not finite), and no text in the number
    // columns: for copying the numbers into another program.
    QString UnroundedTabSeparated() const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

  private:
    ResultTable table_;
    std::vector<ResultColumn> columns_;
};

}  // namespace kelvara::ui
