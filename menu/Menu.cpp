#include "kelvara/menu/Menu.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

#include "StandardEdit.h"
#include "kelvara/menu/ApplicationKeys.h"
#include "kelvara/menu/MenuItem.h"

namespace kelvara {

namespace {

Menu* sharedMenu = nullptr;

const QString kEllipsis = QStringLiteral("\u2026");

}  // namespace

Menu& Menu::Shared() {
    if (!sharedMenu) {
        Q_ASSERT_X(qApp, "Menu::Shared", "the menu bar needs the application object");
        sharedMenu = new Menu;
        // Before Qt tears down its widgets: the menus are widgets.
        qAddPostRoutine(&Menu::DestroyShared);
    }
    return *sharedMenu;
}

bool Menu::Exists() {
    return sharedMenu != nullptr;
}

void Menu::DestroyShared() {
    delete sharedMenu;
    sharedMenu = nullptr;
}

Menu::Menu() {
    setObjectName(QStringLiteral("kelvara.Menu"));
    Constructor();
    keys_ = new ApplicationKeys(*this);
    // Enabling before a shortcut acts: Qt offers every key press to the
    // focused widget as a ShortcutOverride before it looks for a shortcut,
    // and it only matches the shortcut of an enabled action.
    qApp->installEventFilter(this);
}

Menu::~Menu() {
    if (qApp) {
        qApp->removeEventFilter(this);
    }
}

// --- Building ------------------------------------------------------------

// The captions carry their mnemonic marker ("&File": Alt+F opens the menu,
// F chooses an item in an open menu); MenuItem::Text is the caption without
// it. The two About items share a caption, so each has a letter of its own.
void Menu::Constructor() {
    Untitled0();
    Untitled1();
    Untitled2();
    Untitled3();
    Untitled4();
}

void Menu::Untitled0() {
    AddMenu(MenuItemNames::kUntitledMenu3, false, QString(), true, QString());
}

void Menu::Untitled1() {
    const QString file = MenuItemNames::kUntitledMenu2;
    AddMenu(file, false, QStringLiteral("&File"), true, QString());
    AddItem(file, MenuItemKind::Quit, MenuItemNames::kFileQuit, true, QStringLiteral("&Quit"), true,
            QStringLiteral("Ctrl+Q"));
    AddItem(file, MenuItemKind::Plain, MenuItemNames::kUntitledMenu8, false, QString(), true);
}

void Menu::Untitled2() {
    const QString edit = MenuItemNames::kUntitledMenu0;
    AddMenu(edit, false, QStringLiteral("&Edit"), true, QString());
    AddItem(edit, MenuItemKind::Plain, MenuItemNames::kEditUndo, false, QStringLiteral("&Undo"),
            true, QStringLiteral("Ctrl+Z"));
    AddItem(edit, MenuItemKind::Separator, MenuItemNames::kUntitledMenu1, false,
            QStringLiteral("-"), true);
    AddItem(edit, MenuItemKind::Plain, MenuItemNames::kEditCut, false, QStringLiteral("Cu&t"), true,
            QStringLiteral("Ctrl+X"));
    AddItem(edit, MenuItemKind::Plain, MenuItemNames::kEditCopy, false, QStringLiteral("&Copy"),
            true, QStringLiteral("Ctrl+C"));
    AddItem(edit, MenuItemKind::Plain, MenuItemNames::kEditPaste, false, QStringLiteral("&Paste"),
            true, QStringLiteral("Ctrl+V"));
    AddItem(edit, MenuItemKind::Plain, MenuItemNames::kEditClear, false, QString(), true);
    AddItem(edit, MenuItemKind::Plain, MenuItemNames::kUntitledMenu7, false, QString(), true);
}

void Menu::Untitled3() {
    const QString window = MenuItemNames::kWindowMenu;
    AddMenu(window, false, QStringLiteral("&Window"), true, QString());
    AddItem(window, MenuItemKind::Plain, MenuItemNames::kControlMenuItem, false,
            QStringLiteral("&Control"), true);
    AddItem(window, MenuItemKind::Plain, MenuItemNames::kDescriptionMenuItem, false,
            QStringLiteral("&Description"), true);
    AddItem(window, MenuItemKind::Plain, MenuItemNames::kAboutMenuItem, false,
            QStringLiteral("&About Kelvara") + kEllipsis, true);
    AddItem(window, MenuItemKind::Plain, MenuItemNames::kUntitledMenu6, false, QString(), true);
    AddItem(window, MenuItemKind::AppleMenu, MenuItemNames::kAboutKelvara, false,
            QStringLiteral("About &Kelvara") + kEllipsis, true);
    AddItem(window, MenuItemKind::AppleMenu, MenuItemNames::kUntitledMenu5, false, QString(), true);
    // The windows of the last calculation, after the items above.
    AddItem(window, MenuItemKind::Plain, MenuItemNames::kIntervalsMenuItem, false,
            QStringLiteral("95% Confidence &Intervals") + kEllipsis, true);
    AddItem(window, MenuItemKind::Plain, MenuItemNames::kPostTestMenuItem, false,
            QStringLiteral("&Post-test Probability") + kEllipsis, true);
}

void Menu::Untitled4() {
    AddMenu(MenuItemNames::kUntitledMenu4, false, QString(), true, QString());
}

void Menu::AddMenu(const QString& name, bool autoEnable, const QString& text, bool visible,
                   const QString& commandKey) {
    auto entry = std::unique_ptr<MenuItem>(new MenuItem(MenuItemKind::Plain, nullptr));
    MenuItem* menu = entry.get();
    menu->SetName(name);
    menu->SetAutoEnable(autoEnable);
    menu->SetText(text);
    menu->SetVisible(visible);
    menu->SetCommandKey(commandKey);
    connect(menu->Submenu(), &QMenu::aboutToShow, this, &Menu::EnableMenuItems);
    entries_.push_back(std::move(entry));
    menus_.push_back(menu);
    byName_.insert(name, menu);
}

void Menu::AddItem(const QString& menuName, MenuItemKind kind, const QString& name, bool autoEnable,
                   const QString& text, bool visible, const QString& commandKey) {
    MenuItem* menu = Item(menuName);
    Q_ASSERT(menu && menu->IsTopLevel());
    auto entry = std::unique_ptr<MenuItem>(new MenuItem(kind, menu));
    MenuItem* item = entry.get();
    item->SetName(name);
    item->SetAutoEnable(autoEnable);
    item->SetText(text);
    item->SetVisible(visible);
    if (kind != MenuItemKind::Separator) {
        item->SetCommandKey(commandKey);
    }
    menu->items_.push_back(item);
    // An item with an empty caption stays in the model but gets no row.
    if (item->IsShown()) {
        menu->Submenu()->addAction(item->Action());
    }
    connect(item->Action(), &QAction::triggered, this, [this, item] { Choose(item); });
    entries_.push_back(std::move(entry));
    byName_.insert(name, item);
}

MenuItem* Menu::Item(const QString& name) const {
    return byName_.value(name, nullptr);
}

MenuItem* Menu::RequireItem(const QString& name) {
    MenuItem* item = Item(name);
    if (!item) {
        ReportUnknownName("Menu::RequireItem", name);
    }
    return item;
}

bool Menu::SetItemEnabled(const QString& name, bool enabled) {
    MenuItem* item = RequireItem(name);
    if (item) {
        item->SetEnabled(enabled);
    }
    return item != nullptr;
}

std::vector<MenuItem*> Menu::AllEntries() const {
    std::vector<MenuItem*> all;
    for (MenuItem* menu : menus_) {
        all.push_back(menu);
        all.insert(all.end(), menu->Items().begin(), menu->Items().end());
    }
    return all;
}

// --- Showing the bar -------------------------------------------------------

void Menu::InstallAsApplicationMenuBar(QObject* application,
                                       EnableMenuItemsHandler enableMenuItems) {
    application_ = application;
    SetEnableMenuItemsHandler(application, std::move(enableMenuItems));
}

QMenuBar* Menu::ShowIn(QMainWindow* window) {
    auto* bar = new QMenuBar(window);
    bar->setObjectName(QStringLiteral("MenuBar"));
#ifndef Q_OS_MACOS
    // In the window, also where a desktop offers a global menu bar: a global
    // bar takes each window's bar apart, which the shared popups do not
    // allow, and the windows' fixed content keeps its place under the bar.
    bar->setNativeMenuBar(false);
#endif
    for (MenuItem* menu : menus_) {
        if (menu->IsShown()) {
            bar->addMenu(menu->Submenu());
        }
    }
    window->setMenuBar(bar);
    return bar;
}

bool Menu::ShowsBarIn(const QWidget* window) const {
    const auto* main = qobject_cast<const QMainWindow*>(window);
    const auto* bar = main ? qobject_cast<const QMenuBar*>(main->menuWidget()) : nullptr;
    if (!bar) {
        return false;
    }
    for (const MenuItem* menu : menus_) {
        if (menu->IsShown() && bar->actions().contains(menu->Action())) {
            return true;
        }
    }
    return false;
}

bool Menu::IsSharedPopup(const QWidget* widget) const {
    if (!widget) {
        return false;
    }
    for (const MenuItem* menu : menus_) {
        if (menu->Submenu() == widget) {
            return true;
        }
    }
    return false;
}

// --- Handlers ----------------------------------------------------------------

Menu::Owner* Menu::OwnerOf(const QObject* object) {
    for (const auto& owner : owners_) {
        if (owner->object == object) {
            return owner.get();
        }
    }
    return nullptr;
}

const Menu::Owner* Menu::OwnerOf(const QObject* object) const {
    for (const auto& owner : owners_) {
        if (owner->object == object) {
            return owner.get();
        }
    }
    return nullptr;
}

Menu::Owner& Menu::RegisterOwner(QObject* object) {
    if (Owner* owner = OwnerOf(object)) {
        return *owner;
    }
    auto owner = std::make_unique<Owner>();
    owner->object = object;
    // A closed window's handlers go with it.
    connect(object, &QObject::destroyed, this, [this](QObject* gone) {
        std::erase_if(owners_, [gone](const std::unique_ptr<Owner>& o) {
            return o->object.isNull() || o->object == gone;
        });
    });
    owners_.push_back(std::move(owner));
    return *owners_.back();
}

bool Menu::AddMenuHandler(QObject* owner, const QString& itemName, Handler handler) {
    if (!IsKnownName(itemName)) {
        ReportUnknownName("Menu::AddMenuHandler", itemName);
        return false;
    }
    Owner& registered = RegisterOwner(owner);
    for (auto& [name, existing] : registered.handlers) {
        if (name == itemName) {
            existing = std::move(handler);
            return true;
        }
    }
    registered.handlers.emplace_back(itemName, std::move(handler));
    return true;
}

void Menu::SetEnableMenuItemsHandler(QObject* owner, EnableMenuItemsHandler handler) {
    RegisterOwner(owner).enableMenuItems = std::move(handler);
}

QStringList Menu::HandlerNames(const QObject* owner) const {
    QStringList names;
    if (const Owner* registered = OwnerOf(owner)) {
        for (const auto& [name, handler] : registered->handlers) {
            names.append(name);
        }
    }
    return names;
}

bool Menu::HasEnableMenuItemsHandler(const QObject* owner) const {
    const Owner* registered = OwnerOf(owner);
    return registered && registered->enableMenuItems;
}

bool Menu::IsKnownName(const QString& name) const {
    if (byName_.contains(name)) {
        return true;
    }
    for (const char* command : MenuItemNames::kCommandsWithoutItem) {
        if (name == QLatin1String(command)) {
            return true;
        }
    }
    return false;
}

void Menu::SetUnknownNameHandler(UnknownNameHandler handler) {
    unknownName_ = std::move(handler);
}

void Menu::ReportUnknownName(const char* where, const QString& name) {
    const QString message =
        QStringLiteral("%1: the menu bar has no item named \"%2\"").arg(QLatin1String(where), name);
    if (unknownName_) {
        unknownName_(message);
        return;
    }
    qCritical("%s", qPrintable(message));
    Q_ASSERT_X(false, where, qPrintable(message));
}

bool Menu::RunHandler(const QObject* owner, const QString& itemName) {
    const Owner* registered = owner ? OwnerOf(owner) : nullptr;
    if (!registered || registered->object.isNull()) {
        return false;
    }
    for (const auto& [name, handler] : registered->handlers) {
        if (name == itemName) {
            const Handler run = handler;  // the handler may change the registry
            return run();
        }
    }
    return false;
}

// --- Enabling and dispatch ---------------------------------------------------

QWidget* Menu::WindowInFront() {
    return QApplication::activeWindow();
}

void Menu::EnableMenuItems() {
    for (const auto& entry : entries_) {
        if (entry->IsTopLevel()) {
            // A menu title with a caption opens; its items carry the enabling.
            entry->SetEnabled(entry->IsShown());
        } else {
            entry->SetEnabled(entry->AutoEnable());
        }
    }

    // The toolkit's standard editing commands, for the focused text field.
    QWidget* field = StandardEdit::FocusedTextField();
    for (const auto& entry : entries_) {
        if (const auto command = StandardEdit::ForItem(entry->Name())) {
            entry->SetEnabled(entry->IsShown() && StandardEdit::Applies(*command, field));
        }
    }

    // The application object's handler, then that of the window in front.
    // Copies: a handler may change the registry.
    std::vector<EnableMenuItemsHandler> handlers;
    auto collect = [this, &handlers](const QObject* object) {
        const Owner* owner = object ? OwnerOf(object) : nullptr;
        if (owner && !owner->object.isNull() && owner->enableMenuItems) {
            handlers.push_back(owner->enableMenuItems);
        }
    };
    collect(application_.data());
    QWidget* front = WindowInFront();
    if (front != application_.data()) {
        collect(front);
    }
    for (const EnableMenuItemsHandler& handler : handlers) {
        handler();
    }
}

void Menu::Choose(MenuItem* item) {
    if (!item || !item->Enabled() || item->IsTopLevel()) {
        return;
    }
    const QString name = item->Name();
    QWidget* front = WindowInFront();
    bool handled = false;
    if (front && front != application_.data()) {
        handled = RunHandler(front, name);
    }
    if (!handled && application_) {
        handled = RunHandler(application_.data(), name);
    }
    if (handled) {
        return;
    }
    // The toolkit's own action for the item.
    if (item->Kind() == MenuItemKind::Quit) {
        QCoreApplication::exit(0);
    } else if (const auto command = StandardEdit::ForItem(name)) {
        StandardEdit::Run(*command, StandardEdit::FocusedTextField());
    }
}

bool Menu::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride) {
        EnableMenuItems();
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace kelvara
