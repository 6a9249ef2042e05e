// The one shared menu bar, class Menu, made from the program's command table
// (kelvara/ui/Commands.h), and what the toolkit does with it: showing it in
// the windows, the enabling run before a menu is shown or a shortcut acts,
// and the dispatch of a chosen command.
//
// Qt on X11 gives each main window a menu bar widget of its own. The bar's
// menus and actions are built once, here; every window's QMenuBar shows that
// same set (QMenuBar::addMenu of the shared QMenus), so an item's enabling is
// one state, whatever window shows it. The About window shows no bar.
//
// Each entry acts as its row says: the enabling column decides when it can be
// chosen (with the window in front as it is then), the target what choosing
// it does. No window or application object registers anything: a window
// added to the table is served from every window.
#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "kelvara/menu/Command.h"

class QAction;
class QMainWindow;
class QMenuBar;
class QWidget;

namespace kelvara {

class ApplicationKeys;
class MenuItem;

class Menu : public QObject {
    Q_OBJECT

  public:
    // Builds the shared bar from the command table, once, after the
    // application object exists; it is kept until the application object
    // goes. The commands open windows with `services`, which must live as
    // long (the application object's).
    static Menu& Build(std::span<const Command> commands, const ui::WindowServices& services);
    // The shared bar; Build must have made it.
    static Menu& Shared();
    // True once the shared bar has been built.
    static bool Exists();

    ~Menu() override;

    // --- The bar's model -------------------------------------------------

    // The rows the bar was built from, in table order.
    std::span<const Command> Commands() const { return commands_; }
    // The entry made from that row; null for a row without one.
    MenuItem* ItemOf(const Command& row) const;
    // The entry of that name, anywhere in the bar (a top-level menu or an
    // item); null when the bar has no entry of that name.
    MenuItem* Item(const QString& name) const;
    // The five top-level menus, in bar order.
    const std::vector<MenuItem*>& Menus() const { return menus_; }
    // Every entry, in bar order: each top-level menu followed by its items.
    std::vector<MenuItem*> AllEntries() const;

    // The row's caption now, without the mnemonic marker: the fixed caption,
    // or the one that follows the user's choices.
    QString CaptionOf(const Command& row) const;
    // Gives the entries whose caption follows the user's choices their
    // caption now; start-up calls it when the choices change.
    void UpdateCaptions();

    // --- Showing the bar -------------------------------------------------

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

    // A QAction for a row offered by one window (CommandPlace::Window), a
    // child of `window`, with the row's caption and shortcut (for that
    // window alone): triggered, it runs the row on that window.
    QAction* MakeWindowAction(const Command& row, QWidget* window);

    // --- What the toolkit does with the bar --------------------------------

    // The window in front: the active window, or null.
    static QWidget* WindowInFront();

    // Enabling for the window in front, by each entry's row, run before a
    // menu is shown and before a shortcut acts: as the row's Enabling column
    // says (a top-level menu with a caption stays enabled so that it opens;
    // the editing commands follow the focused text field).
    void EnableMenuItems();

    // Chooses the item as the user does from a menu or with its shortcut,
    // with the window in front as it is now. Does nothing for a disabled
    // item.
    void Choose(MenuItem* item);
    // Does what the row does, on `window` for a command of a window (the
    // window in front when null); nothing when that window is not of the
    // row's class.
    void Run(const Command& row, QWidget* window = nullptr);

    // Replaces what the quit command does (by default the event loop ends
    // with status 0); an empty function restores that.
    void SetQuit(std::function<void()> quit);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    Menu(std::span<const Command> commands, const ui::WindowServices& services);
    static void DestroyShared();

    // Appends a top-level menu made from the row to the bar.
    void AddMenu(const Command& row);
    // Appends an item made from the row to the last top-level menu.
    void AddItem(const Command& row);
    // Whether the item can be chosen with `front` in front.
    bool Enables(const MenuItem& item, const QWidget* front, QWidget* field) const;

    std::span<const Command> commands_;
    const ui::WindowServices& services_;
    std::vector<std::unique_ptr<MenuItem>> entries_;  // owns every entry
    std::vector<MenuItem*> menus_;
    QHash<QString, MenuItem*> byName_;
    QHash<const Command*, MenuItem*> byRow_;
    std::function<void()> quit_;
    ApplicationKeys* keys_ = nullptr;  // a child
};

}  // namespace kelvara
