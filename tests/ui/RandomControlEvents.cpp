#include "RandomControlEvents.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>

#include <cstdint>
#include <string>

#include "UiTest.h"
#include "kelvara/contingency_table.h"
#include "kelvara/intervals.h"
#include "kelvara/menu/Menu.h"
#include "kelvara/menu/MenuItem.h"
#include "kelvara/number_format.h"
#include "kelvara/report.h"
#include "kelvara/ui/AnalysisSettings.h"
#include "kelvara/ui/CalculationStore.h"
#include "kelvara/ui/CellField.h"
#include "kelvara/ui/ControlWnd.h"
#include "kelvara/ui/DescriptionWnd.h"
#include "kelvara/ui/IntervalsWnd.h"
#include "kelvara/ui/PictureCanvas.h"
#include "kelvara/ui/ResultTableModel.h"
#include "kelvara/ui/WindowAccessors.h"

namespace kelvara::testing {

using ui::CellField;
using ui::ControlWnd;
using ui::IntervalsWnd;

namespace {

QString FromStd(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// The sentences the Control window may show.
QStringList FixedSentences() {
    return {FromStd(kMsgNoData),
            FromStd(kMsgRow1Zero),
            FromStd(kMsgRow2Zero),
            FromStd(kMsgCol1Zero),
            FromStd(kMsgCol2Zero),
            FromStd(kMsgZeroCell),
            QStringLiteral("Nothing to print.")};
}

constexpr char kControl[] = "Control";
constexpr char kDescription[] = "Description";

}  // namespace

ControlEvents::ControlEvents(EventRun& run) : WindowEvents(run) {}

QList<CellField*> ControlEvents::Cells() const {
    return {window_->EditFlda(), window_->EditFldb(), window_->EditFldc(), window_->EditFldd()};
}

QList<QLabel*> ControlEvents::Totals() const {
    return {window_->Row1(), window_->Row2(), window_->Column1(), window_->Column2(),
            window_->Total1()};
}

QString ControlEvents::Results() const {
    return window_->ResultsFld()->toPlainText();
}

QStringList ControlEvents::Names() const {
    return {QLatin1String(kControl), QLatin1String(kDescription)};
}

QStringList ControlEvents::Outcome() const {
    QStringList texts;
    for (CellField* cell : Cells()) {
        texts.append(cell->text());
    }
    return {texts.join(QLatin1Char('|')), Results()};
}

void ControlEvents::Restart() {
    run_.Services().store.State() = CalculationState{};
    QuietAboutWindow(run_.Services());
    window_ = ControlWindow(run_.Services());
    ShowInFront(window_);
    // Active is enough: qWaitForWindowActive would also wait for a
    // position other than (0, 0), which the offscreen platform may never give.
    if (!QTest::qWaitFor([this] { return window_->isActiveWindow(); })) {
        Fault(QStringLiteral("the Control window did not become active"));
    }
    WatchWindow();
}

void ControlEvents::BeforeStep() {
    cellsBefore_.clear();
    if (window_) {
        for (CellField* cell : Cells()) {
            cellsBefore_.append(cell->text());
        }
    }
    calculationsBefore_ = calculations_;
    messagesBefore_ = run_.Log().messages.size();
}

void ControlEvents::Step(Dice& dice) {
    const std::uint32_t kind = dice.Below(100);
    run_.Count(QLatin1String(kind < 94 ? kControl : kDescription));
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

// --- Watching the window's commands ------------------------------------

void ControlEvents::WatchWindow() {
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
            messagesAtPress_ = run_.Log().messages.size();
            beepsAtPress_ = run_.Log().beeps;
            dialogsAtPress_ = run_.Log().printDialogs;
            resultsEmptyAtPress_ = Results().isEmpty();
        });
    }
    connect(window_->CalculateBtn(), &QPushButton::clicked, this, &ControlEvents::CheckCalculate);
    connect(window_->PrintBtn(), &QPushButton::clicked, this, &ControlEvents::CheckPrint);
    connect(window_->ClearBtn(), &QPushButton::clicked, this, &ControlEvents::CheckClear);
}

// Runs after the window's Calculate: the messages are exactly the check's
// for the cells as they stand, and a run that went on wrote the totals and
// ended the results area with a report.
void ControlEvents::CheckCalculate() {
    ++calculations_;
    QStringList texts;
    for (CellField* cell : Cells()) {
        texts.append(cell->text());
    }
    const ContingencyTable table = BuildTable(texts[0].toStdString(), texts[1].toStdString(),
                                              texts[2].toStdString(), texts[3].toStdString());
    const TableCheck check = CheckTable(table);
    QStringList expected;
    for (const std::string& message : check.messages) {
        expected.append(QString::fromStdString(message));
    }
    const QStringList shown = run_.Log().messages.mid(messagesAtPress_);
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
        const QString want = QString::fromStdString(FormatInteger(sums[i]));
        QLabel* label = Totals()[i];
        const QString shown = label->text();
        const bool startOfTotal =
            shown.size() >= 2 && shown.endsWith(QChar(0x2026)) && want.startsWith(shown.chopped(1));
        const bool inside =
            QFontMetricsF(label->font()).horizontalAdvance(shown) <= label->contentsRect().width();
        if ((shown != want && !startOfTotal) || !inside || label->toolTip() != want ||
            label->accessibleDescription() != want) {
            Fault(label->objectName() + QStringLiteral(" shows \"") + shown +
                  QStringLiteral("\" (tooltip \"") + label->toolTip() +
                  QStringLiteral("\"), not ") + want);
        }
    }
    if (!Results().endsWith(FromStd(kNoticeLine))) {
        Fault(QStringLiteral("Calculate left the results area ending with \"") +
              Describe(Results().right(24)) + QLatin1Char('"'));
    }
}

