// What the print commands do when the printing system will not take their
// page: the dialog handed over a printer that is not valid, the job could not
// be started (QPainter::begin failed), or the printer ended it in error. The
// user hears the beep and reads one sentence, as for "Nothing to print.".
#pragma once

#include <QString>

class QPrinter;
class QWidget;

namespace kelvara::ui {

class UserSeams;

// The sentence shown when a page could not be printed.
QString PageNotPrintedSentence();

// True when the printer can take a job at all.
bool CanPrintOn(const QPrinter& printer);

// The beep, then the sentence in the message box.
void SayPageNotPrinted(UserSeams& seams, QWidget* parent);

}  // namespace kelvara::ui
