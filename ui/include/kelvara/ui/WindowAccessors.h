// The single-instance accessors of the program's windows.
//
// Each window class has at most one window at a time. The program keeps no
// pointer to a window: an accessor asks Qt for the live top-level window of its
// class (found by the class's window name) and builds a new one when there is
// none. The windows show themselves when built; a closed window gives up its
// name, so the next request builds a fresh one.
#pragma once

class QWidget;

namespace kelvara {

namespace ui {
class AboutWnd;
class ControlWnd;
class DescriptionWnd;
class IntervalsWnd;
}  // namespace ui

ui::ControlWnd* ControlWnd();
ui::DescriptionWnd* DescriptionWnd();
ui::AboutWnd* AboutWnd();
ui::IntervalsWnd* IntervalsWnd();

// Shows a window in front: visible, restored if it was minimised, raised and
// active.
void ShowInFront(QWidget* window);

}  // namespace kelvara
