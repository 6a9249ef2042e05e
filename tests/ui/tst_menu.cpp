// The shared menu bar and the menu commands: the bar's structure
// against the table of items, the bar in each window, the handlers registered
// by item name, the enabling with each window in front (before a menu is
// shown and before a shortcut acts), the Control, Description, About and Quit
// commands, and the standard Edit commands on a cell field.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>
#include <QtTest>

#include <functional>

#include "HandleAboutMenu.h"
#include "UiTest.h"
#include "kelvara/menu/Menu.h"
#include "kelvara/menu/MenuItem.h"
#include "kelvara/menu/MenuItems.h"
#include "kelvara/ui/AboutWnd.h"
#include "kelvara/ui/CellField.h"
#include "kelvara/ui/ControlWnd.h"
#include "kelvara/ui/DescriptionWnd.h"
#include "kelvara/ui/WindowAccessors.h"

using namespace kelvara;
namespace names = kelvara::MenuItemNames;

namespace {

// The table of the bar, in bar order: each top-level menu, then its items.
// Its names are typed out, not taken from MenuItemNames.h: the table states
// the names the bar must have.
struct Entry {
    const char* menu;  // the top-level menu's name; empty for a top-level menu
    const char* name;
    const char* caption;
    const char* shown;  // the caption as the bar shows it, with its mnemonic marker
    const char* shortcut;
    MenuItemKind kind;
    bool autoEnable;
};

// Set in the environment of the child that registers an unknown name; the
// status it ends with when the registration was refused.
constexpr char kRegisterUnknownName[] = "KELVARA_TEST_REGISTER_UNKNOWN_MENU_NAME";
constexpr int kChildRegisteredNothing = 7;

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
struct Enabling {
    const char* name;
    bool withControl;
    bool withDescription;
};

const Enabling kEnabling[] = {
    {names::kFileQuit, true, true},
    {names::kControlMenuItem, false, true},
    {names::kDescriptionMenuItem, true, false},
    {names::kAboutMenuItem, true, true},
    {names::kAboutKelvara, true, true},
    {names::kUntitledMenu8, false, false},
    {names::kUntitledMenu1, false, false},
    {names::kEditClear, false, false},
    {names::kUntitledMenu7, false, false},
    {names::kUntitledMenu6, false, false},
    {names::kUntitledMenu5, false, false},
    {names::kIntervalsMenuItem, true, true},
    {names::kPostTestMenuItem, true, true},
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
            return ControlWnd(services_);
        }
        return DescriptionWnd(services_);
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
        QCOMPARE(names,
                 (QStringList{names::kUntitledMenu3, names::kUntitledMenu2, names::kUntitledMenu0,
                              names::kWindowMenu, names::kUntitledMenu4}));
        QStringList itemsOfWindow;
        for (MenuItem* item : ItemNamed(names::kWindowMenu)->Items()) {
            itemsOfWindow << item->Name();
        }
        QCOMPARE(itemsOfWindow, (QStringList{names::kControlMenuItem, names::kDescriptionMenuItem,
                                             names::kAboutMenuItem, names::kUntitledMenu6,
                                             names::kAboutKelvara, names::kUntitledMenu5,
                                             names::kIntervalsMenuItem, names::kPostTestMenuItem}));
    }

    void aboutCaptionsEndInOneEllipsis() {
        for (const char* name : {names::kAboutMenuItem, names::kAboutKelvara}) {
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
        }
        QCOMPARE(names.size(), 22);
        QVERIFY(!Bar().Item(names::kPrint));  // the bar has no Print item
        QCOMPARE(AboutKelvara(), ItemNamed(names::kAboutKelvara));
        QCOMPARE(AboutMenuItem(), ItemNamed(names::kAboutMenuItem));
        QCOMPARE(DescriptionMenuItem(), ItemNamed(names::kDescriptionMenuItem));
        QCOMPARE(ControlMenuItem(), ItemNamed(names::kControlMenuItem));
    }

    // The description window's twenty-two accessors look in its own bar: the
    // same shared entries.
    void descriptionWindowAccessors() {
        ui::DescriptionWnd* window = DescriptionWnd(services_);
        const std::vector<MenuItem*> found = {
            window->UntitledMenu3(), window->UntitledMenu2(),     window->FileQuit(),
            window->UntitledMenu8(), window->UntitledMenu0(),     window->EditUndo(),
            window->UntitledMenu1(), window->EditCut(),           window->EditCopy(),
            window->EditPaste(),     window->EditClear(),         window->UntitledMenu7(),
            window->WindowMenu(),    window->ControlMenuItem(),   window->DescriptionMenuItem(),
            window->AboutMenuItem(), window->UntitledMenu6(),     window->AboutKelvara(),
            window->UntitledMenu5(), window->IntervalsMenuItem(), window->PostTestMenuItem(),
            window->UntitledMenu4()};
        QCOMPARE(found, Bar().AllEntries());
    }

    // Built once, at start-up: every main window's bar shows the same three
    // menus with a caption; the About window shows none.
    void everyMainWindowShowsTheSameBar() {
        QVERIFY(Menu::Exists());
        QCOMPARE(&Menu::Shared(), &Bar());
        QCOMPARE(Bar().Application(), static_cast<QObject*>(App()));
        const QList<QAction*> expected = {ItemNamed(names::kUntitledMenu2)->Action(),
                                          ItemNamed(names::kUntitledMenu0)->Action(),
                                          ItemNamed(names::kWindowMenu)->Action()};
        ui::ControlWnd* control = ControlWnd(services_);
        ui::DescriptionWnd* description = DescriptionWnd(services_);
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
        for (QAction* action : ItemNamed(names::kUntitledMenu0)->Submenu()->actions()) {
            edit << (action->isSeparator() ? QStringLiteral("-") : action->text());
        }
        QCOMPARE(edit, (QStringList{"&Undo", "-", "Cu&t", "&Copy", "&Paste"}));
        QStringList window;
        for (QAction* action : ItemNamed(names::kWindowMenu)->Submenu()->actions()) {
            window << action->text();
        }
        QCOMPARE(window,
                 (QStringList{"&Control", "&Description", QStringLiteral("&") + kAboutCaption,
                              QStringLiteral("About &Kelvara\u2026"),
                              "95% Confidence &Intervals\u2026", "&Post-test Probability\u2026"}));
        QCOMPARE(ItemNamed(names::kUntitledMenu2)->Submenu()->actions(),
                 QList<QAction*>{ItemNamed(names::kFileQuit)->Action()});
    }

    // The Control window keeps its 500 x 640 content under the bar.
    void contentKeepsItsSizeUnderTheBar() {
        ui::ControlWnd* control = ControlWnd(services_);
        QVERIFY(QTest::qWaitForWindowExposed(control));
        QCOMPARE(control->centralWidget()->size(), QSize(500, 640));
        QCOMPARE(control->centralWidget()->y(), BarOf(control)->height());
        ui::DescriptionWnd* description = DescriptionWnd(services_);
        QVERIFY(QTest::qWaitForWindowExposed(description));
        QCOMPARE(description->centralWidget()->size(), QSize(500, 640));
    }

    // --- Handlers ----------------------------------------------------------

    void handlersByOwner() {
        // The application object also serves Control and Description, for
        // the windows that register no handlers of their own.
        QCOMPARE(Bar().HandlerNames(App()),
                 (QStringList{names::kAboutKelvara, names::kAboutMenuItem, names::kControlMenuItem,
                              names::kDescriptionMenuItem, names::kIntervalsMenuItem,
                              names::kPostTestMenuItem}));
        QVERIFY(Bar().HasEnableMenuItemsHandler(App()));
        ui::ControlWnd* control = ControlWnd(services_);
        QCOMPARE(Bar().HandlerNames(control),
                 (QStringList{names::kDescriptionMenuItem, names::kAboutKelvara}));
        QVERIFY(Bar().HasEnableMenuItemsHandler(control));
        ui::DescriptionWnd* description = DescriptionWnd(services_);
        // names::kPrint has no item in the bar: registered, never offered.
        QCOMPARE(Bar().HandlerNames(description),
                 (QStringList{names::kControlMenuItem, names::kAboutMenuItem, names::kPrint}));
        QVERIFY(Bar().HasEnableMenuItemsHandler(description));
        QCOMPARE(Bar().HandlerNames(AboutWnd(services_)), QStringList());
        // No handler for the separator or an item with an empty caption.
        for (QObject* owner : {static_cast<QObject*>(App()), static_cast<QObject*>(control),
                               static_cast<QObject*>(description)}) {
            for (const QString& name : Bar().HandlerNames(owner)) {
                const MenuItem* item = Bar().Item(name);
                QVERIFY(!item || (item->IsShown() && item->Kind() != MenuItemKind::Separator));
            }
        }
    }

    // A name the bar does not know is refused and reported when a handler is
    // registered under it or an item is enabled by it; the known names,
    // "Print" among them, pass unreported.
    void unknownNamesAreRefusedAndReported() {
        QStringList reports;
        Bar().SetUnknownNameHandler([&](const QString& message) { reports << message; });
        QObject owner;
        QVERIFY(!Bar().AddMenuHandler(&owner, QStringLiteral("AboutKelvera"), [] { return true; }));
        QCOMPARE(Bar().HandlerNames(&owner), QStringList());
        QVERIFY(!Bar().SetItemEnabled(QStringLiteral("EditSelectAll"), true));
        QVERIFY(!Bar().RequireItem(QStringLiteral("")));
        QCOMPARE(reports.size(), 3);
        QVERIFY(reports[0].contains(QLatin1String("\"AboutKelvera\"")));
        QVERIFY(reports[1].contains(QLatin1String("\"EditSelectAll\"")));

        for (MenuItem* entry : Bar().AllEntries()) {
            QVERIFY(Bar().AddMenuHandler(&owner, entry->Name(), [] { return false; }));
        }
        QVERIFY(Bar().AddMenuHandler(&owner, names::kPrint, [] { return false; }));
        QVERIFY(Bar().SetItemEnabled(names::kEditClear, true));
        QVERIFY(ItemNamed(names::kEditClear)->Enabled());
        QCOMPARE(Bar().HandlerNames(&owner).size(), int(Bar().AllEntries().size()) + 1);
        QCOMPARE(reports.size(), 3);
        Bar().SetUnknownNameHandler({});
    }

    // Without a handler of the test's own, an unknown name stops a debug
    // build and is written to standard error in a release build. Runs this
    // test program again, as a child that registers an unknown name.
    void unknownNameFailsLoudlyByDefault() {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QLatin1String(kRegisterUnknownName), QStringLiteral("1"));
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForFinished(60000));
        const QString errors = QString::fromLocal8Bit(child.readAllStandardError());
        QVERIFY2(errors.contains(QLatin1String("no item named \"NoSuchItem\"")),
                 qPrintable(errors));
