// The few places where the program waits for a person or makes a sound: the
// modal message box, the system beep, the printer dialog and the file
// dialogs. Each is a small
// interface so that tests can put a recorder in its place and see what would
// have been shown, sounded or printed, without anyone at the screen.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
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

class FileDialogSeam {
  public:
    virtual ~FileDialogSeam() = default;
    // Asks for a file to read; an empty path when the user cancelled.
    // `filters` are Qt's name filters, such as "CSV file (*.csv)".
    virtual QString AskOpenPath(QWidget* parent, const QString& title,
                                const QStringList& filters) = 0;
    // Asks for a file to write; an empty path when the user cancelled. A name
    // typed without a suffix gets the one of the filter chosen (`suffixes`
    // holds one per filter, in the same order).
    virtual QString AskSavePath(QWidget* parent, const QString& title, const QStringList& filters,
                                const QStringList& suffixes) = 0;
};

// The seams of the running program, made by start-up and handed to the
// windows: the real message box, beep and dialogs until a test puts
// others in their place.
class UserSeams : public QObject {
    Q_OBJECT

  public:
    explicit UserSeams(QObject* parent = nullptr);
    ~UserSeams() override;

    MessageBoxSeam& MessageBox() { return *messageBox_; }
    BeepSeam& Beeper() { return *beep_; }
    PrintDialogSeam& PrintDialog() { return *printDialog_; }
    FileDialogSeam& FileDialog() { return *fileDialog_; }

    // Replace a seam; the previous one is destroyed.
    void SetMessageBox(std::unique_ptr<MessageBoxSeam> seam);
    void SetBeeper(std::unique_ptr<BeepSeam> seam);
    void SetPrintDialog(std::unique_ptr<PrintDialogSeam> seam);
    void SetFileDialog(std::unique_ptr<FileDialogSeam> seam);

  private:
    std::unique_ptr<MessageBoxSeam> messageBox_;
    std::unique_ptr<BeepSeam> beep_;
    std::unique_ptr<PrintDialogSeam> printDialog_;
    std::unique_ptr<FileDialogSeam> fileDialog_;
};

}  // namespace kelvara::ui
