/*
 * Runs a scheduler of its own for the print tests, apart from the machine's printing setup. Start
 * checks for the programs, the cups-pdf backend and driver file, /etc/cups and root, then makes a
 * temporary folder and writes the configuration into it. It starts cupsd through unshare, inside a
 * mount namespace where that folder's etc covers /etc/cups, polls until the scheduler answers, and
 * adds one cups-pdf queue. WaitForOutput waits for that queue's jobs and then looks for their PDFs
 * in the folder's out. Stop, also run by the destructor, removes the queue, ends the scheduler and
 * deletes the folder; the methods that can fail return a sentence, and empty means success.
 */
#include "PrivateCups.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>

#include <sys/prctl.h>
#include <unistd.h>
#include <csignal>
#include <utility>

namespace kelvara::testing {

namespace {

// Where cupsd looks for its backends and filters; this is the system's folder, not the private
// one.
constexpr char kServerBin[] = "/usr/lib/cups";
constexpr char kBackend[] = "/usr/lib/cups/backend/cups-pdf";
constexpr char kPpd[] = "/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd";
constexpr char kSystemConfiguration[] = "/etc/cups";
// How long the scheduler may take to answer after it has started.
constexpr int kStartMilliseconds = 15000;
// The limit for each client run, and for unshare to start.
constexpr int kToolMilliseconds = 15000;

// Searches PATH first, then the usual system folders; an empty result means neither has the
// program.
QString FindProgram(const QString& name) {
    QString found = QStandardPaths::findExecutable(name);
    if (found.isEmpty()) {
        found = QStandardPaths::findExecutable(
            name,
            {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin"), QStringLiteral("/usr/bin")});
    }
    return found;
}

// Success needs the file opened and every byte of the UTF-8 text written. An existing file is
// truncated first.
bool WriteFile(const QString& path, const QString& text) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(text.toUtf8()) == text.toUtf8().size();
}

// Gives the last `lines` pieces of the file split at newlines. A file that ends in a newline makes
// the last piece empty, so 30 shows 29 lines and a blank. An unreadable file gives "(no
// error_log)" and the like.
QString Tail(const QString& path, int lines) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return QStringLiteral("(no %1)").arg(QFileInfo(path).fileName());
    }
    const QStringList all = QString::fromLocal8Bit(file.readAll()).split(QLatin1Char('\n'));
    return all.mid(qMax(0, all.size() - lines)).join(QLatin1Char('\n'));
}

}  // namespace

PrivateCups::PrivateCups() = default;

PrivateCups::~PrivateCups() {
    Stop();
}

// Dereferences dir_, so it is only for use after Start has made the folder.
QString PrivateCups::Path(const QString& relative) const {
    return dir_->filePath(relative);
}

// Empty before Start, so it can be called without a folder.
QString PrivateCups::Socket() const {
    return dir_ ? Path(QStringLiteral("cups.sock")) : QString();
}

