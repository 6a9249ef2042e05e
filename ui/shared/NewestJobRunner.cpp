/*
 * Runs one job at a time on Qt's thread pool and keeps only the result of the newest request.
 * Request stores the job as pending and bumps a counter, starting it at once when nothing is
 * running; a later Request replaces a job still waiting. When a job finishes, its result is kept
 * and done emitted only if no Request or Cancel came after it started, then the pending job
 * starts.
 */
#include "kelvara/ui/NewestJobRunner.h"

#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <utility>

namespace kelvara::ui {

NewestJobRunner::NewestJobRunner(QObject* parent) : QObject(parent) {
    connect(&watcher_, &QFutureWatcherBase::finished, this, &NewestJobRunner::Watcher_Finished);
}

NewestJobRunner::~NewestJobRunner() {
    watcher_.disconnect(this);
    // Disconnect first so the finish handler cannot run during destruction, then block until the
    // running job ends.
    watcher_.waitForFinished();
}

void NewestJobRunner::Request(Job job) {
    pending_ = std::move(job);
    ++newest_;
    if (!inFlight_) {
        StartPending();
    }
}

void NewestJobRunner::Cancel() {
    ++newest_;
    pending_.reset();
}

void NewestJobRunner::StartPending() {
    if (!pending_) {
        return;
    }
    Job job = std::move(*pending_);
    pending_.reset();
    running_ = newest_;
    inFlight_ = true;
    if (pause_.count() > 0) {
        job = [pause = pause_, work = std::move(job)] {
            QThread::msleep(static_cast<unsigned long>(pause.count()));
            return work();
        };
    }
    watcher_.setFuture(QtConcurrent::run(std::move(job)));
}

void NewestJobRunner::Watcher_Finished() {
    inFlight_ = false;
    // E.g. a job started with newest_ at 3, then a Request made it 4: this result is dropped.
    const bool newest = running_ == newest_;
    if (newest) {
        result_ = watcher_.result();
    }
    // Started before emitting done, so listeners already see the next job in flight.
    StartPending();
    if (newest) {
        emit done();
    }
}

}  // namespace kelvara::ui
