// The About window as built: frameless, fixed, centred, not modal, with its
// banner, emblem, notice line and one-shot timer.
#include <QApplication>
#include <QFontInfo>
#include <QLabel>
#include <QMenuBar>
#include <QScreen>
#include <QTimer>
#include <QtTest>

#include "UiTest.h"
#include "kelvara/report.h"
#include "kelvara/ui/AboutWnd.h"
#include "kelvara/ui/PictureCache.h"
#include "kelvara/ui/PictureCanvas.h"
#include "kelvara/ui/WindowAccessors.h"

using kelvara::ui::AboutWnd;
using kelvara::ui::PictureCanvas;

// Each test function gets the About window from the accessor in init, and every window is deleted
// in cleanup. Each check therefore sees a window freshly built by the accessor.
class AboutWindowTest : public QObject {
    Q_OBJECT

  public:
    explicit AboutWindowTest(const kelvara::ui::WindowServices& services) : services_(services) {}

  private:
    // Held by value, so the services stay valid after the constructor's argument is gone.
    const kelvara::ui::WindowServices services_;
    AboutWnd* window_ = nullptr;

  private slots:
    void init() {
        window_ = kelvara::AboutWindow(services_);
        // Waits until the window is exposed, so its geometry, visibility and timer are checked as
        // they are on screen.
        QVERIFY(QTest::qWaitForWindowExposed(window_));
    }

    void cleanup() {
        // Checked before the windows are deleted, so a modal window raised during this test fails
        // this test.
        KELVARA_VERIFY_NO_MODAL();
        kelvara::testing::DeleteAllWindows();
    }

    void windowSettings() {
        QCOMPARE(window_->objectName(), QStringLiteral("AboutWnd.AboutWnd"));
        QVERIFY(window_->isWindow());
        QVERIFY(window_->isVisible());
        QCOMPARE(window_->windowTitle(), QString());
        const Qt::WindowFlags flags = window_->windowFlags();
        // windowType keeps only the type bits of the flags; the hints are tested separately on the
        // full flags.
        QCOMPARE(window_->windowType(), Qt::Dialog);
        QVERIFY(flags.testFlag(Qt::FramelessWindowHint));
        for (const auto button : {Qt::WindowCloseButtonHint, Qt::WindowMinimizeButtonHint,
                                  Qt::WindowMaximizeButtonHint, Qt::WindowFullscreenButtonHint}) {
            QVERIFY(!flags.testFlag(button));
        }
        // Equal minimum and maximum sizes fix the window at 427 by 361, so the user cannot resize
        // it.
        QCOMPARE(window_->size(), QSize(427, 361));
        QCOMPARE(window_->minimumSize(), QSize(427, 361));
        QCOMPARE(window_->maximumSize(), QSize(427, 361));
        QVERIFY(window_->autoFillBackground());
        QCOMPARE(window_->palette().color(QPalette::Window), QColor(255, 255, 255));
        QVERIFY(!window_->findChild<QMenuBar*>());
    }

    void centredOnTheMainScreen() {
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        // The whole frame is compared with the screen's centre. One pixel of slack each way
        // absorbs QRect::center's integer rounding, for example with the odd width of 427.
        const QPoint offset = window_->frameGeometry().center() - screen.center();
        QVERIFY2(qAbs(offset.x()) <= 1 && qAbs(offset.y()) <= 1,
                 qPrintable(QStringLiteral("%1,%2").arg(offset.x()).arg(offset.y())));
    }

    void notModal() {
        QCOMPARE(window_->windowModality(), Qt::NonModal);
        QVERIFY(!window_->isModal());
        // While the About window is open, no modal widget of any kind is active.
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
    }

