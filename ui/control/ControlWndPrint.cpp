// The Print command of the Control window.
#include <QLabel>
#include <QPrinter>
#include <QTextEdit>

#include "shared/PrintFailure.h"
#include "ReportPage.h"
#include "kelvara/ui/CellField.h"
#include "kelvara/ui/ControlWnd.h"
#include "kelvara/ui/PictureCanvas.h"
#include "kelvara/ui/UserSeams.h"

namespace kelvara::ui {

// Prints one page: the banner, the grid's captions with the four counts as
// they stand, and the results area as it stands, edits included. A printer
// that will not take the page is reported, never taken for a printed page.
void ControlWnd::PrintBtn_Action() {
    UserSeams& seams = services_.seams;
    if (resultsFld_->toPlainText().length() == 0) {
        seams.Beeper().Beep();
        seams.MessageBox().ShowMessage(this, tr("Nothing to print."));
        return;
    }
    const std::unique_ptr<QPrinter> printer = seams.PrintDialog().AskForPrinter();
    if (!printer) {
        return;  // cancelled
    }
    if (!CanPrintOn(*printer)) {
        SayPageNotPrinted(seams, this);
        return;
    }
    const ReportPage page(
        canvas1_->Backdrop(),
        {disorderTxt_->text(), presentTxt_->text(), absentTxt_->text(), testTxt_->text(),
         positiveTxt_->text(), negativeTxt_->text()},
        {editFlda_->text(), editFldb_->text(), editFldc_->text(), editFldd_->text()},
        *resultsFld_->document());
    if (!page.Print(*printer)) {
        SayPageNotPrinted(seams, this);
    }
}

}  // namespace kelvara::ui
