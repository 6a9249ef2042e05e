// The description window's part of the menu: it shows
// the shared menu bar as its own, looks the bar's entries up by name,
// registers its menu handlers and enables the Window items that make sense
// while it is in front.
#include <QMenuBar>

#include "kelvara/menu/Menu.h"
#include "kelvara/menu/MenuItem.h"
#include "kelvara/ui/AboutWnd.h"
#include "kelvara/ui/ControlWnd.h"
#include "kelvara/ui/DescriptionWnd.h"
#include "kelvara/ui/WindowAccessors.h"

namespace kelvara::ui {

void DescriptionWnd::ShowMenuBar() {
    menuBar_ = &Menu::Shared();
    menuBar_->ShowIn(this);
}

MenuItem* DescriptionWnd::MenuBarItem(const char* name) const {
    return menuBar_->RequireItem(QLatin1String(name));
}

MenuItem* DescriptionWnd::UntitledMenu3() const {
    return MenuBarItem(MenuItemNames::kUntitledMenu3);
}
MenuItem* DescriptionWnd::UntitledMenu2() const {
    return MenuBarItem(MenuItemNames::kUntitledMenu2);
}
MenuItem* DescriptionWnd::FileQuit() const {
    return MenuBarItem(MenuItemNames::kFileQuit);
}
MenuItem* DescriptionWnd::UntitledMenu8() const {
    return MenuBarItem(MenuItemNames::kUntitledMenu8);
}
MenuItem* DescriptionWnd::UntitledMenu0() const {
    return MenuBarItem(MenuItemNames::kUntitledMenu0);
}
MenuItem* DescriptionWnd::EditUndo() const {
    return MenuBarItem(MenuItemNames::kEditUndo);
}
MenuItem* DescriptionWnd::UntitledMenu1() const {
    return MenuBarItem(MenuItemNames::kUntitledMenu1);
}
MenuItem* DescriptionWnd::EditCut() const {
    return MenuBarItem(MenuItemNames::kEditCut);
}
MenuItem* DescriptionWnd::EditCopy() const {
    return MenuBarItem(MenuItemNames::kEditCopy);
}
MenuItem* DescriptionWnd::EditPaste() const {
    return MenuBarItem(MenuItemNames::kEditPaste);
}
MenuItem* DescriptionWnd::EditClear() const {
    return MenuBarItem(MenuItemNames::kEditClear);
}
MenuItem* DescriptionWnd::UntitledMenu7() const {
    return MenuBarItem(MenuItemNames::kUntitledMenu7);
}
MenuItem* DescriptionWnd::WindowMenu() const {
    return MenuBarItem(MenuItemNames::kWindowMenu);
}
MenuItem* DescriptionWnd::ControlMenuItem() const {
    return MenuBarItem(MenuItemNames::kControlMenuItem);
}
MenuItem* DescriptionWnd::DescriptionMenuItem() const {
    return MenuBarItem(MenuItemNames::kDescriptionMenuItem);
}
MenuItem* DescriptionWnd::AboutMenuItem() const {
    return MenuBarItem(MenuItemNames::kAboutMenuItem);
}
MenuItem* DescriptionWnd::UntitledMenu6() const {
    return MenuBarItem(MenuItemNames::kUntitledMenu6);
}
MenuItem* DescriptionWnd::AboutKelvara() const {
    return MenuBarItem(MenuItemNames::kAboutKelvara);
}
MenuItem* DescriptionWnd::UntitledMenu5() const {
    return MenuBarItem(MenuItemNames::kUntitledMenu5);
}
MenuItem* DescriptionWnd::IntervalsMenuItem() const {
    return MenuBarItem(MenuItemNames::kIntervalsMenuItem);
}
MenuItem* DescriptionWnd::PostTestMenuItem() const {
    return MenuBarItem(MenuItemNames::kPostTestMenuItem);
}
MenuItem* DescriptionWnd::UntitledMenu4() const {
    return MenuBarItem(MenuItemNames::kUntitledMenu4);
}

// In the order of the handler table; each handler is bound to this window,
// and a window built anew registers its own. The print command is
// bound to the name "Print" too, for which the bar has no item: the bar never
// offers it (the window offers it with Ctrl+P and in the help text's context
// menu, DescriptionWndPrint.cpp).
void DescriptionWnd::AddMenuHandlers() {
    menuBar_->AddMenuHandler(this, MenuItemNames::kControlMenuItem,
                             [this] { return ControlMenuItem_Action(); });
    menuBar_->AddMenuHandler(this, MenuItemNames::kAboutMenuItem,
                             [this] { return AboutMenuItem_Action(); });
    menuBar_->AddMenuHandler(this, MenuItemNames::kPrint, [this] { return Print_Action(); });
    menuBar_->SetEnableMenuItemsHandler(this, [this] { Event_EnableMenuItems(); });
}

void DescriptionWnd::Event_EnableMenuItems() {
    ControlMenuItem()->SetEnabled(true);
    AboutMenuItem()->SetEnabled(true);
}

bool DescriptionWnd::ControlMenuItem_Action() {
    ShowInFront(kelvara::ControlWnd(services_));
    return false;
}

bool DescriptionWnd::AboutMenuItem_Action() {
    ShowInFront(kelvara::AboutWnd(services_));
    return false;
}

}  // namespace kelvara::ui