// Runs after the window's Print: an empty results area gives the beep and
// "Nothing to print." and no dialog; any other gives the dialog alone.
void ControlEvents::CheckPrint() {
    const QStringList shown = run_.Log().messages.mid(messagesAtPress_);
    const int beeps = run_.Log().beeps - beepsAtPress_;
    const int dialogs = run_.Log().printDialogs - dialogsAtPress_;
    const bool right = resultsEmptyAtPress_
                           ? (shown == QStringList{QStringLiteral("Nothing to print.")} &&
                              beeps == 1 && dialogs == 0)
                           : (shown.isEmpty() && beeps == 0 && dialogs == 1);
    if (!right) {
        Fault(
            QStringLiteral("Print with %1 results area: messages [%2], %3 beeps, %4 dialogs")
                .arg(resultsEmptyAtPress_ ? QStringLiteral("an empty") : QStringLiteral("a filled"),
                     shown.join(QLatin1Char('|')))
                .arg(beeps)
                .arg(dialogs));
    }
}

void ControlEvents::CheckClear() {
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
QWidget* ControlEvents::KeyTarget(Dice& dice) {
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
void ControlEvents::SendKey(const KeyPress& press) {
    if (!window_->isActiveWindow() && !InFront(window_)) {
        Fault(QStringLiteral("the Control window did not come to the front"));
        return;
    }
    QTest::sendKeyEvent(QTest::Click, window_->windowHandle(), press.key, press.text,
                        press.modifiers);
}

void ControlEvents::PressKey(Dice& dice) {
    KeyPress press;
    do {
        press = RandomKeyPress(dice);
    } while (IsQuitShortcut(press));
    QWidget* target = KeyTarget(dice);
    run_.Step(Describe(press) + QStringLiteral(" to ") + target->objectName());

    // A key the filter refuses leaves the cell as it was, with one beep;
    // a menu's Alt key opens that menu and never reaches the cell.
    auto* cell = qobject_cast<CellField*>(target);
    const QKeyEvent asSeen(QEvent::KeyPress, press.key, press.modifiers, press.text);
    const bool refused =
        cell && !IsMenuKey(press) && CellField::RefusesKey(CellField::KeyText(asSeen));
    const QString before = cell ? cell->text() : QString();
    const int beeps = run_.Log().beeps;

    SendKey(press);

    if (refused && !window_.isNull()) {
        if (cell->text() != before || run_.Log().beeps != beeps + 1) {
            Fault(QStringLiteral("refused key: \"%1\" became \"%2\", %3 beeps")
                      .arg(Describe(before), Describe(cell->text()))
                      .arg(run_.Log().beeps - beeps));
        }
    }
}

// Text pasted into a cell, by Ctrl+V, by the field's paste or by the Edit
// menu's Paste; now and then into the results area.
void ControlEvents::Paste(Dice& dice) {
    const QString text = RandomPasteText(dice);
    QGuiApplication::clipboard()->setText(text);
    const std::uint32_t how = dice.Below(10);
    QWidget* target =
        how == 9 ? static_cast<QWidget*>(window_->ResultsFld()) : Cells()[int(dice.Below(4))];
    run_.Step(QStringLiteral("paste \"") + Describe(text) + QStringLiteral("\" into ") +
              target->objectName());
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
        expected =
            text.isEmpty() && !cell->hasSelectedText()
                ? cell->text()
                : kept.left(at) + text.left(CellField::kMaxCharacters - kept.size()) + kept.mid(at);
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
        ShowInFront(window_);
        target->setFocus(Qt::OtherFocusReason);
        Menu& menu = Menu::Shared();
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
void ControlEvents::TypeDigits(Dice& dice) {
    CellField* cell = Cells()[int(dice.Below(4))];
    QString digits;
    for (std::uint32_t n = 1 + dice.Below(7); n > 0; --n) {
        digits += QLatin1Char(char('0' + dice.Below(10)));
    }
    run_.Step(QStringLiteral("type ") + digits + QStringLiteral(" into ") + cell->objectName());
    cell->setFocus(Qt::OtherFocusReason);
    if (dice.Percent(50)) {
        cell->selectAll();
    }
    for (const QChar digit : digits) {
        SendKey({Qt::Key(digit.unicode()), Qt::NoModifier, QString(digit)});
    }
}

// A point of the window: anywhere, or inside one of its controls.
QPoint ControlEvents::RandomPoint(Dice& dice) {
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

void ControlEvents::Click(Dice& dice) {
    const QPoint at = RandomPoint(dice);
    static const Qt::MouseButton buttons[] = {Qt::LeftButton, Qt::LeftButton,  Qt::LeftButton,
                                              Qt::LeftButton, Qt::RightButton, Qt::MiddleButton};
    const Qt::MouseButton button = dice.Pick(buttons);
    static const Qt::KeyboardModifiers modifiers[] = {
        Qt::NoModifier, Qt::NoModifier, Qt::NoModifier, Qt::ShiftModifier, Qt::ControlModifier};
    const Qt::KeyboardModifiers modifier = dice.Pick(modifiers);
    const bool twice = dice.Percent(10);
    run_.Step(QStringLiteral("%1click of button %2 mods 0x%3 at (%4, %5)")
                  .arg(twice ? QStringLiteral("double ") : QString())
                  .arg(int(button))
                  .arg(int(modifier), 0, 16)
                  .arg(at.x())
                  .arg(at.y()));
    QWindow* handle = window_->windowHandle();
    if (twice) {
        QTest::mouseDClick(handle, button, modifier, at);
    } else {
        QTest::mouseClick(handle, button, modifier, at);
    }
}

void ControlEvents::MoveMouse(Dice& dice) {
    const QPoint at = RandomPoint(dice);
    run_.Step(QStringLiteral("move to (%1, %2)").arg(at.x()).arg(at.y()));
    QTest::mouseMove(window_->windowHandle(), at);
}

void ControlEvents::PressButton(QPushButton* button) {
    run_.Step(QStringLiteral("press ") + button->objectName());
    QTest::mouseClick(button, Qt::LeftButton);
}

void ControlEvents::OpenDescription() {
    run_.Step(QStringLiteral("open the description window"));
    ShowInFront(DescriptionWindow(run_.Services()));
    if (WindowsNamed(ui::DescriptionWnd::kWindowName).size() != 1) {
        Fault(QStringLiteral("not exactly one description window"));
    }
}

void ControlEvents::CloseDescription(Dice& dice) {
    run_.Step(QStringLiteral("close the description window"));
    for (QWidget* description : WindowsNamed(ui::DescriptionWnd::kWindowName)) {
        description->close();
    }
    if (dice.Percent(50)) {
        run_.Step(run_.StepText() + QStringLiteral(", Control window in front"));
        ShowInFront(window_);
    }
}

// Alt with the letter of a menu's mnemonic (Alt+F, Alt+E, Alt+W), with or
// without Shift: the bar's shortcut, which opens the menu.
bool ControlEvents::IsMenuKey(const KeyPress& press) {
    if (!(press.modifiers & Qt::AltModifier) || (press.modifiers & Qt::ControlModifier)) {
        return false;
    }
    for (const MenuItem* menu : Menu::Shared().Menus()) {
        const QKeySequence mnemonic = menu->Mnemonic();
        if (menu->IsShown() && !mnemonic.isEmpty() && mnemonic[0].key() == press.key) {
            return true;
        }
    }
    return false;
}

// What must hold after every step.
void ControlEvents::Check() {
    if (window_.isNull()) {
        Fault(QStringLiteral("the Control window is gone"));
        return;
    }
    const QList<QWidget*> controls = WindowsNamed(ControlWnd::kWindowName);
    if (controls != QList<QWidget*>{window_.data()}) {
        Fault(QStringLiteral("%1 Control windows").arg(controls.size()));
    }
    if (WindowsNamed(ui::DescriptionWnd::kWindowName).size() > 1) {
        Fault(QStringLiteral("more than one description window"));
    }
    bool cellsChanged = false;
    for (int i = 0; i < 4; ++i) {
        const QString text = Cells()[i]->text();
        if (text.size() > CellField::kMaxCharacters) {
            Fault(Cells()[i]->objectName() + QStringLiteral(" holds \"") + Describe(text) +
                  QLatin1Char('"'));
        }
        cellsChanged = cellsChanged || text != cellsBefore_.value(i);
    }
    if (cellsChanged && calculations_ == calculationsBefore_ && !Results().isEmpty()) {
        Fault(QStringLiteral("a cell changed and the results area holds \"") + Describe(Results()) +
              QLatin1Char('"'));
    }
    static const QStringList fixed = FixedSentences();
    for (qsizetype i = messagesBefore_; i < run_.Log().messages.size(); ++i) {
        if (!fixed.contains(run_.Log().messages[i])) {
            Fault(QStringLiteral("message \"") + Describe(run_.Log().messages[i]) +
                  QStringLiteral("\" is not one of the program's sentences"));
        }
    }
}

}  // namespace kelvara::testing
