/*
 * Carries out the random-event test's shared events and keeps the run's record. Four recorders
 * replace the message box, beep, print dialog and file dialogs, and all of them write to one
 * shared Encounters log. A window's checks can then compare those counts before and after a step.
 * Each event helper first sets the run's step text and then brings the window in front with
 * InFront. If the window does not become active, the helper records a fault and sends nothing.
 * Otherwise it sends keys or clicks to the window's QWindow handle, and Settle drains posted
 * events and deletions afterwards.
 */
#include "RandomEvents.h"

#include <QApplication>
#include <QLineEdit>
#include <QPrinter>
#include <QTest>
#include <QWindow>

#include <algorithm>

#include "kelvara/menu/Menu.h"
#include "kelvara/menu/MenuItem.h"
#include "kelvara/ui/WindowAccessors.h"

namespace kelvara::testing {

namespace {

class MessageRecorder : public ui::MessageBoxSeam {
  public:
    explicit MessageRecorder(std::shared_ptr<Encounters> log) : log_(std::move(log)) {}
    void ShowMessage(QWidget*, const QString& sentence) override {
        log_->messages.append(sentence);
    }

  private:
    std::shared_ptr<Encounters> log_;
};

class BeepRecorder : public ui::BeepSeam {
  public:
    explicit BeepRecorder(std::shared_ptr<Encounters> log) : log_(std::move(log)) {}
    void Beep() override { ++log_->beeps; }

  private:
    std::shared_ptr<Encounters> log_;
};

class CancelledPrintDialog : public ui::PrintDialogSeam {
  public:
    explicit CancelledPrintDialog(std::shared_ptr<Encounters> log) : log_(std::move(log)) {}
    // Counts the request in printDialogs and answers with a null printer.
    std::unique_ptr<QPrinter> AskForPrinter() override {
        ++log_->printDialogs;
        return nullptr;
    }

  private:
    std::shared_ptr<Encounters> log_;
};

class CancelledFileDialog : public ui::FileDialogSeam {
  public:
    explicit CancelledFileDialog(std::shared_ptr<Encounters> log) : log_(std::move(log)) {}
    // The open and save requests both count into the one fileDialogs field and answer with an
    // empty path.
    QString AskOpenPath(QWidget*, const QString&, const QStringList&) override {
        ++log_->fileDialogs;
        return {};
    }
    QString AskSavePath(QWidget*, const QString&, const QStringList&, const QStringList&) override {
        ++log_->fileDialogs;
        return {};
    }

  private:
    std::shared_ptr<Encounters> log_;
};

// Upper-cases the character and uses its code as the key, so 'a' (0x61) becomes 0x41, Qt::Key_A,
// and a digit keeps its own code.
Qt::Key KeyOfCharacter(QChar ch) {
    return Qt::Key(ch.toUpper().unicode());
}

}  // namespace

// A linear search keeps the tally in the order windows were first seen; an unknown window joins
// with a count of 1.
void EventRun::Count(const QString& window) {
    for (auto& entry : tally_) {
        if (entry.first == window) {
            ++entry.second;
            return;
        }
    }
    tally_.append({window, 1});
}

// Unlike Count, leaves an existing entry's count untouched and adds a new one at 0, so a window
// with no events still shows in Tally.
void EventRun::Name(const QString& window) {
    for (const auto& entry : std::as_const(tally_)) {
        if (entry.first == window) {
            return;
        }
    }
    tally_.append({window, 0});
}

// Joins the entries in order, e.g. ("Control", 3) then ("Help", 0) gives "Control 3, Help 0".
QString EventRun::Tally() const {
    QStringList parts;
    for (const auto& [window, count] : tally_) {
        parts.append(QStringLiteral("%1 %2").arg(window).arg(count));
    }
    return parts.join(QStringLiteral(", "));
}

void EventRun::ClearTally() {
    tally_.clear();
}

// The seams take ownership of each recorder, while all four share the one log.
void InstallRecorders(ui::UserSeams& seams, const std::shared_ptr<Encounters>& log) {
    seams.SetMessageBox(std::make_unique<MessageRecorder>(log));
    seams.SetBeeper(std::make_unique<BeepRecorder>(log));
    seams.SetPrintDialog(std::make_unique<CancelledPrintDialog>(log));
    seams.SetFileDialog(std::make_unique<CancelledFileDialog>(log));
}

// Matches objectName, not the title, and can return several windows of one name; OpenWindowOf
// takes the first.
QList<QWidget*> WindowsNamed(const char* name) {
    QList<QWidget*> found;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->objectName() == QLatin1String(name)) {
            found.append(window);
        }
    }
    return found;
}

