#include "kelvara/menu/MenuItems.h"

#include "kelvara/menu/Menu.h"

namespace kelvara {

MenuItem* AboutKelvara() {
    return Menu::Shared().Item(QStringLiteral("AboutKelvara"));
}

MenuItem* AboutMenuItem() {
    return Menu::Shared().Item(QStringLiteral("AboutMenuItem"));
}

MenuItem* DescriptionMenuItem() {
    return Menu::Shared().Item(QStringLiteral("DescriptionMenuItem"));
}

MenuItem* ControlMenuItem() {
    return Menu::Shared().Item(QStringLiteral("ControlMenuItem"));
}

}  // namespace kelvara
