// The Control window's part of the menu: it shows the
// application's menu bar, registers its two menu handlers and enables the
// Window items that make sense while it is in front.
#include <QMenuBar>

#include "kelvara/menu/Menu.h"
#include "kelvara/menu/MenuItem.h"
#include "kelvara/menu/MenuItems.h"
#include "kelvara/ui/AboutWnd.h"
#include "kelvara/ui/ControlWnd.h"
#include "kelvara/ui/DescriptionWnd.h"
#include "kelvara/ui/WindowAccessors.h"

namespace kelvara::ui {

// The Control window sets no bar of its own: it shows the application's.
void ControlWnd::ShowApplicationMenuBar() {
    Menu::Shared().ShowIn(this);
}

// In the order of the handler table; each handler is bound to this window.
void ControlWnd::AddMenuHandlers() {
    Menu& menu = Menu::Shared();
    menu.AddMenuHandler(this, MenuItemNames::kDescriptionMenuItem,
                        [this] { return DescriptionMenuItem_Action(); });
    menu.AddMenuHandler(this, MenuItemNames::kAboutKelvara,
                        [this] { return AboutKelvara_Action(); });
    menu.SetEnableMenuItemsHandler(this, [this] { Event_EnableMenuItems(); });
}

void ControlWnd::Event_EnableMenuItems() {
    kelvara::ControlMenuItem()->SetEnabled(false);
    kelvara::DescriptionMenuItem()->SetEnabled(true);
    kelvara::AboutMenuItem()->SetEnabled(true);
}

bool ControlWnd::DescriptionMenuItem_Action() {
    ShowInFront(kelvara::DescriptionWnd(services_));
    return false;
}

bool ControlWnd::AboutKelvara_Action() {
    ShowInFront(kelvara::AboutWnd(services_));
    return false;
}

}  // namespace kelvara::ui
