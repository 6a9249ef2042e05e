/*
 * Drives the intervals window with random events and checks it after every step. Step draws one of
 * twelve kinds and calls one action. Each action that needs a window first looks it up; when none
 * is open it opens one instead and returns. Copy actions put a marker on the clipboard first, so a
 * Copy that writes nothing can be told apart. opened_ and copies_ count the openings tried and the
 * copies checked. Check compares the window's rows and Copy button with whether the store holds a
 * reported table.
 */
#include "RandomIntervalsEvents.h"

#include <QClipboard>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <cstdint>

#include "RandomControlEvents.h"
#include "kelvara/intervals.h"
#include "kelvara/ui/AnalysisSettings.h"
#include "kelvara/ui/CalculationStore.h"
#include "kelvara/ui/ControlWnd.h"
#include "kelvara/ui/IntervalsWnd.h"
#include "kelvara/ui/ResultTableModel.h"
#include "kelvara/ui/WindowAccessors.h"

namespace kelvara::testing {

using ui::IntervalsWnd;

// The name follows the analysis level, so Step counts under a name that changes when the level is
// switched.
QString IntervalsEvents::IntervalsName() const {
    return QString::fromStdString(IntervalsHeading(run_.Services().analysis.Level()));
}

// Only the first window with the name is returned; Check reports separately when more than one is
// open.
IntervalsWnd* IntervalsEvents::OpenIntervalsWindow() {
    const QList<QWidget*> open = WindowsNamed(IntervalsWnd::kWindowName);
    return open.isEmpty() ? nullptr : qobject_cast<IntervalsWnd*>(open.first());
}

void IntervalsEvents::OpenIntervals(Dice& dice) {
    if (dice.Percent(50)) {
        run_.Step(QStringLiteral("open the intervals window from the results area"));
        control_.Window()->ConfidenceIntervals_Action();
    } else {
        run_.Step(QStringLiteral("open the intervals window from the Window menu"));
        ChooseMenuItem("IntervalsMenuItem");
    }
    // Counted before the window is looked for, so a failed opening still counts.
    ++opened_;
    if (!OpenIntervalsWindow()) {
        Fault(QStringLiteral("no intervals window"));
    }
}

// A key in the intervals window, as the platform delivers it there.
void IntervalsEvents::KeyInIntervals(Dice& dice) {
    IntervalsWnd* intervals = OpenIntervalsWindow();
    if (!intervals) {
        OpenIntervals(dice);
        return;
    }
    KeyPress press;
    // Ctrl+Q is drawn again rather than sent, because it would end the program and the run with
    // it.
    do {
        press = RandomKeyPress(dice);
    } while (IsQuitShortcut(press));
    run_.Step(Describe(press) + QStringLiteral(" to the intervals window"));
    if (!InFront(intervals)) {
        Fault(QStringLiteral("the intervals window did not come to the front"));
        return;
    }
    // The QPointer turns null if handling the key destroys the window, so the check below never
    // touches a deleted widget.
    const QPointer<IntervalsWnd> alive(intervals);
    QTest::sendKeyEvent(QTest::Click, intervals->windowHandle(), press.key, press.text,
                        press.modifiers);
    // Only a bare Escape must close the window; Escape with modifiers is sent but not checked.
    if (press.key == Qt::Key_Escape && press.modifiers == Qt::NoModifier && alive &&
        alive->isVisible()) {
        Fault(QStringLiteral("Escape left the intervals window open"));
    }
}

void IntervalsEvents::EscapeInIntervals(Dice& dice) {
    IntervalsWnd* intervals = OpenIntervalsWindow();
    if (!intervals) {
        OpenIntervals(dice);
        return;
    }
    run_.Step(QStringLiteral("Escape in the intervals window"));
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
void IntervalsEvents::CopyIntervals(Dice& dice) {
    IntervalsWnd* intervals = OpenIntervalsWindow();
    if (!intervals) {
        OpenIntervals(dice);
        return;
    }
    const bool byKey = dice.Percent(50);
    run_.Step(QStringLiteral("Copy in the intervals window by ") +
              (byKey ? QStringLiteral("Ctrl+C") : QStringLiteral("its button")));
    const QString marker = QStringLiteral("kelvara random events");
    // With the marker in place, a Copy that writes nothing leaves the marker, and that can be
    // checked exactly.
    QGuiApplication::clipboard()->setText(marker);
    if (byKey) {
        if (!InFront(intervals)) {
            Fault(QStringLiteral("the intervals window did not come to the front"));
            return;
        }
        // In the level's field Ctrl+C is the field's own, as in any text
        // field: it copies the field's selection, if there is one.
        const QLineEdit* field = intervals->LevelFld()->findChild<QLineEdit*>();
        // The field's focus and selection are read before the key is sent, so the expected text
        // reflects the state when the key was pressed.
        const bool inField = field && intervals->LevelFld()->hasFocus();
        const QString selected = inField ? field->selectedText() : QString();
        QTest::sendKeyEvent(QTest::Click, intervals->windowHandle(), Qt::Key_C,
                            QStringLiteral("\x03"), Qt::ControlModifier);
        if (inField) {
            ++copies_;
            // An empty selection must leave the clipboard alone; a selection of "95" must leave
            // exactly "95".
            const QString expected = selected.isEmpty() ? marker : selected;
            if (QGuiApplication::clipboard()->text() != expected) {
                Fault(QStringLiteral("Ctrl+C in the level's field left \"") +
                      Describe(QGuiApplication::clipboard()->text()) +
                      QStringLiteral("\", not \"") + Describe(expected) + QLatin1Char('"'));
            }
            // A copy from the field is fully checked here, so the table check below does not apply
            // to it.
            return;
        }
    } else {
        QTest::mouseClick(intervals->CopyBtn(), Qt::LeftButton);
    }
    ++copies_;
    const bool calculated = run_.Services().store.ReportedTable().has_value();
    // With a calculation: a line naming the window's title (its level and
    // method), then exactly the table; without one the clipboard stays.
    const QString copied = QGuiApplication::clipboard()->text();
    // Without a calculation the marker is the expected text, which is also what the fault message
    // shows.
    const QString table = calculated ? intervals->Model()->TabSeparated() : marker;
    // For a copy of "Title…\nA\tB", cut is the index of the first newline. The line before it must
    // start with the window title, and "A\tB" must equal the table. cut > 0 rules out a copy with
    // no newline (-1) and one with an empty first line (0).
    const qsizetype cut = copied.indexOf(QLatin1Char('\n'));
    const bool right = calculated
                           ? cut > 0 && copied.left(cut).startsWith(intervals->windowTitle()) &&
                                 copied.mid(cut + 1) == table
                           : copied == marker;
    if (!right) {
        // The focused widget is named in the fault, because it shows which widget took Ctrl+C.
        const QWidget* focus = QApplication::focusWidget();
        Fault(QStringLiteral("Copy left \"") + Describe(copied) +
              QStringLiteral("\", not the title line and \"") + Describe(table) +
              QStringLiteral("\" (focus on %1 %2)")
                  .arg(focus ? focus->metaObject()->className() : "nothing",
                       focus ? focus->objectName() : QString()));
    }
}

void IntervalsEvents::CloseIntervals() {
    run_.Step(QStringLiteral("close the intervals window"));
    // Every window with the name is closed, not only the first, so a duplicate window cannot stay
    // open.
    for (QWidget* intervals : WindowsNamed(IntervalsWnd::kWindowName)) {
        intervals->close();
    }
}

void IntervalsEvents::Step(Dice& dice) {
    run_.Count(IntervalsName());
    // Of the twelve kinds: 0–1 open (2/12), 2–5 a key (4/12), 6 Escape (1/12), 7–8 Copy (2/12), 9
    // close (1/12), and 10–11 a list choice (2/12).
    const std::uint32_t kind = dice.Below(12);
    if (kind >= 10) {
        SwitchIntervalChoice(dice);
    } else if (kind < 2) {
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

// The level or the method chosen from the intervals window's lists: every
// window that shows intervals follows.
void IntervalsEvents::SwitchIntervalChoice(Dice& dice) {
    IntervalsWnd* intervals = OpenIntervalsWindow();
    if (!intervals) {
        OpenIntervals(dice);
        return;
    }
    QComboBox* box = dice.Percent(50) ? intervals->LevelBox() : intervals->MethodBox();
    // max(1, count) keeps Below from taking a remainder by zero when the list is empty; an empty
    // list then gives index 0.
    const int index = int(dice.Below(std::uint32_t(std::max(1, box->count()))));
    run_.Step(QStringLiteral("choose item %1 of %2").arg(index).arg(box->objectName()));
    box->setCurrentIndex(index);
}

// An open intervals window shows the store's calculation, or none.
void IntervalsEvents::Check() {
    const QList<QWidget*> open = WindowsNamed(IntervalsWnd::kWindowName);
    // A duplicate window is reported, but checking continues on the first one.
    if (open.size() > 1) {
        Fault(QStringLiteral("%1 intervals windows").arg(open.size()));
    }
    IntervalsWnd* intervals = OpenIntervalsWindow();
    if (!intervals) {
        return;
    }
    const bool calculated = run_.Services().store.ReportedTable().has_value();
    // The rows and the Copy button must both be present exactly when the store has a reported
    // table.
    if ((intervals->Model()->rowCount() > 0) != calculated ||
        intervals->CopyBtn()->isEnabled() != calculated) {
        Fault(QStringLiteral("the intervals window shows %1 rows with%2 a calculation")
                  .arg(intervals->Model()->rowCount())
                  .arg(calculated ? QString() : QStringLiteral("out")));
    }
}

}  // namespace kelvara::testing
