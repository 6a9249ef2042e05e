/*
 * Drives random events in the post-test window and the About window. Step sends 15 events in 100
 * to AboutStep. With no post-test window open, the event is to open one from the Window menu; with
 * one open, the event types a probability, presses a key, copies, clicks or closes. Check ties the
 * window's numbers to a reported calculation and its commands to those numbers.
 */
#include "RandomPostTestEvents.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include "kelvara/ui/AboutWnd.h"
#include "kelvara/ui/CalculationStore.h"
#include "kelvara/ui/PostTestWnd.h"
#include "kelvara/ui/ResultTableModel.h"

namespace kelvara::testing {

using ui::PostTestWnd;

namespace {

constexpr char kPostTest[] = "Post-test Probability";
constexpr char kAbout[] = "About Kelvara";

}  // namespace

QStringList PostTestEvents::Names() const {
    return {QLatin1String(kPostTest), QLatin1String(kAbout)};
}

void PostTestEvents::Step(Dice& dice) {
    if (dice.Percent(15)) {
        AboutStep(dice);
        return;
    }
    run_.Count(QLatin1String(kPostTest));
    auto* window = OpenWindowOf<PostTestWnd>();
    if (!window) {
        run_.Step(QStringLiteral("open the post-test window from the Window menu"));
        ChooseMenuItem("PostTestMenuItem");
        if (!OpenWindowOf<PostTestWnd>()) {
            run_.Fault(QStringLiteral("the Window menu opened no post-test window"));
        }
        return;
    }
    const std::uint32_t kind = dice.Below(100);
    // Of 100 draws: 45 type, 15 press a key, 15 copy, 15 click and 10 close.
    if (kind < 45) {
        TypeIntoField(run_, window, window->PretestFld(), RandomPercentText(dice), dice);
    } else if (kind < 60) {
        PressRandomKey(run_, window, dice);
    } else if (kind < 75) {
        run_.Step(QStringLiteral("Copy in the post-test window"));
        const QString marker = QStringLiteral("kelvara random events");
        QGuiApplication::clipboard()->setText(marker);
        QTest::mouseClick(window->CopyBtn(), Qt::LeftButton);
        // Read after the click: an enabled button must have put the window's tab-separated text on
        // the clipboard, and a disabled one must have left the marker.
        const QString expected = window->CopyBtn()->isEnabled() ? window->TabSeparated() : marker;
        if (QGuiApplication::clipboard()->text() != expected) {
            run_.Fault(QStringLiteral("Copy in the post-test window left \"%1\"")
                           .arg(Describe(QGuiApplication::clipboard()->text())));
        }
    } else if (kind < 90) {
        ClickRandomly(run_, window,
                      {window->PretestFld(), window->ResultsTbl(), window->CopyBtn(),
                       window->SaveBtn(), window->PrintBtn()},
                      dice);
    } else {
        run_.Step(QStringLiteral("close the post-test window"));
        window->close();
    }
}

void PostTestEvents::AboutStep(Dice& dice) {
    run_.Count(QLatin1String(kAbout));
    auto* about = OpenWindowOf<ui::AboutWnd>();
    // A hidden About window counts as closed, so it is opened again through the menu.
    if (!about || !about->isVisible()) {
        run_.Step(QStringLiteral("open the About window from the Window menu"));
        ChooseMenuItem("AboutMenuItem");
        if (auto* opened = OpenWindowOf<ui::AboutWnd>()) {
            opened->Timer1()->stop();  // a person reads it; no start-up screen here
        }
        return;
    }
    if (dice.Percent(50)) {
        PressRandomKey(run_, about, dice);
    } else {
        // The empty widget list is passed as is, so the click target is left to ClickRandomly.
        ClickRandomly(run_, about, {}, dice);
    }
}

void PostTestEvents::Check() {
    auto* window = OpenWindowOf<PostTestWnd>();
    if (!window) {
        return;
    }
    // Numbers need a table reported by the shared calculation store, and Copy, Save and Print are
    // on exactly when numbers are shown.
    const bool numbers = window->Model()->rowCount() > 0;
    if (numbers && !run_.Services().store.ReportedTable()) {
        run_.Fault(QStringLiteral("the post-test window shows numbers with no calculation"));
    }
    if (window->CopyBtn()->isEnabled() != numbers || window->SaveBtn()->isEnabled() != numbers ||
        window->PrintBtn()->isEnabled() != numbers) {
        run_.Fault(QStringLiteral("the post-test window's commands do not follow its numbers"));
    }
}

}  // namespace kelvara::testing