// Returns the first problem it meets, in the order below, before anything is made. Only then does
// it create the folder and start the scheduler.
QString PrivateCups::Start() {
    const QString cupsd = FindProgram(QStringLiteral("cupsd"));
    const QString unshare = FindProgram(QStringLiteral("unshare"));
    lpadmin_ = FindProgram(QStringLiteral("lpadmin"));
    lpstat_ = FindProgram(QStringLiteral("lpstat"));
    const std::pair<const char*, QString> programs[] = {
        {"cupsd (package cups-daemon)", cupsd},
        {"lpadmin (package cups-client)", lpadmin_},
        {"lpstat (package cups-client)", lpstat_},
        {"unshare (package util-linux)", unshare},
    };
    for (const auto& [what, path] : programs) {
        if (path.isEmpty()) {
            return QStringLiteral("%1 is not installed (scripts/ensure-deps.sh test installs it)")
                .arg(QLatin1String(what));
        }
    }
    // The backend the queue prints through and the PPD it is made with.
    for (const char* file : {kBackend, kPpd}) {
        if (!QFileInfo::exists(QLatin1String(file))) {
            return QStringLiteral("%1 is missing: install printer-driver-cups-pdf")
                .arg(QLatin1String(file));
        }
    }
    if (!QFileInfo(QLatin1String(kSystemConfiguration)).isDir()) {
        return QStringLiteral("%1 does not exist: nowhere to mount the private configuration")
            .arg(QLatin1String(kSystemConfiguration));
    }
    // Checked after the packages, so missing packages are reported even to a run that is not root.
    if (geteuid() != 0) {
        return QStringLiteral(
            "the private scheduler needs root: its cups-pdf backend runs as root, "
            "and the mount namespace that hides /etc/cups needs CAP_SYS_ADMIN");
    }

    // Short, so that the socket's path fits a socket address.
    dir_ =
        std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/kelvara-cups-XXXXXX"));
    if (!dir_->isValid()) {
        return QStringLiteral("cannot make a temporary directory: ") + dir_->errorString();
    }
    // Filters run as the scheduler's user "lp" and must reach the spool.
    QFile::setPermissions(dir_->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                            QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                            QFile::ExeOther);
    // The configuration must be on disk before the scheduler reads it.
    if (const QString failed = WriteConfiguration(); !failed.isEmpty()) {
        return failed;
    }

    // The script's arguments follow "sh" as $0: $1 is the private etc, $2 is /etc/cups, $3 is
    // cupsd, and $4 and $5 are its two configuration files. The bind mount exists only inside the
    // new mount namespace, and private propagation keeps it out of the host's mounts. exec then
    // puts cupsd in the shell's place, and -f keeps it in the foreground, so the started process
    // ends up being cupsd itself.
    scheduler_.setProgram(unshare);
    scheduler_.setArguments(
        {QStringLiteral("--mount"), QStringLiteral("--propagation"), QStringLiteral("private"),
         QStringLiteral("sh"), QStringLiteral("-c"),
         QStringLiteral("mount --bind \"$1\" \"$2\" && exec \"$3\" -f -c \"$4\" -s \"$5\""),
         QStringLiteral("sh"), Path(QStringLiteral("etc")), QLatin1String(kSystemConfiguration),
         cupsd, Path(QStringLiteral("etc/cupsd.conf")),
         Path(QStringLiteral("etc/cups-files.conf"))});
    // Standard error is merged so that readAll below shows the scheduler's complaints when it ends
    // early.
    scheduler_.setProcessChannelMode(QProcess::MergedChannels);
    // Should the test die, the scheduler goes with it.
    scheduler_.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
    scheduler_.start();
    if (!scheduler_.waitForStarted(kToolMilliseconds)) {
        return QStringLiteral("cannot start unshare: ") + scheduler_.errorString();
    }

    // Polls every 100 ms until one of three things happens: the scheduler has ended, it answers as
    // running, or 15 seconds pass.
    const QDeadlineTimer deadline(kStartMilliseconds);
    QString status;
    while (true) {
        if (scheduler_.state() == QProcess::NotRunning) {
            return QStringLiteral("the scheduler ended at once (status %1): %2\n%3")
                .arg(scheduler_.exitCode())
                .arg(QString::fromLocal8Bit(scheduler_.readAll()), LogTails());
        }
        // lpstat is tried only once the socket file exists. Success needs both a clean exit and a
        // report that says the scheduler is running.
        if (QFileInfo::exists(Socket()) &&
            RunClient(lpstat_, {QStringLiteral("-h"), Socket(), QStringLiteral("-r")}, &status)
                .isEmpty() &&
            status.contains(QLatin1String("is running"))) {
            break;
        }
        if (deadline.hasExpired()) {
            return QStringLiteral("the scheduler did not answer within %1 ms\n%2")
                .arg(kStartMilliseconds)
                .arg(LogTails());
        }
        QThread::msleep(100);
    }

    // Poppler's cairo renderer keeps the text as text, with its Unicode, on
    // its way through PostScript to the PDF cups-pdf writes.
    return RunClient(lpadmin_,
                     {QStringLiteral("-h"), Socket(), QStringLiteral("-p"), QLatin1String(kQueue),
                      QStringLiteral("-E"), QStringLiteral("-v"), QStringLiteral("cups-pdf:/"),
                      QStringLiteral("-P"), QLatin1String(kPpd), QStringLiteral("-o"),
                      QStringLiteral("pdftops-renderer-default=pdftocairo")});
}

// Makes every folder the configuration names, before any file is written.
QString PrivateCups::WriteConfiguration() {
    for (const char* sub : {"etc", "etc/ppd", "etc/ssl", "spool", "spool/tmp", "cache", "state",
                            "log", "out", "cups-pdf-spool", "gs-tmp"}) {
        if (!QDir().mkpath(Path(QLatin1String(sub)))) {
            return QStringLiteral("cannot make ") + Path(QLatin1String(sub));
        }
    }
    // The scheduler listens only on the socket in the private folder, announces nothing and uses
    // no authentication.
    const QString cupsdConf = QStringLiteral(
                                  "Listen %1\n"
                                  "Browsing No\n"
                                  "BrowseLocalProtocols none\n"
                                  "DefaultAuthType None\n"
                                  "WebInterface No\n"
                                  "LogLevel info\n"
                                  "<Policy default>\n"
                                  "  <Limit All>\n"
                                  "    Order deny,allow\n"
                                  "  </Limit>\n"
                                  "</Policy>\n")
                                  .arg(Socket());
    // QString::arg fills every occurrence of a placeholder, so %7 puts all three logs in the
    // private log folder and %5 serves both the state and the printcap. Only ServerBin points
    // outside the folder.
    const QString filesConf = QStringLiteral(
                                  "ServerRoot %1\n"
                                  "RequestRoot %2\n"
                                  "TempDir %3\n"
                                  "CacheDir %4\n"
                                  "StateDir %5\n"
                                  "ServerBin %6\n"
                                  "ErrorLog %7/error_log\n"
                                  "AccessLog %7/access_log\n"
                                  "PageLog %7/page_log\n"
                                  "Printcap %5/printcap\n"
                                  "User lp\n"
                                  "Group lp\n"
                                  "SystemGroup root\n"
                                  "FileDevice No\n")
                                  .arg(Path(QStringLiteral("etc")), Path(QStringLiteral("spool")),
                                       Path(QStringLiteral("spool/tmp")),
                                       Path(QStringLiteral("cache")), Path(QStringLiteral("state")),
                                       QLatin1String(kServerBin), Path(QStringLiteral("log")));
    // Read by the backend as /etc/cups/cups-pdf.conf inside the namespace.
    const QString cupsPdfConf =
        QStringLiteral(
            "Out %1\n"
            "AnonDirName %1\n"
            "Spool %2\n"
            "GSTmp %3\n"
            "Log %4\n"
            "LogType 3\n"
            "Grp root\n"
            "Label 1\n")
            .arg(Path(QStringLiteral("out")), Path(QStringLiteral("cups-pdf-spool")),
                 Path(QStringLiteral("gs-tmp")), Path(QStringLiteral("log")));
    // The files go into the private etc, which cupsd then sees as /etc/cups.
    if (!WriteFile(Path(QStringLiteral("etc/cupsd.conf")), cupsdConf) ||
        !WriteFile(Path(QStringLiteral("etc/cups-files.conf")), filesConf) ||
        !WriteFile(Path(QStringLiteral("etc/cups-pdf.conf")), cupsPdfConf)) {
        return QStringLiteral("cannot write the configuration into ") + Path(QStringLiteral("etc"));
    }
    return QString();
}

