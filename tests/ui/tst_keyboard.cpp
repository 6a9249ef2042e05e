// The program from the keyboard: the mnemonics of the menus and their items,
// F1 for the description from every window, and the program's keys (Ctrl+Q,
// the menus' Alt keys, the Window menu's commands) in a window without the
// menu bar, the intervals window or any window added later; Escape closes
// the intervals window.
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QSet>
#include <QTableView>
#include <QTextEdit>
#include <QtTest>

#include "UiTest.h"
#include "kelvara/menu/ApplicationKeys.h"
#include "kelvara/menu/Menu.h"
#include "kelvara/menu/MenuItem.h"
#include "kelvara/ui/AboutWnd.h"
#include "kelvara/ui/ControlWnd.h"
#include "kelvara/ui/DescriptionWnd.h"
#include "kelvara/ui/IntervalsWnd.h"
#include "kelvara/ui/WindowAccessors.h"

using namespace kelvara;

namespace {

Menu& Bar() {
    return Menu::Shared();
}

MenuItem* ItemNamed(const char* name) {
    return Bar().Item(QLatin1String(name));
}

// The letter a key sequence of Alt and a letter stands for.
QChar LetterOf(const QKeySequence& mnemonic) {
    return mnemonic.isEmpty() ? QChar() : QChar(mnemonic[0].key()).toUpper();
}

}  // namespace

class KeyboardTest : public QObject {
    Q_OBJECT

  public:
    explicit KeyboardTest(const ui::WindowServices& services) : services_(services) {}

  private:
    const ui::WindowServices services_;

    static bool InFront(QWidget* window) {
        ShowInFront(window);
        return QTest::qWaitFor([window] { return QApplication::activeWindow() == window; });
    }

    // A key as the keyboard gives it to the window in front: shortcuts first.
    static void Press(QWidget* window, Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(window->windowHandle(), key, modifiers);
    }

    // The popup of the menu that is open now, once it shows; null when none
    // shows within the wait.
    static QMenu* OpenPopup() {
        QMenu* open = nullptr;
        const bool shown = QTest::qWaitFor([&open] {
            open = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            return open != nullptr;
        });
        return shown ? open : nullptr;
    }

    QWidget* WindowNamed(const QString& which) {
        if (which == QLatin1String("control")) {
            return ControlWindow(services_);
        }
        if (which == QLatin1String("description")) {
            return DescriptionWindow(services_);
        }
        return IntervalsWindow(services_);
    }

  private slots:
    void init() {
        kelvara::testing::QuietAboutWindow(services_);
        ControlWindow(services_);
    }

    void cleanup() {
        while (QWidget* popup = QApplication::activePopupWidget()) {
            popup->close();
        }
        KELVARA_VERIFY_NO_MODAL();
        testing::DeleteAllWindows();
    }

    // --- Mnemonics ---------------------------------------------------------

    // Alt+F, Alt+E and Alt+W open the three menus; in each menu, every item
    // shown has a letter and no two share one, so a letter chooses at once.
    void everyShownEntryHasALetterOfItsOwn() {
        QStringList topLetters;
        for (MenuItem* menu : Bar().Menus()) {
            if (!menu->IsShown()) {
                continue;
            }
            topLetters << QString(LetterOf(menu->Mnemonic()));
            QCOMPARE(menu->Mnemonic()[0].keyboardModifiers(), Qt::AltModifier);
            QSet<QChar> letters;
            for (MenuItem* item : menu->Items()) {
                if (!item->IsShown() || item->Kind() == MenuItemKind::Separator) {
                    continue;
                }
                const QChar letter = LetterOf(item->Mnemonic());
                QVERIFY2(!letter.isNull(), qPrintable(item->Name()));
                QVERIFY2(!letters.contains(letter), qPrintable(item->Name()));
                QVERIFY2(item->Text().contains(letter, Qt::CaseInsensitive),
                         qPrintable(item->Name()));
                letters.insert(letter);
            }
        }
        QCOMPARE(topLetters, (QStringList{"F", "E", "W"}));
    }

