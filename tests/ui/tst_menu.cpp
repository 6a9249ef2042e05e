// The shared menu bar and the menu commands: the bar's structure
// against the table of items, the bar in each window, what each command of
// the program's command table does from each kind of window, the enabling
// with each window in front (before a menu is shown and before a shortcut
// acts), the intervals item's caption with the chosen level, the Control,
// Description, About and Quit commands, and the standard Edit commands on a
// cell field.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>
#include <QtTest>

#include <functional>

#include "UiTest.h"
#include "kelvara/menu/ApplicationKeys.h"
#include "kelvara/menu/Menu.h"
#include "kelvara/menu/MenuItem.h"
#include "kelvara/ui/AboutWnd.h"
#include "kelvara/ui/AnalysisSettings.h"
#include "kelvara/ui/CellField.h"
#include "kelvara/ui/Commands.h"
#include "kelvara/ui/ControlWnd.h"
#include "kelvara/ui/DescriptionWnd.h"
#include "kelvara/ui/IntervalsWnd.h"
#include "kelvara/ui/PostTestWnd.h"
#include "kelvara/ui/WindowAccessors.h"

using namespace kelvara;

namespace {

// The table of the bar, in bar order: each top-level menu, then its items.
// Its names and captions are typed out, not taken from the program's command
// table: this table states what the bar must have.
struct Entry {
    const char* menu;  // the top-level menu's name; empty for a top-level menu
    const char* name;
    const char* caption;
    const char* shown;  // the caption as the bar shows it, with its mnemonic marker
    const char* shortcut;
    MenuItemKind kind;
    bool autoEnable;
};

const QString kAboutCaption = QStringLiteral("About Kelvara\u2026");

const Entry kTable[] = {
    {"", "UntitledMenu3", "", "", "", MenuItemKind::Plain, false},
    {"", "UntitledMenu2", "File", "&File", "", MenuItemKind::Plain, false},
    {"UntitledMenu2", "FileQuit", "Quit", "&Quit", "Ctrl+Q", MenuItemKind::Quit, true},
    {"UntitledMenu2", "UntitledMenu8", "", "", "", MenuItemKind::Plain, false},
    {"", "UntitledMenu0", "Edit", "&Edit", "", MenuItemKind::Plain, false},
    {"UntitledMenu0", "EditUndo", "Undo", "&Undo", "Ctrl+Z", MenuItemKind::Plain, false},
    {"UntitledMenu0", "UntitledMenu1", "-", "-", "", MenuItemKind::Separator, false},
    {"UntitledMenu0", "EditCut", "Cut", "Cu&t", "Ctrl+X", MenuItemKind::Plain, false},
    {"UntitledMenu0", "EditCopy", "Copy", "&Copy", "Ctrl+C", MenuItemKind::Plain, false},
    {"UntitledMenu0", "EditPaste", "Paste", "&Paste", "Ctrl+V", MenuItemKind::Plain, false},
    {"UntitledMenu0", "EditClear", "", "", "", MenuItemKind::Plain, false},
    {"UntitledMenu0", "UntitledMenu7", "", "", "", MenuItemKind::Plain, false},
    {"", "WindowMenu", "Window", "&Window", "", MenuItemKind::Plain, false},
    {"WindowMenu", "ControlMenuItem", "Control", "&Control", "", MenuItemKind::Plain, false},
    {"WindowMenu", "DescriptionMenuItem", "Description", "&Description", "", MenuItemKind::Plain,
     false},
    {"WindowMenu", "AboutMenuItem", "About Kelvara\u2026", "&About Kelvara\u2026", "",
     MenuItemKind::Plain, false},
    {"WindowMenu", "UntitledMenu6", "", "", "", MenuItemKind::Plain, false},
    {"WindowMenu", "AboutKelvara", "About Kelvara\u2026", "About &Kelvara\u2026", "",
     MenuItemKind::AppleMenu, false},
    {"WindowMenu", "UntitledMenu5", "", "", "", MenuItemKind::AppleMenu, false},
    {"WindowMenu", "IntervalsMenuItem", "95% Confidence Intervals\u2026",
     "95% Confidence &Intervals\u2026", "", MenuItemKind::Plain, false},
    {"WindowMenu", "PostTestMenuItem", "Post-test Probability\u2026",
     "&Post-test Probability\u2026", "", MenuItemKind::Plain, false},
    {"WindowMenu", "PoolMenuItem", "Pool Studies\u2026", "Pool &Studies\u2026", "",
     MenuItemKind::Plain, false},
    {"WindowMenu", "PairedMenuItem", "Compare Two Tests\u2026", "Compare &Two Tests\u2026", "",
     MenuItemKind::Plain, false},
    {"WindowMenu", "PlanMenuItem", "Plan a Study\u2026", "Pla&n a Study\u2026", "",
     MenuItemKind::Plain, false},
    {"WindowMenu", "RocMenuItem", "ROC Analysis\u2026", "&ROC Analysis\u2026", "",
     MenuItemKind::Plain, false},
    {"", "UntitledMenu4", "", "", "", MenuItemKind::Plain, false},
};

// The caption of a shown caption: without the marker, "&&" read as "&".
QString WithoutMarker(const QString& shown) {
    QString caption;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        if (shown[i] == QLatin1Char('&') && i + 1 < shown.size()) {
            ++i;
        }
        caption += shown[i];
    }
    return caption;
}

