// The Control window's way to the intervals of its last calculation: the
// results area's context menu keeps its standard entries (undo, copy, select
// all…) and offers "95% Confidence Intervals…" (with the chosen level) and
// "Post-test Probability…" below them: the Window menu's commands that bring
// up the intervals and the post-test window, with their captions. The
// entries are enabled while the area holds the report of a Calculate; an
// emptied area (a cell changed, Clear, the text deleted) drops that
// calculation.
#include <QAction>
#include <QMenu>
#include <QScrollBar>
#include <QTextEdit>

#include "kelvara/menu/Menu.h"
#include "kelvara/ui/AnalysisSettings.h"
#include "kelvara/ui/CalculationStore.h"
#include "kelvara/ui/Commands.h"
#include "kelvara/ui/ControlWnd.h"
#include "kelvara/ui/IntervalsWnd.h"
#include "kelvara/ui/PostTestWnd.h"

namespace kelvara::ui {

void ControlWnd::OfferIntervalsCommand() {
    const Menu& menu = Menu::Shared();
    const Command& intervals = CommandOpening(IntervalsWnd::staticMetaObject);
    const Command& postTest = CommandOpening(PostTestWnd::staticMetaObject);
    intervalsAction_ = new QAction(menu.CaptionOf(intervals), this);
    intervalsAction_->setObjectName(QStringLiteral("ConfidenceIntervals"));
    connect(intervalsAction_, &QAction::triggered, this, &ControlWnd::ConfidenceIntervals_Action);
    postTestAction_ = new QAction(menu.CaptionOf(postTest), this);
    postTestAction_->setObjectName(QStringLiteral("PostTestProbability"));
    connect(postTestAction_, &QAction::triggered, this, &ControlWnd::PostTestProbability_Action);
    // The intervals entry names the chosen level, as the Window menu's item.
    connect(&services_.analysis, &AnalysisSettings::changed, this,
            [this, &intervals] { intervalsAction_->setText(Menu::Shared().CaptionOf(intervals)); });

    resultsFld_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(resultsFld_, &QWidget::customContextMenuRequested, this,
            &ControlWnd::ResultsFld_ContextMenu);
    connect(resultsFld_, &QTextEdit::textChanged, this, &ControlWnd::ResultsFld_TextChange);

    // A new window's results area is empty: it shows no calculation.
    services_.store.SetReportedTable(std::nullopt);
}

std::unique_ptr<QMenu> ControlWnd::ResultsFldContextMenu(const QPoint& position) {
    const QPoint inDocument(position.x() + resultsFld_->horizontalScrollBar()->value(),
                            position.y() + resultsFld_->verticalScrollBar()->value());
    std::unique_ptr<QMenu> menu(resultsFld_->createStandardContextMenu(inDocument));
    menu->addSeparator();
    const bool reported = services_.store.ReportedTable().has_value();
    intervalsAction_->setEnabled(reported);
    menu->addAction(intervalsAction_);
    postTestAction_->setEnabled(reported);
    menu->addAction(postTestAction_);
    return menu;
}

// Pops the menu up without waiting for it: it goes away by itself when
// closed.
void ControlWnd::ResultsFld_ContextMenu(const QPoint& position) {
    QMenu* menu = ResultsFldContextMenu(position).release();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(resultsFld_->viewport()->mapToGlobal(position));
}

void ControlWnd::ResultsFld_TextChange() {
    if (resultsFld_->document()->isEmpty()) {
        services_.store.SetReportedTable(std::nullopt);
    }
}

bool ControlWnd::ConfidenceIntervals_Action() {
    Menu::Shared().Run(CommandOpening(IntervalsWnd::staticMetaObject));
    return false;
}

bool ControlWnd::PostTestProbability_Action() {
    Menu::Shared().Run(CommandOpening(PostTestWnd::staticMetaObject));
    return false;
}

}  // namespace kelvara::ui
