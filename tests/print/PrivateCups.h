// A CUPS scheduler of the test's own, with one PDF queue: cupsd runs from a
// fresh directory under the temporary directory with its own configuration,
// spool, cache, logs and a private domain socket (no network port), and the
// queue's cups-pdf backend writes into an output directory there.
//
// cups-pdf reads its settings only from /etc/cups. So the scheduler runs in
// a mount namespace of its own (unshare, as root) in which the private
// configuration directory is bind-mounted over /etc/cups: the machine's own
// /etc/cups, and any scheduler the machine runs, are never touched. The
// scheduler is told to end should the test process die, and Stop() (or the
// destructor) ends it and removes the directory.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace kelvara::testing {

class PrivateCups {
public:
    static constexpr char kQueue[] = "KelvaraPDF";

    PrivateCups();
    ~PrivateCups();

    PrivateCups(const PrivateCups&) = delete;
    PrivateCups& operator=(const PrivateCups&) = delete;

    // Starts the scheduler and adds the queue. Empty on success; otherwise
    // why the printing system could not be started.
    QString Start();
    // Ends the scheduler and removes its directory.
    void Stop();

    // Where clients reach the scheduler: the value for CUPS_SERVER.
    QString Socket() const;

    // Waits until the queue has finished every job and the output is there.
    // Empty on success; otherwise what went wrong.
    QString WaitForOutput(int timeoutMilliseconds);
    QStringList OutputFiles() const;

    // The ends of the scheduler's and the backend's logs, to explain a failure.
    QString LogTails() const;

private:
    QString Path(const QString& relative) const;
    QString WriteConfiguration();
    QString RunClient(const QString& tool, const QStringList& arguments, QString* output = nullptr);

    std::unique_ptr<QTemporaryDir> dir_;
    QProcess scheduler_;
    QString lpadmin_;
    QString lpstat_;
};

}  // namespace kelvara::testing