// Waits up to 1000 ms for activation, processing events meanwhile; on false, callers record a
// fault and skip the event.
bool InFront(QWidget* window) {
    ShowInFront(window);
    return QTest::qWaitFor([window] { return window->isActiveWindow(); }, 1000);
}

void ChooseMenuItem(const char* itemName) {
    Menu& menu = Menu::Shared();
    menu.EnableMenuItems();
    menu.Choose(menu.Item(QLatin1String(itemName)));
}

void PressRandomKey(EventRun& run, QWidget* window, Dice& dice) {
    const KeyPress press = RandomKeyPress(dice);
    // The step text is set before the front check, so a fault reports which key was meant.
    run.Step(Describe(press) + QStringLiteral(" to ") + window->windowTitle());
    if (!InFront(window)) {
        run.Fault(window->windowTitle() + QStringLiteral(" did not come to the front"));
        return;
    }
    // Sent to the QWindow rather than to a widget, so the application routes it as it would a
    // platform key.
    QTest::sendKeyEvent(QTest::Click, window->windowHandle(), press.key, press.text,
                        press.modifiers);
}

void ClickRandomly(EventRun& run, QWidget* window, const QList<QWidget*>& controls, Dice& dice) {
    // max(1, ...) keeps each bound at least 1 for a widget with no width or height.
    QPoint at(int(dice.Below(std::uint32_t(std::max(1, window->width())))),
              int(dice.Below(std::uint32_t(std::max(1, window->height())))));
    // If controls are given, 70% of clicks are redrawn inside a random control and mapped to
    // window coordinates, e.g. (5, 3) in a control at (100, 40) becomes (105, 43).
    if (!controls.isEmpty() && dice.Percent(70)) {
        QWidget* control = controls[int(dice.Below(std::uint32_t(controls.size())))];
        const QRect area = control->rect();
        at = control->mapTo(window,
                            QPoint(int(dice.Below(std::uint32_t(std::max(1, area.width())))),
                                   int(dice.Below(std::uint32_t(std::max(1, area.height()))))));
    }
    // Three of the five entries are the left button, so left clicks outnumber the others.
    static const Qt::MouseButton buttons[] = {Qt::LeftButton, Qt::LeftButton, Qt::LeftButton,
                                              Qt::RightButton, Qt::MiddleButton};
    const Qt::MouseButton button = dice.Pick(buttons);
    const bool twice = dice.Percent(10);
    run.Step(QStringLiteral("%1click of button %2 at (%3, %4) in %5")
                 .arg(twice ? QStringLiteral("double ") : QString())
                 .arg(int(button))
                 .arg(at.x())
                 .arg(at.y())
                 .arg(window->windowTitle()));
    if (!InFront(window)) {
        run.Fault(window->windowTitle() + QStringLiteral(" did not come to the front"));
        return;
    }
    if (twice) {
        QTest::mouseDClick(window->windowHandle(), button, Qt::NoModifier, at);
    } else {
        QTest::mouseClick(window->windowHandle(), button, Qt::NoModifier, at);
    }
}

