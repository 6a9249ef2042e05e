// What the random-event test's windows share: the run (the window services,
// what the person at the screen would have met, the faults of the current
// step and how many events each window received), the recorders in place of
// the dialogs, and the events any window can receive (a key as the platform
// delivers it, a click, text typed into a field, the window closed).
//
// Each window of the Window menu has a WindowEvents: one random event in that
// window (opening it first when it is not open), and the checks that must
// hold after every step. The test keeps a table of them; a new window joins
// with one entry there.
#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <chrono>
#include <memory>

#include "RandomInput.h"
#include "kelvara/ui/UserSeams.h"
#include "kelvara/ui/WindowServices.h"

class QLineEdit;

namespace kelvara::testing {

// What the person at the screen would have met.
struct Encounters {
    QStringList messages;
    int beeps = 0;
    int printDialogs = 0;
    int fileDialogs = 0;
    int quits = 0;  // Quit chosen, by the menu or Ctrl+Q
};

// One run of random events.
class EventRun {
  public:
    EventRun(const ui::WindowServices& services, std::shared_ptr<Encounters> log)
        : services_(services), log_(std::move(log)) {}

    const ui::WindowServices& Services() const { return services_; }
    Encounters& Log() { return *log_; }

    // What the current step does, for the failure message.
    void Step(const QString& what) { step_ = what; }
    const QString& StepText() const { return step_; }
    void Fault(const QString& what) { faults_.append(what); }
    const QStringList& Faults() const { return faults_; }
    void ClearFaults() { faults_.clear(); }

    // One more event for the window of that name.
    void Count(const QString& window);
    // The window is named in the tally, with no event yet if it had none.
    void Name(const QString& window);
    // "Control 3120, Pool Studies 2411, …", in the order the windows were
    // first named (Name() of every entry is named when the run starts).
    QString Tally() const;
    void ClearTally();

  private:
    const ui::WindowServices& services_;
    std::shared_ptr<Encounters> log_;
    QString step_;
    QStringList faults_;
    QList<QPair<QString, int>> tally_;
};

// One window of the Window menu (with the windows it opens) under random
// events.
class WindowEvents {
  public:
    explicit WindowEvents(EventRun& run) : run_(run) {}
    virtual ~WindowEvents() = default;
    WindowEvents(const WindowEvents&) = delete;
    WindowEvents& operator=(const WindowEvents&) = delete;

    // The names in the per-seed line: the window's, then those it opens.
    virtual QStringList Names() const = 0;
    // Before every step (whichever window it is for).
    virtual void BeforeStep() {}
    // One event in the window, opening it first when it is not open.
    virtual void Step(Dice& dice) = 0;
    // What must hold after every step.
    virtual void Check() = 0;
    // The window is open and computing what it is to show.
    virtual bool Working() const { return false; }
    // A fresh start (after Quit, or between runs): no window open.
    virtual void Restart() {}

  protected:
    EventRun& run_;
};

// The recorders in place of the message box, the beep, the printer dialog
// (always cancelled) and the file dialogs (always cancelled).
void InstallRecorders(ui::UserSeams& seams, const std::shared_ptr<Encounters>& log);

// The top-level widgets of that window name.
QList<QWidget*> WindowsNamed(const char* name);
template <typename Window>
Window* OpenWindowOf() {
    const QList<QWidget*> open = WindowsNamed(Window::kWindowName);
    return open.isEmpty() ? nullptr : qobject_cast<Window*>(open.first());
}

// Brings the window in front; false when it did not become active.
bool InFront(QWidget* window);

// Opens a window by its item of the Window menu.
void ChooseMenuItem(const char* itemName);

// A key, as the platform delivers it to the window in front: shortcuts
// first, then the focused widget. Any key, Ctrl+Q among them.
void PressRandomKey(EventRun& run, QWidget* window, Dice& dice);
// A click or double click of any button anywhere in `window`, or on one of
// `controls`.
void ClickRandomly(EventRun& run, QWidget* window, const QList<QWidget*>& controls, Dice& dice);
// Text typed key by key into a field of `window` (given the focus first),
// its old text selected or not.
void TypeIntoField(EventRun& run, QWidget* window, QLineEdit* field, const QString& text,
                   Dice& dice);
// A number as a user may type it into a percentage field: in range, out of
// it, with a percent sign, a decimal comma, or no number at all.
QString RandomPercentText(Dice& dice);
// A count as typed into a table: small, huge, negative, decimal or no number.
QString RandomCountText(Dice& dice);
// The window closed: by its close button, or by Escape.
void CloseWindow(EventRun& run, QWidget* window, Dice& dice);

// Lets the step's posted events run, closes popups, deletes what was closed.
void Settle();

// Fails the run when a window stays working longer than a limit after its
// last input (the clock restarts with each new input).
class Watchdog {
  public:
    // Restarts the clock: the window received new input.
    void Input() { since_.start(); }
    // A fault when `working` has lasted past `limit` since the last input.
    void Check(EventRun& run, const QString& window, bool working, std::chrono::milliseconds limit);

  private:
    QElapsedTimer since_;
};

}  // namespace kelvara::testing
