#include "kelvara/ui/WindowAccessors.h"

#include <QApplication>

#include "kelvara/ui/AboutWnd.h"
#include "kelvara/ui/ControlWnd.h"
#include "kelvara/ui/DescriptionWnd.h"
#include "kelvara/ui/IntervalsWnd.h"

namespace kelvara {

namespace {

template <typename Window>
Window* OpenWindowOf() {
    const QString name = QLatin1String(Window::kWindowName);
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* widget : windows) {
        if (widget->objectName() == name) {
            if (auto* window = qobject_cast<Window*>(widget)) {
                return window;
            }
        }
    }
    return new Window;
}

}  // namespace

ui::ControlWnd* ControlWnd() {
    return OpenWindowOf<ui::ControlWnd>();
}

ui::DescriptionWnd* DescriptionWnd() {
    return OpenWindowOf<ui::DescriptionWnd>();
}

ui::AboutWnd* AboutWnd() {
    return OpenWindowOf<ui::AboutWnd>();
}

ui::IntervalsWnd* IntervalsWnd() {
    return OpenWindowOf<ui::IntervalsWnd>();
}

void ShowInFront(QWidget* window) {
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
}

}  // namespace kelvara
