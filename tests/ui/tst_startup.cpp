// Start-up as the program runs it: the application object with its version
// data, the About window as the first and only window, and the About window
// giving way to the Control window on its timer, a key or a click.
#include <QApplication>
#include <QIcon>
#include <QPointer>
#include <QTimer>
#include <QtTest>

#include "Application.h"
#include "Startup.h"
#include "UiTest.h"
#include "kelvara/report.h"
#include "kelvara/ui/AboutWnd.h"
#include "kelvara/ui/ControlWnd.h"
#include "kelvara/ui/DescriptionWnd.h"
#include "kelvara/ui/PictureCanvas.h"
#include "kelvara/ui/WindowAccessors.h"

using namespace kelvara;

namespace {

// Expected entries of testing::VisibleWindowNames(). The tests compare whole lists, so any one
// extra visible window fails the comparison.
const QString kAbout = QStringLiteral("AboutWnd.AboutWnd");
const QString kControl = QStringLiteral("ControlWnd.ControlWnd");

// Only looks among the top-level widgets and never builds a window, so it can tell a hidden About
// window (still listed) from a deleted one. Returns the first AboutWnd found, or nullptr.
ui::AboutWnd* ExistingAboutWindow() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* about = qobject_cast<ui::AboutWnd*>(window)) {
            return about;
        }
    }
    return nullptr;
}

}  // namespace

class StartupTest : public QObject {
    Q_OBJECT

  public:
    explicit StartupTest(Startup& startup) : startup_(startup), services_(startup.Services()) {}

  private:
    Startup& startup_;
    // Taken once from the Startup at construction and held by value, so every test function passes
    // the same services to the window accessors.
    const ui::WindowServices services_;

    // Late start-up, from a state with no window at all.
    ui::AboutWnd* Start() {
        // Deleting every window first means the About window found below is the one LateStartup
        // has just made, not one left over from an earlier test.
        testing::DeleteAllWindows();
        startup_.LateStartup();
        ui::AboutWnd* about = ExistingAboutWindow();
        // Gives nullptr when no About window exists or it never becomes exposed, so a caller's
        // QVERIFY(about) stops the test early.
        return about && QTest::qWaitForWindowExposed(about) ? about : nullptr;
    }

  private slots:
    // Runs after every test function. It first checks that no modal dialog was left open, then
    // deletes all windows so the next test's Start() begins with none.
    void cleanup() {
        KELVARA_VERIFY_NO_MODAL();
        testing::DeleteAllWindows();
    }

