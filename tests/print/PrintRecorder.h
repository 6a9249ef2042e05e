// Stands in for the message box, the beep and the printer dialog while a
// print command runs, and writes down, in order, what the person at the
// screen would have met: "beep", "message: <sentence>", "dialog". In place
// of the dialog it hands the command the printer the test prepared, or
// nothing, as if the person had cancelled.
#pragma once

#include <QPrinter>
#include <QStringList>

#include <functional>
#include <memory>

#include "kelvara/ui/UserSeams.h"

namespace kelvara::testing {

class PrintRecorder : public ui::MessageBoxSeam, public ui::BeepSeam, public ui::PrintDialogSeam {
  public:
    // Makes the printer the dialog "returns"; none means cancel.
    using PrinterMaker = std::function<std::unique_ptr<QPrinter>()>;

    struct Log {
        QStringList events;
        PrinterMaker printer;
    };

    // Puts recorders into all three seams; they share the returned log.
    static std::shared_ptr<Log> Install(ui::UserSeams& seams, PrinterMaker printer) {
        auto log = std::make_shared<Log>();
        log->printer = std::move(printer);
        seams.SetMessageBox(std::make_unique<PrintRecorder>(log));
        seams.SetBeeper(std::make_unique<PrintRecorder>(log));
        seams.SetPrintDialog(std::make_unique<PrintRecorder>(log));
        return log;
    }

    // A printer that writes a PDF file, as the dialog's "print to file" does.
    static std::unique_ptr<QPrinter> PdfPrinter(const QString& file, int dotsPerInch,
                                                QPageSize::PageSizeId size,
                                                const QMarginsF& marginsInPoints = {}) {
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(file);
        printer->setResolution(dotsPerInch);
        printer->setPageSize(QPageSize(size));
        printer->setPageMargins(marginsInPoints, QPageLayout::Point);
        return printer;
    }

    // Printers the printing system will not print on, by what goes wrong:
    // a PDF file in a folder that does not exist (QPainter::begin fails), and
    // a system printer of a name no system has (the printer is not valid).
    static QList<std::pair<const char*, PrinterMaker>> RefusingPrinters(const QString& dir) {
        const QString unreachable = dir + QStringLiteral("/no-such-folder/page.pdf");
        return {
            {"PDF in a missing folder",
             [unreachable] { return PdfPrinter(unreachable, 600, QPageSize::A4); }},
            {"printer not valid",
             [] {
                 auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
                 printer->setOutputFormat(QPrinter::NativeFormat);
                 printer->setPrinterName(QStringLiteral("kelvara-no-such-printer"));
                 return printer;
             }},
        };
    }

    explicit PrintRecorder(std::shared_ptr<Log> log) : log_(std::move(log)) {}

    void ShowMessage(QWidget*, const QString& sentence) override {
        log_->events.append(QStringLiteral("message: ") + sentence);
    }
    void Beep() override { log_->events.append(QStringLiteral("beep")); }
    std::unique_ptr<QPrinter> AskForPrinter() override {
        log_->events.append(QStringLiteral("dialog"));
        return log_->printer ? log_->printer() : nullptr;
    }

  private:
    std::shared_ptr<Log> log_;
};

// A print dialog that hands out a printer of an A4 PDF file at 300 dpi, as
// if the person had chosen to print to that file.
class PdfPrintDialog : public ui::PrintDialogSeam {
  public:
    explicit PdfPrintDialog(QString file) : file_(std::move(file)) {}
    std::unique_ptr<QPrinter> AskForPrinter() override {
        return PrintRecorder::PdfPrinter(file_, 300, QPageSize::A4);
    }

  private:
    QString file_;
};

}  // namespace kelvara::testing
