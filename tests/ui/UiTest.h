// Shared pieces of the window tests: a watchdog that fails a test when a
// modal window turns up, clean-up of the windows between tests, and a main
// that starts the application the way the program does.
#pragma once

#include <QObject>
#include <QSettings>
#include <QString>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <type_traits>

#include "Startup.h"
#include "kelvara/ui/WindowServices.h"

namespace kelvara::ui {
class ControlWnd;
}

namespace kelvara::testing {

// Watches, every few milliseconds, for an application-modal window. No
// window of the program may block the user with one, so any such window is
// recorded and closed, and NoneSeen() fails the test in its cleanup().
class ModalWatchdog : public QObject {
    Q_OBJECT

  public:
    static void Install();
    // True when no modal window appeared since the last call; otherwise false
    // and `seen` names it.
    static bool NoneSeen(QString* seen);

  private:
    explicit ModalWatchdog(QObject* parent);
    void Look();

    QTimer timer_;
    QString seen_;
};

// Stops the About window's timer and hides it, so that it neither closes
// itself nor stands in front of the windows under test.
void QuietAboutWindow(const ui::WindowServices& services);

// Puts the four texts into the Control window's cells a, b, c and d.
void SetCells(ui::ControlWnd* window, const char* a, const char* b, const char* c, const char* d);

// The same, then a click on Calculate.
void CalculateTable(ui::ControlWnd* window, const char* a, const char* b, const char* c,
                    const char* d);

// Deletes every top-level window, so the next test starts with none. The
// popups of the shared menu bar are top-level widgets too, but they belong to
// the bar, which lives as long as the application: they stay.
void DeleteAllWindows();

// True for the popup of one of the shared menu bar's menus.
bool IsSharedMenuPopup(const QWidget* widget);

// The top-level widgets other than the shared menu bar's popups.
QList<QWidget*> ProgramWindows();

// The visible top-level windows, by window name.
QStringList VisibleWindowNames();

// Closes `window` from inside the application's event loop, as a user would,
// and returns the status the loop ended with, or -1 when the window's close
// did not end it within `waitMilliseconds`.
int StatusAfterClosing(QWidget* window, int waitMilliseconds = 5000);

// Runs `action` from inside the application's event loop and returns the
// status the loop ended with, or -1 when it did not end within the wait.
int StatusAfter(const std::function<void()>& action, int waitMilliseconds = 5000);

// Runs the test object's functions in an application started by the
// program's own early start-up. A test object that takes the window services
// gets those start-up made. The user's settings are read from and kept in a
// folder of the run's own, removed at its end.
template <typename TestObject>
int RunUiTest(int argc, char** argv) {
    const QTemporaryDir settingsDir;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
    Startup startup(argc, argv);
    startup.EarlyStartup();
    ModalWatchdog::Install();
    if constexpr (std::is_constructible_v<TestObject, const ui::WindowServices&>) {
        TestObject test(startup.Services());
        return QTest::qExec(&test, argc, argv);
    } else {
        TestObject test;
        return QTest::qExec(&test, argc, argv);
    }
}

}  // namespace kelvara::testing

// Fails the current test when a modal window appeared during it.
#define KELVARA_VERIFY_NO_MODAL()                                           \
    do {                                                                    \
        QString seenModal;                                                  \
        QVERIFY2(::kelvara::testing::ModalWatchdog::NoneSeen(&seenModal),   \
                 qPrintable(QStringLiteral("modal window: ") + seenModal)); \
    } while (false)