    void applicationObject() {
        Application* app = App();
        QVERIFY(app);
        QCOMPARE(static_cast<QCoreApplication*>(app), QCoreApplication::instance());
        QCOMPARE(QCoreApplication::applicationVersion(), QStringLiteral("3.0"));
        QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("Kelvara"));
        // kNoticeLine is read with an explicit length, so the conversion does not depend on a
        // terminating null.
        const QString notice = QString::fromUtf8(kNoticeLine.data(), qsizetype(kNoticeLine.size()));
        QCOMPARE(app->property("longVersion").toString(), notice);
        QCOMPARE(app->property("packageInfo").toString(), QStringLiteral("Kelvara"));
        QCOMPARE(app->property("stage").toString(), QStringLiteral("Final"));
        QCOMPARE(Application::kMajorVersion, 3);
        QCOMPARE(Application::kMinorVersion, 0);
        QCOMPARE(Application::kStageCode, 3);
        // The program must not quit when its last window closes. Closing the Control window ends
        // it by other means, as tst_window_accessors checks.
        QVERIFY(!QApplication::quitOnLastWindowClosed());
        QVERIFY(!QApplication::windowIcon().isNull());
    }

    void onlyTheAboutWindowAtStart() {
        // Holds because main runs only EarlyStartup, and the cleanup after applicationObject
        // deletes any window it may have left.
        QCOMPARE(testing::ProgramWindows().size(), 0);
        ui::AboutWnd* about = Start();
        QVERIFY(about);
        QCOMPARE(testing::VisibleWindowNames(), QStringList{kAbout});
        for (QWidget* window : QApplication::topLevelWidgets()) {
            QVERIFY2(!qobject_cast<ui::ControlWnd*>(window), "Control window built at start");
            QVERIFY2(!qobject_cast<ui::DescriptionWnd*>(window), "description built at start");
        }
        // This is the timer that later hides the About window on its own, about four seconds after
        // start.
        QVERIFY(about->Timer1()->isActive());
    }

    // The four ways the About window steps aside; each ends with it hidden
    // and the Control window shown and active.
    void aboutWindowGivesWay_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("key press") << "key";
        QTest::newRow("click on the window") << "click";
        QTest::newRow("click on the emblem") << "click on picture";
        QTest::newRow("timer, after four seconds") << "timer";
    }

    void aboutWindowGivesWay() {
        QFETCH(QString, how);
        ui::AboutWnd* about = Start();
        QVERIFY(about);
        if (how == QLatin1String("key")) {
            QTest::keyClick(about, Qt::Key_Space);
        } else if (how == QLatin1String("click")) {
            QTest::mouseClick(about, Qt::LeftButton, {}, QPoint(10, 200));
        } else if (how == QLatin1String("click on picture")) {
            QTest::mouseClick(about->Canvas2(), Qt::LeftButton, {}, QPoint(89, 89));
        } else {
            // Nothing happens before the timer fires.
            QTest::qWait(500);
            QCOMPARE(testing::VisibleWindowNames(), QStringList{kAbout});
            // 500 ms have already passed, so the timer should fire about 3.5 s later. The 6000 ms
            // limit leaves room for a slow machine.
            QTRY_VERIFY_WITH_TIMEOUT(about->isHidden(), 6000);
        }
        QVERIFY(about->isHidden());
        QCOMPARE(ExistingAboutWindow(), about);  // hidden, not closed
        QCOMPARE(testing::VisibleWindowNames(), QStringList{kControl});
        // Giving way means the Control window is active as well as visible.
        QVERIFY(QTest::qWaitForWindowActive(ControlWindow(services_)));
    }

    void timerAfterEarlyDismissalBringsTheControlWindowToTheFront() {
        ui::AboutWnd* about = Start();
        // Return dismisses the About window early, but its timer keeps running.
        QTest::keyClick(about, Qt::Key_Return);
        ui::ControlWnd* control = ControlWindow(services_);
        ui::DescriptionWnd* description = DescriptionWindow(services_);
        ShowInFront(description);
        QVERIFY(QTest::qWaitForWindowActive(description));
        // The timer still fires once, four seconds after start.
        QVERIFY(about->Timer1()->isActive());
        // When the timer fires after an early dismissal, it raises the existing Control window
        // above the Description window.
        QTRY_VERIFY_WITH_TIMEOUT(!about->Timer1()->isActive(), 6000);
        QVERIFY(QTest::qWaitForWindowActive(control));
        QVERIFY(about->isHidden());
        // The timer raises the same Control window rather than building a second one.
        QCOMPARE(ControlWindow(services_), control);
    }

    void activatingTheControlWindowHidesTheAboutWindow() {
        ui::AboutWnd* about = Start();
        // Any key dismisses the About window, not only Space or Return.
        QTest::keyClick(about, Qt::Key_A);
        ui::ControlWnd* control = ControlWindow(services_);
        QVERIFY(QTest::qWaitForWindowActive(control));
        // The About window shown again, as its menu command does.
        ShowInFront(about);
        QVERIFY(QTest::qWaitForWindowActive(about));
        QVERIFY(about->isVisible());
        ShowInFront(control);
        QVERIFY(QTest::qWaitForWindowActive(control));
        // Activating the Control window hides the About window again, even though it was shown on
        // purpose.
        QVERIFY(about->isHidden());
        QCOMPARE(ExistingAboutWindow(), about);
    }

    void theAboutWindowShownAgainStays() {
        ui::AboutWnd* about = Start();
        QTest::keyClick(about, Qt::Key_Escape);
        // Escape hides the About window at once, with no wait in between.
        QVERIFY(about->isHidden());
        // The timer ran once and is not restarted by showing the window.
        about->Timer1()->stop();
        about->show();
        QVERIFY(!about->Timer1()->isActive());
        // The accessor hands back the same About window that was hidden and shown again, not a new
        // one.
        QCOMPARE(AboutWindow(services_), about);
        QVERIFY(about->isVisible());
    }
};

int main(int argc, char** argv) {
    // EarlyStartup runs here, once, while LateStartup is left to Start() so that each test can
    // begin with no window at all.
    Startup startup(argc, argv);
    startup.EarlyStartup();
    testing::ModalWatchdog::Install();
    StartupTest test(startup);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_startup.moc"
