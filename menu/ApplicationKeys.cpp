/*
 * Builds the key actions that must work in every top-level window of the program, and attaches
 * them to each window as it is shown. The constructor makes one action for each command row that
 * has a key of every window, and one opener for each shown top-level menu that has a mnemonic. All
 * of these actions are children of this object. It then filters application events so that each
 * window's Show calls InstallIn. A triggered key refreshes the enabling and goes through
 * Menu::Choose, or opens a popup through OpenMenu.
 */
#include "kelvara/menu/ApplicationKeys.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QKeySequence>
#include <QMenu>
#include <QWidget>

#include "kelvara/menu/Menu.h"
#include "kelvara/menu/MenuItem.h"

namespace kelvara {

ApplicationKeys::ApplicationKeys(Menu& menu) : QObject(&menu), menu_(menu) {
    setObjectName(QStringLiteral("kelvara.ApplicationKeys"));
    // The rows with a key of every window (F1: the description).
    for (const Command& row : menu_.Commands()) {
        MenuItem* item = menu_.ItemOf(row);
        // Rows without a key of every window get no action. So do rows without a menu item, such
        // as Window rows, which Menu builds no item for.
        if (row.everywhereKey == QKeySequence::UnknownKey || !item) {
            continue;
        }
        auto* action = new QAction(this);
        action->setObjectName(item->Name() + QStringLiteral("Key"));
        action->setShortcut(row.everywhereKey);
        // EnableMenuItems runs first, so Choose, which ignores a disabled item, judges by the
        // enabling of this moment and not by whatever the last menu opening left.
        connect(action, &QAction::triggered, this, [this, item] {
            menu_.EnableMenuItems();
            menu_.Choose(item);
        });
        everywhere_.push_back(action);
        // When several rows use HelpContents, help_ keeps the last of them.
        if (row.everywhereKey == QKeySequence::HelpContents) {
            help_ = action;
        }
    }

    const std::vector<MenuItem*>& menus = menu_.Menus();
    // The opener captures the index, not the pointer; OpenMenu looks the menu up again in Menus()
    // at that index.
    for (int index = 0; index < int(menus.size()); ++index) {
        const MenuItem* top = menus[std::size_t(index)];
        // A hidden menu gets no opener. Neither does a menu whose letter is absent from its
        // caption, since Mnemonic then returns an empty sequence.
        if (!top->IsShown() || top->Mnemonic().isEmpty()) {
            continue;
        }
        auto* opener = new QAction(this);
        opener->setObjectName(top->Name() + QStringLiteral("Opener"));
        opener->setShortcut(top->Mnemonic());
        connect(opener, &QAction::triggered, this, [this, index] { OpenMenu(index); });
        openers_.push_back(opener);
    }
    // Filtering the whole application lets windows created later get their keys without a call of
    // their own.
    qApp->installEventFilter(this);
}

ApplicationKeys::~ApplicationKeys() {
    if (qApp) {
        qApp->removeEventFilter(this);
    }
}

bool ApplicationKeys::InstallIn(QWidget* window) {
    // Only plain windows and dialogs that are not modal take keys; popups, including the shared
    // QMenus, are turned away and nothing is added.
    if (!window || !window->isWindow() || qobject_cast<QMenu*>(window) ||
        window->windowModality() != Qt::NonModal ||
        (window->windowType() != Qt::Window && window->windowType() != Qt::Dialog)) {
        return false;
    }
    for (QAction* action : everywhere_) {
        // A window shown again gets another Show event; the contains check keeps it from holding
        // the same action twice.
        if (!window->actions().contains(action)) {
            window->addAction(action);
        }
    }
    // A window that shows the bar already has the quit shortcut and the mnemonics from the bar
    // itself.
    if (!menu_.ShowsBarIn(window)) {
        for (const MenuItem* top : menu_.Menus()) {
            for (const MenuItem* item : top->Items()) {
                if (item->Kind() == MenuItemKind::Quit &&
                    !window->actions().contains(item->Action())) {
                    // The quit item's own action is added, so its shortcut and enabling are those
                    // of the menu entry.
                    window->addAction(item->Action());
                }
            }
        }
        for (QAction* opener : openers_) {
            if (!window->actions().contains(opener)) {
                window->addAction(opener);
            }
        }
    }
    return true;
}

void ApplicationKeys::OpenMenu(int index) {
    QWidget* front = Menu::WindowInFront();
    const MenuItem* top = menu_.Menus()[std::size_t(index)];
    QMenu* popup = top->Submenu();
    if (!front || !popup) {
        return;
    }
    // The popup opens at the front window's top-left corner, mapped to global coordinates.
    popup->popup(front->mapToGlobal(QPoint(0, 0)));
    // As a bar opens a menu from the keyboard: its first item that acts is
    // selected, so the arrows, Return and the items' letters work at once.
    for (QAction* action : popup->actions()) {
        if (action->isEnabled() && !action->isSeparator()) {
            popup->setActiveAction(action);
            break;
        }
    }
}

bool ApplicationKeys::eventFilter(QObject* watched, QEvent* event) {
    // Every widget's Show passes through here; only windows go on, and InstallIn's refusal is
    // ignored. The base filter's result lets the event always reach its target.
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        if (widget->isWindow()) {
            InstallIn(widget);
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace kelvara