    void windowMenuByItsLetters_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("letter");
        QTest::addColumn<QString>("to");
        QTest::newRow("Control: Alt+W, D") << "control"
                                           << "D"
                                           << "description";
        QTest::newRow("Description: Alt+W, C") << "description"
                                               << "C"
                                               << "control";
        QTest::newRow("intervals: Alt+W, C") << "intervals"
                                             << "C"
                                             << "control";
        QTest::newRow("intervals: Alt+W, D") << "intervals"
                                             << "D"
                                             << "description";
    }

    // Alt+W opens the Window menu, from the bar or, in the intervals window,
    // under the window's corner; the item's letter brings its window to the
    // front.
    void windowMenuByItsLetters() {
        QFETCH(QString, from);
        QFETCH(QString, letter);
        QFETCH(QString, to);
        QWidget* window = WindowNamed(from);
        QWidget* target = WindowNamed(to);
        QVERIFY(InFront(window));
        Press(window, Qt::Key_W, Qt::AltModifier);
        QMenu* popup = OpenPopup();
        QVERIFY(popup);
        QCOMPARE(popup, ItemNamed("WindowMenu")->Submenu());
        QTest::keyClick(popup, Qt::Key(letter.front().unicode()));
        QTRY_COMPARE(QApplication::activeWindow(), target);
        QVERIFY(!popup->isVisible());
    }

    // Alt+F and Alt+E open their menus in the intervals window too.
    void menusOpenFromTheIntervalsWindow() {
        QWidget* intervals = WindowNamed(QStringLiteral("intervals"));
        QVERIFY(InFront(intervals));
        for (const auto& [key, name] :
             {std::pair{Qt::Key_F, "UntitledMenu2"}, std::pair{Qt::Key_E, "UntitledMenu0"}}) {
            Press(intervals, key, Qt::AltModifier);
            QMenu* popup = OpenPopup();
            QCOMPARE(popup, ItemNamed(name)->Submenu());
            popup->close();
        }
    }

    // --- F1 -------------------------------------------------------------------

    void f1OpensTheDescription_data() {
        QTest::addColumn<QString>("from");
        QTest::newRow("Control window") << "control";
        QTest::newRow("intervals window") << "intervals";
        QTest::newRow("description window") << "description";
    }

    void f1OpensTheDescription() {
        QFETCH(QString, from);
        QWidget* window = WindowNamed(from);
        QVERIFY(InFront(window));
        Press(window, Qt::Key_F1);
        QTRY_VERIFY(qobject_cast<ui::DescriptionWnd*>(QApplication::activeWindow()));
        auto* description = qobject_cast<ui::DescriptionWnd*>(QApplication::activeWindow());
        QCOMPARE(QApplication::focusWidget(), description->DescribeFld2());
        int count = 0;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            count += qobject_cast<ui::DescriptionWnd*>(top) ? 1 : 0;
        }
        QCOMPARE(count, 1);
    }

    // --- Ctrl+Q and Escape in the intervals window ----------------------------

    void ctrlQQuitsFromTheIntervalsWindow() {
        QWidget* intervals = WindowNamed(QStringLiteral("intervals"));
        QVERIFY(InFront(intervals));
        // Left disabled, to see the enabling run before the shortcut.
        ItemNamed("FileQuit")->SetEnabled(false);
        const int status =
            testing::StatusAfter([intervals] { Press(intervals, Qt::Key_Q, Qt::ControlModifier); });
        QCOMPARE(status, 0);
    }

    void escapeClosesTheIntervalsWindow() {
        QPointer<QWidget> intervals = WindowNamed(QStringLiteral("intervals"));
        QVERIFY(InFront(intervals));
        auto* table = intervals->findChild<QTableView*>();
        table->setFocus();
        Press(intervals, Qt::Key_Escape);
        QTRY_VERIFY(intervals.isNull() || !intervals->isVisible());
        // Closed, not hidden: the next request builds it anew.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(intervals.isNull());
        // Escape leaves the other windows alone.
        QWidget* control = WindowNamed(QStringLiteral("control"));
        QVERIFY(InFront(control));
        Press(control, Qt::Key_Escape);
        QVERIFY(control->isVisible());
    }

    // --- Any window -----------------------------------------------------------

    // A window added later gets the keys without doing anything; a window
    // with the bar gets F1 alone (the bar brings the rest); a modal dialog
    // and a popup get none.
    void everyWindowGetsTheKeys() {
        ApplicationKeys& keys = Bar().Keys();
        QWidget later;
        later.resize(200, 100);
        later.show();
        QVERIFY(later.actions().contains(keys.HelpAction()));
        QVERIFY(later.actions().contains(ItemNamed("FileQuit")->Action()));
        for (QAction* opener : keys.MenuOpeners()) {
            QVERIFY(later.actions().contains(opener));
        }
        QCOMPARE(int(keys.MenuOpeners().size()), 3);

        QWidget* control = WindowNamed(QStringLiteral("control"));
        QCOMPARE(control->actions().count(keys.HelpAction()), 1);
        QVERIFY(!control->actions().contains(ItemNamed("FileQuit")->Action()));
        for (QAction* opener : keys.MenuOpeners()) {
            QVERIFY(!control->actions().contains(opener));
        }

        QDialog modal;
        modal.setWindowModality(Qt::ApplicationModal);
        QVERIFY(!keys.InstallIn(&modal));
        QVERIFY(modal.actions().isEmpty());
        QMenu popup;
        QVERIFY(!keys.InstallIn(&popup));
        QVERIFY(popup.actions().isEmpty());

        // And the keys act there: F1, then Ctrl+Q.
        QVERIFY(InFront(&later));
        Press(&later, Qt::Key_F1);
        QTRY_VERIFY(qobject_cast<ui::DescriptionWnd*>(QApplication::activeWindow()));
        QVERIFY(InFront(&later));
        const int status =
            testing::StatusAfter([&later] { Press(&later, Qt::Key_Q, Qt::ControlModifier); });
        QCOMPARE(status, 0);
    }

    // The Window menu's enabling with a window that has no item of its own
    // in front: Control and Description are served from it too.
    void windowItemsWithTheIntervalsWindowInFront() {
        QVERIFY(InFront(WindowNamed(QStringLiteral("intervals"))));
        Bar().EnableMenuItems();
        QVERIFY(ItemNamed("ControlMenuItem")->Enabled());
        QVERIFY(ItemNamed("DescriptionMenuItem")->Enabled());
        QVERIFY(ItemNamed("AboutMenuItem")->Enabled());
        QVERIFY(ItemNamed("FileQuit")->Enabled());
    }
};

int main(int argc, char** argv) {
    return kelvara::testing::RunUiTest<KeyboardTest>(argc, argv);
}

#include "tst_keyboard.moc"
