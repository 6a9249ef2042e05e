/*
 * Owns the one application-wide menu model, built once from the command table, and turns its rows
 * into MenuItems, QMenus and QActions. Build creates the shared instance and registers its
 * deletion as a post routine; Shared and Exists read it. Construction walks the rows in order,
 * adding top-level menus and their items, then creates ApplicationKeys. It also filters events so
 * that EnableMenuItems runs before shortcuts are matched and before a popup shows. Choose and Run
 * dispatch a chosen row on its effect: quitting, a standard editing command, or the row's own run
 * function.
 */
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

// The single instance: set by Build, cleared by DestroyShared.
Menu* sharedMenu = nullptr;

// Any effect that is not Cut, Copy or Paste maps to Undo. Enables checks IsEditing first, and Run
// calls this only from its editing cases.
StandardEdit::Command EditCommandOf(Effect effect) {
    switch (effect) {
        case Effect::Cut:
            return StandardEdit::Command::Cut;
        case Effect::Copy:
            return StandardEdit::Command::Copy;
        case Effect::Paste:
            return StandardEdit::Command::Paste;
        default:
            return StandardEdit::Command::Undo;
    }
}

bool IsEditing(Effect effect) {
    return effect == Effect::Undo || effect == Effect::Cut || effect == Effect::Copy ||
           effect == Effect::Paste;
}

}  // namespace

Menu& Menu::Build(std::span<const Command> commands, const ui::WindowServices& services) {
    Q_ASSERT_X(qApp, "Menu::Build", "the menu bar needs the application object");
    Q_ASSERT_X(!sharedMenu, "Menu::Build", "the menu bar is built once");
    sharedMenu = new Menu(commands, services);
    // Before Qt tears down its widgets: the menus are widgets.
    qAddPostRoutine(&Menu::DestroyShared);
    return *sharedMenu;
}

Menu& Menu::Shared() {
    Q_ASSERT_X(sharedMenu, "Menu::Shared", "start-up builds the menu bar first");
    return *sharedMenu;
}

bool Menu::Exists() {
    return sharedMenu != nullptr;
}

void Menu::DestroyShared() {
    delete sharedMenu;
    sharedMenu = nullptr;
}

