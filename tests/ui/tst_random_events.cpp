// Random events in the real Control window: from a seed, thousands of key
// presses of any character, pastes, clicks anywhere, Calculate, Clear, Print
// (dialog cancelled), the description window opened and closed, and the
// intervals window opened (from the results area or the Window's accessor),
// keys pressed in it (Escape and the program's keys among them), Copy and
// closing. After every step the window must still stand, each cell must hold
// at most six characters, the results area must have been emptied by every
// cell change, every message must be one of the program's fixed sentences,
// the buttons' commands must have done what they do, at most one intervals
// window may be open and it must show the store's calculation, Escape must
// close it, Copy must put exactly its table on the clipboard, and no modal
// window may have come up. As for a user, a key reaches only the active
// window: a key for the Control window brings it in front first.
//
// The seed is fixed, so a failure can be replayed; KELVARA_RANDOM_SEED adds a
// run with a second seed, and KELVARA_RANDOM_EVENTS sets the number of events
// per run (10,000 by default). run-random-events.sh runs many seeds in a row.
#include <QApplication>
#include <QClipboard>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPrinter>
#include <QPushButton>
#include <QTextEdit>
#include <QtTest>

#include <cstdint>
#include <memory>
#include <random>
#include <string>

#include "RandomInput.h"
#include "UiTest.h"
#include "kelvara/contingency_table.h"
#include "kelvara/menu/Menu.h"
#include "kelvara/menu/MenuItem.h"
#include "kelvara/number_format.h"
#include "kelvara/report.h"
#include "kelvara/ui/AboutWnd.h"
#include "kelvara/ui/CalculationStore.h"
#include "kelvara/ui/CellField.h"
#include "kelvara/ui/ControlWnd.h"
#include "kelvara/ui/DescriptionWnd.h"
#include "kelvara/ui/IntervalsWnd.h"
#include "kelvara/ui/PictureCanvas.h"
#include "kelvara/ui/ResultTableModel.h"
#include "kelvara/ui/UserSeams.h"
#include "kelvara/ui/WindowAccessors.h"

using kelvara::testing::Describe;
using kelvara::testing::Dice;
using kelvara::testing::KeyPress;
using kelvara::ui::CellField;
using kelvara::ui::ControlWnd;
using kelvara::ui::IntervalsWnd;

namespace {

constexpr std::uint64_t kFixedSeed = 0x4b656c76617261;  // "Kelvara"
constexpr int kDefaultEvents = 10000;

QString FromStd(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// The sentences the Control window may show.
QStringList FixedSentences() {
    return {FromStd(kelvara::kMsgNoData),       FromStd(kelvara::kMsgRow1Zero),
            FromStd(kelvara::kMsgRow2Zero),     FromStd(kelvara::kMsgCol1Zero),
            FromStd(kelvara::kMsgCol2Zero),     FromStd(kelvara::kMsgZeroCell),
            QStringLiteral("Nothing to print.")};
}

// What the person at the screen would have met.
struct Encounters {
    QStringList messages;
    int beeps = 0;
    int printDialogs = 0;
};

class MessageRecorder : public kelvara::ui::MessageBoxSeam {
  public:
    explicit MessageRecorder(std::shared_ptr<Encounters> log) : log_(std::move(log)) {}
    void ShowMessage(QWidget*, const QString& sentence) override {
        log_->messages.append(sentence);
    }

  private:
    std::shared_ptr<Encounters> log_;
};

class BeepRecorder : public kelvara::ui::BeepSeam {
  public:
    explicit BeepRecorder(std::shared_ptr<Encounters> log) : log_(std::move(log)) {}
    void Beep() override { ++log_->beeps; }

  private:
    std::shared_ptr<Encounters> log_;
};

// The printer dialog, always cancelled.
class CancelledPrintDialog : public kelvara::ui::PrintDialogSeam {
  public:
    explicit CancelledPrintDialog(std::shared_ptr<Encounters> log) : log_(std::move(log)) {}
    std::unique_ptr<QPrinter> AskForPrinter() override {
        ++log_->printDialogs;
        return nullptr;
    }

  private:
    std::shared_ptr<Encounters> log_;
};

}  // namespace

class RandomEventsTest : public QObject {
    Q_OBJECT

  public:
    explicit RandomEventsTest(const kelvara::ui::WindowServices& services) : services_(services) {}

  private:
    const kelvara::ui::WindowServices services_;
    QPointer<ControlWnd> window_;
    std::shared_ptr<Encounters> log_;
    QStringList faults_;  // what went wrong during the current step
    QString step_;        // the current step, for the failure message
    int quitsChosen_ = 0;
    int popups_ = 0;
    int calculations_ = 0;
    int cellChanges_ = 0;
    int intervalsOpened_ = 0;
    int intervalsCopies_ = 0;