// The items the program enables: their state with each window in front.
struct ItemState {
    const char* name;
    bool withControl;
    bool withDescription;
};

const ItemState kEnabling[] = {
    {"FileQuit", true, true},
    {"ControlMenuItem", false, true},
    {"DescriptionMenuItem", true, false},
    {"AboutMenuItem", true, true},
    {"AboutKelvara", true, true},
    {"UntitledMenu8", false, false},
    {"UntitledMenu1", false, false},
    {"EditClear", false, false},
    {"UntitledMenu7", false, false},
    {"UntitledMenu6", false, false},
    {"UntitledMenu5", false, false},
    {"IntervalsMenuItem", true, true},
    {"PostTestMenuItem", true, true},
    {"PoolMenuItem", true, true},
    {"PairedMenuItem", true, true},
    {"PlanMenuItem", true, true},
    {"RocMenuItem", true, true},
};

Menu& Bar() {
    return Menu::Shared();
}

MenuItem* ItemNamed(const char* name) {
    return Bar().Item(QLatin1String(name));
}

template <typename Window>
int CountOf() {
    int count = 0;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        count += qobject_cast<Window*>(window) ? 1 : 0;
    }
    return count;
}

ui::AboutWnd* ExistingAboutWindow() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* about = qobject_cast<ui::AboutWnd*>(window)) {
            return about;
        }
    }
    return nullptr;
}

// Turns every item's enabling over, so that a check afterwards sees what the
// enabling did rather than what was left. (The menu titles stay: a disabled
// title does not open.)
void Scramble() {
    for (MenuItem* entry : Bar().AllEntries()) {
        if (!entry->IsTopLevel()) {
            entry->SetEnabled(!entry->Enabled());
        }
    }
}

}  // namespace

class MenuTest : public QObject {
    Q_OBJECT

  public:
    explicit MenuTest(const kelvara::ui::WindowServices& services) : services_(services) {}

  private:
    const kelvara::ui::WindowServices services_;
    // Brings the window to the front and waits until it is the active one.
    static bool InFront(QWidget* window) {
        ShowInFront(window);
        return QTest::qWaitForWindowActive(window) && QApplication::activeWindow() == window;
    }

    static QMenuBar* BarOf(QMainWindow* window) {
        return qobject_cast<QMenuBar*>(window->menuWidget());
    }

    // Opens the top-level menu from the window's own bar with a click on its
    // title, as the user does; returns the popup, shown.
    static QMenu* OpenFromBar(QMainWindow* window, const char* menuName) {
        QMenuBar* bar = BarOf(window);
        QMenu* menu = ItemNamed(menuName)->Submenu();
        if (!bar || !menu) {
            return nullptr;
        }
        const QRect title = bar->actionGeometry(menu->menuAction());
        if (!title.isValid()) {
            return nullptr;
        }
        // A press on the title opens the menu (the release then goes to the
        // open popup).
        QTest::mousePress(bar, Qt::LeftButton, {}, title.center());
        const bool ok = QTest::qWaitFor([menu] { return menu->isVisible(); }, 2000);
        return ok ? menu : nullptr;
    }

    QWidget* WindowNamed(const QString& which) {
        if (which == QLatin1String("control")) {
            return ControlWindow(services_);
        }
        return DescriptionWindow(services_);
    }

  private slots:
    void init() { kelvara::testing::QuietAboutWindow(services_); }

    void cleanup() {
        for (MenuItem* menu : Bar().Menus()) {
            menu->Submenu()->hide();
        }
        QGuiApplication::clipboard()->clear();
        KELVARA_VERIFY_NO_MODAL();
        testing::DeleteAllWindows();
    }

    // --- The bar ----------------------------------------------------------

    void structure_data() {
        QTest::addColumn<int>("index");
        for (int i = 0; i < int(std::size(kTable)); ++i) {
            QTest::newRow(kTable[i].name) << i;
        }
    }

