// The intervals window: the confidence intervals of the last calculation in
// a table, the table's cells above it, a choice of confidence level (90, 95,
// 99% or another) and of the interval of a proportion, and a Copy command
// that puts the table on the clipboard as tab-separated text. The table
// follows a new choice at once, made here or anywhere else, and the choice is
// kept in the user's settings for the next run. It follows the calculation
// store: a new Calculate refills it, an emptied results area leaves it saying
// that there is no calculation. It has no menu bar and blocks nothing; Escape
// closes it (the program's keys, Ctrl+Q, F1 and the menus' Alt keys, come
// from ApplicationKeys).
#pragma once

#include <QWidget>

#include "kelvara/intervals.h"
#include "kelvara/ui/WindowServices.h"

class QAction;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QTableView;

namespace kelvara::ui {

class AnalysisSettings;
class ResultTableModel;

class IntervalsWnd : public QWidget {
    Q_OBJECT

  public:
    // The name by which the single-instance accessor finds the window.
    static constexpr char kWindowName[] = "IntervalsWnd.IntervalsWnd";

    // Builds the window and shows it. Reach it through kelvara::IntervalsWindow().
    // The choice of level and method is the services' analysis settings.
    explicit IntervalsWnd(const WindowServices& services, QWidget* parent = nullptr);
    ~IntervalsWnd() override;

    QLabel* CaptionTxt() const { return captionTxt_; }
    QTableView* IntervalsTbl() const { return intervalsTbl_; }
    ResultTableModel* Model() const { return model_; }
    QPushButton* CopyBtn() const { return copyBtn_; }
    QAction* CopyAction() const { return copyAction_; }
    QComboBox* LevelBox() const { return levelBox_; }
    QDoubleSpinBox* LevelFld() const { return levelFld_; }
    QComboBox* MethodBox() const { return methodBox_; }
    QLabel* MethodTxt() const { return methodTxt_; }

    // The level and method the table shows.
    const IntervalOptions& Options() const { return options_; }

    // Shows the intervals of the store's reported table, or says there is
    // no calculation.
    void Refresh();
    // Puts the whole table on the clipboard as tab-separated text, after a
    // line with the window's title and the line under it.
    void CopyBtn_Action();
    // A level chosen from the list, or "Other", which takes the field's value.
    void LevelBox_Change();
    // A value typed or stepped for "Other".
    void LevelFld_Change();
    // A proportion method chosen.
    void MethodBox_Change();

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void Layout();
    void CreateControls();
    QLayout* CreateChoiceControls();
    // Shows options_ in the choice controls without acting on it.
    void ShowChoice();
    // Takes a new choice: keeps it in the settings, which show it here.
    void Choose(const IntervalOptions& options);
    // The settings changed, here or elsewhere: shows their choice.
    void Settings_Change();
    // "95% Confidence Intervals", and the proportion method after it unless
    // it is Wilson's.
    QString Title() const;

    CalculationStore& store_;
    AnalysisSettings& settings_;
    IntervalOptions options_;
    bool levelIsOther_ = false;  // the level comes from the field, not the list
    bool choosing_ = false;      // a choice made in this window is being kept
    QLabel* captionTxt_ = nullptr;
    QComboBox* levelBox_ = nullptr;
    QDoubleSpinBox* levelFld_ = nullptr;
    QComboBox* methodBox_ = nullptr;
    QLabel* methodTxt_ = nullptr;
    QTableView* intervalsTbl_ = nullptr;
    ResultTableModel* model_ = nullptr;
    QPushButton* copyBtn_ = nullptr;
    QAction* copyAction_ = nullptr;
};

}  // namespace kelvara::ui
