// The single-instance accessors of the program's windows.
//
// Each window class has at most one window at a time. The program keeps no
// pointer to a window: an accessor asks Qt for the live top-level window of its
// class (found by the class's window name) and builds a new one when there is
// none, handing it the services start-up made (a window hands its own on to
// the windows it opens). The windows show themselves when built; a closed
// window gives up its name, so the next request builds a fresh one.
#pragma once

class QWidget;

namespace kelvara {

namespace ui {
struct WindowServices;
class AboutWnd;
class ControlWnd;
class DescriptionWnd;
class IntervalsWnd;
class PostTestWnd;
}  // namespace ui

ui::ControlWnd* ControlWnd(const ui::WindowServices& services);
ui::DescriptionWnd* DescriptionWnd(const ui::WindowServices& services);
ui::AboutWnd* AboutWnd(const ui::WindowServices& services);
ui::IntervalsWnd* IntervalsWnd(const ui::WindowServices& services);
ui::PostTestWnd* PostTestWnd(const ui::WindowServices& services);

// Shows a window in front: visible, restored if it was minimised, raised and
// active.
void ShowInFront(QWidget* window);

}  // namespace kelvara
