// One entry of the shared menu bar: a top-level menu or an item of one, made
// from its row of the command table. Its fields (name, automatic enabling,
// caption, visibility, shortcut) are set once while the bar is built;
// afterwards its enabling changes, and the caption of a row whose caption
// follows the user's choices. The item shows in the windows' menu bars
// through its QAction (for a top-level menu, the action of its QMenu).
#pragma once

#include <QKeySequence>
#include <QMenu>
#include <QPointer>
#include <QString>

#include <vector>

#include "kelvara/menu/Command.h"

class QAction;

namespace kelvara {

class Menu;

class MenuItem {
  public:
    MenuItem(const MenuItem&) = delete;
    MenuItem& operator=(const MenuItem&) = delete;
    ~MenuItem();

    // The row of the command table the entry was made from.
    const Command& Row() const { return row_; }

    // The item's key, unique in the bar.
    const QString& Name() const { return name_; }
    // Automatic enabling: on only for FileQuit.
    bool AutoEnable() const { return autoEnable_; }
    // The caption; "-" for the separator, empty for the untitled entries.
    // Without the mnemonic marker: "File" for the menu shown as "&File".
    const QString& Text() const { return text_; }
    // The caption as the bar shows it, with its mnemonic marker ("&File").
    const QString& ShownText() const { return shownText_; }
    // The key of the mnemonic: Alt and the row's underlined letter (Alt+F
    // for "&File"); empty when the caption marks none.
    QKeySequence Mnemonic() const;
    bool Visible() const { return visible_; }
    // The shortcut in Qt's portable notation ("Ctrl+Q"); empty for none.
    const QString& CommandKey() const { return commandKey_; }
    MenuItemKind Kind() const { return kind_; }

    bool Enabled() const;
    void SetEnabled(bool enabled);

    // True for the five top-level menus.
    bool IsTopLevel() const { return parent_ == nullptr; }
    // The top-level menu this item belongs to; null for a top-level menu.
    MenuItem* ParentMenu() const { return parent_; }
    // The items of a top-level menu, in order; empty for an item.
    const std::vector<MenuItem*>& Items() const { return items_; }

    // Whether the user sees the entry: an entry with an empty caption stays
    // in the bar's model but is not shown as a blank row or title.
    bool IsShown() const { return visible_ && !text_.isEmpty(); }

    // The action that shows the entry in every window's menu bar.
    QAction* Action() const;
    // The popup of a top-level menu, shared by every window's menu bar;
    // null for an item.
    QMenu* Submenu() const;

  private:
    friend class Menu;
    MenuItem(const Command& row, MenuItem* parent);

    // The fields, set in this order while the bar is built. `text` may mark
    // the mnemonic's letter with "&" ("&&" stands for an ampersand).
    void SetName(const QString& name);
    void SetAutoEnable(bool on);
    void SetText(const QString& text);
    void SetVisible(bool visible);
    void SetCommandKey(const QString& key);

    const Command& row_;
    MenuItemKind kind_;
    MenuItem* parent_;
    std::vector<MenuItem*> items_;
    QString name_;
    bool autoEnable_ = false;
    QString text_;
    QString shownText_;
    bool visible_ = true;
    QString commandKey_;
    QPointer<QMenu> menu_;       // top-level menus: owned, deleted with the item
    QAction* action_ = nullptr;  // items: owned, deleted with the item
};

}  // namespace kelvara
