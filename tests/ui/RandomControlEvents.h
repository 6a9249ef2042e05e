// Random events in the Control window and its description window: key
// presses of any character, pastes, clicks anywhere, Calculate, Clear, Print
// (dialog cancelled), the description window opened and closed.
//
// After every step the window must still stand, each cell must hold at most
// six characters, the results area must have been emptied by every cell
// change, every message must be one of the program's fixed sentences and the
// buttons' commands must have done what they do. As for a user, a key
// reaches only the active window: a key for the Control window brings it in
// front first.
#pragma once

#include <QObject>
#include <QPointer>

#include "RandomEvents.h"
#include "kelvara/ui/ControlWnd.h"

class QLabel;
class QPushButton;

namespace kelvara::ui {
class CellField;
}  // namespace kelvara::ui

namespace kelvara::testing {

class ControlEvents : public QObject, public WindowEvents {
    Q_OBJECT

  public:
    explicit ControlEvents(EventRun& run);

    QStringList Names() const override;
    void BeforeStep() override;
    void Step(Dice& dice) override;
    void Check() override;
    // Opens the Control window in front, as the program's start does.
    void Restart() override;

    ui::ControlWnd* Window() const { return window_; }
    int Calculations() const { return calculations_; }
    int CellChanges() const { return cellChanges_; }
    // The cells' texts and the results area, to compare runs of one seed.
    QStringList Outcome() const;

  private:
    QList<ui::CellField*> Cells() const;
    QList<QLabel*> Totals() const;
    QString Results() const;
    void Fault(const QString& what) { run_.Fault(what); }

    void WatchWindow();
    void CheckCalculate();
    void CheckPrint();
    void CheckClear();

    QWidget* KeyTarget(Dice& dice);
    void SendKey(const KeyPress& press);
    void PressKey(Dice& dice);
    void Paste(Dice& dice);
    void TypeDigits(Dice& dice);
    QPoint RandomPoint(Dice& dice);
    void Click(Dice& dice);
    void MoveMouse(Dice& dice);
    void PressButton(QPushButton* button);
    void OpenDescription();
    void CloseDescription(Dice& dice);

    static bool IsMenuKey(const KeyPress& press);

    QPointer<ui::ControlWnd> window_;
    int calculations_ = 0;
    int cellChanges_ = 0;

    // What the window held before the step and when Calculate or Print was
    // pressed.
    QStringList cellsBefore_;
    int calculationsBefore_ = 0;
    qsizetype messagesBefore_ = 0;
    qsizetype messagesAtPress_ = 0;
    int beepsAtPress_ = 0;
    int dialogsAtPress_ = 0;
    bool resultsEmptyAtPress_ = false;
};

}  // namespace kelvara::testing
