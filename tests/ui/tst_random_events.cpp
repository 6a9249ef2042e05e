// Random events in the real Control window: from a seed, thousands of key
// presses of any character, pastes, clicks anywhere, Calculate, Clear, Print
// (dialog cancelled) and the description window opened and closed. After
// every step the window must still stand, each cell must hold at most six
// characters, the results area must have been emptied by every cell change,
// every message must be one of the program's fixed sentences, the buttons'
// commands must have done what they do, and no modal window may have come up.
//
// The seed is fixed, so a failure can be replayed; KELVARA_RANDOM_SEED adds a
// run with a second seed, and KELVARA_RANDOM_EVENTS sets the number of events
// per run (10,000 by default). run-random-events.sh runs many seeds in a row.
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QLabel>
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
#include "kelvara/ui/PictureCanvas.h"
#include "kelvara/ui/UserSeams.h"
#include "kelvara/ui/WindowAccessors.h"

using kelvara::ui::CellField;
using kelvara::ui::ControlWnd;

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

// A small, fully specified generator, so that a seed gives the same events
// with any standard library.
class Dice {
  public:
    explicit Dice(std::uint64_t seed) : engine_(seed) {}
    // 0 to n - 1.
    std::uint32_t Below(std::uint32_t n) { return std::uint32_t(engine_() % n); }
    bool Percent(std::uint32_t percent) { return Below(100) < percent; }
    template <typename T, std::size_t N>
    const T& Pick(const T (&options)[N]) {
        return options[Below(N)];
    }

  private:
    std::mt19937_64 engine_;
};

// One key press as the platform would report it.
struct KeyPress {
    Qt::Key key = Qt::Key_unknown;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    QString text;
};

QString Describe(const QString& text) {
    QString out;
    for (const QChar ch : text.left(24)) {
        if (ch.unicode() >= 32 && ch.unicode() < 127) {
            out += ch;
        } else {
            out += QStringLiteral("\\u%1").arg(ch.unicode(), 4, 16, QLatin1Char('0'));
        }
    }
    if (text.size() > 24) {
        out += QStringLiteral("...(%1 chars)").arg(text.size());
    }
    return out;
}

QString Describe(const KeyPress& press) {
    return QStringLiteral("key 0x%1 mods 0x%2 text \"%3\"")
        .arg(int(press.key), 0, 16)
        .arg(int(press.modifiers), 0, 16)
        .arg(Describe(press.text));
}

// Ctrl+Q would end the program: the one key this test does not press.
bool IsQuitShortcut(const KeyPress& press) {
    if (!(press.modifiers & Qt::ControlModifier)) {
        return false;
    }
    const QChar first = press.text.isEmpty() ? QChar() : press.text.front();
    return press.key == Qt::Key_Q || first == QLatin1Char('q') || first == QLatin1Char('Q') ||
           first == QChar(0x11);
}

// A character: control characters, digits, ASCII, Latin-1, the rest of the
// Basic Multilingual Plane and beyond.
QString RandomCharacter(Dice& dice) {
    char32_t code = 0;
    switch (dice.Below(6)) {
        case 0:
            code = dice.Percent(90) ? dice.Below(32) : 127;
            break;
        case 1:
            code = U'0' + dice.Below(10);
            break;
        case 2:
            code = 32 + dice.Below(95);
            break;
        case 3:
            code = 128 + dice.Below(128);
            break;
        case 4:
            do {
                code = 256 + dice.Below(0x10000 - 256);
            } while (code >= 0xD800 && code <= 0xDFFF);
            break;
        default:
            code = 0x10000 + dice.Below(0x100000);
            break;
    }
    return QString::fromUcs4(&code, 1);
}

