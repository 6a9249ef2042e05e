#include "kelvara/ui/UserSeams.h"

#include <QApplication>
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
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        QPrintDialog dialog(printer.get(), nullptr);
        if (dialog.exec() != QDialog::Accepted) {
            return nullptr;
        }
        return printer;
    }
};

}  // namespace

UserSeams::UserSeams(QObject* parent)
    : QObject(parent),
      messageBox_(std::make_unique<QtMessageBox>()),
      beep_(std::make_unique<QtBeep>()),
      printDialog_(std::make_unique<QtPrintDialog>()) {}

UserSeams::~UserSeams() = default;

void UserSeams::SetMessageBox(std::unique_ptr<MessageBoxSeam> seam) {
    messageBox_ = std::move(seam);
}

void UserSeams::SetBeeper(std::unique_ptr<BeepSeam> seam) {
    beep_ = std::move(seam);
}

void UserSeams::SetPrintDialog(std::unique_ptr<PrintDialogSeam> seam) {
    printDialog_ = std::move(seam);
}

}  // namespace kelvara::ui
