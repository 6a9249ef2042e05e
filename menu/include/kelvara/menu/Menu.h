// The one shared menu bar, class Menu, and what the toolkit does
// with it: showing it in the windows, the menu handlers registered by item
// name for each owner (the application object, a window), the enabling run
// before a menu is shown or a shortcut acts, and the dispatch of a chosen
// command.
//
// Qt on X11 gives each main window a menu bar widget of its own. The bar's
// menus and actions are built once, here; every window's QMenuBar shows that
// same set (QMenuBar::addMenu of the shared QMenus), so an item's enabling is
// one state, whatever window shows it. The About window shows no bar.
//
// Dispatch of one command: the handler registered under the item's name by
// the window in front (the active window) runs first; when there is none, or
// it returns false (every handler of the program does), the application
// object's handler runs; when that is missing or returns false too, the
// toolkit's own action for the item follows: the quit item ends the event
// loop with status 0, and Undo, Cut, Copy and Paste act on the focused text
// field.
#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

#include "kelvara/menu/MenuItemNames.h"

class QMainWindow;
class QMenuBar;
class QWidget;

namespace kelvara {

class ApplicationKeys;
class MenuItem;
enum class MenuItemKind;

class Menu : public QObject {
    Q_OBJECT

  public:
    // A menu handler: no arguments; true when it handled the command.
    using Handler = std::function<bool()>;
    // An EnableMenuItems handler.
    using EnableMenuItemsHandler = std::function<void()>;
    // What happens when a name the bar does not know is used: gets a message
    // that says where and which name.
    using UnknownNameHandler = std::function<void(const QString& message)>;

    // The shared bar, built on the first request (a QApplication must
    // exist) and kept until the application object goes.
    static Menu& Shared();
    // True once the shared bar has been built.
    static bool Exists();

    ~Menu() override;

    // --- The bar's model -------------------------------------------------

    // The entry of that name, anywhere in the bar (a top-level menu or an
    // item); null when the bar has no entry of that name.
    MenuItem* Item(const QString& name) const;
    // The same for a name that must be in the bar: an unknown name is
    // reported (see SetUnknownNameHandler) and gives null.
    MenuItem* RequireItem(const QString& name);
    // Enables or disables the entry of that name; false, after the report,
    // for an unknown name.
    bool SetItemEnabled(const QString& name, bool enabled);
    // The five top-level menus, in bar order.
    const std::vector<MenuItem*>& Menus() const { return menus_; }
    // Every entry, in bar order: each top-level menu followed by its items.
    std::vector<MenuItem*> AllEntries() const;

    // --- Showing the bar -------------------------------------------------

    // Start-up installs the bar as the application's menu bar: the
    // application object becomes the owner whose handlers serve every window,
    // and its EnableMenuItems handler runs before every menu and shortcut.
    void InstallAsApplicationMenuBar(QObject* application, EnableMenuItemsHandler enableMenuItems);
    QObject* Application() const { return application_; }

    // Gives the window a menu bar widget that shows the shared menus (those
    // with a caption) and returns it.
    QMenuBar* ShowIn(QMainWindow* window);
    // True when the window shows the bar (ShowIn gave it one).
    bool ShowsBarIn(const QWidget* window) const;
    // The keys of every window, with or without the bar.
    ApplicationKeys& Keys() const { return *keys_; }
    // True for the popup of one of the shared top-level menus. Such a popup
    // is a top-level widget of its own that lives as long as the bar: code
    // that closes all windows leaves it alone.
    bool IsSharedPopup(const QWidget* widget) const;

    // --- Handlers ----------------------------------------------------------

    // Registers `handler` under `itemName` for `owner` (the application
    // object or a window), replacing an earlier one of the same owner and
    // name, and returns true. The handlers of an owner go when the owner is
    // destroyed. The name must be an entry of the bar or one of the commands
    // without an item (MenuItemNames::kCommandsWithoutItem, never offered by
    // the bar); any other name is reported and nothing is registered (false).
    bool AddMenuHandler(QObject* owner, const QString& itemName, Handler handler);
    // Sets the owner's EnableMenuItems handler.
    void SetEnableMenuItemsHandler(QObject* owner, EnableMenuItemsHandler handler);
    // The item names `owner` registered handlers for, in registration order.
    QStringList HandlerNames(const QObject* owner) const;
    bool HasEnableMenuItemsHandler(const QObject* owner) const;

    // True for a name handlers may be registered under.
    bool IsKnownName(const QString& name) const;
    // Replaces the reaction to an unknown name; an empty handler restores the
    // default, which writes the message as a critical message and, in a debug
    // build, stops the program there (Q_ASSERT_X). A mistyped name fails
    // loudly rather than leave a command that never runs.
    void SetUnknownNameHandler(UnknownNameHandler handler);

    // --- What the toolkit does with the bar --------------------------------

    // The window in front: the active window, or null.
    static QWidget* WindowInFront();

    // Enabling for the window in front, run before a menu is shown and
    // before a shortcut acts: every item is disabled unless it enables
    // itself automatically (FileQuit); a top-level menu with a caption stays
    // enabled so that it can be opened; Undo, Cut, Copy and Paste are
    // enabled when they apply to the focused text field; then the
    // application object's EnableMenuItems handler runs, then that of the
    // window in front.
    void EnableMenuItems();

    // Chooses the item as the user does from a menu or with its shortcut,
    // with the window in front as it is now. Does nothing for a disabled
    // item.
    void Choose(MenuItem* item);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    struct Owner {
        QPointer<QObject> object;
        EnableMenuItemsHandler enableMenuItems;
        std::vector<std::pair<QString, Handler>> handlers;
    };

    Menu();
    static void DestroyShared();

    // Building: Constructor runs Untitled0 to Untitled4, each of
    // which appends one top-level menu with its items.
    void Constructor();
    void Untitled0();
    void Untitled1();
    void Untitled2();
    void Untitled3();
    void Untitled4();
    // Appends a top-level menu to the bar, its fields set in the order Name,
    // AutoEnable, Text, Visible, CommandKey.
    void AddMenu(const QString& name, bool autoEnable, const QString& text, bool visible,
                 const QString& commandKey);
    // Appends an item of `kind` to the top-level menu named `menuName`; the
    // separator gets no CommandKey.
    void AddItem(const QString& menuName, MenuItemKind kind, const QString& name, bool autoEnable,
                 const QString& text, bool visible, const QString& commandKey = QString());

    Owner* OwnerOf(const QObject* object);
    const Owner* OwnerOf(const QObject* object) const;
    Owner& RegisterOwner(QObject* object);
    // Runs the owner's handler for the item; false when it has none.
    bool RunHandler(const QObject* owner, const QString& itemName);
    // Reports an unknown name through the unknown-name handler.
    void ReportUnknownName(const char* where, const QString& name);

    std::vector<std::unique_ptr<MenuItem>> entries_;  // owns every entry
    std::vector<MenuItem*> menus_;
    QHash<QString, MenuItem*> byName_;
    QPointer<QObject> application_;
    std::vector<std::unique_ptr<Owner>> owners_;
    UnknownNameHandler unknownName_;
    ApplicationKeys* keys_ = nullptr;  // a child
};

}  // namespace kelvara
