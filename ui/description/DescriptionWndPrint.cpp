// The description window's print command: Ctrl+P in the window and "Print…"
// in the help text's context menu print the help text, as it stands, in one
// block on one page.
#include <QAction>
#include <QMenu>
#include <QPrinter>
#include <QScrollBar>
#include <QTextEdit>

#include <algorithm>
#include <memory>

#include "shared/PrintFailure.h"
#include "kelvara/menu/Menu.h"
#include "kelvara/ui/Commands.h"
#include "kelvara/ui/DescriptionWnd.h"
#include "kelvara/ui/PointPage.h"
#include "kelvara/ui/StyledTextBlock.h"
#include "kelvara/ui/UserSeams.h"

namespace kelvara::ui {

namespace {

constexpr QPointF kBlockTopLeft{0, 0};
constexpr qreal kBlockWidth = 540;
constexpr qreal kBlockHeight = 540;

}  // namespace

void DescriptionWnd::OfferPrintCommand() {
    // The window's own commands from the table: Print.
    for (const Command* row : CommandsOfWindow(staticMetaObject)) {
        QAction* action = Menu::Shared().MakeWindowAction(*row, this);
        addAction(action);
        printAction_ = action;
    }

    describeFld2_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(describeFld2_, &QWidget::customContextMenuRequested, this,
            &DescriptionWnd::DescribeFld2_ContextMenu);
}

// The text area's own menu (undo, copy, paste…) with the print command below.
void DescriptionWnd::DescribeFld2_ContextMenu(const QPoint& position) {
    const QPoint inDocument(position.x() + describeFld2_->horizontalScrollBar()->value(),
                            position.y() + describeFld2_->verticalScrollBar()->value());
    const std::unique_ptr<QMenu> menu(describeFld2_->createStandardContextMenu(inDocument));
    menu->addSeparator();
    menu->addAction(printAction_);
    menu->exec(describeFld2_->viewport()->mapToGlobal(position));
}

// Prints the help text from the paper's top-left corner, 540 points wide and
// as far down as 540 points; the rest of the text is not printed. A printer
// that will not take the page is reported.
bool DescriptionWnd::Print_Action() {
    UserSeams& seams = services_.seams;
    const std::unique_ptr<QPrinter> printer = seams.PrintDialog().AskForPrinter();
    if (!printer) {
        return false;  // cancelled
    }
    bool printed = false;
    if (CanPrintOn(*printer)) {
        PointPage page(*printer);
        if (page.IsOpen()) {
            const qreal height = std::min(kBlockHeight, page.PaperSize().height());
            StyledTextBlock(*describeFld2_->document(), kBlockWidth)
                .DrawBlock(page.Painter(), kBlockTopLeft, height);
            printed = page.Finish();
        }
    }
    if (!printed) {
        SayPageNotPrinted(seams, this);
    }
    return false;
}

}  // namespace kelvara::ui
