// The intervals window: the 95% confidence intervals of the last calculation
// in a table, the table's cells above it and a Copy command that puts the
// table on the clipboard as tab-separated text. It follows the calculation
// store: a new Calculate refills it, an emptied results area leaves it
// saying that there is no calculation. It has no menu bar and blocks nothing;
// Escape closes it (the program's keys, Ctrl+Q, F1 and the menus' Alt keys,
// come from ApplicationKeys).
#pragma once

#include <QWidget>

#include "kelvara/ui/WindowServices.h"

class QAction;
class QLabel;
class QPushButton;
class QTableView;

namespace kelvara::ui {

class IntervalTableModel;

class IntervalsWnd : public QWidget {
    Q_OBJECT

  public:
    // The name by which the single-instance accessor finds the window.
    static constexpr char kWindowName[] = "IntervalsWnd.IntervalsWnd";

    // Builds the window and shows it. Reach it through kelvara::IntervalsWnd().
    explicit IntervalsWnd(const WindowServices& services, QWidget* parent = nullptr);

    QLabel* CaptionTxt() const { return captionTxt_; }
    QTableView* IntervalsTbl() const { return intervalsTbl_; }
    IntervalTableModel* Model() const { return model_; }
    QPushButton* CopyBtn() const { return copyBtn_; }
    QAction* CopyAction() const { return copyAction_; }

    // Shows the intervals of the store's reported table, or says there is
    // no calculation.
    void Refresh();
    // Puts the whole table on the clipboard as tab-separated text.
    void CopyBtn_Action();

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void Layout();
    void CreateControls();

    CalculationStore& store_;
    QLabel* captionTxt_ = nullptr;
    QTableView* intervalsTbl_ = nullptr;
    IntervalTableModel* model_ = nullptr;
    QPushButton* copyBtn_ = nullptr;
    QAction* copyAction_ = nullptr;
};

}  // namespace kelvara::ui
