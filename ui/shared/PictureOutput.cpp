/*
 * Helpers for the picture commands: asking for a save path offering PNG, SVG and PDF, the sentence
 * shown when saving fails, and printing one page through the print dialog seam, ending as
 * cancelled, failed or printed.
 */
#include "kelvara/ui/PictureOutput.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPrinter>
#include <QStringList>

#include <memory>

#include "kelvara/ui/UserSeams.h"

namespace kelvara::ui {

QString AskPicturePath(FileDialogSeam& dialog, QWidget* parent, const QString& title) {
    const auto tr = [](const char* text) {
        return QCoreApplication::translate("PictureOutput", text);
    };
    // Filters and suffixes go pairwise in the same order, so picking a filter can set the matching
    // default suffix.
    return dialog.AskSavePath(
        parent, title,
        {tr("PNG image (*.png)"), tr("SVG drawing (*.svg)"), tr("PDF document (*.pdf)")},
        {QStringLiteral("png"), QStringLiteral("svg"), QStringLiteral("pdf")});
}

QString PictureNotSaved(const QString& path) {
    return QCoreApplication::translate("PictureOutput",
                                       "The picture could not be saved to %1: the name must end "
                                       "in .png, .svg or .pdf, in a folder you may write to.")
        .arg(path);
}

PrintOutcome PrintOnePage(PrintDialogSeam& dialog,
                          const std::function<void(QPainter&, const QRect&)>& paint) {
    const std::unique_ptr<QPrinter> printer = dialog.AskForPrinter();
    if (!printer) {
        return PrintOutcome::Cancelled;
    }
    QPainter painter;
    if (!painter.begin(printer.get())) {
        return PrintOutcome::Failed;
    }
    // The page rectangle is the printer's width and height in device units from the origin.
    paint(painter, QRect(0, 0, printer->width(), printer->height()));
    // Ending can fail even after painting, and that is reported as Failed too.
    return painter.end() ? PrintOutcome::Printed : PrintOutcome::Failed;
}

}  // namespace kelvara::ui