    // Each entry in bar order, with its fields as the table gives them.
    void structure() {
        QFETCH(int, index);
        const Entry& row = kTable[index];
        const std::vector<MenuItem*> all = Bar().AllEntries();
        QCOMPARE(all.size(), std::size(kTable));
        MenuItem* entry = all[std::size_t(index)];
        QCOMPARE(entry->Name(), QLatin1String(row.name));
        QCOMPARE(Bar().Item(entry->Name()), entry);
        QCOMPARE(entry->Text(), QString::fromUtf8(row.caption));
        // The mnemonic marker is all that the shown caption adds.
        QCOMPARE(entry->ShownText(), QString::fromUtf8(row.shown));
        QCOMPARE(WithoutMarker(entry->ShownText()), entry->Text());
        // Its mnemonic is Alt and the marked letter.
        QCOMPARE(entry->Mnemonic(), QKeySequence::mnemonic(QString::fromUtf8(row.shown)));
        QCOMPARE(entry->CommandKey(), QLatin1String(row.shortcut));
        QCOMPARE(int(entry->Kind()), int(row.kind));
        QCOMPARE(entry->AutoEnable(), row.autoEnable);
        QVERIFY(entry->Visible());
        QVERIFY(entry->Action());
        QCOMPARE(entry->Action()->objectName(), entry->Name());
        if (*row.menu == '\0') {
            QVERIFY(entry->IsTopLevel());
            QVERIFY(entry->Submenu());
            QCOMPARE(entry->Submenu()->title(), entry->ShownText());
            QCOMPARE(entry->Submenu()->objectName(), entry->Name());
        } else {
            QVERIFY(!entry->IsTopLevel());
            QCOMPARE(entry->ParentMenu()->Name(), QLatin1String(row.menu));
            QVERIFY(!entry->Submenu());
            QCOMPARE(entry->Action()->text(), entry->ShownText());
            QCOMPARE(entry->Action()->isSeparator(), row.kind == MenuItemKind::Separator);
            QCOMPARE(
                entry->Action()->shortcut(),
                QKeySequence::fromString(QLatin1String(row.shortcut), QKeySequence::PortableText));
            // Shown as a row of its menu unless its caption is empty.
            const bool shown = *row.caption != '\0';
            QCOMPARE(entry->IsShown(), shown);
            QCOMPARE(entry->ParentMenu()->Submenu()->actions().contains(entry->Action()), shown);
        }
    }

    void topLevelMenusInOrder() {
        QStringList names;
        for (MenuItem* menu : Bar().Menus()) {
            names << menu->Name();
        }
        QCOMPARE(names, (QStringList{"UntitledMenu3", "UntitledMenu2", "UntitledMenu0",
                                     "WindowMenu", "UntitledMenu4"}));
        QStringList itemsOfWindow;
        for (MenuItem* item : ItemNamed("WindowMenu")->Items()) {
            itemsOfWindow << item->Name();
        }
        QCOMPARE(itemsOfWindow,
                 (QStringList{"ControlMenuItem", "DescriptionMenuItem", "AboutMenuItem",
                              "UntitledMenu6", "AboutKelvara", "UntitledMenu5", "IntervalsMenuItem",
                              "PostTestMenuItem", "PoolMenuItem", "PairedMenuItem",
                              "PlanMenuItem", "RocMenuItem"}));
    }

    void aboutCaptionsEndInOneEllipsis() {
        for (const char* name : {"AboutMenuItem", "AboutKelvara"}) {
            const QString caption = ItemNamed(name)->Text();
            QCOMPARE(caption, kAboutCaption);
            QCOMPARE(caption.back(), QChar(0x2026));
            QVERIFY(!caption.contains(QLatin1String("...")));
        }
    }

    void namesAreUniqueAndEveryLookupFinds() {
        QSet<QString> names;
        for (MenuItem* entry : Bar().AllEntries()) {
            QVERIFY2(!names.contains(entry->Name()), qPrintable(entry->Name()));
            names.insert(entry->Name());
            QCOMPARE(Bar().ItemOf(entry->Row()), entry);
            QCOMPARE(QString::fromUtf8(entry->Row().name), entry->Name());
        }
        QCOMPARE(names.size(), 26);
        QVERIFY(!Bar().Item("Print"));  // the bar has no Print item
        // The table is the program's, each of its rows in the bar but Print.
        QCOMPARE(Bar().Commands().data(), ui::ProgramCommands().data());
        QCOMPARE(Bar().Commands().size(), std::size(kTable) + 1);
        for (const Command& row : Bar().Commands()) {
            QCOMPARE(Bar().ItemOf(row) == nullptr, row.place == CommandPlace::Window);
        }
    }

