/*
 * Returns particular items of the shared menu by name, each through Menu::Shared(), so they may be
 * called only after Menu::Build.
 */
#include "kelvara/menu/MenuItems.h"

#include "kelvara/menu/Menu.h"

namespace kelvara {

MenuItem* AboutKelvara() {
    return Menu::Shared().RequireItem(MenuItemNames::kAboutKelvara);
}

MenuItem* AboutMenuItem() {
    return Menu::Shared().RequireItem(MenuItemNames::kAboutMenuItem);
}

MenuItem* DescriptionMenuItem() {
    return Menu::Shared().RequireItem(MenuItemNames::kDescriptionMenuItem);
}

MenuItem* ControlMenuItem() {
    return Menu::Shared().RequireItem(MenuItemNames::kControlMenuItem);
}

MenuItem* IntervalsMenuItem() {
    return Menu::Shared().RequireItem(MenuItemNames::kIntervalsMenuItem);
}

MenuItem* PostTestMenuItem() {
    return Menu::Shared().RequireItem(MenuItemNames::kPostTestMenuItem);
}

}  // namespace kelvara
