// One row of the program's command table: an entry of the menu bar (a
// top-level menu or an item of one) or a command a window offers without an
// item in the bar. The table lists every command once, in bar order; the bar,
// the items' names, their enabling and what choosing them does all come from
// it (the table itself: kelvara/ui/Commands.h). This library knows the row's
// shape and what the toolkit does with it, not the windows.
#pragma once

#include <QKeySequence>
#include <QString>

struct QMetaObject;
class QWidget;

namespace kelvara {

namespace ui {
struct WindowServices;
}

// Where a row stands.
enum class CommandPlace {
    Menu,    // a top-level menu of the bar
    Item,    // an item of the nearest top-level menu above it in the table
    Window,  // no entry in the bar: offered by its window alone
};

enum class MenuItemKind {
    Plain,      // an ordinary item or top-level menu
    Quit,       // the quit item: choosing it quits the application
    AppleMenu,  // the Apple-menu kind; this bar places such items in the Window menu
    Separator,  // the caption "-"
};

// When an entry can be chosen (a top-level menu: opened); worked out before a
// menu shows and before a shortcut acts.
enum class Enabling {
    Never,                     // the separator and the items without a caption
    Automatic,                 // always, by the toolkit's own enabling (Quit)
    WhenItApplies,             // an editing command: when it applies to the focused field
    Always,                    // from every window
    UnlessItsWindowIsInFront,  // from every window but its own
};

// What choosing a row does.
enum class Effect {
    Nothing,
    Quit,  // ends the event loop with status 0
    Undo,  // the editing commands, on the focused text field
    Cut,
    Copy,
    Paste,
    Open,   // brings its window to the front, building it when there is none
    RunIn,  // runs a command of its window (the window in front, or the one offering it)
};

// The effect together with the window it concerns: what a row does.
struct CommandTarget {
    Effect effect = Effect::Nothing;
    // The class of the window the row opens or acts in; null for none.
    const QMetaObject* window = nullptr;
    // Open: brings the window up (the first argument is unused). RunIn: runs
    // the command on the window given, which is of the class above.
    void (*run)(QWidget* window, const ui::WindowServices& services) = nullptr;
};

struct Command {
    CommandPlace place;
    // The entry's key, unique among the rows: the name its QAction (and a
    // top-level menu's QMenu) carries.
    const char* name;
    // The caption (UTF-8) without a mnemonic marker: "" for none, "-" for
    // the separator.
    const char* caption;
    // The underlined letter: its first occurrence in the caption (case
    // counts) is marked; 0 for none.
    char letter;
    // The shortcut in Qt's portable notation ("Ctrl+Q"); "" for none.
    const char* shortcut;
    MenuItemKind kind;
    Enabling enabling;
    CommandTarget target;
    // A key that chooses the row in every window of the program, menu bar or
    // not (F1 for the description); QKeySequence::UnknownKey for none.
    QKeySequence::StandardKey everywhereKey = QKeySequence::UnknownKey;
    // A caption that follows the user's choices (the intervals item names
    // the chosen level); null when the caption above is fixed.
    QString (*captionFor)(const ui::WindowServices& services) = nullptr;
};

// The caption as a menu shows it: `letter` marked with "&" where it first
// occurs, an ampersand of the caption doubled.
QString MarkedCaption(const QString& caption, char letter);

}  // namespace kelvara
