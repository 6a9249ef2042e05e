/*
 * Wraps one command row as a menu entry. A top-level row gets its own parentless QMenu and any
 * other row a parentless QAction, and the item deletes what it made. The setters store name,
 * caption and shortcut in the model and push them onto the QMenu or QAction. The caption is kept
 * both as shown, with its marker, and plain. MarkedCaption builds the shown form, and Mnemonic
 * derives the Alt key from the row's letter.
 */
#include "kelvara/menu/MenuItem.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>

namespace kelvara {

namespace {

// The caption without its mnemonic marker: "&File" reads "File", "A&&B" "A&B".
QString WithoutMarker(const QString& text) {
    QString plain;
    plain.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // An ampersand skips to the next character, which is kept as it is; an ampersand at the
        // very end is kept itself.
        if (text[i] == QLatin1Char('&') && i + 1 < text.size()) {
            ++i;
        }
        plain += text[i];
    }
    return plain;
}

}  // namespace

QString MarkedCaption(const QString& caption, char letter) {
    QString marked = caption;
    // Doubling comes first, so the inserted marker is the only single ampersand. For example,
    // "Save & Quit" with letter 'Q' becomes "Save && Quit" and then "Save && &Quit".
    marked.replace(QLatin1Char('&'), QStringLiteral("&&"));
    if (letter != 0) {
        // The search is case-sensitive and finds the first occurrence; a letter absent from the
        // caption leaves it unmarked.
        const qsizetype at = marked.indexOf(QLatin1Char(letter));
        if (at >= 0) {
            marked.insert(at, QLatin1Char('&'));
        }
    }
    return marked;
}

MenuItem::MenuItem(const Command& row, MenuItem* parent)
    : row_(row), kind_(row.kind), parent_(parent) {
    if (IsTopLevel()) {
        // A popup of its own, with no parent: every window's menu bar shows
        // this same menu.
        menu_ = new QMenu;
    } else {
        action_ = new QAction;
        // Separators still get a text and a name but show as a line.
        action_->setSeparator(kind_ == MenuItemKind::Separator);
        // Where a platform moves items into an application menu, only the
        // quit item and the Apple-menu items go there.
        switch (kind_) {
            case MenuItemKind::Quit:
                action_->setMenuRole(QAction::QuitRole);
                break;
            case MenuItemKind::AppleMenu:
                action_->setMenuRole(QAction::ApplicationSpecificRole);
                break;
            default:
                action_->setMenuRole(QAction::NoRole);
                break;
        }
    }
}

MenuItem::~MenuItem() {
    // Deleting null does nothing, so only the one object this item made is freed.
    delete menu_.data();
    delete action_;
}

bool MenuItem::Enabled() const {
    const QAction* action = Action();
    return action && action->isEnabled();
}

void MenuItem::SetEnabled(bool enabled) {
    if (QAction* action = Action()) {
        action->setEnabled(enabled);
    }
}

QAction* MenuItem::Action() const {
    if (IsTopLevel()) {
        // For a top-level entry the QMenu's menuAction stands for it, so enabling the entry
        // enables its place in every bar.
        return menu_ ? menu_->menuAction() : nullptr;
    }
    return action_;
}

QMenu* MenuItem::Submenu() const {
    return menu_;
}

void MenuItem::SetName(const QString& name) {
    name_ = name;
    if (menu_) {
        menu_->setObjectName(name);
    }
    Action()->setObjectName(name);
}

void MenuItem::SetAutoEnable(bool on) {
    autoEnable_ = on;
}

QKeySequence MenuItem::Mnemonic() const {
    // The plain caption is searched, case-sensitively. Qt letter keys use uppercase codes, so for
    // letter 'f' in "file" the result is Alt+F.
    if (row_.letter == 0 || !text_.contains(QLatin1Char(row_.letter))) {
        return {};
    }
    const char16_t key = QChar::fromLatin1(row_.letter).toUpper().unicode();
    return QKeySequence(QKeyCombination(Qt::AltModifier, Qt::Key(key)));
}

void MenuItem::SetText(const QString& text) {
    // text_ is the plain form that Mnemonic searches; shownText_ keeps the markers that Qt
    // displays.
    text_ = WithoutMarker(text);
    shownText_ = text;
    if (menu_) {
        menu_->setTitle(text);
    } else {
        action_->setText(text);
    }
}

void MenuItem::SetVisible(bool visible) {
    visible_ = visible;
}

void MenuItem::SetCommandKey(const QString& key) {
    commandKey_ = key;
    // A top-level menu has no action_, so its key is stored but never bound.
    if (action_) {
        action_->setShortcut(QKeySequence::fromString(key, QKeySequence::PortableText));
    }
}

}  // namespace kelvara
