/*
 * Typed lookups of each main window through WindowOf on the window services, and a helper that
 * brings a window to the front.
 */
#include "kelvara/ui/WindowAccessors.h"

#include "kelvara/ui/AboutWnd.h"
#include "kelvara/ui/ControlWnd.h"
#include "kelvara/ui/DescriptionWnd.h"
#include "kelvara/ui/IntervalsWnd.h"
#include "kelvara/ui/PostTestWnd.h"

namespace kelvara {

ui::ControlWnd* ControlWindow(const ui::WindowServices& services) {
    return WindowOf<ui::ControlWnd>(services);
}

ui::DescriptionWnd* DescriptionWindow(const ui::WindowServices& services) {
    return WindowOf<ui::DescriptionWnd>(services);
}

ui::AboutWnd* AboutWindow(const ui::WindowServices& services) {
    return WindowOf<ui::AboutWnd>(services);
}

ui::IntervalsWnd* IntervalsWindow(const ui::WindowServices& services) {
    return WindowOf<ui::IntervalsWnd>(services);
}

ui::PostTestWnd* PostTestWindow(const ui::WindowServices& services) {
    return WindowOf<ui::PostTestWnd>(services);
}

void ShowInFront(QWidget* window) {
    // Clears only the minimised flag, keeping maximised or full-screen, then shows, raises and
    // activates so the window ends up in front with focus.
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
}

}  // namespace kelvara
