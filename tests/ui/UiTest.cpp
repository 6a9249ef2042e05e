/*
 * Shared window-test helpers. A single watchdog, parented to the application and found again by
 * its object name, polls for modal windows, records them and closes them. Other helpers fill the
 * Control window's cells, delete the top-level windows between tests, and run an action inside the
 * application's event loop to read the status it exits with.
 */
#include "UiTest.h"

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include "kelvara/menu/Menu.h"
#include "kelvara/ui/AboutWnd.h"
#include "kelvara/ui/CellField.h"
#include "kelvara/ui/ControlWnd.h"
#include "kelvara/ui/WindowAccessors.h"

namespace kelvara::testing {

namespace {
// Install and NoneSeen use this object name to find the one watchdog among the application's
// children.
constexpr char kWatchdogName[] = "kelvara.testing.ModalWatchdog";
}

void ModalWatchdog::Install() {
    // The lookup by name means a second Install adds no second watchdog.
    if (!qApp->findChild<ModalWatchdog*>(QLatin1String(kWatchdogName))) {
        // Parented to qApp, so it lives as long as the application.
        new ModalWatchdog(qApp);
    }
}

bool ModalWatchdog::NoneSeen(QString* seen) {
    auto* dog = qApp->findChild<ModalWatchdog*>(QLatin1String(kWatchdogName));
    if (!dog) {
        *seen = QStringLiteral("(watchdog not installed)");
        return false;
    }
    // Looks once more before reporting, so a modal window opened since the last timer tick still
    // counts. The record is then cleared for the next test.
    dog->Look();
    *seen = dog->seen_;
    dog->seen_.clear();
    return seen->isEmpty();
}

ModalWatchdog::ModalWatchdog(QObject* parent) : QObject(parent) {
    setObjectName(QLatin1String(kWatchdogName));
    timer_.setInterval(20);
    connect(&timer_, &QTimer::timeout, this, &ModalWatchdog::Look);
    timer_.start();
}

void ModalWatchdog::Look() {
    if (QWidget* modal = QApplication::activeModalWidget()) {
        const QString name = QString::fromLatin1(modal->metaObject()->className()) +
                             QLatin1Char(' ') + modal->windowTitle();
        // Each modal window is recorded as its class name, a space and its title; several are
        // joined with ", ".
        seen_ += seen_.isEmpty() ? name : QStringLiteral(", ") + name;
        // Closing the window ends its modal state, so the test can go on instead of staying
        // blocked.
        modal->close();
    }
}

void QuietAboutWindow(const ui::WindowServices& services) {
    AboutWindow(services)->Timer1()->stop();
    AboutWindow(services)->hide();
}

void SetCells(ui::ControlWnd* window, const char* a, const char* b, const char* c, const char* d) {
    window->EditFlda()->setText(QString::fromLatin1(a));
    window->EditFldb()->setText(QString::fromLatin1(b));
    window->EditFldc()->setText(QString::fromLatin1(c));
    window->EditFldd()->setText(QString::fromLatin1(d));
}

void CalculateTable(ui::ControlWnd* window, const char* a, const char* b, const char* c,
                    const char* d) {
    SetCells(window, a, b, c, d);
    QTest::mouseClick(window->CalculateBtn(), Qt::LeftButton);
}

void DeleteAllWindows() {
    // Only the windows without a parent: a window with one (a combo box's
    // list, a dialog) goes with its parent, which may still point to it.
    QList<QPointer<QWidget>> windows;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->parentWidget() == nullptr && !IsSharedMenuPopup(window)) {
            windows.append(window);
        }
    }
    // A QPointer becomes null when its window was already deleted along with an earlier one, and
    // deleting null does nothing.
    for (const QPointer<QWidget>& window : windows) {
        delete window.data();
    }
    // Runs pending deleteLater calls and then the remaining events, so none of the windows' queued
    // work reaches the next test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

bool IsSharedMenuPopup(const QWidget* widget) {
    return Menu::Exists() && Menu::Shared().IsSharedPopup(widget);
}

QList<QWidget*> ProgramWindows() {
    QList<QWidget*> windows;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!IsSharedMenuPopup(window)) {
            windows.append(window);
        }
    }
    return windows;
}

QStringList VisibleWindowNames() {
    QStringList names;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible()) {
            names.append(window->objectName());
        }
    }
    // Sorted, so comparisons do not depend on the order of the top-level widgets.
    names.sort();
    return names;
}

int StatusAfterClosing(QWidget* window, int waitMilliseconds) {
    // If the window is gone before the timer fires, the action does nothing.
    QPointer<QWidget> target(window);
    return StatusAfter(
        [target] {
            if (target) {
                target->close();
            }
        },
        waitMilliseconds);
}

int StatusAfter(const std::function<void()>& action, int waitMilliseconds) {
    QTimer start;
    start.setSingleShot(true);
    QObject::connect(&start, &QTimer::timeout, qApp, action);
    QTimer giveUp;
    giveUp.setSingleShot(true);
    // If nothing else ends the loop in time, this ends it with -1.
    QObject::connect(&giveUp, &QTimer::timeout, qApp, [] { QCoreApplication::exit(-1); });
    // A zero timer fires only once exec's loop is running, so the action runs inside the loop, as
    // a user's action would.
    start.start(0);
    giveUp.start(waitMilliseconds);
    // Returns the code passed to exit. Both timers are locals destroyed on return, so they cannot
    // fire in a later loop.
    return QCoreApplication::exec();
}

}  // namespace kelvara::testing