    // Expected geometry and index among the window's direct children. That index follows the child
    // list, which raise and lower reorder.
    void controls_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<int>("stackIndex");
        QTest::newRow("Canvas1") << "Canvas1" << QRect(24, 20, 379, 52) << 0;
        QTest::newRow("StaticText5") << "StaticText5" << QRect(2, 338, 422, 16) << 1;
        QTest::newRow("Canvas2") << "Canvas2" << QRect(124, 108, 178, 178) << 2;
    }

    void controls() {
        QFETCH(QString, name);
        QFETCH(QRect, geometry);
        QFETCH(int, stackIndex);
        auto* control = window_->findChild<QWidget*>(name, Qt::FindDirectChildrenOnly);
        QVERIFY(control);
        QCOMPARE(control->geometry(), geometry);
        QVERIFY(control->isVisible());
        QCOMPARE(control->focusPolicy(), Qt::NoFocus);
        QVERIFY(!control->accessibleName().isEmpty());
        const auto stack = window_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        // Exactly three direct widget children, so no other control sits in the window.
        QCOMPARE(stack.size(), 3);
        QCOMPARE(stack.indexOf(control), stackIndex);
    }

    void accessors() {
        QCOMPARE(window_->Canvas1()->objectName(), QStringLiteral("Canvas1"));
        QCOMPARE(window_->StaticText5()->objectName(), QStringLiteral("StaticText5"));
        QCOMPARE(window_->Canvas2()->objectName(), QStringLiteral("Canvas2"));
        QCOMPARE(window_->Timer1()->objectName(), QStringLiteral("Timer1"));
    }

    void noticeLine() {
        QLabel* notice = window_->StaticText5();
        QCOMPARE(notice->text(), QString::fromUtf8(kelvara::kNoticeLine.data(),
                                                   qsizetype(kelvara::kNoticeLine.size())));
        const QFont font = notice->font();
        QCOMPARE(font.family(), QStringLiteral("Times"));
        const qreal designSize =
            font.pointSizeF() * QGuiApplication::primaryScreen()->logicalDotsPerInchY() / 72.0;
        QVERIFY2(qAbs(designSize - 12.0) < 0.01, qPrintable(QString::number(designSize)));
        QVERIFY(!font.bold());
        QVERIFY(!font.italic());
        QVERIFY(!font.underline());
        // Only the horizontal alignment bits are compared; the vertical alignment is left free.
        QCOMPARE(notice->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
        QCOMPARE(notice->palette().color(QPalette::WindowText), QColor(0, 0, 128));
        QVERIFY(notice->autoFillBackground());
        QCOMPARE(notice->textInteractionFlags(), Qt::NoTextInteraction);
        QVERIFY(!notice->wordWrap());
    }

    void pictures() {
        // An equal cacheKey shows the canvas holds the pixmap the picture cache hands out, not one
        // loaded separately.
        QCOMPARE(window_->Canvas1()->Backdrop().cacheKey(),
                 kelvara::Kelvara(services_.pictures).cacheKey());
        QCOMPARE(window_->Canvas2()->Backdrop().cacheKey(),
                 kelvara::YesNoMedium(services_.pictures).cacheKey());
        for (PictureCanvas* canvas : {window_->Canvas1(), window_->Canvas2()}) {
            // Neither canvas paints a background of its own.
            QVERIFY(!canvas->autoFillBackground());
        }
    }

    void timerRunsOnceFromCreation() {
        QTimer* timer = window_->Timer1();
        QVERIFY(timer->isSingleShot());
        QCOMPARE(timer->interval(), 4000);
        QVERIFY(timer->isActive());
        // More than 3000 of the 4000 ms remain: the timer started when the window was created, and
        // init's wait for exposure must take under a second.
        QVERIFY(timer->remainingTime() > 3000);
    }

    void closingOnlyHides() {
        QPointer<AboutWnd> about(window_);
        // close returns false because the close event is refused; the window is hidden instead.
        QVERIFY(!window_->close());
        QVERIFY(window_->isHidden());
        // Any pending deleteLater would run here, so a QPointer that is still set shows the window
        // was not scheduled for deletion.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(about);
        // The accessor hands back the same object rather than building a new window.
        QCOMPARE(kelvara::AboutWindow(services_), about.data());
        QVERIFY(about->isHidden());  // the accessor does not show it again
    }
};

int main(int argc, char** argv) {
    // RunUiTest supplies the settings folder, the start-up and the watchdog. It picks the
    // constructor that takes the window services, since this test object has one.
    return kelvara::testing::RunUiTest<AboutWindowTest>(argc, argv);
}

#include "tst_about_window.moc"
