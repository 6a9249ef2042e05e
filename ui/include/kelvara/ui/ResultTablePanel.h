// One result table of the engine with its heading and the line that says
// how its numbers were formed, above the table's rows (shown through
// ResultTableModel). The paired window shows its three tables in these.
#pragma once

#include <QWidget>

#include "kelvara/result_table.h"

class QLabel;
class QTableView;

namespace kelvara::ui {

class ResultTableModel;

class ResultTablePanel : public QWidget {
    Q_OBJECT

  public:
    // `accessibleName` names the table for a screen reader.
    explicit ResultTablePanel(const QString& accessibleName, QWidget* parent = nullptr);

    // Shows the table: its heading, its conditions and its rows.
    void SetTable(ResultTable table);
    // No heading, no conditions, no rows.
    void Clear();

    QLabel* HeadingTxt() const { return headingTxt_; }
    QLabel* ConditionsTxt() const { return conditionsTxt_; }
    QTableView* View() const { return view_; }
    ResultTableModel* Model() const { return model_; }

  private:
    QLabel* headingTxt_ = nullptr;
    QLabel* conditionsTxt_ = nullptr;
    QTableView* view_ = nullptr;
    ResultTableModel* model_ = nullptr;
};

}  // namespace kelvara::ui
