// Recorders in place of the message box and the beep: a test sees which
// sentences would have been shown, in which order, and how many beeps
// sounded, without a modal box or a sound.
#pragma once

#include <QStringList>

#include <functional>
#include <memory>

#include "kelvara/ui/UserSeams.h"

namespace kelvara::testing {

struct SeamLog {
    QStringList messages;
    int beeps = 0;
    // Runs as each message is "shown", while the command waits for it.
    std::function<void(const QString&)> onMessage;
};

class RecordingMessageBox : public ui::MessageBoxSeam {
  public:
    explicit RecordingMessageBox(std::shared_ptr<SeamLog> log) : log_(std::move(log)) {}
    void ShowMessage(QWidget*, const QString& sentence) override {
        log_->messages.append(sentence);
        if (log_->onMessage) {
            log_->onMessage(sentence);
        }
    }

  private:
    std::shared_ptr<SeamLog> log_;
};

class CountingBeeper : public ui::BeepSeam {
  public:
    explicit CountingBeeper(std::shared_ptr<SeamLog> log) : log_(std::move(log)) {}
    void Beep() override { ++log_->beeps; }

  private:
    std::shared_ptr<SeamLog> log_;
};

// In place of the file dialogs: answers each question with the next path of
// its list (an empty path, as a cancelled dialog, when the list is used up)
// and keeps the titles asked.
class ScriptedFileDialog : public ui::FileDialogSeam {
  public:
    explicit ScriptedFileDialog(QStringList paths) : paths_(std::move(paths)) {}
    QString AskOpenPath(QWidget*, const QString& title, const QStringList&) override {
        return Next(title);
    }
    QString AskSavePath(QWidget*, const QString& title, const QStringList&,
                        const QStringList&) override {
        return Next(title);
    }
    const QStringList& Titles() const { return titles_; }

  private:
    QString Next(const QString& title) {
        titles_.append(title);
        return paths_.isEmpty() ? QString() : paths_.takeFirst();
    }

    QStringList paths_;
    QStringList titles_;
};

// Puts fresh recorders into the seams and returns their log.
inline std::shared_ptr<SeamLog> InstallRecorders(ui::UserSeams& seams) {
    auto log = std::make_shared<SeamLog>();
    seams.SetMessageBox(std::make_unique<RecordingMessageBox>(log));
    seams.SetBeeper(std::make_unique<CountingBeeper>(log));
    return log;
}

}  // namespace kelvara::testing