void TypeIntoField(EventRun& run, QWidget* window, QLineEdit* field, const QString& text,
                   Dice& dice) {
    run.Step(QStringLiteral("type \"") + Describe(text) + QStringLiteral("\" into ") +
             field->objectName() + QStringLiteral(" of ") + window->windowTitle());
    if (!InFront(window)) {
        run.Fault(window->windowTitle() + QStringLiteral(" did not come to the front"));
        return;
    }
    // Focus is given directly, not by a click; 70% of the time the old text is selected, so typing
    // replaces it.
    field->setFocus(Qt::OtherFocusReason);
    if (dice.Percent(70)) {
        field->selectAll();
    }
    // The QPointer turns null if a typed key deletes the window, so the loop stops before using
    // it.
    const QPointer<QWidget> alive(window);
    for (const QChar ch : text) {
        if (!alive || !field->hasFocus()) {
            return;  // a key closed the window or moved the focus away
        }
        QTest::sendKeyEvent(QTest::Click, window->windowHandle(), KeyOfCharacter(ch), QString(ch),
                            Qt::NoModifier);
    }
}

QString RandomPercentText(Dice& dice) {
    // Cases 0 to 2 give 1 to 99; case 3 gives a decimal such as 42.357; case 4 gives 0 to 119 with
    // a percent sign; case 7 gives 80.0 to 99.9.
    switch (dice.Below(8)) {
        case 0:
        case 1:
        case 2:
            return QString::number(1 + dice.Below(99));
        case 3:
            return QStringLiteral("%1.%2").arg(dice.Below(100)).arg(dice.Below(1000));
        case 4:
            return QStringLiteral("%1%").arg(dice.Below(120));
        case 5: {
            static const char* const awkward[] = {"",    "0",    "100", "-5",     "101",   "1e2",
                                                  "nan", "50,5", "%",   "99.999", "0.001", "x"};
            return QString::fromUtf8(dice.Pick(awkward));
        }
        case 6:
            return RandomCharacter(dice);
        default:
            return QString::number(80 + dice.Below(20)) + QStringLiteral(".") +
                   QString::number(dice.Below(10));
    }
}

QString RandomCountText(Dice& dice) {
    // Half the draws give 0 to 199, one in six gives 0 to 4, and the rest give an awkward text or
    // a single random character.
    switch (dice.Below(6)) {
        case 0:
        case 1:
        case 2:
            return QString::number(dice.Below(200));
        case 3:
            return QString::number(dice.Below(5));
        case 4: {
            static const char* const awkward[] = {"",  "-1",  "1.5",   "1e9", "99999999999",
                                                  "x", " 7 ", "1e400", "0",   "2,5"};
            return QString::fromUtf8(dice.Pick(awkward));
        }
        default:
            return RandomCharacter(dice);
    }
}

void CloseWindow(EventRun& run, QWidget* window, Dice& dice) {
    // Half the time close() is called without bringing the window in front; Escape needs the
    // window active.
    if (dice.Percent(50)) {
        run.Step(QStringLiteral("close ") + window->windowTitle());
        window->close();
        return;
    }
    run.Step(QStringLiteral("Escape in ") + window->windowTitle());
    if (!InFront(window)) {
        run.Fault(window->windowTitle() + QStringLiteral(" did not come to the front"));
        return;
    }
    QTest::sendKeyEvent(QTest::Click, window->windowHandle(), Qt::Key_Escape,
                        QStringLiteral("\x1b"), Qt::NoModifier);
}

void Settle() {
    // Posted events run first; the bound of 8 ends the loop if closing one popup opens another;
    // DeferredDelete then removes objects queued for deletion.
    QCoreApplication::processEvents();
    for (int i = 0; i < 8 && QApplication::activePopupWidget(); ++i) {
        QApplication::activePopupWidget()->close();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

void Watchdog::Check(EventRun& run, const QString& window, bool working,
                     std::chrono::milliseconds limit) {
    // No fault unless the window is working and Input has started the clock; e.g. with a 2000 ms
    // limit, the first check after 2 s of work since the last input faults.
    if (!working || !since_.isValid()) {
        return;
    }
    if (since_.elapsed() > limit.count()) {
        run.Fault(QStringLiteral("%1 has been working for %2 ms since its last input")
                      .arg(window)
                      .arg(since_.elapsed()));
    }
}

}  // namespace kelvara::testing