// The rows in table order: a top-level menu, then its items. The captions
// get their mnemonic marker ("&File": Alt+F opens the menu, F chooses an item
// in an open menu); MenuItem::Text is the caption without it.
Menu::Menu(std::span<const Command> commands, const ui::WindowServices& services)
    : commands_(commands), services_(services) {
    setObjectName(QStringLiteral("kelvara.Menu"));
    for (const Command& row : commands_) {
        // Window rows are skipped here; they get actions only through MakeWindowAction.
        if (row.place == CommandPlace::Menu) {
            AddMenu(row);
        } else if (row.place == CommandPlace::Item) {
            AddItem(row);
        }
    }
    // Built after all rows are added, so its constructor sees every entry through Menus and
    // ItemOf.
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

// A top-level menu's fields are set in the order Name, AutoEnable, Text,
// Visible, CommandKey; an item's the same way (the separator gets no
// CommandKey).
void Menu::AddMenu(const Command& row) {
    // entries_ owns every MenuItem; menus_, byName_ and byRow_ hold raw pointers into it, valid as
    // long as this Menu.
    auto entry = std::unique_ptr<MenuItem>(new MenuItem(row, nullptr));
    MenuItem* menu = entry.get();
    menu->SetName(QString::fromUtf8(row.name));
    menu->SetAutoEnable(row.enabling == Enabling::Automatic);
    menu->SetText(MarkedCaption(CaptionOf(row), row.letter));
    menu->SetVisible(true);
    menu->SetCommandKey(QString::fromUtf8(row.shortcut));
    // Each opening of a top-level popup recomputes the enabling of every entry.
    connect(menu->Submenu(), &QMenu::aboutToShow, this, &Menu::EnableMenuItems);
    entries_.push_back(std::move(entry));
    menus_.push_back(menu);
    byName_.insert(menu->Name(), menu);
    // The key is the row's address, so ItemOf finds an entry only for a row from the same table
    // that commands_ refers to, not for a copy of it.
    byRow_.insert(&row, menu);
}

void Menu::AddItem(const Command& row) {
    // The table must start with a Menu row; each item joins the last menu added.
    Q_ASSERT_X(!menus_.empty(), "Menu::AddItem", "an item follows its top-level menu");
    MenuItem* menu = menus_.back();
    auto entry = std::unique_ptr<MenuItem>(new MenuItem(row, menu));
    MenuItem* item = entry.get();
    item->SetName(QString::fromUtf8(row.name));
    item->SetAutoEnable(row.enabling == Enabling::Automatic);
    item->SetText(MarkedCaption(CaptionOf(row), row.letter));
    item->SetVisible(true);
    if (row.kind != MenuItemKind::Separator) {
        item->SetCommandKey(QString::fromUtf8(row.shortcut));
    }
    menu->items_.push_back(item);
    // An item with an empty caption stays in the model but gets no row.
    if (item->IsShown()) {
        menu->Submenu()->addAction(item->Action());
    }
    // The item goes through Choose, not Run, so a triggered disabled item still does nothing.
    connect(item->Action(), &QAction::triggered, this, [this, item] { Choose(item); });
    entries_.push_back(std::move(entry));
    // On a duplicate name, insert replaces the earlier entry, so Item returns the later row's
    // entry.
    byName_.insert(item->Name(), item);
    byRow_.insert(&row, item);
}

MenuItem* Menu::ItemOf(const Command& row) const {
    return byRow_.value(&row, nullptr);
}

MenuItem* Menu::Item(const QString& name) const {
    return byName_.value(name, nullptr);
}

// Bar order: each top-level menu followed by its items, hidden ones included.
std::vector<MenuItem*> Menu::AllEntries() const {
    std::vector<MenuItem*> all;
    for (MenuItem* menu : menus_) {
        all.push_back(menu);
        all.insert(all.end(), menu->Items().begin(), menu->Items().end());
    }
    return all;
}

QString Menu::CaptionOf(const Command& row) const {
    return row.captionFor ? row.captionFor(services_) : QString::fromUtf8(row.caption);
}

// Only rows with a captionFor are refreshed. The letter is marked again because a new caption may
// hold it elsewhere, or not at all, in which case it gets no marker.
void Menu::UpdateCaptions() {
    for (const auto& entry : entries_) {
        if (entry->Row().captionFor) {
            entry->SetText(MarkedCaption(CaptionOf(entry->Row()), entry->Row().letter));
        }
    }
}

// --- Showing the bar -------------------------------------------------------

QMenuBar* Menu::ShowIn(QMainWindow* window) {
    // The bar belongs to the window, but the popups are shared: the same QMenu objects appear in
    // every window's bar.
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

// True only for a QMainWindow whose menu widget is a QMenuBar holding the action of at least one
// shown top-level menu; any other bar counts as none.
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

// --- Enabling and dispatch ---------------------------------------------------

QWidget* Menu::WindowInFront() {
    return QApplication::activeWindow();
}

// Automatic and Always both enable. WhenItApplies also needs a shown item with an editing effect
// that applies to the field; a null field never applies. For UnlessItsWindowIsInFront, a Report
// row with the class ReportWindow is disabled only while a ReportWindow is in front; with no front
// window or no class it stays enabled.
bool Menu::Enables(const MenuItem& item, const QWidget* front, QWidget* field) const {
    const Command& row = item.Row();
    switch (row.enabling) {
        case Enabling::Never:
            return false;
        case Enabling::Automatic:
        case Enabling::Always:
            return true;
        case Enabling::WhenItApplies:
            return item.IsShown() && IsEditing(row.target.effect) &&
                   StandardEdit::Applies(EditCommandOf(row.target.effect), field);
        case Enabling::UnlessItsWindowIsInFront:
            return !(front && row.target.window && row.target.window->cast(front));
    }
    return false;
}

void Menu::EnableMenuItems() {
    const QWidget* front = WindowInFront();
    // The field is found once per pass and shared by every entry.
    QWidget* field = StandardEdit::FocusedTextField();
    for (const auto& entry : entries_) {
        entry->SetEnabled(Enables(*entry, front, field));
    }
}

void Menu::Choose(MenuItem* item) {
    // Top-level entries and disabled items are ignored, so even a stale trigger does nothing.
    if (!item || !item->Enabled() || item->IsTopLevel()) {
        return;
    }
    Run(item->Row());
}

void Menu::Run(const Command& row, QWidget* window) {
    const CommandTarget& target = row.target;
    switch (target.effect) {
        case Effect::Nothing:
            return;
        case Effect::Quit:
            // A function given to SetQuit replaces the default exit with status 0.
            if (quit_) {
                quit_();
            } else {
                QCoreApplication::exit(0);
            }
            return;
        case Effect::Undo:
        case Effect::Cut:
        case Effect::Copy:
        case Effect::Paste:
            // The field is looked up at run time, and StandardEdit::Run checks Applies again
            // before acting.
            StandardEdit::Run(EditCommandOf(target.effect), StandardEdit::FocusedTextField());
            return;
        case Effect::Open:
            target.run(nullptr, services_);
            return;
        case Effect::RunIn: {
            // Acts on the window passed in, else the window in front, and only when that window is
            // of the row's class; otherwise nothing runs.
            QWidget* on = window ? window : WindowInFront();
            if (on && target.window->cast(on)) {
                target.run(on, services_);
            }
            return;
        }
    }
}

void Menu::SetQuit(std::function<void()> quit) {
    quit_ = std::move(quit);
}

// The action belongs to the window, and with WindowShortcut its key works only there. It calls Run
// directly, without Choose's enabling check. The row is captured by reference, so it must stay
// alive as long as the action.
QAction* Menu::MakeWindowAction(const Command& row, QWidget* window) {
    auto* action = new QAction(MarkedCaption(CaptionOf(row), row.letter), window);
    action->setObjectName(QString::fromUtf8(row.name));
    action->setShortcut(
        QKeySequence::fromString(QString::fromUtf8(row.shortcut), QKeySequence::PortableText));
    action->setShortcutContext(Qt::WindowShortcut);
    // The QPointer goes null when the window is destroyed, so the lambda never hands a deleted
    // window to Run.
    const QPointer<QWidget> on(window);
    connect(action, &QAction::triggered, this, [this, &row, on] {
        if (on) {
            Run(row, on);
        }
    });
    return action;
}

bool Menu::eventFilter(QObject* watched, QEvent* event) {
    // Every key press in any widget brings a full enabling pass over all entries.
    if (event->type() == QEvent::ShortcutOverride) {
        EnableMenuItems();
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace kelvara