    // What the window showed when Calculate or Print was pressed.
    qsizetype messagesAtPress_ = 0;
    int beepsAtPress_ = 0;
    int dialogsAtPress_ = 0;
    bool resultsEmptyAtPress_ = false;

    QList<CellField*> Cells() const {
        return {window_->EditFlda(), window_->EditFldb(), window_->EditFldc(), window_->EditFldd()};
    }
    QList<QLabel*> Totals() const {
        return {window_->Row1(), window_->Row2(), window_->Column1(), window_->Column2(),
                window_->Total1()};
    }
    QString Results() const { return window_->ResultsFld()->toPlainText(); }
    void Fault(const QString& what) { faults_.append(what); }

    static QList<QWidget*> WindowsNamed(const char* name) {
        QList<QWidget*> found;
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window->objectName() == QLatin1String(name)) {
                found.append(window);
            }
        }
        return found;
    }

    // --- Popups ----------------------------------------------------------------

    // A popup (a menu of the bar, a context menu, the scroll bar's menu that
    // runs its own event loop) is closed as soon as events are next
    // processed, before anything else is chosen in it: the events go on with
    // the window, and each seed still gives the same run.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            auto* widget = qobject_cast<QWidget*>(watched);
            if (widget && widget->windowType() == Qt::Popup) {
                ++popups_;
                const QPointer<QWidget> popup(widget);
                QMetaObject::invokeMethod(
                    widget,
                    [popup] {
                        if (popup) {
                            popup->close();
                        }
                    },
                    Qt::QueuedConnection);
            }
        }
        return QObject::eventFilter(watched, event);
    }

    // --- Watching the window's commands ------------------------------------

    void WatchWindow() {
        for (CellField* cell : Cells()) {
            // Connected after the window's own handler, so this runs right
            // after the window has seen the change.
            connect(cell, &QLineEdit::textChanged, this, [this, cell](const QString& text) {
                ++cellChanges_;
                if (!Results().isEmpty()) {
                    Fault(cell->objectName() + QStringLiteral(" changed to \"") + Describe(text) +
                          QStringLiteral("\" but the results area still holds \"") +
                          Describe(Results()) + QLatin1Char('"'));
                }
                if (text.size() > CellField::kMaxCharacters) {
                    Fault(cell->objectName() + QStringLiteral(" took \"") + Describe(text) +
                          QLatin1Char('"'));
                }
            });
        }
        for (QPushButton* button : {window_->CalculateBtn(), window_->PrintBtn()}) {
            connect(button, &QPushButton::pressed, this, [this] {
                messagesAtPress_ = log_->messages.size();
                beepsAtPress_ = log_->beeps;
                dialogsAtPress_ = log_->printDialogs;
                resultsEmptyAtPress_ = Results().isEmpty();
            });
        }
        connect(window_->CalculateBtn(), &QPushButton::clicked, this,
                &RandomEventsTest::CheckCalculate);
        connect(window_->PrintBtn(), &QPushButton::clicked, this, &RandomEventsTest::CheckPrint);
        connect(window_->ClearBtn(), &QPushButton::clicked, this, &RandomEventsTest::CheckClear);
    }

    // Runs after the window's Calculate: the messages are exactly the check's
    // for the cells as they stand, and a run that went on wrote the totals and
    // ended the results area with a report.
    void CheckCalculate() {
        ++calculations_;
        QStringList texts;
        for (CellField* cell : Cells()) {
            texts.append(cell->text());
        }
        const kelvara::ContingencyTable table =
            kelvara::BuildTable(texts[0].toStdString(), texts[1].toStdString(),
                                texts[2].toStdString(), texts[3].toStdString());
        const kelvara::TableCheck check = kelvara::CheckTable(table);
        QStringList expected;
        for (const std::string& message : check.messages) {
            expected.append(QString::fromStdString(message));
        }
        const QStringList shown = log_->messages.mid(messagesAtPress_);
        if (shown != expected) {
            Fault(QStringLiteral("Calculate on [%1] showed [%2], not [%3]")
                      .arg(texts.join(QLatin1Char('|')), shown.join(QLatin1Char('|')),
                           expected.join(QLatin1Char('|'))));
        }
        if (check.stop) {
            return;
        }
        const std::int64_t sums[] = {table.Row1Sum, table.Row2Sum, table.Col1Sum, table.Col2Sum,
                                     table.GrandSum};
        for (int i = 0; i < 5; ++i) {
            // The whole total, or its leading digits and an ellipsis, inside
            // the label; the whole total in the tooltip and the description.
            const QString want = QString::fromStdString(kelvara::FormatInteger(sums[i]));
            QLabel* label = Totals()[i];
            const QString shown = label->text();
            const bool startOfTotal = shown.size() >= 2 && shown.endsWith(QChar(0x2026)) &&
                                      want.startsWith(shown.chopped(1));
            const bool inside = QFontMetricsF(label->font()).horizontalAdvance(shown) <=
                                label->contentsRect().width();
            if ((shown != want && !startOfTotal) || !inside || label->toolTip() != want ||
                label->accessibleDescription() != want) {
                Fault(label->objectName() + QStringLiteral(" shows \"") + shown +
                      QStringLiteral("\" (tooltip \"") + label->toolTip() +
                      QStringLiteral("\"), not ") + want);
            }
        }
        if (!Results().endsWith(FromStd(kelvara::kNoticeLine))) {
            Fault(QStringLiteral("Calculate left the results area ending with \"") +
                  Describe(Results().right(24)) + QLatin1Char('"'));
        }
    }

    // Runs after the window's Print: an empty results area gives the beep and
    // "Nothing to print." and no dialog; any other gives the dialog alone.
    void CheckPrint() {
        const QStringList shown = log_->messages.mid(messagesAtPress_);
        const int beeps = log_->beeps - beepsAtPress_;
        const int dialogs = log_->printDialogs - dialogsAtPress_;
        const bool right = resultsEmptyAtPress_
                               ? (shown == QStringList{QStringLiteral("Nothing to print.")} &&
                                  beeps == 1 && dialogs == 0)
                               : (shown.isEmpty() && beeps == 0 && dialogs == 1);
        if (!right) {
            Fault(QStringLiteral("Print with %1 results area: messages [%2], %3 beeps, %4 dialogs")
                      .arg(resultsEmptyAtPress_ ? QStringLiteral("an empty")
                                                : QStringLiteral("a filled"),
                           shown.join(QLatin1Char('|')))
                      .arg(beeps)
                      .arg(dialogs));
        }
    }

    void CheckClear() {
        for (CellField* cell : Cells()) {
            if (!cell->text().isEmpty()) {
                Fault(QStringLiteral("Clear left ") + cell->objectName() + QStringLiteral(" \"") +
                      Describe(cell->text()) + QLatin1Char('"'));
            }
        }
        for (QLabel* total : Totals()) {
            if (!total->text().isEmpty()) {
                Fault(QStringLiteral("Clear left ") + total->objectName() + QStringLiteral(" \"") +
                      total->text() + QLatin1Char('"'));
            }
        }
        if (!Results().isEmpty()) {
            Fault(QStringLiteral("Clear left the results area \"") + Describe(Results()) +
                  QLatin1Char('"'));
        }
        if (window_->focusWidget() != window_->EditFlda()) {
            Fault(QStringLiteral("Clear left the focus away from EditFlda"));
        }
    }

    // --- The events ----------------------------------------------------------

    // Where a key goes: a cell, the results area or the window itself, given
    // the focus first; or whatever in the window holds the focus now.
    QWidget* KeyTarget(Dice& dice) {
        const std::uint32_t pick = dice.Below(7);
        QWidget* target = nullptr;
        if (pick < 4) {
            target = Cells()[int(pick)];
        } else if (pick == 4) {
            target = window_->ResultsFld();
        } else if (pick == 5 || !window_->focusWidget()) {
            target = window_;
        } else {
            return window_->focusWidget();
        }
        target->setFocus(Qt::OtherFocusReason);
        return target;
    }

    // A key pressed and released as the platform delivers it to the window:
    // shortcuts first, then the window's focused widget. A user's keys reach
    // only the active window, so the Control window comes in front first when
    // another window (the intervals or the description window) is there;
    // otherwise that window's shortcuts and mnemonics would take the key.
    void SendKey(const KeyPress& press) {
        if (!window_->isActiveWindow() && !InFront(window_)) {
            Fault(QStringLiteral("the Control window did not come to the front"));
            return;
        }
        QTest::sendKeyEvent(QTest::Click, window_->windowHandle(), press.key, press.text,
                            press.modifiers);
    }

    void PressKey(Dice& dice) {
        KeyPress press;
        do {
            press = RandomKeyPress(dice);
        } while (IsQuitShortcut(press));
        QWidget* target = KeyTarget(dice);
        step_ = Describe(press) + QStringLiteral(" to ") + target->objectName();

        // A key the filter refuses leaves the cell as it was, with one beep;
        // a menu's Alt key opens that menu and never reaches the cell.
        auto* cell = qobject_cast<CellField*>(target);
        const QKeyEvent asSeen(QEvent::KeyPress, press.key, press.modifiers, press.text);
        const bool refused =
            cell && !IsMenuKey(press) && CellField::RefusesKey(CellField::KeyText(asSeen));
        const QString before = cell ? cell->text() : QString();
        const int beeps = log_->beeps;

        SendKey(press);

        if (refused && !window_.isNull()) {
            if (cell->text() != before || log_->beeps != beeps + 1) {
                Fault(QStringLiteral("refused key: \"%1\" became \"%2\", %3 beeps")
                          .arg(Describe(before), Describe(cell->text()))
                          .arg(log_->beeps - beeps));
            }
        }
    }

    // Text pasted into a cell, by Ctrl+V, by the field's paste or by the Edit
    // menu's Paste; now and then into the results area.
    void Paste(Dice& dice) {
        const QString text = RandomPasteText(dice);
        QGuiApplication::clipboard()->setText(text);
        const std::uint32_t how = dice.Below(10);
        QWidget* target =
            how == 9 ? static_cast<QWidget*>(window_->ResultsFld()) : Cells()[int(dice.Below(4))];
        step_ = QStringLiteral("paste \"") + Describe(text) + QStringLiteral("\" into ") +
                target->objectName();
        if (how == 9 && text.size() > 200) {
            QGuiApplication::clipboard()->setText(text.left(200));
        }

        auto* cell = qobject_cast<CellField*>(target);
        QString expected;
        if (cell) {
            // The selection goes, then as much of the text as the cell still
            // has room for goes in at the cursor.
            QString kept = cell->text();
            int at = cell->cursorPosition();
            if (cell->hasSelectedText()) {
                at = cell->selectionStart();
                kept.remove(at, cell->selectedText().size());
            }
            expected = text.isEmpty() && !cell->hasSelectedText()
                           ? cell->text()
                           : kept.left(at) + text.left(CellField::kMaxCharacters - kept.size()) +
                                 kept.mid(at);
        }

        if (how < 4) {
            target->setFocus(Qt::OtherFocusReason);
            SendKey({Qt::Key_V, Qt::ControlModifier, QStringLiteral("\x16")});
        } else if (how < 8 || how == 9) {
            if (cell) {
                cell->paste();
            } else {
                window_->ResultsFld()->paste();
            }
        } else {
            kelvara::ShowInFront(window_);
            target->setFocus(Qt::OtherFocusReason);
            kelvara::Menu& menu = kelvara::Menu::Shared();
            menu.EnableMenuItems();
            menu.Choose(menu.Item(QStringLiteral("EditPaste")));
        }

        // The menu's Paste acts on the focused field only if the window got
        // in front; the other two always reach the cell.
        if (cell && how < 8 && cell->text() != expected) {
            Fault(QStringLiteral("the cell holds \"%1\", not \"%2\"")
                      .arg(Describe(cell->text()), Describe(expected)));
        }
    }

    // Digits typed into a cell, so that many calculations have real counts.
    void TypeDigits(Dice& dice) {
        CellField* cell = Cells()[int(dice.Below(4))];
        QString digits;
        for (std::uint32_t n = 1 + dice.Below(7); n > 0; --n) {
            digits += QLatin1Char(char('0' + dice.Below(10)));
        }
        step_ = QStringLiteral("type ") + digits + QStringLiteral(" into ") + cell->objectName();
        cell->setFocus(Qt::OtherFocusReason);
        if (dice.Percent(50)) {
            cell->selectAll();
        }
        for (const QChar digit : digits) {
            SendKey({Qt::Key(digit.unicode()), Qt::NoModifier, QString(digit)});
        }
    }

    // A point of the window: anywhere, or inside one of its controls.
    QPoint RandomPoint(Dice& dice) {
        if (dice.Percent(60)) {
            QWidget* const controls[] = {
                window_->EditFlda(), window_->EditFldb(),   window_->EditFldc(),
                window_->EditFldd(), window_->ResultsFld(), window_->CalculateBtn(),
                window_->ClearBtn(), window_->PrintBtn(),   window_->Canvas2(),
                window_->Canvas1(),  window_->menuBar()};
            QWidget* control = dice.Pick(controls);
            const QRect area = control->rect();
            const QPoint inside(int(dice.Below(std::uint32_t(std::max(1, area.width())))),
                                int(dice.Below(std::uint32_t(std::max(1, area.height())))));
            return control->mapTo(window_, inside);
        }
        return {int(dice.Below(std::uint32_t(window_->width()))),
                int(dice.Below(std::uint32_t(window_->height())))};
    }

    void Click(Dice& dice) {
        const QPoint at = RandomPoint(dice);
        static const Qt::MouseButton buttons[] = {Qt::LeftButton,  Qt::LeftButton,
                                                  Qt::LeftButton,  Qt::LeftButton,
                                                  Qt::RightButton, Qt::MiddleButton};
        const Qt::MouseButton button = dice.Pick(buttons);
        static const Qt::KeyboardModifiers modifiers[] = {
            Qt::NoModifier, Qt::NoModifier, Qt::NoModifier, Qt::ShiftModifier, Qt::ControlModifier};
        const Qt::KeyboardModifiers modifier = dice.Pick(modifiers);
        const bool twice = dice.Percent(10);
        step_ = QStringLiteral("%1click of button %2 mods 0x%3 at (%4, %5)")
                    .arg(twice ? QStringLiteral("double ") : QString())
                    .arg(int(button))
                    .arg(int(modifier), 0, 16)
                    .arg(at.x())
                    .arg(at.y());
        QWindow* handle = window_->windowHandle();
        if (twice) {
            QTest::mouseDClick(handle, button, modifier, at);
        } else {
            QTest::mouseClick(handle, button, modifier, at);
        }
    }

    void MoveMouse(Dice& dice) {
        const QPoint at = RandomPoint(dice);
        step_ = QStringLiteral("move to (%1, %2)").arg(at.x()).arg(at.y());
        QTest::mouseMove(window_->windowHandle(), at);
    }

    void PressButton(QPushButton* button) {
        step_ = QStringLiteral("press ") + button->objectName();
        QTest::mouseClick(button, Qt::LeftButton);
    }

    void OpenDescription() {
        step_ = QStringLiteral("open the description window");
        kelvara::ShowInFront(kelvara::DescriptionWindow(services_));
        if (WindowsNamed(kelvara::ui::DescriptionWnd::kWindowName).size() != 1) {
            Fault(QStringLiteral("not exactly one description window"));
        }
    }

    void CloseDescription(Dice& dice) {
        step_ = QStringLiteral("close the description window");
        for (QWidget* description : WindowsNamed(kelvara::ui::DescriptionWnd::kWindowName)) {
            description->close();
        }
        if (dice.Percent(50)) {
            step_ += QStringLiteral(", Control window in front");
            kelvara::ShowInFront(window_);
        }
    }

    // --- The intervals window ------------------------------------------------

    // Alt with the letter of a menu's mnemonic (Alt+F, Alt+E, Alt+W), with or
    // without Shift: the bar's shortcut, which opens the menu.
    static bool IsMenuKey(const KeyPress& press) {
        if (!(press.modifiers & Qt::AltModifier) || (press.modifiers & Qt::ControlModifier)) {
            return false;
        }
        for (const kelvara::MenuItem* menu : kelvara::Menu::Shared().Menus()) {
            const QKeySequence mnemonic = menu->Mnemonic();
            if (menu->IsShown() && !mnemonic.isEmpty() && mnemonic[0].key() == press.key) {
                return true;
            }
        }
        return false;
    }

    // A key goes to the window in front: the intervals window comes there
    // first. False when it did not become the active window.
    static bool InFront(QWidget* window) {
        kelvara::ShowInFront(window);
        return QTest::qWaitFor([window] { return window->isActiveWindow(); }, 1000);
    }

    IntervalsWnd* OpenIntervalsWindow() const {
        const QList<QWidget*> open = WindowsNamed(IntervalsWnd::kWindowName);
        return open.isEmpty() ? nullptr : qobject_cast<IntervalsWnd*>(open.first());
    }

    void OpenIntervals(Dice& dice) {
        if (dice.Percent(50)) {
            step_ = QStringLiteral("open the intervals window from the results area");
            window_->ConfidenceIntervals_Action();
        } else {
            step_ = QStringLiteral("open the intervals window");
            kelvara::ShowInFront(kelvara::IntervalsWindow(services_));
        }
        ++intervalsOpened_;
        if (!OpenIntervalsWindow()) {
            Fault(QStringLiteral("no intervals window"));
        }
    }

    // A key in the intervals window, as the platform delivers it there.
    void KeyInIntervals(Dice& dice) {
        IntervalsWnd* intervals = OpenIntervalsWindow();
        if (!intervals) {
            OpenIntervals(dice);
            return;
        }
        KeyPress press;
        do {
            press = RandomKeyPress(dice);
        } while (IsQuitShortcut(press));
        step_ = Describe(press) + QStringLiteral(" to the intervals window");
        if (!InFront(intervals)) {
            Fault(QStringLiteral("the intervals window did not come to the front"));
            return;
        }
        const QPointer<IntervalsWnd> alive(intervals);
        QTest::sendKeyEvent(QTest::Click, intervals->windowHandle(), press.key, press.text,
                            press.modifiers);
        if (press.key == Qt::Key_Escape && press.modifiers == Qt::NoModifier && alive &&
            alive->isVisible()) {
            Fault(QStringLiteral("Escape left the intervals window open"));
        }
    }

    void EscapeInIntervals(Dice& dice) {
        IntervalsWnd* intervals = OpenIntervalsWindow();
        if (!intervals) {
            OpenIntervals(dice);
            return;
        }
        step_ = QStringLiteral("Escape in the intervals window");
        if (!InFront(intervals)) {
            Fault(QStringLiteral("the intervals window did not come to the front"));
            return;
        }
        const QPointer<IntervalsWnd> alive(intervals);
        QTest::sendKeyEvent(QTest::Click, intervals->windowHandle(), Qt::Key_Escape,
                            QStringLiteral("\x1b"), Qt::NoModifier);
        if (alive && alive->isVisible()) {
            Fault(QStringLiteral("Escape left the intervals window open"));
        }
    }

    // Copy, by the button or by Ctrl+C: the table, tab-separated, when there
    // is a calculation; the clipboard untouched when there is none.
    void CopyIntervals(Dice& dice) {
        IntervalsWnd* intervals = OpenIntervalsWindow();
        if (!intervals) {
            OpenIntervals(dice);
            return;
        }
        const bool byKey = dice.Percent(50);
        step_ = QStringLiteral("Copy in the intervals window by ") +
                (byKey ? QStringLiteral("Ctrl+C") : QStringLiteral("its button"));
        const QString marker = QStringLiteral("kelvara random events");
        QGuiApplication::clipboard()->setText(marker);
        if (byKey) {
            if (!InFront(intervals)) {
                Fault(QStringLiteral("the intervals window did not come to the front"));
                return;
            }
            // In the level's field Ctrl+C is the field's own, as in any text
            // field: it copies the field's selection, if there is one.
            const QLineEdit* field = intervals->LevelFld()->findChild<QLineEdit*>();
            const bool inField = field && intervals->LevelFld()->hasFocus();
            const QString selected = inField ? field->selectedText() : QString();
            QTest::sendKeyEvent(QTest::Click, intervals->windowHandle(), Qt::Key_C,
                                QStringLiteral("\x03"), Qt::ControlModifier);
            if (inField) {
                ++intervalsCopies_;
                const QString expected = selected.isEmpty() ? marker : selected;
                if (QGuiApplication::clipboard()->text() != expected) {
                    Fault(QStringLiteral("Ctrl+C in the level's field left \"") +
                          Describe(QGuiApplication::clipboard()->text()) +
                          QStringLiteral("\", not \"") + Describe(expected) + QLatin1Char('"'));
                }
                return;
            }
        } else {
            QTest::mouseClick(intervals->CopyBtn(), Qt::LeftButton);
        }
        ++intervalsCopies_;
        const bool calculated = services_.store.ReportedTable().has_value();
        // With a calculation: a line naming the window's title (its level and
        // method), then exactly the table; without one the clipboard stays.
        const QString copied = QGuiApplication::clipboard()->text();
        const QString table = calculated ? intervals->Model()->TabSeparated() : marker;
        const qsizetype cut = copied.indexOf(QLatin1Char('\n'));
        const bool right = calculated
                               ? cut > 0 && copied.left(cut).startsWith(intervals->windowTitle()) &&
                                     copied.mid(cut + 1) == table
                               : copied == marker;
        if (!right) {
            const QWidget* focus = QApplication::focusWidget();
            Fault(QStringLiteral("Copy left \"") + Describe(copied) +
                  QStringLiteral("\", not the title line and \"") + Describe(table) +
                  QStringLiteral("\" (focus on %1 %2)")
                      .arg(focus ? focus->metaObject()->className() : "nothing",
                           focus ? focus->objectName() : QString()));
        }
    }

    void CloseIntervals() {
        step_ = QStringLiteral("close the intervals window");
        for (QWidget* intervals : WindowsNamed(IntervalsWnd::kWindowName)) {
            intervals->close();
        }
    }

    void IntervalsStep(Dice& dice) {
        const std::uint32_t kind = dice.Below(10);
        if (kind < 2) {
            OpenIntervals(dice);
        } else if (kind < 6) {
            KeyInIntervals(dice);
        } else if (kind < 7) {
            EscapeInIntervals(dice);
        } else if (kind < 9) {
            CopyIntervals(dice);
        } else {
            CloseIntervals();
        }
    }

    // An open intervals window shows the store's calculation, or none.
    void CheckIntervals() {
        const QList<QWidget*> open = WindowsNamed(IntervalsWnd::kWindowName);
        if (open.size() > 1) {
            Fault(QStringLiteral("%1 intervals windows").arg(open.size()));
        }
        IntervalsWnd* intervals = OpenIntervalsWindow();
        if (!intervals) {
            return;
        }
        const bool calculated = services_.store.ReportedTable().has_value();
        if ((intervals->Model()->rowCount() > 0) != calculated ||
            intervals->CopyBtn()->isEnabled() != calculated) {
            Fault(QStringLiteral("the intervals window shows %1 rows with%2 a calculation")
                      .arg(intervals->Model()->rowCount())
                      .arg(calculated ? QString() : QStringLiteral("out")));
        }
    }

    void RandomStep(Dice& dice) {
        if (dice.Percent(8)) {
            IntervalsStep(dice);
            return;
        }
        const std::uint32_t kind = dice.Below(100);
        if (kind < 36) {
            PressKey(dice);
        } else if (kind < 46) {
            Paste(dice);
        } else if (kind < 54) {
            TypeDigits(dice);
        } else if (kind < 72) {
            Click(dice);
        } else if (kind < 77) {
            MoveMouse(dice);
        } else if (kind < 84) {
            PressButton(window_->CalculateBtn());
        } else if (kind < 88) {
            PressButton(window_->ClearBtn());
        } else if (kind < 94) {
            PressButton(window_->PrintBtn());
        } else if (kind < 97) {
            OpenDescription();
        } else {
            CloseDescription(dice);
        }
    }

    // Lets the step's posted events run (which closes the popups it opened),
    // so that the next step starts clean.
    static void Settle() {
        QCoreApplication::processEvents();
        for (int i = 0; i < 8 && QApplication::activePopupWidget(); ++i) {
            QApplication::activePopupWidget()->close();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    // What must hold after every step.
    void CheckStep(const QStringList& cellsBefore, int calculationsBefore,
                   qsizetype messagesBefore) {
        if (window_.isNull()) {
            Fault(QStringLiteral("the Control window is gone"));
            return;
        }
        const QList<QWidget*> controls = WindowsNamed(ControlWnd::kWindowName);
        if (controls != QList<QWidget*>{window_.data()}) {
            Fault(QStringLiteral("%1 Control windows").arg(controls.size()));
        }
        if (WindowsNamed(kelvara::ui::DescriptionWnd::kWindowName).size() > 1) {
            Fault(QStringLiteral("more than one description window"));
        }
        CheckIntervals();
        bool cellsChanged = false;
        for (int i = 0; i < 4; ++i) {
            const QString text = Cells()[i]->text();
            if (text.size() > CellField::kMaxCharacters) {
                Fault(Cells()[i]->objectName() + QStringLiteral(" holds \"") + Describe(text) +
                      QLatin1Char('"'));
            }
            cellsChanged = cellsChanged || text != cellsBefore[i];
        }
        if (cellsChanged && calculations_ == calculationsBefore && !Results().isEmpty()) {
            Fault(QStringLiteral("a cell changed and the results area holds \"") +
                  Describe(Results()) + QLatin1Char('"'));
        }
        static const QStringList fixed = FixedSentences();
        for (qsizetype i = messagesBefore; i < log_->messages.size(); ++i) {
            if (!fixed.contains(log_->messages[i])) {
                Fault(QStringLiteral("message \"") + Describe(log_->messages[i]) +
                      QStringLiteral("\" is not one of the program's sentences"));
            }
        }
        if (QApplication::activePopupWidget()) {
            Fault(QStringLiteral("a popup stayed open"));
        }
        QString modal;
        if (!kelvara::testing::ModalWatchdog::NoneSeen(&modal)) {
            Fault(QStringLiteral("modal window: ") + modal);
        }
    }

    void RunEvents(std::uint64_t seed, int count) {
        Dice dice(seed);
        for (int n = 1; n <= count; ++n) {
            QStringList cellsBefore;
            for (CellField* cell : Cells()) {
                cellsBefore.append(cell->text());
            }
            const int calculationsBefore = calculations_;
            const qsizetype messagesBefore = log_->messages.size();

            RandomStep(dice);
            if (!window_.isNull()) {
                Settle();
            }
            CheckStep(cellsBefore, calculationsBefore, messagesBefore);
            QVERIFY2(faults_.isEmpty(),
                     qPrintable(QStringLiteral("seed %1, event %2 (%3): %4")
                                    .arg(seed)
                                    .arg(n)
                                    .arg(step_, faults_.join(QStringLiteral("; ")))));
        }
    }

  private slots:
    void initTestCase() {
        log_ = std::make_shared<Encounters>();
        kelvara::ui::UserSeams& seams = services_.seams;
        seams.SetMessageBox(std::make_unique<MessageRecorder>(log_));
        seams.SetBeeper(std::make_unique<BeepRecorder>(log_));
        seams.SetPrintDialog(std::make_unique<CancelledPrintDialog>(log_));
        // Quit is a user's choice like any other; here it is counted instead
        // of ending the run (the keys never press Ctrl+Q, but a menu might).
        kelvara::Menu::Shared().SetQuit([this] { ++quitsChosen_; });
        qApp->installEventFilter(this);
    }

    void init() {
        *log_ = Encounters{};
        faults_.clear();
        calculations_ = 0;
        cellChanges_ = 0;
        intervalsOpened_ = 0;
        intervalsCopies_ = 0;
        quitsChosen_ = 0;
        popups_ = 0;
        services_.store.State() = kelvara::CalculationState{};
        QGuiApplication::clipboard()->clear();
        kelvara::testing::QuietAboutWindow(services_);
        window_ = kelvara::ControlWindow(services_);
        kelvara::ShowInFront(window_);
        // Active is enough: qWaitForWindowActive would also wait for a
        // position other than (0, 0), which the offscreen platform may never give.
        QVERIFY(QTest::qWaitFor([this] { return window_->isActiveWindow(); }));
        WatchWindow();
    }

    void cleanup() {
        KELVARA_VERIFY_NO_MODAL();
        kelvara::testing::DeleteAllWindows();
    }

    void randomEvents_data() {
        QTest::addColumn<quint64>("seed");
        QTest::newRow("fixed seed") << quint64(kFixedSeed);
        bool ok = false;
        const quint64 seed = qEnvironmentVariable("KELVARA_RANDOM_SEED").toULongLong(&ok, 0);
        if (ok) {
            QTest::newRow("seed from KELVARA_RANDOM_SEED") << seed;
        }
    }

    void randomEvents() {
        QFETCH(quint64, seed);
        bool ok = false;
        int count = qEnvironmentVariableIntValue("KELVARA_RANDOM_EVENTS", &ok);
        if (!ok || count <= 0) {
            count = kDefaultEvents;
        }
        QElapsedTimer clock;
        clock.start();
        RunEvents(seed, count);
        if (QTest::currentTestFailed()) {
            return;
        }
        // The run must have reached the commands, not just typed into cells.
        QVERIFY(calculations_ > count / 50);
        QVERIFY(cellChanges_ > count / 20);
        QVERIFY(log_->printDialogs > 0);
        QVERIFY(log_->messages.contains(QStringLiteral("Nothing to print.")));
        QVERIFY(intervalsOpened_ > 0);
        QVERIFY(intervalsCopies_ > 0);
        qInfo(
            "seed %llu: %d events in %lld ms; %d calculations, %d cell changes, %lld messages,"
            " %d beeps, %d print dialogs, %d popups, %d quits chosen, %d intervals windows"
            " opened, %d copies",
            static_cast<unsigned long long>(seed), count, static_cast<long long>(clock.elapsed()),
            calculations_, cellChanges_, static_cast<long long>(log_->messages.size()), log_->beeps,
            log_->printDialogs, popups_, quitsChosen_, intervalsOpened_, intervalsCopies_);
    }

    // The same seed gives the same events and the same outcome.
    void sameSeedSameRun() {
        const auto outcome = [this] {
            QStringList texts;
            for (CellField* cell : Cells()) {
                texts.append(cell->text());
            }
            return QStringList{texts.join(QLatin1Char('|')), Results(),
                               log_->messages.join(QLatin1Char('|')), QString::number(log_->beeps),
                               QString::number(calculations_)};
        };
        RunEvents(kFixedSeed + 1, 300);
        const QStringList first = outcome();

        kelvara::testing::DeleteAllWindows();
        init();
        RunEvents(kFixedSeed + 1, 300);
        QCOMPARE(outcome(), first);
    }
};

int main(int argc, char** argv) {
    return kelvara::testing::RunUiTest<RandomEventsTest>(argc, argv);
}

#include "tst_random_events.moc"