    // Built once, at start-up: every main window's bar shows the same three
    // menus with a caption; the About window shows none.
    void everyMainWindowShowsTheSameBar() {
        QVERIFY(Menu::Exists());
        QCOMPARE(&Menu::Shared(), &Bar());
        const QList<QAction*> expected = {ItemNamed("UntitledMenu2")->Action(),
                                          ItemNamed("UntitledMenu0")->Action(),
                                          ItemNamed("WindowMenu")->Action()};
        ui::ControlWnd* control = ControlWindow(services_);
        ui::DescriptionWnd* description = DescriptionWindow(services_);
        for (QMainWindow* window :
             {static_cast<QMainWindow*>(control), static_cast<QMainWindow*>(description)}) {
            QMenuBar* bar = BarOf(window);
            QVERIFY(bar);
            QVERIFY(bar->isVisible());
            QVERIFY(!bar->isNativeMenuBar());  // in the window, on every desktop
            QCOMPARE(bar->actions(), expected);
        }
        QVERIFY(BarOf(control) != BarOf(description));  // a bar widget each
        QVERIFY(!ExistingAboutWindow()->findChild<QMenuBar*>());
        // Each popup shows the items with a caption, without blank rows.
        QStringList edit;
        for (QAction* action : ItemNamed("UntitledMenu0")->Submenu()->actions()) {
            edit << (action->isSeparator() ? QStringLiteral("-") : action->text());
        }
        QCOMPARE(edit, (QStringList{"&Undo", "-", "Cu&t", "&Copy", "&Paste"}));
        QStringList window;
        for (QAction* action : ItemNamed("WindowMenu")->Submenu()->actions()) {
            window << action->text();
        }
        QCOMPARE(window,
                 (QStringList{"&Control", "&Description", QStringLiteral("&") + kAboutCaption,
                              QStringLiteral("About &Kelvara\u2026"),
                              "95% Confidence &Intervals\u2026", "&Post-test Probability\u2026",
                              "Pool &Studies\u2026", "Compare &Two Tests\u2026",
                              "Pla&n a Study\u2026", "&ROC Analysis\u2026"}));
        QCOMPARE(ItemNamed("UntitledMenu2")->Submenu()->actions(),
                 QList<QAction*>{ItemNamed("FileQuit")->Action()});
    }

    // The Control window keeps its 500 x 640 content under the bar.
    void contentKeepsItsSizeUnderTheBar() {
        ui::ControlWnd* control = ControlWindow(services_);
        QVERIFY(QTest::qWaitForWindowExposed(control));
        QCOMPARE(control->centralWidget()->size(), QSize(500, 640));
        QCOMPARE(control->centralWidget()->y(), BarOf(control)->height());
        ui::DescriptionWnd* description = DescriptionWindow(services_);
        QVERIFY(QTest::qWaitForWindowExposed(description));
        QCOMPARE(description->centralWidget()->size(), QSize(500, 640));
    }

    // --- The commands of the table ------------------------------------------

    void windowCommandsFromEveryWindow_data() {
        QTest::addColumn<QString>("front");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("opens");  // the class of the window it brings up
        QTest::addColumn<bool>("enabled");
        const std::pair<const char*, const char*> items[] = {
            {"ControlMenuItem", "kelvara::ui::ControlWnd"},
            {"DescriptionMenuItem", "kelvara::ui::DescriptionWnd"},
            {"AboutMenuItem", "kelvara::ui::AboutWnd"},
            {"AboutKelvara", "kelvara::ui::AboutWnd"},
            {"IntervalsMenuItem", "kelvara::ui::IntervalsWnd"},
            {"PostTestMenuItem", "kelvara::ui::PostTestWnd"},
            {"PoolMenuItem", "kelvara::ui::PoolWnd"},
            {"PairedMenuItem", "kelvara::ui::PairedWnd"},
            {"PlanMenuItem", "kelvara::ui::PlanWnd"},
            {"RocMenuItem", "kelvara::ui::RocWnd"}};
        // "plain": a window without a bar or commands of its own, as a
        // window added later.
        for (const char* front : {"control", "description", "intervals", "plain"}) {
            for (const auto& [item, opens] : items) {
                const bool own = (QLatin1String(front) == "control" &&
                                  QLatin1String(item) == "ControlMenuItem") ||
                                 (QLatin1String(front) == "description" &&
                                  QLatin1String(item) == "DescriptionMenuItem");
                QTest::addRow("%s from %s", item, front) << front << item << opens << !own;
            }
        }
    }

    // Each Window item with each kind of window in front: disabled only for
    // the window in front itself (Control, Description); chosen, it brings
    // the one window of its class to the front.
    void windowCommandsFromEveryWindow() {
        QFETCH(QString, front);
        QFETCH(QString, item);
        QFETCH(QString, opens);
        QFETCH(bool, enabled);
        ControlWindow(services_);
        QMainWindow plain;
        plain.setObjectName(QStringLiteral("kelvara.testing.Window"));
        plain.resize(200, 100);
        QWidget* window = &plain;
        if (front == QLatin1String("intervals")) {
            window = IntervalsWindow(services_);
        } else if (front != QLatin1String("plain")) {
            window = WindowNamed(front);
        }
        QVERIFY(InFront(window));
        Scramble();
        Bar().EnableMenuItems();
        MenuItem* entry = Bar().Item(item);
        QCOMPARE(entry->Enabled(), enabled);
        if (!enabled) {
            return;
        }
        entry->Action()->trigger();
        QTRY_VERIFY(QApplication::activeWindow() &&
                    QLatin1String(QApplication::activeWindow()->metaObject()->className()) ==
                        opens);
        int count = 0;
        for (QWidget* open : testing::ProgramWindows()) {
            count += QLatin1String(open->metaObject()->className()) == opens ? 1 : 0;
        }
        QCOMPARE(count, 1);
    }

