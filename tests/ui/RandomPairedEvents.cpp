/*
 * Drives the two-test comparison window with random events and checks it against an independent
 * reading of its grids. When no window is open, Step only opens one from the Window menu;
 * otherwise it draws from 100 and types, pastes, copies, clicks Save or Print, presses a key,
 * clicks somewhere, or closes. Check reads every grid field as text, parses the texts with
 * ReadPairedTable, and requires the window's current comparison, message, buttons and first table
 * to agree with that result and with the settings' interval options.
 */
#include "RandomPairedEvents.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "kelvara/paired.h"
#include "kelvara/ui/AnalysisSettings.h"
#include "kelvara/ui/PairedGrid.h"
#include "kelvara/ui/PairedWnd.h"
#include "kelvara/ui/ResultTableModel.h"
#include "kelvara/ui/ResultTablePanel.h"

namespace kelvara::testing {

using ui::PairedGrid;
using ui::PairedWnd;

namespace {

// This is both the name Names returns and the name Step counts under.
constexpr char kPaired[] = "Compare Two Tests";

// Either grid is picked half the time, then one of its kCellCount fields.
QLineEdit* RandomField(PairedWnd* window, Dice& dice) {
    PairedGrid* grid = dice.Percent(50) ? window->WithGrid() : window->WithoutGrid();
    return grid->Field(dice.Below(PairedGrid::kCellCount));
}

}  // namespace

QStringList PairedEvents::Names() const {
    return {QLatin1String(kPaired)};
}

void PairedEvents::Step(Dice& dice) {
    run_.Count(QLatin1String(kPaired));
    auto* window = OpenWindowOf<PairedWnd>();
    if (!window) {
        run_.Step(QStringLiteral("open the paired window from the Window menu"));
        ChooseMenuItem("PairedMenuItem");
        // Only the opening is checked in this step; the window's contents are left to Check.
        if (!OpenWindowOf<PairedWnd>()) {
            Fault(QStringLiteral("the Window menu opened no paired window"));
        }
        return;
    }
    const std::uint32_t kind = dice.Below(100);
    // Out of 100: 0–39 typing, 40–49 paste, 50–57 Copy, 58–60 Save, 61–63 Print, 64–79 a key,
    // 80–93 a click, 94–99 close.
    if (kind < 40) {
        TypeIntoField(run_, window, RandomField(window, dice), RandomCountText(dice), dice);
    } else if (kind < 50) {
        Paste(window, dice);
    } else if (kind < 58) {
        Copy(window, dice);
    } else if (kind < 61) {
        run_.Step(QStringLiteral("click SaveBtn of the paired window"));
        QTest::mouseClick(window->SaveBtn(), Qt::LeftButton);
    } else if (kind < 64) {
        run_.Step(QStringLiteral("click PrintBtn of the paired window"));
        QTest::mouseClick(window->PrintBtn(), Qt::LeftButton);
    } else if (kind < 80) {
        PressRandomKey(run_, window, dice);
    } else if (kind < 94) {
        ClickRandomly(run_, window,
                      {window->WithGrid(), window->WithoutGrid(), window->CopyBtn(),
                       window->SaveBtn(), window->PrintBtn()},
                      dice);
    } else {
        CloseWindow(run_, window, dice);
    }
}

// A text pasted into a field by Ctrl+V.
void PairedEvents::Paste(PairedWnd* window, Dice& dice) {
    QLineEdit* field = RandomField(window, dice);
    // Half the pastes are count texts and half are the general paste texts, such as random bytes
    // or long texts.
    const QString text = dice.Percent(50) ? RandomCountText(dice) : RandomPasteText(dice);
    QGuiApplication::clipboard()->setText(text);
    run_.Step(QStringLiteral("paste \"%1\" into %2 of the paired window")
                  .arg(Describe(text), field->accessibleName()));
    if (!InFront(window)) {
        Fault(QStringLiteral("the paired window did not come to the front"));
        return;
    }
    // The field gets focus before Ctrl+V because the key goes to the window handle, and the
    // focused field receives it.
    field->setFocus(Qt::OtherFocusReason);
    QTest::sendKeyEvent(QTest::Click, window->windowHandle(), Qt::Key_V, QStringLiteral("\x16"),
                        Qt::ControlModifier);
}

// Copy by the button or Ctrl+C (away from a field with a selection, where
// Ctrl+C is the field's own): the numbers shown, or the clipboard untouched.
void PairedEvents::Copy(PairedWnd* window, Dice& dice) {
    const bool byKey = dice.Percent(50);
    run_.Step(QStringLiteral("Copy in the paired window by ") +
              (byKey ? QStringLiteral("Ctrl+C") : QStringLiteral("its button")));
    const QString marker = QStringLiteral("kelvara random events");
    QGuiApplication::clipboard()->setText(marker);
    if (!InFront(window)) {
        Fault(QStringLiteral("the paired window did not come to the front"));
        return;
    }
    if (byKey) {
        // Focus goes to the Copy button so that no field with a selection takes Ctrl+C as its own.
        window->CopyBtn()->setFocus(Qt::OtherFocusReason);
        QTest::sendKeyEvent(QTest::Click, window->windowHandle(), Qt::Key_C, QStringLiteral("\x03"),
                            Qt::ControlModifier);
    } else {
        QTest::mouseClick(window->CopyBtn(), Qt::LeftButton);
    }
    const QString copied = QGuiApplication::clipboard()->text();
    const QString expected = window->Current() ? window->TabSeparated() : marker;
    // The isEmpty test faults an empty copy while a comparison is shown, even if TabSeparated is
    // empty too.
    if (copied != expected || (window->Current() && copied.isEmpty())) {
        Fault(QStringLiteral("Copy in the paired window left \"%1\", not \"%2\"")
                  .arg(Describe(copied), Describe(expected)));
    }
}

void PairedEvents::Check() {
    if (WindowsNamed(PairedWnd::kWindowName).size() > 1) {
        Fault(QStringLiteral("more than one paired window"));
    }
    auto* window = OpenWindowOf<PairedWnd>();
    if (!window) {
        return;
    }
    // The counts the grids hold now, read as the batch reads them.
    std::array<std::string, kPairedCellCount> texts;
    // With both grids blank, no table is expected and the parser is not called, so error stays
    // empty.
    const bool blank = window->WithGrid()->IsBlank() && window->WithoutGrid()->IsBlank();
    for (std::size_t k = 0; k < kPairedCellCount; ++k) {
        const PairedGrid* grid =
            k < PairedGrid::kCellCount ? window->WithGrid() : window->WithoutGrid();
        // Indices below kCellCount read the first grid; higher ones read the second grid at k %
        // kCellCount. For example, k = kCellCount + 1 reads field 1 of the second grid.
        const QString text = grid->Field(k % PairedGrid::kCellCount)->text();
        texts[k] = text.toStdString();
    }
    // The views point into texts, which lives until the end of Check, so they remain valid for the
    // parse and the fault message.
    std::array<std::string_view, kPairedCellCount> views;
    std::copy(texts.begin(), texts.end(), views.begin());
    std::string error;
    const std::optional<PairedTable> table = blank ? std::nullopt : ReadPairedTable(views, error);
    const std::optional<PairedComparison>& shown = window->Current();
    const IntervalOptions& options = run_.Services().analysis.Intervals();
    // A fault is raised when one side has a comparison and the other does not, when the tables
    // differ, or when the level or method differs from the settings.
    if (table.has_value() != shown.has_value() || (shown && !(shown->table == *table)) ||
        (shown &&
         (shown->options.level != options.level || shown->options.method != options.method))) {
        Fault(QStringLiteral("the paired window shows %1 for the counts \"%2\"")
                  .arg(shown ? QStringLiteral("a comparison of other counts or settings")
                             : QStringLiteral("no comparison"),
                       QString::fromStdString(std::string(views[0]) + "|" + std::string(views[1]) +
                                              "|…")));
    }
    const QString message = window->MessageTxt()->text();
    // The message is compared with the parser's error only when the grids hold something and no
    // comparison is shown.
    if (!shown && !blank && message != QString::fromStdString(error)) {
        Fault(QStringLiteral("the paired window says \"%1\", not \"%2\"")
                  .arg(message, QString::fromStdString(error)));
    }
    // A message must appear exactly when no comparison is shown, blank grids included.
    if ((!shown && message.isEmpty()) || (shown && !message.isEmpty())) {
        Fault(QStringLiteral("the paired window's message \"%1\" with%2 a comparison")
                  .arg(message, shown ? QString() : QStringLiteral("out")));
    }
    const bool any = shown.has_value();
    // Copy, Save, Print and the first panel's rows must all be on exactly when a comparison is
    // shown.
    if (window->CopyBtn()->isEnabled() != any || window->SaveBtn()->isEnabled() != any ||
        window->PrintBtn()->isEnabled() != any ||
        (window->Panel(0)->Model()->rowCount() > 0) != any) {
        Fault(QStringLiteral("the paired window's commands or tables do not follow its result"));
    }
}

}  // namespace kelvara::testing
