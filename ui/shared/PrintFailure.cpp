/*
 * The failure sentence, the check that a printer can take a job, and the beep followed by the
 * message.
 */
#include "PrintFailure.h"

#include <QCoreApplication>
#include <QPrinter>

#include "kelvara/ui/UserSeams.h"

namespace kelvara::ui {

QString PageNotPrintedSentence() {
    return QCoreApplication::translate("kelvara::ui::PrintFailure",
                                       "The page could not be printed.");
}

bool CanPrintOn(const QPrinter& printer) {
    // A printer in the Error or Aborted state is refused even when it is valid.
    return printer.isValid() && printer.printerState() != QPrinter::Error &&
           printer.printerState() != QPrinter::Aborted;
}

void SayPageNotPrinted(UserSeams& seams, QWidget* parent) {
    seams.Beeper().Beep();
    seams.MessageBox().ShowMessage(parent, PageNotPrintedSentence());
}

}  // namespace kelvara::ui
