/*
 * Defines the program's menu bar and window commands as one static table, in bar order, with each
 * menu row followed by its items. Each row names a place, caption, mnemonic, shortcut, kind,
 * enabling rule and target. Opens and RunsIn build targets that pair an effect with a window
 * class's meta-object and a function to run. ProgramCommands hands out the table. CommandOpening
 * and CommandsOfWindow look rows up by comparing the meta-object's address.
 */
#include "kelvara/ui/Commands.h"

#include <QMetaObject>
#include <QString>

#include "kelvara/intervals.h"
#include "kelvara/ui/AboutWnd.h"
#include "kelvara/ui/AnalysisSettings.h"
#include "kelvara/ui/ControlWnd.h"
#include "kelvara/ui/DescriptionWnd.h"
#include "kelvara/ui/IntervalsWnd.h"
#include "kelvara/ui/PairedWnd.h"
#include "kelvara/ui/PlanWnd.h"
#include "kelvara/ui/PoolWnd.h"
#include "kelvara/ui/PostTestWnd.h"
#include "kelvara/ui/RocWnd.h"
#include "kelvara/ui/WindowAccessors.h"

namespace kelvara::ui {

namespace {

template <typename Window>
void OpenInFront(QWidget*, const WindowServices& services) {
    ShowInFront(WindowOf<Window>(services));
}

// Brings the window of that class to the front, building it when there is none.
template <typename Window>
CommandTarget Opens() {
    // The meta-object's address is the key CommandOpening matches, so each class needs its own
    // Open row.
    return {Effect::Open, &Window::staticMetaObject, &OpenInFront<Window>};
}

template <typename Window, bool (Window::*command)()>
void RunOn(QWidget* window, const WindowServices&) {
    // qobject_cast yields null for a widget of another class, so the command is then skipped, and
    // the command's bool result is dropped.
    if (auto* on = qobject_cast<Window*>(window)) {
        (on->*command)();
    }
}

// Runs the command of the window's class on the window.
template <typename Window, bool (Window::*command)()>
CommandTarget RunsIn() {
    // CommandsOfWindow matches this meta-object together with the Window place.
    return {Effect::RunIn, &Window::staticMetaObject, &RunOn<Window, command>};
}

// The intervals item names the chosen level: "90% Confidence Intervals…".
QString IntervalsCaption(const WindowServices& services) {
    // The caption is rebuilt from the current level on each call, with U+2026 as the ellipsis.
    return QString::fromStdString(IntervalsHeading(services.analysis.Level())) +
           QStringLiteral("\u2026");
}

// Short aliases keep each table row on one aligned line.
constexpr auto kMenu = CommandPlace::Menu;
constexpr auto kItem = CommandPlace::Item;
constexpr auto kWindow = CommandPlace::Window;
constexpr auto kPlain = MenuItemKind::Plain;
constexpr auto kQuit = MenuItemKind::Quit;
constexpr auto kRule = MenuItemKind::Separator;
constexpr auto kApple = MenuItemKind::AppleMenu;
constexpr auto kNever = Enabling::Never;
constexpr auto kAuto = Enabling::Automatic;
constexpr auto kAlways = Enabling::Always;
constexpr auto kNotInFront = Enabling::UnlessItsWindowIsInFront;
constexpr auto kApplies = Enabling::WhenItApplies;
constexpr auto kHelp = QKeySequence::HelpContents;
constexpr auto kNoKey = QKeySequence::UnknownKey;

// In bar order: each top-level menu, then its items. Only File, Edit and
// Window have a caption; the untitled entries stay in the bar's model, never
// shown and never enabled. "key": the underlined letter.
// clang-format off
const Command kCommands[] = {
    // place   name                    caption                         key   shortcut   kind     enabling      target
    {kMenu,    "UntitledMenu3",        "",                             0,    "",        kPlain,  kNever,       {}},
    {kMenu,    "UntitledMenu2",        "File",                         'F',  "",        kPlain,  kAlways,      {}},
    {kItem,    "FileQuit",             "Quit",                         'Q',  "Ctrl+Q",  kQuit,   kAuto,        {Effect::Quit}},
    {kItem,    "UntitledMenu8",        "",                             0,    "",        kPlain,  kNever,       {}},
    {kMenu,    "UntitledMenu0",        "Edit",                         'E',  "",        kPlain,  kAlways,      {}},
    {kItem,    "EditUndo",             "Undo",                         'U',  "Ctrl+Z",  kPlain,  kApplies,     {Effect::Undo}},
    {kItem,    "UntitledMenu1",        "-",                            0,    "",        kRule,   kNever,       {}},
    {kItem,    "EditCut",              "Cut",                          't',  "Ctrl+X",  kPlain,  kApplies,     {Effect::Cut}},
    {kItem,    "EditCopy",             "Copy",                         'C',  "Ctrl+C",  kPlain,  kApplies,     {Effect::Copy}},
    {kItem,    "EditPaste",            "Paste",                        'P',  "Ctrl+V",  kPlain,  kApplies,     {Effect::Paste}},
    {kItem,    "EditClear",            "",                             0,    "",        kPlain,  kNever,       {}},
    {kItem,    "UntitledMenu7",        "",                             0,    "",        kPlain,  kNever,       {}},
    {kMenu,    "WindowMenu",           "Window",                       'W',  "",        kPlain,  kAlways,      {}},
    {kItem,    "ControlMenuItem",      "Control",                      'C',  "",        kPlain,  kNotInFront,  Opens<ControlWnd>()},
    {kItem,    "DescriptionMenuItem",  "Description",                  'D',  "",        kPlain,  kNotInFront,  Opens<DescriptionWnd>(), kHelp},
    {kItem,    "AboutMenuItem",        "About Kelvara\u2026",          'A',  "",        kPlain,  kAlways,      Opens<AboutWnd>()},
    {kItem,    "UntitledMenu6",        "",                             0,    "",        kPlain,  kNever,       {}},
    {kItem,    "AboutKelvara",         "About Kelvara\u2026",          'K',  "",        kApple,  kAlways,      Opens<AboutWnd>()},
    {kItem,    "UntitledMenu5",        "",                             0,    "",        kApple,  kNever,       {}},
    // The windows of the last calculation, after the items above; the
    // intervals item names the chosen level.
    {kItem,    "IntervalsMenuItem",    nullptr,                        'I',  "",        kPlain,  kAlways,      Opens<IntervalsWnd>(), kNoKey, &IntervalsCaption},
    {kItem,    "PostTestMenuItem",     "Post-test Probability\u2026",  'P',  "",        kPlain,  kAlways,      Opens<PostTestWnd>()},
    {kItem,    "PoolMenuItem",         "Pool Studies\u2026",           'S',  "",        kPlain,  kAlways,      Opens<PoolWnd>()},
    {kItem,    "PairedMenuItem",       "Compare Two Tests\u2026",      'T',  "",        kPlain,  kAlways,      Opens<PairedWnd>()},
    {kItem,    "PlanMenuItem",         "Plan a Study\u2026",           'n',  "",        kPlain,  kAlways,      Opens<PlanWnd>()},
    {kItem,    "RocMenuItem",          "ROC Analysis\u2026",           'R',  "",        kPlain,  kAlways,      Opens<RocWnd>()},
    {kMenu,    "UntitledMenu4",        "",                             0,    "",        kPlain,  kNever,       {}},
    // Offered by the description window alone (Ctrl+P, and in the help
    // text's context menu).
    {kWindow,  "Print",                "Print\u2026",                  0,    "Ctrl+P",  kPlain,  kAlways,      RunsIn<DescriptionWnd, &DescriptionWnd::Print_Action>()},
};
// clang-format on

}  // namespace

// The span views a static array, so the row pointers returned by CommandsOfWindow stay valid for
// the program's life.
std::span<const Command> ProgramCommands() {
    return kCommands;
}

const Command& CommandOpening(const QMetaObject& window) {
    // The first matching row wins. AboutWnd has two Open rows, AboutMenuItem and AboutKelvara, and
    // AboutMenuItem comes first, so it is the one returned.
    for (const Command& row : kCommands) {
        if (row.target.effect == Effect::Open && row.target.window == &window) {
            return row;
        }
    }
    // Q_ASSERT_X is compiled out in release builds. There an unmatched class gets kCommands[0],
    // the untitled menu that is never enabled.
    Q_ASSERT_X(false, "CommandOpening", "every window opened by name has its row");
    return kCommands[0];
}

std::vector<const Command*> CommandsOfWindow(const QMetaObject& window) {
    std::vector<const Command*> rows;
    for (const Command& row : kCommands) {
        // The place test is needed because Open rows carry a meta-object too. For DescriptionWnd,
        // the Description menu item is left out and only the Print row is returned.
        if (row.place == CommandPlace::Window && row.target.window == &window) {
            rows.push_back(&row);
        }
    }
    return rows;
}

}  // namespace kelvara::ui
