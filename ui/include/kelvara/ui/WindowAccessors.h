// The single-instance accessors of the program's windows.
//
// Each window class has at most one window at a time. The program keeps no
// pointer to a window: an accessor asks Qt for the live top-level window of its
// class (found by the class's window name) and builds a new one when there is
// none, handing it the services start-up made (a window hands its own on to
// the windows it opens). The windows show themselves when built; a closed
// window gives up its name, so the next request builds a fresh one.
#pragma once

#include <QApplication>
#include <QWidget>

namespace kelvara {

namespace ui {
struct WindowServices;
class AboutWnd;
class ControlWnd;
class DescriptionWnd;
class IntervalsWnd;
class PostTestWnd;
}  // namespace ui

// The open window of that class, or a new one. Window has a static
// kWindowName and a constructor that takes the services.
template <typename Window>
Window* WindowOf(const ui::WindowServices& services) {
    const QString name = QLatin1String(Window::kWindowName);
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == name) {
            if (auto* window = qobject_cast<Window*>(widget)) {
                return window;
            }
        }
    }
    return new Window(services);
}

ui::ControlWnd* ControlWindow(const ui::WindowServices& services);
ui::DescriptionWnd* DescriptionWindow(const ui::WindowServices& services);
ui::AboutWnd* AboutWindow(const ui::WindowServices& services);
ui::IntervalsWnd* IntervalsWindow(const ui::WindowServices& services);
ui::PostTestWnd* PostTestWindow(const ui::WindowServices& services);

// Shows a window in front: visible, restored if it was minimised, raised and
// active.
void ShowInFront(QWidget* window);

}  // namespace kelvara
