// The single-instance accessors: one window per class, the same one on every
// request while it is open, a fresh one after it was closed; closing the
// Control window ends the program with status 0.
#include <QApplication>
#include <QPointer>
#include <QTextEdit>
#include <QTimer>
#include <QtTest>

#include "UiTest.h"
#include "kelvara/ui/AboutWnd.h"
#include "kelvara/ui/ControlWnd.h"
#include "kelvara/ui/DescriptionWnd.h"
#include "kelvara/ui/WindowAccessors.h"

using namespace kelvara;

namespace {

// Counts the top-level widgets of the given class. Hidden windows are counted, and so are closed
// windows whose deletion is still pending.
template <typename Window>
int CountOf() {
    int count = 0;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        count += qobject_cast<Window*>(window) ? 1 : 0;
    }
    return count;
}

}  // namespace

class WindowAccessorsTest : public QObject {
    Q_OBJECT

  public:
    explicit WindowAccessorsTest(const kelvara::ui::WindowServices& services)
        : services_(services) {}

  private:
    const kelvara::ui::WindowServices services_;

  private slots:
    void init() { kelvara::testing::QuietAboutWindow(services_); }

    void cleanup() {
        KELVARA_VERIFY_NO_MODAL();
        testing::DeleteAllWindows();
    }

    // Each accessor called twice returns the same pointer, and exactly one widget of each class
    // exists.
    void sameWindowTwice() {
        ui::ControlWnd* control = ControlWindow(services_);
        ui::DescriptionWnd* description = DescriptionWindow(services_);
        ui::AboutWnd* about = AboutWindow(services_);
        QCOMPARE(ControlWindow(services_), control);
        QCOMPARE(DescriptionWindow(services_), description);
        QCOMPARE(AboutWindow(services_), about);
        QCOMPARE(CountOf<ui::ControlWnd>(), 1);
        QCOMPARE(CountOf<ui::DescriptionWnd>(), 1);
        QCOMPARE(CountOf<ui::AboutWnd>(), 1);
    }

    void windowsAreVisibleWhenBuilt() {
        QVERIFY(ControlWindow(services_)->isVisible());
        QVERIFY(DescriptionWindow(services_)->isVisible());
    }

    void freshDescriptionWindowAfterClose() {
        // The QPointer turns null once the window is deleted, which the test checks after the
        // posted deletions run.
        QPointer<ui::DescriptionWnd> first(DescriptionWindow(services_));
        first->DescribeFld2()->setPlainText(QStringLiteral("edited"));
        QVERIFY(first->close());
        // Even before the closed window is deleted, it is not handed out again.
        ui::DescriptionWnd* second = DescriptionWindow(services_);
        // The closed window is not reused, even though it still exists at this point.
        QVERIFY(second != first.data());
        QVERIFY(second->isVisible());
        // The new window starts from its initial text rather than keeping the "edited" text.
        QVERIFY(second->DescribeFld2()->toPlainText().startsWith(QStringLiteral("Kelvara\n")));
        // Processes pending deleteLater requests. The closed Description window is deleted here,
        // so first becomes null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(first.isNull());
        QCOMPARE(DescriptionWindow(services_), second);
        QCOMPARE(CountOf<ui::DescriptionWnd>(), 1);
    }

    void closingTheControlWindowEndsTheProgram() {
        QPointer<ui::ControlWnd> control(ControlWindow(services_));
        // Status 0 is the program's ending status once the Control window is closed.
        QCOMPARE(testing::StatusAfterClosing(control), 0);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(control.isNull());
        // A later request builds a new window.
        QVERIFY(ControlWindow(services_) != nullptr);
        QCOMPARE(CountOf<ui::ControlWnd>(), 1);
    }

    void closingTheControlWindowEndsTheProgramWithTheDescriptionOpen() {
        ui::ControlWnd* control = ControlWindow(services_);
        ui::DescriptionWnd* description = DescriptionWindow(services_);
        QVERIFY(description->isVisible());
        // An open Description window does not stop the program from ending with status 0.
        QCOMPARE(testing::StatusAfterClosing(control), 0);
    }

    void closingTheDescriptionWindowDoesNotEndTheProgram() {
        // Even as the last visible window.
        ui::DescriptionWnd* description = DescriptionWindow(services_);
        QCOMPARE(testing::VisibleWindowNames(),
                 QStringList{QStringLiteral("DescriptionWnd.DescriptionWnd")});
        // The result must be -1, not the 0 seen when the Control window closes.
        QCOMPARE(testing::StatusAfterClosing(description, 300), -1);
    }

    void showInFrontRestoresAMinimisedWindow() {
        ui::ControlWnd* control = ControlWindow(services_);
        control->showMinimized();
        QVERIFY(control->isMinimized());
        // ShowInFront restores the minimised window, as well as showing it and making it active.
        ShowInFront(control);
        QVERIFY(!control->isMinimized());
        QVERIFY(control->isVisible());
        QVERIFY(QTest::qWaitForWindowActive(control));
    }
};

int main(int argc, char** argv) {
    return kelvara::testing::RunUiTest<WindowAccessorsTest>(argc, argv);
}

#include "tst_window_accessors.moc"