    // The separator and the entries without a caption are never enabled and
    // do nothing, even when forced on and chosen.
    void noCommandBehindTheSeparatorOrAnEmptyCaption() {
        ControlWindow(services_);
        const int windows = int(testing::ProgramWindows().size());
        int silent = 0;
        for (MenuItem* entry : Bar().AllEntries()) {
            if (entry->IsTopLevel() ||
                (entry->IsShown() && entry->Kind() != MenuItemKind::Separator)) {
                continue;
            }
            ++silent;
            QCOMPARE(int(entry->Row().enabling), int(kelvara::Enabling::Never));
            QCOMPARE(int(entry->Row().target.effect), int(Effect::Nothing));
            Bar().EnableMenuItems();
            QVERIFY2(!entry->Enabled(), qPrintable(entry->Name()));
            entry->SetEnabled(true);
            Bar().Choose(entry);
            QCOMPARE(int(testing::ProgramWindows().size()), windows);
        }
        QCOMPARE(silent, 6);  // UntitledMenu8, 1, EditClear, 7, 6, 5
    }

    // The description window's Print comes from its row: "Print…" with
    // Ctrl+P in that window alone, and again in a window built anew.
    void printIsTheDescriptionWindowsOwn() {
        for (int time = 0; time < 2; ++time) {
            QPointer<ui::DescriptionWnd> window(DescriptionWindow(services_));
            QAction* print = window->findChild<QAction*>(QStringLiteral("Print"));
            QVERIFY(print);
            QCOMPARE(print->text(), QStringLiteral("Print\u2026"));
            QCOMPARE(print->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_P));
            QCOMPARE(print->shortcutContext(), Qt::WindowShortcut);
            QVERIFY(window->actions().contains(print));
            QVERIFY(window->close());
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QVERIFY(window.isNull());
        }
        QVERIFY(!ControlWindow(services_)->findChild<QAction*>(QStringLiteral("Print")));
    }

    // F1, the key of every window, is the Description row's: it chooses that
    // item, with its enabling.
    void helpKeyChoosesTheDescriptionItem() {
        QAction* help = Bar().Keys().HelpAction();
        QVERIFY(help);
        QCOMPARE(help->shortcut(), QKeySequence(QKeySequence::HelpContents));
        QCOMPARE(Bar().Keys().EverywhereKeys(), std::vector<QAction*>{help});
        ui::ControlWnd* control = ControlWindow(services_);
        QVERIFY(InFront(control));
        help->trigger();
        QTRY_VERIFY(qobject_cast<ui::DescriptionWnd*>(QApplication::activeWindow()));
    }

    // --- The intervals item follows the chosen level ---------------------------

    void intervalsCaptionFollowsTheLevel_data() {
        QTest::addColumn<double>("level");
        QTest::addColumn<QString>("caption");
        QTest::newRow("90%") << 0.9 << QStringLiteral("90% Confidence Intervals\u2026");
        QTest::newRow("99%") << 0.99 << QStringLiteral("99% Confidence Intervals\u2026");
        QTest::newRow("97.5%") << 0.975 << QStringLiteral("97.5% Confidence Intervals\u2026");
        QTest::newRow("80%") << 0.8 << QStringLiteral("80% Confidence Intervals\u2026");
        QTest::newRow("95%, the default")
            << 0.95 << QStringLiteral("95% Confidence Intervals\u2026");
    }

    // The Window menu's item and the results area's entry name the level
    // chosen, at once and in both places; the letter stays I (Alt+I), and
    // the other captions stay as they are. Back at 95% they read as ever.
    void intervalsCaptionFollowsTheLevel() {
        QFETCH(double, level);
        QFETCH(QString, caption);
        ui::AnalysisSettings& analysis = services_.analysis;
        const double before = analysis.Level();
        ui::ControlWnd* control = ControlWindow(services_);
        MenuItem* item = Bar().Item("IntervalsMenuItem");
        const QAction* entry = control->IntervalsAction();
        QCOMPARE(item->Text(), QStringLiteral("95% Confidence Intervals\u2026"));

        analysis.SetLevel(level);
        QCOMPARE(item->Text(), caption);
        QString marked = caption;
        marked.insert(caption.indexOf(QLatin1String("Intervals")), QLatin1Char('&'));
        QCOMPARE(item->ShownText(), marked);
        QCOMPARE(item->Action()->text(), marked);
        QCOMPARE(item->Mnemonic(), QKeySequence(Qt::ALT | Qt::Key_I));
        QCOMPARE(entry->text(), caption);
        QStringList window;
        for (QAction* action : Bar().Item("WindowMenu")->Submenu()->actions()) {
            window << action->text();
        }
        QCOMPARE(window,
                 (QStringList{"&Control", "&Description", QStringLiteral("&") + kAboutCaption,
                              QStringLiteral("About &Kelvara\u2026"), marked,
                              "&Post-test Probability\u2026", "Pool &Studies\u2026",
                              "Compare &Two Tests\u2026", "Pla&n a Study\u2026",
                              "&ROC Analysis\u2026"}));
        // A Control window built now starts with it too.
        QVERIFY(control->close());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(ControlWindow(services_)->IntervalsAction()->text(), caption);

        analysis.SetLevel(before);
        QCOMPARE(item->ShownText(), QStringLiteral("95% Confidence &Intervals\u2026"));
        QCOMPARE(ControlWindow(services_)->IntervalsAction()->text(),
                 QStringLiteral("95% Confidence Intervals\u2026"));
    }

    // --- Enabling ------------------------------------------------------------

    void enabling_data() {
        QTest::addColumn<QString>("front");
        QTest::addColumn<QString>("when");
        for (const char* front : {"control", "description"}) {
            for (const char* when : {"menu shown", "shortcut"}) {
                QTest::addRow("%s in front, %s", front, when) << front << when;
            }
        }
    }

    // What the user sees, as the enabling table has it, with each window in front:
    // as a menu opens from the window's bar, and as a key goes to the window
    // (before Qt looks for a shortcut).
    void enabling() {
        QFETCH(QString, front);
        QFETCH(QString, when);
        ControlWindow(services_);
        auto* window = qobject_cast<QMainWindow*>(WindowNamed(front));
        QVERIFY(InFront(window));
        Scramble();
        if (when == QLatin1String("menu shown")) {
            QMenu* menu = OpenFromBar(window, "WindowMenu");
            QVERIFY(menu);
            QCOMPARE(QApplication::activeWindow(), window);
        } else {
            QTest::keyClick(window, Qt::Key_F8);
        }
        const bool control = front == QLatin1String("control");
        for (const ItemState& row : kEnabling) {
            QVERIFY2(
                ItemNamed(row.name)->Enabled() == (control ? row.withControl : row.withDescription),
                row.name);
        }
        // The menu titles with a caption open; the untitled ones stay off.
        QVERIFY(ItemNamed("UntitledMenu2")->Enabled());
        QVERIFY(ItemNamed("UntitledMenu0")->Enabled());
        QVERIFY(ItemNamed("WindowMenu")->Enabled());
        QVERIFY(!ItemNamed("UntitledMenu3")->Enabled());
        QVERIFY(!ItemNamed("UntitledMenu4")->Enabled());
    }

    // Every top-level menu runs the enabling as it opens.
    void everyMenuRunsTheEnablingAsItOpens_data() {
        QTest::addColumn<QString>("menu");
        QTest::newRow("File") << "UntitledMenu2";
        QTest::newRow("Edit") << "UntitledMenu0";
        QTest::newRow("Window") << "WindowMenu";
    }

    void everyMenuRunsTheEnablingAsItOpens() {
        QFETCH(QString, menu);
        ui::ControlWnd* control = ControlWindow(services_);
        QVERIFY(InFront(control));
        Scramble();
        QVERIFY(OpenFromBar(control, qPrintable(menu)));
        QVERIFY(ItemNamed("FileQuit")->Enabled());
        QVERIFY(!ItemNamed("ControlMenuItem")->Enabled());
        QVERIFY(ItemNamed("DescriptionMenuItem")->Enabled());
        QVERIFY(!ItemNamed("UntitledMenu1")->Enabled());
    }

    // --- The commands ----------------------------------------------------------

    // Description, chosen twice from the Control window, gives one window in
    // front; the first time through the Window menu with the mouse.
    void descriptionTwiceGivesOneWindow() {
        ui::ControlWnd* control = ControlWindow(services_);
        QVERIFY(InFront(control));
        QCOMPARE(CountOf<ui::DescriptionWnd>(), 0);
        QMenu* menu = OpenFromBar(control, "WindowMenu");
        QVERIFY(menu);
        QAction* description = ItemNamed("DescriptionMenuItem")->Action();
        QVERIFY(description->isEnabled());
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(description).center());
        QTRY_COMPARE(CountOf<ui::DescriptionWnd>(), 1);
        ui::DescriptionWnd* first = DescriptionWindow(services_);
        QVERIFY(QTest::qWaitForWindowActive(first));
        QVERIFY(first->isVisible());

        QVERIFY(InFront(control));
        Bar().EnableMenuItems();
        description->trigger();
        QCOMPARE(CountOf<ui::DescriptionWnd>(), 1);
        QCOMPARE(DescriptionWindow(services_), first);
        QVERIFY(QTest::qWaitForWindowActive(first));
    }

    void descriptionAfterClosingGivesAFreshWindow() {
        ui::ControlWnd* control = ControlWindow(services_);
        QPointer<ui::DescriptionWnd> first(DescriptionWindow(services_));
        first->DescribeFld2()->setPlainText(QStringLiteral("typed over"));
        QVERIFY(first->close());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(first.isNull());
        QVERIFY(InFront(control));
        Bar().EnableMenuItems();
        ItemNamed("DescriptionMenuItem")->Action()->trigger();
        QCOMPARE(CountOf<ui::DescriptionWnd>(), 1);
        ui::DescriptionWnd* second = DescriptionWindow(services_);
        QVERIFY(QTest::qWaitForWindowActive(second));
        QCOMPARE(second->DescribeFld2()->toPlainText(), ui::DescriptionWnd::HelpText());
    }

    void aboutFromEitherWindow_data() {
        QTest::addColumn<QString>("front");
        QTest::addColumn<QString>("item");
        for (const char* front : {"control", "description"}) {
            for (const char* item : {"AboutMenuItem", "AboutKelvara"}) {
                QTest::addRow("%s from the %s window", item, front) << front << item;
            }
        }
    }

    // Either About item, from either window, shows the one About window,
    // also when it is shown already.
    void aboutFromEitherWindow() {
        QFETCH(QString, front);
        QFETCH(QString, item);
        ControlWindow(services_);
        ui::AboutWnd* about = AboutWindow(services_);
        QVERIFY(about->isHidden());
        QWidget* window = WindowNamed(front);
        for (int time = 0; time < 2; ++time) {
            QVERIFY(InFront(window));
            Bar().EnableMenuItems();
            QVERIFY(Bar().Item(item)->Enabled());
            Bar().Item(item)->Action()->trigger();
            QVERIFY(about->isVisible());
            QCOMPARE(ExistingAboutWindow(), about);
            QCOMPARE(CountOf<ui::AboutWnd>(), 1);
        }
        QVERIFY(QTest::qWaitForWindowActive(about));
        QVERIFY(!about->Timer1()->isActive());  // shown again, not rebuilt
    }

    // Control, from the description window, brings the Control window to the
    // front.
    void controlFromTheDescriptionWindow() {
        ui::ControlWnd* control = ControlWindow(services_);
        ui::DescriptionWnd* description = DescriptionWindow(services_);
        QVERIFY(InFront(description));
        QMenu* menu = OpenFromBar(description, "WindowMenu");
        QVERIFY(menu);
        QAction* controlItem = ItemNamed("ControlMenuItem")->Action();
        QVERIFY(controlItem->isEnabled());
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(controlItem).center());
        QVERIFY(QTest::qWaitForWindowActive(control));
        QCOMPARE(QApplication::activeWindow(), control);
        QCOMPARE(CountOf<ui::ControlWnd>(), 1);
        QVERIFY(description->isVisible());
    }

    void quit_data() {
        QTest::addColumn<QString>("front");
        QTest::addColumn<QString>("how");
        for (const char* front : {"control", "description"}) {
            for (const char* how : {"menu", "Ctrl+Q"}) {
                QTest::addRow("%s from the %s window", how, front) << front << how;
            }
        }
    }

    // Quit and Ctrl+Q end the event loop with status 0 from either window.
    void quit() {
        QFETCH(QString, front);
        QFETCH(QString, how);
        ControlWindow(services_);
        QWidget* window = WindowNamed(front);
        QVERIFY(InFront(window));
        // Left disabled, to see the enabling run before the shortcut.
        ItemNamed("FileQuit")->SetEnabled(false);
        const int status = testing::StatusAfter([window, how] {
            if (how == QLatin1String("menu")) {
                QMenu* menu = OpenFromBar(qobject_cast<QMainWindow*>(window), "UntitledMenu2");
                QAction* quit = ItemNamed("FileQuit")->Action();
                if (menu && quit->isEnabled()) {
                    QTest::mouseClick(menu, Qt::LeftButton, {},
                                      menu->actionGeometry(quit).center());
                }
            } else {
                QTest::keyClick(window, Qt::Key_Q, Qt::ControlModifier);
            }
        });
        QCOMPARE(status, 0);
    }

    // Ctrl+Q also quits while a cell field has the focus.
    void ctrlQInACellField() {
        ui::ControlWnd* control = ControlWindow(services_);
        QVERIFY(InFront(control));
        control->EditFlda()->setFocus();
        QTRY_VERIFY(control->EditFlda()->hasFocus());
        const int status = testing::StatusAfter(
            [control] { QTest::keyClick(control->EditFlda(), Qt::Key_Q, Qt::ControlModifier); });
        QCOMPARE(status, 0);
        QCOMPARE(control->EditFlda()->text(), QString());
    }

    // --- The Edit commands on a cell field --------------------------------------

    void editEnablingFollowsTheFocusedField() {
        ui::ControlWnd* control = ControlWindow(services_);
        QVERIFY(InFront(control));
        ui::CellField* cell = control->EditFlda();
        // Nothing to edit: the focus on a button.
        control->CalculateBtn()->setFocus();
        QGuiApplication::clipboard()->setText(QStringLiteral("12"));
        Bar().EnableMenuItems();
        for (const char* name : {"EditUndo", "EditCut", "EditCopy", "EditPaste"}) {
            QVERIFY2(!ItemNamed(name)->Enabled(), name);
        }
        // An empty cell: only Paste, while the clipboard holds text.
        cell->setFocus();
        QTRY_VERIFY(cell->hasFocus());
        Bar().EnableMenuItems();
        QVERIFY(!ItemNamed("EditUndo")->Enabled());
        QVERIFY(!ItemNamed("EditCut")->Enabled());
        QVERIFY(!ItemNamed("EditCopy")->Enabled());
        QVERIFY(ItemNamed("EditPaste")->Enabled());
        QGuiApplication::clipboard()->clear();
        Bar().EnableMenuItems();
        QVERIFY(!ItemNamed("EditPaste")->Enabled());
        // Typed and selected: Undo, Cut and Copy.
        QTest::keyClicks(cell, QStringLiteral("42"));
        cell->selectAll();
        Bar().EnableMenuItems();
        QVERIFY(ItemNamed("EditUndo")->Enabled());
        QVERIFY(ItemNamed("EditCut")->Enabled());
        QVERIFY(ItemNamed("EditCopy")->Enabled());
        // The same as the Edit menu opens.
        Scramble();
        QVERIFY(OpenFromBar(control, "UntitledMenu0"));
        QVERIFY(ItemNamed("EditUndo")->Enabled());
        QVERIFY(ItemNamed("EditCut")->Enabled());
        QVERIFY(ItemNamed("EditCopy")->Enabled());
        QVERIFY(!ItemNamed("EditPaste")->Enabled());
        QVERIFY(!ItemNamed("EditClear")->Enabled());
    }

    // Copy from a cell and paste into another through the Edit menu; a paste
    // of ten characters leaves the cell's six.
    void copyAndPasteThroughTheEditMenu() {
        ui::ControlWnd* control = ControlWindow(services_);
        QVERIFY(InFront(control));
        ui::CellField* a = control->EditFlda();
        ui::CellField* b = control->EditFldb();
        a->setFocus();
        QTRY_VERIFY(a->hasFocus());
        QTest::keyClicks(a, QStringLiteral("1234"));
        a->selectAll();
        QMenu* menu = OpenFromBar(control, "UntitledMenu0");
        QVERIFY(menu);
        QAction* copy = ItemNamed("EditCopy")->Action();
        QVERIFY(copy->isEnabled());
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(copy).center());
        QTRY_COMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("1234"));
        QCOMPARE(a->text(), QStringLiteral("1234"));

        b->setFocus();
        QTRY_VERIFY(b->hasFocus());
        Bar().EnableMenuItems();
        ItemNamed("EditPaste")->Action()->trigger();
        QCOMPARE(b->text(), QStringLiteral("1234"));

        QGuiApplication::clipboard()->setText(QStringLiteral("1234567890"));
        control->EditFldc()->setFocus();
        QTRY_VERIFY(control->EditFldc()->hasFocus());
        Bar().EnableMenuItems();
        ItemNamed("EditPaste")->Action()->trigger();
        QCOMPARE(control->EditFldc()->text(), QStringLiteral("123456"));

        // Cut, then Undo brings the text back.
        a->setFocus();
        a->selectAll();
        Bar().EnableMenuItems();
        ItemNamed("EditCut")->Action()->trigger();
        QCOMPARE(a->text(), QString());
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("1234"));
        Bar().EnableMenuItems();
        ItemNamed("EditUndo")->Action()->trigger();
        QCOMPARE(a->text(), QStringLiteral("1234"));
    }

    // The shortcuts Ctrl+C and Ctrl+V in a cell: the field handles its own
    // keys (so its six-character limit holds), and typing is untouched.
    void editShortcutsInACell() {
        ui::ControlWnd* control = ControlWindow(services_);
        QVERIFY(InFront(control));
        ui::CellField* a = control->EditFlda();
        a->setFocus();
        QTRY_VERIFY(a->hasFocus());
        QTest::keyClicks(a, QStringLiteral("12345678"));
        QCOMPARE(a->text(), QStringLiteral("123456"));
        a->selectAll();
        QTest::keyClick(a, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("123456"));

        QGuiApplication::clipboard()->setText(QStringLiteral("9876543210"));
        ui::CellField* d = control->EditFldd();
        d->setFocus();
        QTRY_VERIFY(d->hasFocus());
        QTest::keyClick(d, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(d->text(), QStringLiteral("987654"));
        QTest::keyClick(d, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(d->text(), QString());
    }

    // In the description window the Edit commands act on the help text.
    void copyFromTheHelpText() {
        ui::DescriptionWnd* description = DescriptionWindow(services_);
        QVERIFY(InFront(description));
        QTextEdit* help = description->DescribeFld2();
        help->setFocus();
        QTRY_VERIFY(help->hasFocus());
        // The title line is selected when the window opens.
        Bar().EnableMenuItems();
        QVERIFY(ItemNamed("EditCopy")->Enabled());
        ItemNamed("EditCopy")->Action()->trigger();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Kelvara"));
    }
};

int main(int argc, char** argv) {
    return kelvara::testing::RunUiTest<MenuTest>(argc, argv);
}

#include "tst_menu.moc"
