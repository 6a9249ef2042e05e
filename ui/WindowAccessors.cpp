/*
 * Returns the open instance of each window type, or builds one when none is open, and brings a
 * given window to the front.
 */
#include "kelvara/ui/WindowAccessors.h"

#include <QApplication>

#include "kelvara/ui/AboutWnd.h"
#include "kelvara/ui/ControlWnd.h"
#include "kelvara/ui/DescriptionWnd.h"
#include "kelvara/ui/IntervalsWnd.h"
#include "kelvara/ui/PostTestWnd.h"

namespace kelvara {

namespace {

// Searches the top-level widgets for one named with the type's kWindowName that also casts to that
// type. With none found, it returns a new window built from the services, with no parent.
template <typename Window>
Window* OpenWindowOf(const ui::WindowServices& services) {
    const QString name = QLatin1String(Window::kWindowName);
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* widget : windows) {
        if (widget->objectName() == name) {
            if (auto* window = qobject_cast<Window*>(widget)) {
                return window;
            }
        }
    }
    return new Window(services);
}

}  // namespace

ui::ControlWnd* ControlWnd(const ui::WindowServices& services) {
    return OpenWindowOf<ui::ControlWnd>(services);
}

ui::DescriptionWnd* DescriptionWnd(const ui::WindowServices& services) {
    return OpenWindowOf<ui::DescriptionWnd>(services);
}

ui::AboutWnd* AboutWnd(const ui::WindowServices& services) {
    return OpenWindowOf<ui::AboutWnd>(services);
}

ui::IntervalsWnd* IntervalsWnd(const ui::WindowServices& services) {
    return OpenWindowOf<ui::IntervalsWnd>(services);
}

ui::PostTestWnd* PostTestWnd(const ui::WindowServices& services) {
    return OpenWindowOf<ui::PostTestWnd>(services);
}

void ShowInFront(QWidget* window) {
    // Only the minimized flag is cleared, so a maximized or full-screen state survives before
    // show, raise and activate bring the window forward.
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
}

}  // namespace kelvara
