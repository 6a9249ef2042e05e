/*
 * Qt-backed default implementations of the message box, beep, print dialog and file dialog seams,
 * one of each held by UserSeams and replaceable through its setters, so code that asks the user
 * goes through these interfaces. Each dialog runs modally with exec and gives an empty result when
 * the user cancels.
 */
#include "kelvara/ui/UserSeams.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>

namespace kelvara::ui {

namespace {

// Title, icon and button are Qt's defaults.
class QtMessageBox : public MessageBoxSeam {
  public:
    void ShowMessage(QWidget* parent, const QString& sentence) override {
        QMessageBox box(parent);
        box.setText(sentence);
        box.exec();
    }
};

class QtBeep : public BeepSeam {
  public:
    void Beep() override { QApplication::beep(); }
};

class QtPrintDialog : public PrintDialogSeam {
  public:
    std::unique_ptr<QPrinter> AskForPrinter() override {
        // HighResolution so the page is drawn at the printer's resolution rather than the
        // screen's.
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        QPrintDialog dialog(printer.get(), nullptr);
        if (dialog.exec() != QDialog::Accepted) {
            // Null means cancelled; PrintOnePage reports it as such.
            return nullptr;
        }
        return printer;
    }
};

class QtFileDialog : public FileDialogSeam {
  public:
    QString AskOpenPath(QWidget* parent, const QString& title,
                        const QStringList& filters) override {
        QFileDialog dialog(parent, title);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setNameFilters(filters);
        // An accepted dialog with no file selected also counts as cancelled.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
            return {};
        }
        return dialog.selectedFiles().front();
    }

    QString AskSavePath(QWidget* parent, const QString& title, const QStringList& filters,
                        const QStringList& suffixes) override {
        QFileDialog dialog(parent, title);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setNameFilters(filters);
        // value(0) gives an empty suffix when no suffixes are passed.
        dialog.setDefaultSuffix(suffixes.value(0));
        // Filters and suffixes match by position: choosing the second filter makes the second
        // suffix the default; a filter not in the list gives index -1, and value falls back to the
        // first suffix.
        QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                         [&dialog, filters, suffixes](const QString& filter) {
                             dialog.setDefaultSuffix(
                                 suffixes.value(int(filters.indexOf(filter)), suffixes.value(0)));
                         });
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
            return {};
        }
        return dialog.selectedFiles().front();
    }
};

}  // namespace

UserSeams::UserSeams(QObject* parent)
    : QObject(parent),
      messageBox_(std::make_unique<QtMessageBox>()),
      beep_(std::make_unique<QtBeep>()),
      printDialog_(std::make_unique<QtPrintDialog>()),
      fileDialog_(std::make_unique<QtFileDialog>()) {}

UserSeams::~UserSeams() = default;

// Replacing a seam destroys the one held before.
void UserSeams::SetMessageBox(std::unique_ptr<MessageBoxSeam> seam) {
    messageBox_ = std::move(seam);
}

void UserSeams::SetBeeper(std::unique_ptr<BeepSeam> seam) {
    beep_ = std::move(seam);
}

void UserSeams::SetPrintDialog(std::unique_ptr<PrintDialogSeam> seam) {
    printDialog_ = std::move(seam);
}

void UserSeams::SetFileDialog(std::unique_ptr<FileDialogSeam> seam) {
    fileDialog_ = std::move(seam);
}

}  // namespace kelvara::ui
