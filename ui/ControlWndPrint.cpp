// The Print command of the Control window.
#include <QLabel>
#include <QPrinter>
#include <QTextEdit>

#include "ReportPage.h"
#include "kelvara/ui/CellField.h"
#include "kelvara/ui/ControlWnd.h"
#include "kelvara/ui/PictureCanvas.h"
#include "kelvara/ui/UserSeams.h"

namespace kelvara::ui {

// Prints one page: the banner, the grid's captions with the four counts as
// they stand, and the results area as it stands, edits included.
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
    const ReportPage page(
        canvas1_->Backdrop(),
        {disorderTxt_->text(), presentTxt_->text(), absentTxt_->text(), testTxt_->text(),
         positiveTxt_->text(), negativeTxt_->text()},
        {editFlda_->text(), editFldb_->text(), editFldc_->text(), editFldd_->text()},
        *resultsFld_->document());
    page.Print(*printer);
}

}  // namespace kelvara::ui
