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

// Puts fresh recorders into the seams and returns their log.
inline std::shared_ptr<SeamLog> InstallRecorders(ui::UserSeams& seams) {
    auto log = std::make_shared<SeamLog>();
    seams.SetMessageBox(std::make_unique<RecordingMessageBox>(log));
    seams.SetBeeper(std::make_unique<CountingBeeper>(log));
    return log;
}

}  // namespace kelvara::testing
