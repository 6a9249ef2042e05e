// The grid of the Control window between calculations: the key
// filter of the cell fields, the six-character limit, the results area
// emptied by any change of a cell, the hover hints and the question mark.
// Driven through the real widgets with QTest key and mouse events.
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTextEdit>
#include <QtTest>

#include "RecordingSeams.h"
#include "UiTest.h"
#include "kelvara/ui/AboutWnd.h"
#include "kelvara/ui/CellField.h"
#include "kelvara/ui/ControlWnd.h"
#include "kelvara/ui/DescriptionWnd.h"
#include "kelvara/ui/PictureCanvas.h"
#include "kelvara/ui/WindowAccessors.h"

using kelvara::ui::CellField;
using kelvara::ui::ControlWnd;

namespace {

// One key press: the key, its modifiers and the text it types.
struct Press {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    QString text;
};
using Presses = QList<Press>;

// Builds the press for one printable character. The key code is the upper-case character's code,
// which is the Qt::Key value for letters and digits, and an upper-case character adds Shift. For
// example, 'Q' gives Qt::Key_Q with ShiftModifier and the text "Q", 'a' gives Qt::Key_A with no
// modifier and the text "a", and '5' gives Qt::Key_5 and "5".
Press Char(char c) {
    const QChar ch = QLatin1Char(c);
    Qt::Key key = Qt::Key(ch.toUpper().unicode());
    const Qt::KeyboardModifiers modifiers = ch.isUpper() ? Qt::ShiftModifier : Qt::NoModifier;
    return {key, modifiers, QString(ch)};
}
// Keys and their texts as the X11 platform reports them.
const Press kBackspace{Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\x08")};
const Press kDelete{Qt::Key_Delete, Qt::NoModifier, QStringLiteral("\x7f")};
const Press kTab{Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t")};
// The cursor keys type nothing, so their text is empty, a text the key rule lets through.
const Press kLeft{Qt::Key_Left, Qt::NoModifier, QString()};
const Press kRight{Qt::Key_Right, Qt::NoModifier, QString()};
const Press kHome{Qt::Key_Home, Qt::NoModifier, QString()};
const Press kEnd{Qt::Key_End, Qt::NoModifier, QString()};
const Press kEscape{Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b")};
// With Ctrl+A the text is a control character. keyFilter expects it to select the whole text, so
// the next digit replaces "12".
const Press kSelectAll{Qt::Key_A, Qt::ControlModifier, QStringLiteral("\x01")};
// Qt's test keyboard reports Ctrl+A with the text "a": a shortcut all the same.
const Press kSelectAllPlainText{Qt::Key_A, Qt::ControlModifier, QStringLiteral("a")};
// Shift+Left from the end selects the last character, so in keyFilter the next digit replaces the
// "2": "12" becomes "17".
const Press kShiftLeft{Qt::Key_Left, Qt::ShiftModifier, QString()};

// Sends one press and release, with its text and modifiers, straight to the given widget. When a
// Tab between presses must be followed, callers pass window_->focusWidget().
void Send(QWidget* widget, const Press& press) {
    QTest::sendKeyEvent(QTest::Click, widget, press.key, press.text, press.modifiers);
}

}  // namespace

// Registers the press types with the meta-type system so a QTest data column can hold a Presses
// list, as keyFilter_data and sixCharactersPasted_data do.
Q_DECLARE_METATYPE(Press)
Q_DECLARE_METATYPE(Presses)

class GridInteractionTest : public QObject {
    Q_OBJECT

  public:
    // Keeps its own copy of the services. Every init uses it to install the recorders and to build
    // the windows for one test function.
    explicit GridInteractionTest(const kelvara::ui::WindowServices& services)
        : services_(services) {}

  private:
    const kelvara::ui::WindowServices services_;
    // Set by init before each test function. Every test reaches the cells, hints, totals and
    // canvases through it.
    ControlWnd* window_ = nullptr;
    // Holds the beeps and messages the recorders saw. Tests compare absolute counts, such as 8
    // beeps, so they rely on init installing new recorders for each test function.
    std::shared_ptr<kelvara::testing::SeamLog> log_;

    // The cells, canvases and Nowhere() are given in this widget's coordinates, which is why
    // MoveTo and the clicks map points from it to the window.
    QWidget* Content() const { return window_->centralWidget(); }
    // Lists the cells in the order a, b, c, d. Index i here pairs with index i in Hints() and
    // Only(i).
    QList<CellField*> Cells() const {
        return {window_->EditFlda(), window_->EditFldb(), window_->EditFldc(), window_->EditFldd()};
    }
    // Lists the hints in cell order, with the texts "True positive", "False positive", "False
    // negative" and "True negative", as hintFollowsThePointer checks.
    QList<QLabel*> Hints() const {
        return {window_->TPtext(), window_->FPtext(), window_->FNtext(), window_->TNtext()};
    }
    // Reads the visibility of the four hints in cell order, so a whole state can be compared with
    // one QCOMPARE against Only.
    QList<bool> HintsShown() const {
        QList<bool> shown;
        for (QLabel* hint : Hints()) {
            shown.append(hint->isVisible());
        }
        return shown;
    }
    // Builds the expected hint state with at most one hint shown. Only(2) gives {false, false,
    // true, false}, and any negative index, as in Only(-1), gives all false: no hint shown.
    static QList<bool> Only(int index) {
        QList<bool> shown(4, false);
        if (index >= 0) {
            shown[index] = true;
        }
        return shown;
    }

    // The pointer moved, as the platform reports it, to a point of the
    // content area.
    void MoveTo(QPoint at) {
        // Moves the pointer through the window handle rather than posting to one widget, so the
        // widgets under the pointer get the enter and leave events that the hint tests depend on.
        QTest::mouseMove(window_->windowHandle(), Content()->mapTo(window_, at));
    }
    // Uses the centre of the control's geometry, which is in its parent's coordinates. This
    // matches Content() only for controls placed directly on the content area.
    void MoveOnto(QWidget* control) { MoveTo(control->geometry().center()); }
    // A point of the content area where nothing takes the pointer.
    static QPoint Nowhere() { return {20, 100}; }

    // QVERIFY in this void helper returns from the helper alone on failure: the failure is
    // recorded, but the caller goes on.
    void ShowInFrontAndWait() {
        kelvara::ShowInFront(window_);
        QVERIFY(QTest::qWaitForWindowActive(window_));
    }

  private slots:
    // The recorders go in before the Control window is built, so every beep and message that the
    // window sends during a test lands in log_.
    void init() {
        log_ = kelvara::testing::InstallRecorders(services_.seams);
        kelvara::testing::QuietAboutWindow(services_);
        window_ = kelvara::ControlWindow(services_);
        ShowInFrontAndWait();
        // Parks the pointer away from every cell, so each test starts with all hints hidden; the
        // first check of hintFollowsThePointer, Only(-1), needs this.
        MoveTo(Nowhere());
    }

    void cleanup() {
        KELVARA_VERIFY_NO_MODAL();
        // A new Control window is built by the next init, so each test function begins with empty
        // cells and an empty results area.
        kelvara::testing::DeleteAllWindows();
    }

    // The rule itself, on key texts.
    void keyRule_data() {
        // The key column is the text of a key event, and refused tells whether
        // CellField::RefusesKey turns that text down.
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("refused");
        // All ten ASCII digits pass.
        for (char digit = '0'; digit <= '9'; ++digit) {
            QTest::newRow(qPrintable(QStringLiteral("digit ") + QLatin1Char(digit)))
                << QString(QLatin1Char(digit)) << false;
        }
        // An empty text passes, so keys that type nothing, such as the arrows, Home and End, keep
        // working.
        QTest::newRow("nothing typed") << QString() << false;
        // Control characters pass, from NUL through 31 and also DEL 127, which leaves editing and
        // focus keys free. From space upward only '0' to '9' pass.
        QTest::newRow("NUL") << QStringLiteral("\x00") << false;
        QTest::newRow("backspace") << QStringLiteral("\x08") << false;
        QTest::newRow("tab") << QStringLiteral("\t") << false;
        QTest::newRow("return") << QStringLiteral("\r") << false;
        QTest::newRow("escape") << QStringLiteral("\x1b") << false;
        QTest::newRow("unit separator 31") << QStringLiteral("\x1f") << false;
        QTest::newRow("delete 127") << QStringLiteral("\x7f") << false;
        // Space, the slash just before '0', the colon just after '9' and tilde 126 test the edges
        // of the digit range.
        QTest::newRow("space 32") << QStringLiteral(" ") << true;
        QTest::newRow("slash, before 0") << QStringLiteral("/") << true;
        QTest::newRow("colon, after 9") << QStringLiteral(":") << true;
        QTest::newRow("letter") << QStringLiteral("a") << true;
        QTest::newRow("capital") << QStringLiteral("Z") << true;
        QTest::newRow("minus") << QStringLiteral("-") << true;
        QTest::newRow("plus") << QStringLiteral("+") << true;
        QTest::newRow("point") << QStringLiteral(".") << true;
        QTest::newRow("comma") << QStringLiteral(",") << true;
        QTest::newRow("tilde 126") << QStringLiteral("~") << true;
        // Characters outside ASCII are refused, including the Arabic-Indic three and the fullwidth
        // one, even though Unicode counts them as digits.
        QTest::newRow("e acute") << QStringLiteral("\u00e9") << true;
        QTest::newRow("no-break space") << QStringLiteral("\u00a0") << true;
        QTest::newRow("arabic-indic three") << QStringLiteral("\u0663") << true;
        QTest::newRow("fullwidth one") << QStringLiteral("\uff11") << true;
        // Text order: a text that begins with a digit and sorts at or
        // before "9" passes, as the filter's text comparison has it.
        QTest::newRow("two digits") << QStringLiteral("12") << false;
    }

    void keyRule() {
        QFETCH(QString, key);
        QFETCH(bool, refused);
        // Calls the static rule directly, without any widget or key event, so this test fails on
        // the rule alone and not on event delivery.
        QCOMPARE(CellField::RefusesKey(key), refused);
    }

    // Keys pressed in a cell field holding "12" with the cursor at its end.
    void keyFilter_data() {
        // The beeps column counts the refused presses, with one beep expected for each.
        QTest::addColumn<Presses>("presses");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("beeps");
        // Each digit is appended at the cursor, for example "12" followed by '7' gives "127", and
        // no beep sounds.
        for (char digit = '0'; digit <= '9'; ++digit) {
            QTest::newRow(qPrintable(QStringLiteral("digit ") + QLatin1Char(digit)))
                << Presses{Char(digit)} << QStringLiteral("12") + QLatin1Char(digit) << 0;
        }
        QTest::newRow("letter a") << Presses{Char('a')} << "12" << 1;
        QTest::newRow("capital Q") << Presses{Char('Q')} << "12" << 1;
        QTest::newRow("space") << Presses{{Qt::Key_Space, Qt::NoModifier, " "}} << "12" << 1;
        QTest::newRow("minus") << Presses{{Qt::Key_Minus, Qt::NoModifier, "-"}} << "12" << 1;
        QTest::newRow("plus") << Presses{{Qt::Key_Plus, Qt::ShiftModifier, "+"}} << "12" << 1;
        QTest::newRow("point") << Presses{{Qt::Key_Period, Qt::NoModifier, "."}} << "12" << 1;
        QTest::newRow("comma") << Presses{{Qt::Key_Comma, Qt::NoModifier, ","}} << "12" << 1;
        QTest::newRow("e acute") << Presses{{Qt::Key_Eacute, Qt::NoModifier,
                                             QStringLiteral("\u00e9")}}
                                 << "12" << 1;
        // A digit from the keypad passes like one from the main row: the keypad modifier has no
        // effect on the result.
        QTest::newRow("keypad 5") << Presses{{Qt::Key_5, Qt::KeypadModifier, "5"}} << "125" << 0;
        // Both digits are appended, then the 'a' is refused, giving "1212" with one beep.
        QTest::newRow("1, 2 and a") << Presses{Char('1'), Char('2'), Char('a')} << "1212" << 1;
        QTest::newRow("backspace") << Presses{kBackspace} << "1" << 0;
        // Home puts the cursor before "1", and Delete removes that "1", leaving "2".
        QTest::newRow("delete at the start") << Presses{kHome, kDelete} << "2" << 0;
        QTest::newRow("tab") << Presses{kTab} << "12" << 0;
        QTest::newRow("escape") << Presses{kEscape} << "12" << 0;
        // Left puts the cursor between "1" and "2", so the '3' goes in there, giving "132".
        QTest::newRow("left arrow, then 3") << Presses{kLeft, Char('3')} << "132" << 0;
        QTest::newRow("left, right, then 3") << Presses{kLeft, kRight, Char('3')} << "123" << 0;
        QTest::newRow("home, then 9") << Presses{kHome, Char('9')} << "912" << 0;
        QTest::newRow("home, end, then 9") << Presses{kHome, kEnd, Char('9')} << "129" << 0;
        QTest::newRow("shift+left, then 7") << Presses{kShiftLeft, Char('7')} << "17" << 0;
        QTest::newRow("ctrl+a, then 5") << Presses{kSelectAll, Char('5')} << "5" << 0;
        QTest::newRow("ctrl+a as the test keyboard sends it, then 5")
            << Presses{kSelectAllPlainText, Char('5')} << "5" << 0;
        // The 'x' is refused with a beep, and the selection made by Ctrl+A is left as it stands,
        // so "12" remains.
        QTest::newRow("ctrl+a, letter") << Presses{kSelectAll, Char('x')} << "12" << 1;
        // Six refused presses in a row give six beeps and leave the text untouched.
        QTest::newRow("every refused key") << Presses{Char('a'),
                                                      {Qt::Key_Space, Qt::NoModifier, " "},
                                                      {Qt::Key_Minus, Qt::NoModifier, "-"},
                                                      {Qt::Key_Plus, Qt::ShiftModifier, "+"},
                                                      {Qt::Key_Period, Qt::NoModifier, "."},
                                                      {Qt::Key_Comma, Qt::NoModifier, ","}}
                                           << "12" << 6;
    }

    void keyFilter() {
        QFETCH(Presses, presses);
        QFETCH(QString, text);
        QFETCH(int, beeps);
        CellField* field = window_->EditFldc();
        // The text is set before the focus and the cursor, so setText runs no key filter.
        field->setText(QStringLiteral("12"));
        field->setFocus(Qt::OtherFocusReason);
        QVERIFY(field->hasFocus());
        // Puts the cursor after the last character; false means no selection is made.
        field->end(false);
        for (const Press& press : presses) {
            // Sends each press to the current focus widget, so a press that moves the focus sends
            // the following presses where a real keyboard would.
            Send(window_->focusWidget(), press);
        }
        QCOMPARE(field->text(), text);
        QCOMPARE(log_->beeps, beeps);
        QVERIFY(log_->messages.isEmpty());  // a refused key is answered by the beep alone
    }

    // Each cell gets "1a2-3" and keeps "123": the 'a' and the '-' are refused in all four cells,
    // so there are 2 × 4 = 8 beeps.
    void everyCellFiltersKeys() {
        for (CellField* field : Cells()) {
            field->setFocus(Qt::OtherFocusReason);
            QTest::keyClicks(field, QStringLiteral("1a2-3"));
            QCOMPARE(field->text(), QStringLiteral("123"));
        }
        QCOMPARE(log_->beeps, 8);
    }

    // Tab moves the focus from a to b and then to c. It puts no character into a cell and gives no
    // beep.
    void tabMovesTheFocusAndEntersNothing() {
        window_->EditFlda()->setFocus(Qt::OtherFocusReason);
        QTest::keyClicks(window_->EditFlda(), QStringLiteral("4"));
        Send(window_->focusWidget(), kTab);
        QCOMPARE(window_->focusWidget(), window_->EditFldb());
        QTest::keyClicks(window_->focusWidget(), QStringLiteral("5"));
        Send(window_->focusWidget(), kTab);
        QCOMPARE(window_->focusWidget(), window_->EditFldc());
        QCOMPARE(window_->EditFlda()->text(), QStringLiteral("4"));
        QCOMPARE(window_->EditFldb()->text(), QStringLiteral("5"));
        QCOMPARE(log_->beeps, 0);
    }

    void sixCharactersTyped() {
        CellField* field = window_->EditFldb();
        field->setFocus(Qt::OtherFocusReason);
        // Of the eight digits only the first six are kept; the '7' and '8' are dropped.
        QTest::keyClicks(field, QStringLiteral("12345678"));
        QCOMPARE(field->text(), QStringLiteral("123456"));
        // A full field takes no more digits, and refuses letters with a beep.
        QTest::keyClicks(field, QStringLiteral("9x"));
        QCOMPARE(field->text(), QStringLiteral("123456"));
        // The one beep comes from the 'x' alone: the '7', '8' and '9' dropped by the length limit
        // give none.
        QCOMPARE(log_->beeps, 1);
    }

    void sixCharactersPasted_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<Presses>("presses");
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<QString>("text");
        // Ctrl+V carries a control character as its text, in the same way as kSelectAll.
        const Press paste{Qt::Key_V, Qt::ControlModifier, QStringLiteral("\x16")};
        QTest::newRow("eight digits into an empty cell") << "" << Presses{paste} << "12345678"
                                                         << "123456";
        // "12" plus "3456789" would be nine characters, so only the first four pasted digits fit,
        // giving "123456".
        QTest::newRow("into a cell holding 12") << "12" << Presses{paste} << "3456789"
                                                << "123456";
        // Ctrl+A first selects "999999", so the paste replaces it, and the seven digits are cut to
        // six.
        QTest::newRow("over the whole text") << "999999" << Presses{kSelectAll, paste} << "1234567"
                                             << "123456";
        QTest::newRow("into a full cell") << "123456" << Presses{paste} << "7"
                                          << "123456";
        // Pasted text passes no key filter: the command reads it as it is.
        QTest::newRow("a fraction") << "" << Presses{paste} << "7.9"
                                    << "7.9";
        // The first six characters are kept, the minus sign among them: "-12345". The rest, ".5",
        // is dropped.
        QTest::newRow("a negative number, cut") << "" << Presses{paste} << "-12345.5"
                                                << "-12345";
        // As with Ctrl+A, a Ctrl+V whose text is the plain letter still acts as the shortcut: it
        // pastes and is not refused.
        QTest::newRow("the test keyboard's ctrl+v")
            << "" << Presses{{Qt::Key_V, Qt::ControlModifier, QStringLiteral("v")}} << "1234567"
            << "123456";
    }

    void sixCharactersPasted() {
        QFETCH(QString, before);
        QFETCH(Presses, presses);
        QFETCH(QString, clipboard);
        QFETCH(QString, text);
        QGuiApplication::clipboard()->setText(clipboard);
        // Reading the clipboard back confirms the platform took the text, so a failure further on
        // points at the cell and not at the clipboard.
        QCOMPARE(QGuiApplication::clipboard()->text(), clipboard);
        CellField* field = window_->EditFldd();
        field->setText(before);
        field->setFocus(Qt::OtherFocusReason);
        field->end(false);
        for (const Press& press : presses) {
            Send(field, press);
        }
        QCOMPARE(field->text(), text);
        // No beep is expected, even for the '.' and '-' in pasted text or for the plain "v" text.
        QCOMPARE(log_->beeps, 0);
    }

    void pasteThroughTheMenuSlot() {
        QGuiApplication::clipboard()->setText(QStringLiteral("1234567890"));
        // Calls the paste slot directly, as a menu command would. The six-character limit still
        // holds: "1234567890" becomes "123456".
        window_->EditFlda()->paste();
        QCOMPARE(window_->EditFlda()->text(), QStringLiteral("123456"));
    }

    // Any change of a cell's text empties the results area; the totals stay.
    void textChangeEmptiesTheReport_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("typed digit") << "typed";
        QTest::newRow("backspace") << "backspace";
        QTest::newRow("delete") << "delete";
        QTest::newRow("assigned") << "assigned";
        QTest::newRow("assigned empty") << "assigned empty";
        QTest::newRow("pasted") << "pasted";
        QTest::newRow("cut") << "cut";
    }

    void textChangeEmptiesTheReport() {
        QFETCH(QString, how);
        // Every way of changing the text is tried on all four cells. The report and totals are
        // seeded again in each round, so the clearing done for one cell cannot hide a failure on
        // the next.
        for (int cell = 0; cell < 4; ++cell) {
            CellField* field = Cells()[cell];
            field->setText(QStringLiteral("45"));
            window_->ResultsFld()->setPlainText(QStringLiteral("report\nof a calculation"));
            // The five total labels are set to "60" so the test can show they survive a change of
            // a cell's text.
            for (QLabel* total : {window_->Row1(), window_->Row2(), window_->Column1(),
                                  window_->Column2(), window_->Total1()}) {
                total->setText(QStringLiteral("60"));
            }
            field->setFocus(Qt::OtherFocusReason);
            field->end(false);
            if (how == QLatin1String("typed")) {
                // Appends '7' at the end: "45" becomes "457".
                QTest::keyClick(field, '7');
            } else if (how == QLatin1String("backspace")) {
                Send(field, kBackspace);
            } else if (how == QLatin1String("delete")) {
                // Home then Delete removes the leading "4", leaving "5".
                Send(field, kHome);
                Send(field, kDelete);
            } else if (how == QLatin1String("assigned")) {
                field->setText(QStringLiteral("30"));
            } else if (how == QLatin1String("assigned empty")) {
                field->setText(QString());
            } else if (how == QLatin1String("pasted")) {
                QGuiApplication::clipboard()->setText(QStringLiteral("9"));
                // Pastes "9" at the end: "45" becomes "459".
                Send(field, {Qt::Key_V, Qt::ControlModifier, QStringLiteral("\x16")});
            } else if (how == QLatin1String("cut")) {
                // Selects the whole text so that Ctrl+X cuts all of it and leaves the cell empty.
                field->selectAll();
                Send(field, {Qt::Key_X, Qt::ControlModifier, QStringLiteral("\x18")});
            }
            // Checks that the text really changed, so a cleared report is never put down to a step
            // that did nothing. The name of the way is printed on failure.
            QVERIFY2(field->text() != QStringLiteral("45"), qPrintable(how));
            QCOMPARE(window_->ResultsFld()->toPlainText(), QString());
            for (QLabel* total : {window_->Row1(), window_->Row2(), window_->Column1(),
                                  window_->Column2(), window_->Total1()}) {
                QCOMPARE(total->text(), QStringLiteral("60"));
            }
        }
    }

    // In a full cell, three presses leave the text as it is: a refused letter with a beep, a digit
    // with no room and no beep, and a cursor move. The report must survive all three.
    void keysThatChangeNothingKeepTheReport() {
        CellField* field = window_->EditFlda();
        field->setText(QStringLiteral("123456"));
        window_->ResultsFld()->setPlainText(QStringLiteral("report"));
        field->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(field, 'x');  // refused
        QTest::keyClick(field, '7');  // no room
        Send(field, kLeft);           // moves the cursor only
        QCOMPARE(field->text(), QStringLiteral("123456"));
        QCOMPARE(window_->ResultsFld()->toPlainText(), QStringLiteral("report"));
        QCOMPARE(log_->beeps, 1);
    }

    // The hint state table, with the pointer moved by the
    // platform's mouse events.
    void hintFollowsThePointer_data() {
        // The cell index picks the matching entry in Cells(), Hints(), the texts below and Only.
        QTest::addColumn<int>("cell");
        QTest::newRow("a: True positive") << 0;
        QTest::newRow("b: False positive") << 1;
        QTest::newRow("c: False negative") << 2;
        QTest::newRow("d: True negative") << 3;
    }

    void hintFollowsThePointer() {
        QFETCH(int, cell);
        const QStringList texts = {"True positive", "False positive", "False negative",
                                   "True negative"};
        // Checks the hint's text before any move; the order of the texts matches Hints().
        QCOMPARE(Hints()[cell]->text(), texts[cell]);
        // Every hint starts hidden, because init parked the pointer at Nowhere().
        QCOMPARE(HintsShown(), Only(-1));
        // Entering the cell shows its own hint only, and leaving it to Nowhere() hides that hint
        // again.
        MoveOnto(Cells()[cell]);
        QCOMPARE(HintsShown(), Only(cell));
        MoveTo(Nowhere());
        QCOMPARE(HintsShown(), Only(-1));
    }

    // The pointer moves straight from one cell to the next, so leaving one cell must hide its hint
    // and entering the next must show that cell's hint. Visiting d before c shows the result does
    // not depend on the order of the cells.
    void hintMovesFromCellToCell() {
        MoveOnto(window_->EditFlda());
        QCOMPARE(HintsShown(), Only(0));
        MoveOnto(window_->EditFldb());
        QCOMPARE(HintsShown(), Only(1));
        MoveOnto(window_->EditFldd());
        QCOMPARE(HintsShown(), Only(3));
        MoveOnto(window_->EditFldc());
        QCOMPARE(HintsShown(), Only(2));
    }

    void focusShowsNoHint() {
        for (CellField* field : Cells()) {
            // A click sent straight to the widget brings no enter event, so each cell takes the
            // focus while every hint stays hidden.
            QTest::mouseClick(field, Qt::LeftButton);  // sends no enter event by itself
            QVERIFY(field->hasFocus());
        }
        // A focus given with the tab reason shows no hint either.
        window_->EditFldb()->setFocus(Qt::TabFocusReason);
        QCOMPARE(HintsShown(), Only(-1));
    }

    void lostFocusHidesTheHint() {
        CellField* a = window_->EditFlda();
        a->setFocus(Qt::OtherFocusReason);
        MoveOnto(a);
        QCOMPARE(HintsShown(), Only(0));
        // Moving the focus to d, while the pointer stays on a, hides a's hint.
        window_->EditFldd()->setFocus(Qt::OtherFocusReason);
        QCOMPARE(HintsShown(), Only(-1));
    }

    void tabWhileThePointerRestsOnTheCell() {
        CellField* a = window_->EditFlda();
        a->setFocus(Qt::OtherFocusReason);
        MoveOnto(a);
        QCOMPARE(HintsShown(), Only(0));
        Send(a, kTab);
        QCOMPARE(window_->focusWidget(), window_->EditFldb());
        // Hidden although the pointer has not moved; the focus shows no hint.
        QCOMPARE(HintsShown(), Only(-1));
        MoveOnto(a);  // a move inside the same field is no new entry
        QCOMPARE(HintsShown(), Only(-1));
        // Leaving to Nowhere() and entering again counts as a new entry, so a's hint shows once
        // more.
        MoveTo(Nowhere());
        MoveOnto(a);
        QCOMPARE(HintsShown(), Only(0));
    }

    void windowLosingTheFocusHidesTheHint() {
        CellField* c = window_->EditFldc();
        c->setFocus(Qt::OtherFocusReason);
        MoveOnto(c);
        QCOMPARE(HintsShown(), Only(2));
        // Calls DescriptionWindow twice and expects the same window both times, as
        // questionMarkOpensTheDescription confirms. Activating that window takes the focus from
        // the Control window and hides the hint.
        kelvara::ShowInFront(kelvara::DescriptionWindow(services_));
        QVERIFY(QTest::qWaitForWindowActive(kelvara::DescriptionWindow(services_)));
        QCOMPARE(HintsShown(), Only(-1));
    }

    void bannerDoesNothing() {
        // Counts the top-level widgets before the click, so any window the click opened would show
        // up in the count.
        const int windows = QApplication::topLevelWidgets().size();
        MoveOnto(window_->Canvas1());
        QTest::mouseClick(window_->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                          Content()->mapTo(window_, window_->Canvas1()->geometry().center()));
        MoveTo(Nowhere());
        QCOMPARE(HintsShown(), Only(-1));
        QCOMPARE(QApplication::topLevelWidgets().size(), windows);
        QCOMPARE(QApplication::activeWindow(), window_);
        QCOMPARE(log_->beeps, 0);
    }

    void questionMarkOpensTheDescription() {
        // Counts the top-level DescriptionWnd windows; qobject_cast gives null for every other
        // kind of window, which adds 0.
        auto descriptions = [] {
            int count = 0;
            for (QWidget* window : QApplication::topLevelWidgets()) {
                count += qobject_cast<kelvara::ui::DescriptionWnd*>(window) ? 1 : 0;
            }
            return count;
        };
        QCOMPARE(descriptions(), 0);
        // The centre of Canvas2, mapped from content coordinates to window coordinates. All three
        // clicks use this point.
        const QPoint questionMark =
            Content()->mapTo(window_, window_->Canvas2()->geometry().center());
        // The click goes through the window handle, so the widget under the point is found the way
        // it would be for a real mouse.
        QTest::mouseClick(window_->windowHandle(), Qt::LeftButton, Qt::NoModifier, questionMark);
        QCOMPARE(descriptions(), 1);
        kelvara::ui::DescriptionWnd* description = kelvara::DescriptionWindow(services_);
        QVERIFY(description->isVisible());
        QVERIFY(QTest::qWaitForWindowActive(description));

        // Again, with the Control window in front: the same window comes to
        // the front, no second one opens.
        ShowInFrontAndWait();
        QCOMPARE(QApplication::activeWindow(), window_);
        QTest::mouseClick(window_->windowHandle(), Qt::LeftButton, Qt::NoModifier, questionMark);
        QCOMPARE(descriptions(), 1);
        QCOMPARE(kelvara::DescriptionWindow(services_), description);
        QVERIFY(QTest::qWaitForWindowActive(description));

        // Minimised, it is restored.
        description->showMinimized();
        ShowInFrontAndWait();
        QTest::mouseClick(window_->windowHandle(), Qt::LeftButton, Qt::NoModifier, questionMark);
        QVERIFY(!description->isMinimized());
        QVERIFY(QTest::qWaitForWindowActive(description));
        QCOMPARE(descriptions(), 1);
        QVERIFY(!window_->Canvas2_MouseDown(QPoint(1, 1)));  // the press is not taken
    }
};

// Passes the command line to RunUiTest with the test class as its type, and returns its result as
// the exit status.
int main(int argc, char** argv) {
    return kelvara::testing::RunUiTest<GridInteractionTest>(argc, argv);
}

#include "tst_grid_interaction.moc"