// Standard output is handed back even when the run fails. The return value is empty on success;
// otherwise it names the tool, its arguments and its standard error.
QString PrivateCups::RunClient(const QString& tool, const QStringList& arguments, QString* output) {
    QProcess process;
    process.start(tool, arguments);
    const bool finished = process.waitForFinished(kToolMilliseconds);
    const QString said = QString::fromLocal8Bit(process.readAllStandardOutput());
    if (output) {
        *output = said;
    }
    if (!finished || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        return QStringLiteral("%1 %2 failed: %3 %4")
            .arg(tool, arguments.join(QLatin1Char(' ')), process.errorString(),
                 QString::fromLocal8Bit(process.readAllStandardError()));
    }
    return QString();
}

// Lists the queue's jobs not yet completed, every 200 ms. An empty list counts as done, so this
// must be called after the job is queued. Done also needs at least one PDF in out; without one,
// the logs are returned as the reason.
QString PrivateCups::WaitForOutput(int timeoutMilliseconds) {
    const QDeadlineTimer deadline(timeoutMilliseconds);
    while (!deadline.hasExpired()) {
        QString pending;
        const QString failed = RunClient(
            lpstat_,
            {QStringLiteral("-h"), Socket(), QStringLiteral("-W"), QStringLiteral("not-completed"),
             QStringLiteral("-o"), QLatin1String(kQueue)},
            &pending);
        if (!failed.isEmpty()) {
            return failed;
        }
        if (pending.trimmed().isEmpty()) {
            if (OutputFiles().isEmpty()) {
                return QStringLiteral("the queue finished its jobs but wrote no PDF\n") +
                       LogTails();
            }
            return QString();
        }
        QThread::msleep(200);
    }
    return QStringLiteral("the job did not finish within %1 ms\n%2")
        .arg(timeoutMilliseconds)
        .arg(LogTails());
}

// Full paths of the PDFs in out, sorted by name; empty before Start.
QStringList PrivateCups::OutputFiles() const {
    QStringList files;
    if (!dir_) {
        return files;
    }
    const QDir out(Path(QStringLiteral("out")));
    for (const QString& name : out.entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name)) {
        files << out.filePath(name);
    }
    return files;
}

// The last 30 lines of the scheduler's error log and the last 20 of each cups-pdf log, for failure
// messages; empty before Start.
QString PrivateCups::LogTails() const {
    if (!dir_) {
        return QString();
    }
    QString tails =
        QStringLiteral("--- scheduler log:\n") + Tail(Path(QStringLiteral("log/error_log")), 30);
    const QDir logs(Path(QStringLiteral("log")));
    for (const QString& name : logs.entryList({QStringLiteral("cups-pdf*")}, QDir::Files)) {
        tails += QStringLiteral("\n--- %1:\n").arg(name) + Tail(logs.filePath(name), 20);
    }
    return tails;
}

// A second call, such as the destructor's after an explicit Stop, finds the scheduler ended and
// dir_ empty, and does nothing.
void PrivateCups::Stop() {
    if (scheduler_.state() != QProcess::NotRunning) {
        // Take the queue away first, so that nothing it registered outlives it.
        RunClient(lpadmin_,
                  {QStringLiteral("-h"), Socket(), QStringLiteral("-x"), QLatin1String(kQueue)});
        scheduler_.terminate();  // this process's own child, by its id
        // Five seconds for an orderly end after SIGTERM, then a kill and two more seconds.
        if (!scheduler_.waitForFinished(5000)) {
            scheduler_.kill();
            scheduler_.waitForFinished(2000);
        }
    }
    // Resetting the pointer deletes the temporary folder with its logs and PDFs, so OutputFiles
    // must be read before Stop.
    dir_.reset();
}

}  // namespace kelvara::testing
