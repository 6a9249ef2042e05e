// Runs jobs away from the interface thread so that the newest request wins:
// each request replaces the one waiting before it; one job runs at a time,
// and a job whose request is no longer the newest is dropped when it ends,
// so a window shows only the result of what its fields hold now. A job
// returns its result as a shared pointer; the window that asked knows its
// type (Result<T>()).
#pragma once

#include <QFutureWatcher>
#include <QObject>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace kelvara::ui {

class NewestJobRunner : public QObject {
    Q_OBJECT

  public:
    using Job = std::function<std::shared_ptr<const void>()>;

    explicit NewestJobRunner(QObject* parent = nullptr);
    // Waits for a job still running; its result is dropped.
    ~NewestJobRunner() override;

    // Runs this job after the one running now, in place of any waiting.
    void Request(Job job);
    // Drops every request made so far: no `done` comes of them.
    void Cancel();
    // A job runs or waits to run.
    bool Busy() const { return inFlight_ || pending_.has_value(); }
    // Each job started from now on first waits this long on the worker's
    // thread. The program never sets one; a test does, so that results come
    // late: after further edits, or after their window has closed.
    void SetPauseBeforeJobs(std::chrono::milliseconds pause) { pause_ = pause; }
    // The result of the newest request, once `done`; null before.
    template <typename T>
    std::shared_ptr<const T> Result() const {
        return std::static_pointer_cast<const T>(result_);
    }

  signals:
    // The result of the newest request is in Result().
    void done();

  private:
    void StartPending();
    void Watcher_Finished();

    std::optional<Job> pending_;
    std::uint64_t newest_ = 0;   // the number of the newest request
    std::uint64_t running_ = 0;  // the number of the job running
    // A job started whose end has not been handled yet (the watcher stops
    // running before its `finished` arrives).
    bool inFlight_ = false;
    QFutureWatcher<std::shared_ptr<const void>> watcher_;
    std::shared_ptr<const void> result_;
    std::chrono::milliseconds pause_{0};
};

}  // namespace kelvara::ui
