// The few places where the program waits for a person or makes a sound: the
// modal message box, the system beep and the printer dialog. Each is a small
// interface so that tests can put a recorder in its place and see what would
// have been shown, sounded or printed, without anyone at the screen.
#pragma once

#include <QObject>
#include <QString>
#include <memory>

class QPrinter;
class QWidget;

namespace kelvara::ui {

class MessageBoxSeam {
  public:
    virtual ~MessageBoxSeam() = default;
    // Shows one sentence in a modal message box and returns once the user
    // has dismissed it.
    virtual void ShowMessage(QWidget* parent, const QString& sentence) = 0;
};

class BeepSeam {
  public:
    virtual ~BeepSeam() = default;
    virtual void Beep() = 0;
};

class PrintDialogSeam {
  public:
    virtual ~PrintDialogSeam() = default;
    // Shows the printer dialog (no stored page set-up, no owner window) and
    // returns the printer to draw one page on, or nothing when the user
    // cancelled.
    virtual std::unique_ptr<QPrinter> AskForPrinter() = 0;
};

// The seams of the running program, made by start-up and handed to the
// windows: the real message box, beep and printer dialog until a test puts
// others in their place.
class UserSeams : public QObject {
    Q_OBJECT

  public:
    explicit UserSeams(QObject* parent = nullptr);
    ~UserSeams() override;

    MessageBoxSeam& MessageBox() { return *messageBox_; }
    BeepSeam& Beeper() { return *beep_; }
    PrintDialogSeam& PrintDialog() { return *printDialog_; }

    // Replace a seam; the previous one is destroyed.
    void SetMessageBox(std::unique_ptr<MessageBoxSeam> seam);
    void SetBeeper(std::unique_ptr<BeepSeam> seam);
    void SetPrintDialog(std::unique_ptr<PrintDialogSeam> seam);

  private:
    std::unique_ptr<MessageBoxSeam> messageBox_;
    std::unique_ptr<BeepSeam> beep_;
    std::unique_ptr<PrintDialogSeam> printDialog_;
};

}  // namespace kelvara::ui