#ifdef QT_NO_DEBUG
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), kChildRegisteredNothing);
#else
        QVERIFY2(child.exitStatus() == QProcess::CrashExit || child.exitCode() != 0,
                 qPrintable(errors));
#endif
    }

    // A closed window's handlers go with it; the window built anew registers
    // its own.
    void rebuiltDescriptionWindowRegistersAgain() {
        QPointer<ui::DescriptionWnd> first(DescriptionWnd(services_));
        const QObject* firstAddress = first.data();
        QVERIFY(first->close());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(first.isNull());
        QCOMPARE(Bar().HandlerNames(firstAddress), QStringList());
        QVERIFY(!Bar().HasEnableMenuItemsHandler(firstAddress));
        ui::DescriptionWnd* second = DescriptionWnd(services_);
        QCOMPARE(Bar().HandlerNames(second),
                 (QStringList{names::kControlMenuItem, names::kAboutMenuItem, names::kPrint}));
        QVERIFY(BarOf(second));
        QCOMPARE(BarOf(second)->actions().size(), 3);
    }

    // The window in front serves the command first; when its handler returns
    // false, the application object's runs too; a true result stops there.
    void dispatchGoesFromTheWindowInFrontToTheApplication() {
        QMainWindow window;
        window.setObjectName(QStringLiteral("kelvara.testing.Window"));
        window.resize(200, 100);
        QVERIFY(InFront(&window));
        QStringList calls;
        bool windowResult = false;
        Bar().AddMenuHandler(&window, names::kAboutKelvara, [&] {
            calls << QStringLiteral("window");
            return windowResult;
        });
        Bar().EnableMenuItems();
        QVERIFY(AboutKelvara()->Enabled());  // by the application object
        ui::AboutWnd* about = AboutWnd(services_);
        about->hide();
        Bar().Choose(AboutKelvara());
        QCOMPARE(calls, QStringList{"window"});
        QVERIFY(about->isVisible());  // then the application object's handler
        about->hide();
        QVERIFY(InFront(&window));
        windowResult = true;
        Bar().EnableMenuItems();
        Bar().Choose(AboutKelvara());
        QCOMPARE(calls, (QStringList{"window", "window"}));
        QVERIFY(about->isHidden());  // handled by the window alone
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
        ControlWnd(services_);
        auto* window = qobject_cast<QMainWindow*>(WindowNamed(front));
        QVERIFY(InFront(window));
        Scramble();
        if (when == QLatin1String("menu shown")) {
            QMenu* menu = OpenFromBar(window, names::kWindowMenu);
            QVERIFY(menu);
            QCOMPARE(QApplication::activeWindow(), window);
        } else {
            QTest::keyClick(window, Qt::Key_F8);
        }
        const bool control = front == QLatin1String("control");
        for (const Enabling& row : kEnabling) {
            QVERIFY2(
                ItemNamed(row.name)->Enabled() == (control ? row.withControl : row.withDescription),
                row.name);
        }
        // The menu titles with a caption open; the untitled ones stay off.
        QVERIFY(ItemNamed(names::kUntitledMenu2)->Enabled());
        QVERIFY(ItemNamed(names::kUntitledMenu0)->Enabled());
        QVERIFY(ItemNamed(names::kWindowMenu)->Enabled());
        QVERIFY(!ItemNamed(names::kUntitledMenu3)->Enabled());
        QVERIFY(!ItemNamed(names::kUntitledMenu4)->Enabled());
    }

    // Every top-level menu runs the enabling as it opens.
    void everyMenuRunsTheEnablingAsItOpens_data() {
        QTest::addColumn<QString>("menu");
        QTest::newRow("File") << names::kUntitledMenu2;
        QTest::newRow("Edit") << names::kUntitledMenu0;
        QTest::newRow("Window") << names::kWindowMenu;
    }

    void everyMenuRunsTheEnablingAsItOpens() {
        QFETCH(QString, menu);
        ui::ControlWnd* control = ControlWnd(services_);
        QVERIFY(InFront(control));
        Scramble();
        QVERIFY(OpenFromBar(control, qPrintable(menu)));
        QVERIFY(ItemNamed(names::kFileQuit)->Enabled());
        QVERIFY(!ItemNamed(names::kControlMenuItem)->Enabled());
        QVERIFY(ItemNamed(names::kDescriptionMenuItem)->Enabled());
        QVERIFY(!ItemNamed(names::kUntitledMenu1)->Enabled());
    }

    // --- The commands ----------------------------------------------------------

    // Description, chosen twice from the Control window, gives one window in
    // front; the first time through the Window menu with the mouse.
    void descriptionTwiceGivesOneWindow() {
        ui::ControlWnd* control = ControlWnd(services_);
        QVERIFY(InFront(control));
        QCOMPARE(CountOf<ui::DescriptionWnd>(), 0);
        QMenu* menu = OpenFromBar(control, names::kWindowMenu);
        QVERIFY(menu);
        QAction* description = DescriptionMenuItem()->Action();
        QVERIFY(description->isEnabled());
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(description).center());
        QTRY_COMPARE(CountOf<ui::DescriptionWnd>(), 1);
        ui::DescriptionWnd* first = DescriptionWnd(services_);
        QVERIFY(QTest::qWaitForWindowActive(first));
        QVERIFY(first->isVisible());

        QVERIFY(InFront(control));
        Bar().EnableMenuItems();
        description->trigger();
        QCOMPARE(CountOf<ui::DescriptionWnd>(), 1);
        QCOMPARE(DescriptionWnd(services_), first);
        QVERIFY(QTest::qWaitForWindowActive(first));
    }

    void descriptionAfterClosingGivesAFreshWindow() {
        ui::ControlWnd* control = ControlWnd(services_);
        QPointer<ui::DescriptionWnd> first(DescriptionWnd(services_));
        first->DescribeFld2()->setPlainText(QStringLiteral("typed over"));
        QVERIFY(first->close());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(first.isNull());
        QVERIFY(InFront(control));
        Bar().EnableMenuItems();
        DescriptionMenuItem()->Action()->trigger();
        QCOMPARE(CountOf<ui::DescriptionWnd>(), 1);
        ui::DescriptionWnd* second = DescriptionWnd(services_);
        QVERIFY(QTest::qWaitForWindowActive(second));
        QCOMPARE(second->DescribeFld2()->toPlainText(), ui::DescriptionWnd::HelpText());
    }

    void aboutFromEitherWindow_data() {
        QTest::addColumn<QString>("front");
        QTest::addColumn<QString>("item");
        for (const char* front : {"control", "description"}) {
            for (const char* item : {names::kAboutMenuItem, names::kAboutKelvara}) {
                QTest::addRow("%s from the %s window", item, front) << front << item;
            }
        }
    }

    // Either About item, from either window, shows the one About window,
    // also when it is shown already.
    void aboutFromEitherWindow() {
        QFETCH(QString, front);
        QFETCH(QString, item);
        ControlWnd(services_);
        ui::AboutWnd* about = AboutWnd(services_);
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
        ui::ControlWnd* control = ControlWnd(services_);
        ui::DescriptionWnd* description = DescriptionWnd(services_);
        QVERIFY(InFront(description));
        QMenu* menu = OpenFromBar(description, names::kWindowMenu);
        QVERIFY(menu);
        QAction* controlItem = ControlMenuItem()->Action();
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
        ControlWnd(services_);
        QWidget* window = WindowNamed(front);
        QVERIFY(InFront(window));
        // Left disabled, to see the enabling run before the shortcut.
        ItemNamed(names::kFileQuit)->SetEnabled(false);
        const int status = testing::StatusAfter([window, how] {
            if (how == QLatin1String("menu")) {
                QMenu* menu =
                    OpenFromBar(qobject_cast<QMainWindow*>(window), names::kUntitledMenu2);
                QAction* quit = ItemNamed(names::kFileQuit)->Action();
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
        ui::ControlWnd* control = ControlWnd(services_);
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
        ui::ControlWnd* control = ControlWnd(services_);
        QVERIFY(InFront(control));
        ui::CellField* cell = control->EditFlda();
        // Nothing to edit: the focus on a button.
        control->CalculateBtn()->setFocus();
        QGuiApplication::clipboard()->setText(QStringLiteral("12"));
        Bar().EnableMenuItems();
        for (const char* name :
             {names::kEditUndo, names::kEditCut, names::kEditCopy, names::kEditPaste}) {
            QVERIFY2(!ItemNamed(name)->Enabled(), name);
        }
        // An empty cell: only Paste, while the clipboard holds text.
        cell->setFocus();
        QTRY_VERIFY(cell->hasFocus());
        Bar().EnableMenuItems();
        QVERIFY(!ItemNamed(names::kEditUndo)->Enabled());
        QVERIFY(!ItemNamed(names::kEditCut)->Enabled());
        QVERIFY(!ItemNamed(names::kEditCopy)->Enabled());
        QVERIFY(ItemNamed(names::kEditPaste)->Enabled());
        QGuiApplication::clipboard()->clear();
        Bar().EnableMenuItems();
        QVERIFY(!ItemNamed(names::kEditPaste)->Enabled());
        // Typed and selected: Undo, Cut and Copy.
        QTest::keyClicks(cell, QStringLiteral("42"));
        cell->selectAll();
        Bar().EnableMenuItems();
        QVERIFY(ItemNamed(names::kEditUndo)->Enabled());
        QVERIFY(ItemNamed(names::kEditCut)->Enabled());
        QVERIFY(ItemNamed(names::kEditCopy)->Enabled());
        // The same as the Edit menu opens.
        Scramble();
        QVERIFY(OpenFromBar(control, names::kUntitledMenu0));
        QVERIFY(ItemNamed(names::kEditUndo)->Enabled());
        QVERIFY(ItemNamed(names::kEditCut)->Enabled());
        QVERIFY(ItemNamed(names::kEditCopy)->Enabled());
        QVERIFY(!ItemNamed(names::kEditPaste)->Enabled());
        QVERIFY(!ItemNamed(names::kEditClear)->Enabled());
    }

    // Copy from a cell and paste into another through the Edit menu; a paste
    // of ten characters leaves the cell's six.
    void copyAndPasteThroughTheEditMenu() {
        ui::ControlWnd* control = ControlWnd(services_);
        QVERIFY(InFront(control));
        ui::CellField* a = control->EditFlda();
        ui::CellField* b = control->EditFldb();
        a->setFocus();
        QTRY_VERIFY(a->hasFocus());
        QTest::keyClicks(a, QStringLiteral("1234"));
        a->selectAll();
        QMenu* menu = OpenFromBar(control, names::kUntitledMenu0);
        QVERIFY(menu);
        QAction* copy = ItemNamed(names::kEditCopy)->Action();
        QVERIFY(copy->isEnabled());
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(copy).center());
        QTRY_COMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("1234"));
        QCOMPARE(a->text(), QStringLiteral("1234"));

        b->setFocus();
        QTRY_VERIFY(b->hasFocus());
        Bar().EnableMenuItems();
        ItemNamed(names::kEditPaste)->Action()->trigger();
        QCOMPARE(b->text(), QStringLiteral("1234"));

        QGuiApplication::clipboard()->setText(QStringLiteral("1234567890"));
        control->EditFldc()->setFocus();
        QTRY_VERIFY(control->EditFldc()->hasFocus());
        Bar().EnableMenuItems();
        ItemNamed(names::kEditPaste)->Action()->trigger();
        QCOMPARE(control->EditFldc()->text(), QStringLiteral("123456"));

        // Cut, then Undo brings the text back.
        a->setFocus();
        a->selectAll();
        Bar().EnableMenuItems();
        ItemNamed(names::kEditCut)->Action()->trigger();
        QCOMPARE(a->text(), QString());
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("1234"));
        Bar().EnableMenuItems();
        ItemNamed(names::kEditUndo)->Action()->trigger();
        QCOMPARE(a->text(), QStringLiteral("1234"));
    }

    // The shortcuts Ctrl+C and Ctrl+V in a cell: the field handles its own
    // keys (so its six-character limit holds), and typing is untouched.
    void editShortcutsInACell() {
        ui::ControlWnd* control = ControlWnd(services_);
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
        ui::DescriptionWnd* description = DescriptionWnd(services_);
        QVERIFY(InFront(description));
        QTextEdit* help = description->DescribeFld2();
        help->setFocus();
        QTRY_VERIFY(help->hasFocus());
        // The title line is selected when the window opens.
        Bar().EnableMenuItems();
        QVERIFY(ItemNamed(names::kEditCopy)->Enabled());
        ItemNamed(names::kEditCopy)->Action()->trigger();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Kelvara"));
    }
};

int main(int argc, char** argv) {
    // The child of unknownNameFailsLoudlyByDefault.
    if (qEnvironmentVariableIsSet(kRegisterUnknownName)) {
        QApplication app(argc, argv);
        QObject owner;
        const bool registered = kelvara::Menu::Shared().AddMenuHandler(
            &owner, QStringLiteral("NoSuchItem"), [] { return true; });
        return registered ? 1 : kChildRegisteredNothing;
    }
    return kelvara::testing::RunUiTest<MenuTest>(argc, argv);
}

#include "tst_menu.moc"