KeyPress RandomKeyPress(Dice& dice) {
    KeyPress press;
    const std::uint32_t kind = dice.Below(100);
    if (kind < 50) {
        // A character key.
        press.text = RandomCharacter(dice);
        const char32_t code = press.text.toUcs4().value(0);
        switch (code) {
            case 8:
                press.key = Qt::Key_Backspace;
                break;
            case 9:
                press.key = Qt::Key_Tab;
                break;
            case 13:
                press.key = Qt::Key_Return;
                break;
            case 27:
                press.key = Qt::Key_Escape;
                break;
            case 127:
                press.key = Qt::Key_Delete;
                break;
            default:
                if (code > 0 && code <= 26 && dice.Percent(50)) {
                    // Ctrl+letter, as X11 reports it.
                    press.key = Qt::Key(Qt::Key_A + int(code) - 1);
                    press.modifiers = Qt::ControlModifier;
                } else if (code >= 32 && code < 0x10000) {
                    press.key = Qt::Key(QChar(char16_t(code)).toUpper().unicode());
                }
        }
        if (code >= 32 && dice.Percent(20)) {
            press.modifiers |= dice.Percent(50) ? Qt::ShiftModifier : Qt::AltModifier;
        }
        if (code >= U'0' && code <= U'9' && dice.Percent(20)) {
            press.modifiers |= Qt::KeypadModifier;
        }
    } else if (kind < 80) {
        // A key that moves, deletes, leaves or confirms.
        static const Qt::Key keys[] = {
            Qt::Key_Left,  Qt::Key_Right,   Qt::Key_Up,       Qt::Key_Down,      Qt::Key_Home,
            Qt::Key_End,   Qt::Key_PageUp,  Qt::Key_PageDown, Qt::Key_Backspace, Qt::Key_Delete,
            Qt::Key_Tab,   Qt::Key_Backtab, Qt::Key_Return,   Qt::Key_Enter,     Qt::Key_Escape,
            Qt::Key_Space, Qt::Key_Insert,  Qt::Key_F1,       Qt::Key_F10,       Qt::Key_Menu,
            Qt::Key_Alt,   Qt::Key_Control, Qt::Key_Shift,    Qt::Key_Meta};
        press.key = dice.Pick(keys);
        switch (press.key) {
            case Qt::Key_Backspace:
                press.text = QStringLiteral("\x08");
                break;
            case Qt::Key_Delete:
                press.text = QStringLiteral("\x7f");
                break;
            case Qt::Key_Tab:
                press.text = QStringLiteral("\t");
                break;
            case Qt::Key_Return:
            case Qt::Key_Enter:
                press.text = QStringLiteral("\r");
                break;
            case Qt::Key_Escape:
                press.text = QStringLiteral("\x1b");
                break;
            case Qt::Key_Space:
                press.text = QStringLiteral(" ");
                break;
            default:
                break;
        }
        static const Qt::KeyboardModifiers modifiers[] = {Qt::NoModifier,
                                                          Qt::NoModifier,
                                                          Qt::NoModifier,
                                                          Qt::ShiftModifier,
                                                          Qt::ControlModifier,
                                                          Qt::AltModifier,
                                                          Qt::ControlModifier | Qt::ShiftModifier};
        press.modifiers = dice.Pick(modifiers);
    } else {
        // A shortcut: Ctrl with a letter (select all, copy, cut, paste, undo
        // and the rest), with the text the keyboard reports for it.
        const int letter = int(dice.Below(26));
        press.key = Qt::Key(Qt::Key_A + letter);
        press.modifiers = Qt::ControlModifier;
        if (dice.Percent(20)) {
            press.modifiers |= Qt::ShiftModifier;
        }
        press.text = dice.Percent(50) ? QString(QChar(char16_t(letter + 1)))
                                      : QString(QLatin1Char(char('a' + letter)));
    }
    return press;
}

QString RandomPasteText(Dice& dice) {
    switch (dice.Below(5)) {
        case 0: {
            // Random bytes, read as UTF-8 with replacement characters.
            QByteArray bytes(qsizetype(dice.Below(40)), '\0');
            for (char& byte : bytes) {
                byte = char(dice.Below(256));
            }
            return QString::fromUtf8(bytes);
        }
        case 1: {
            QString digits;
            for (std::uint32_t n = 1 + dice.Below(12); n > 0; --n) {
                digits += QLatin1Char(char('0' + dice.Below(10)));
            }
            return digits;
        }
        case 2: {
            // A long text.
            QString text;
            for (std::uint32_t n = 1000 + dice.Below(4000); n > 0; --n) {
                text += dice.Percent(70) ? QString(QLatin1Char(char('0' + dice.Below(10))))
                                         : RandomCharacter(dice);
            }
            return text;
        }
        case 3: {
            static const char* const texts[] = {"",
                                                "0",
                                                "999999",
                                                "-3",
                                                "7.9",
                                                "1e308",
                                                "1e-320",
                                                "nan",
                                                "inf",
                                                "0x1p3",
                                                " 12 ",
                                                "12\n34",
                                                "\t5",
                                                "1\r\n",
                                                "1 000",
                                                "00000007",
                                                "\xef\xbc\x91\xef\xbc\x92",
                                                "\xd9\xa3",
                                                "9223372036854775808"};
            return QString::fromUtf8(dice.Pick(texts));
        }
        default: {
            QString text;
            for (std::uint32_t n = dice.Below(10); n > 0; --n) {
                text += RandomCharacter(dice);
            }
            return text;
        }
    }
}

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
    // shortcuts first, then the window's focused widget.
    void SendKey(const KeyPress& press) {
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

        // A key the filter refuses leaves the cell as it was, with one beep.
        auto* cell = qobject_cast<CellField*>(target);
        const QKeyEvent asSeen(QEvent::KeyPress, press.key, press.modifiers, press.text);
        const bool refused = cell && CellField::RefusesKey(CellField::KeyText(asSeen));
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
            menu.Choose(menu.Item(kelvara::MenuItemNames::kEditPaste));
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
        kelvara::ShowInFront(kelvara::DescriptionWnd(services_));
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

    void RandomStep(Dice& dice) {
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
        kelvara::Menu& menu = kelvara::Menu::Shared();
        menu.AddMenuHandler(menu.Application(), kelvara::MenuItemNames::kFileQuit, [this] {
            ++quitsChosen_;
            return true;
        });
        qApp->installEventFilter(this);
    }

    void init() {
        *log_ = Encounters{};
        faults_.clear();
        calculations_ = 0;
        cellChanges_ = 0;
        quitsChosen_ = 0;
        popups_ = 0;
        services_.store.State() = kelvara::CalculationState{};
        QGuiApplication::clipboard()->clear();
        kelvara::AboutWnd(services_)->Timer1()->stop();
        kelvara::AboutWnd(services_)->hide();
        window_ = kelvara::ControlWnd(services_);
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
        qInfo(
            "seed %llu: %d events in %lld ms; %d calculations, %d cell changes, %lld messages,"
            " %d beeps, %d print dialogs, %d popups, %d quits chosen",
            static_cast<unsigned long long>(seed), count, static_cast<long long>(clock.elapsed()),
            calculations_, cellChanges_, static_cast<long long>(log_->messages.size()), log_->beeps,
            log_->printDialogs, popups_, quitsChosen_);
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
