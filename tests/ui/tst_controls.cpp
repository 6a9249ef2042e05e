// The small control classes the windows are built from: the cell field's
// hooks, the picture canvas, the grid line, the picture cache, the design
// fonts and the edge anchors.
#include <QFontInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QScreen>
#include <QSignalSpy>
#include <QtTest>

#include "UiTest.h"
#include "kelvara/ui/CellField.h"
#include "kelvara/ui/DesignFont.h"
#include "kelvara/ui/EdgeAnchors.h"
#include "kelvara/ui/GridLine.h"
#include "kelvara/ui/PictureCache.h"
#include "kelvara/ui/PictureCanvas.h"

using namespace kelvara::ui;

namespace {

// Fills the whole pixmap red, then paints its top-left quarter blue; for 40x40 that is blue over
// pixels 0 to 19 on both axes and red elsewhere, so a test can tell which part landed where.
QPixmap TwoColourPicture(QSize size) {
    QPixmap picture(size);
    picture.fill(Qt::red);
    QPainter painter(&picture);
    painter.fillRect(QRect(QPoint(0, 0), size / 2), Qt::blue);
    return picture;
}

// A white backdrop with a child widget placed on it.
struct Stage {
    // Auto-filled with a white palette, so any pixel no child paints reads back as pure white.
    QWidget backdrop;
    Stage() {
        backdrop.resize(100, 100);
        backdrop.setAutoFillBackground(true);
        QPalette palette = backdrop.palette();
        palette.setColor(QPalette::Window, Qt::white);
        backdrop.setPalette(palette);
    }
    // grab() renders the backdrop and its children off screen; the point is scaled by the image's
    // device pixel ratio so logical coordinates hit the right pixel, e.g. (10, 10) reads image
    // pixel (20, 20) at ratio 2.
    QColor PixelAt(QPoint at) {
        const QImage image = backdrop.grab().toImage();
        return QColor(image.pixel(at * image.devicePixelRatio()));
    }
};

}  // namespace

class ControlsTest : public QObject {
    Q_OBJECT

  public:
    explicit ControlsTest(const kelvara::ui::WindowServices& services) : services_(services) {}

  private:
    const kelvara::ui::WindowServices services_;

  private slots:
    // Runs after every test function: a modal dialog left open fails the test, and all windows are
    // deleted so the next test starts without them.
    void cleanup() {
        KELVARA_VERIFY_NO_MODAL();
        kelvara::testing::DeleteAllWindows();
    }

    void cellFieldReportsPointerAndFocus() {
        QWidget window;
        auto* field = new CellField(&window);
        auto* other = new CellField(&window);
        // The second field sits 40 pixels lower so the two do not overlap and focus can move
        // between them.
        other->move(0, 40);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QSignalSpy entered(field, &CellField::mouseEntered);
        QSignalSpy exited(field, &CellField::mouseExited);
        QSignalSpy lost(field, &CellField::focusLost);

        // Enter and leave are sent straight to the field, so the spies count them at once without
        // waiting for the event loop.
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QCoreApplication::sendEvent(field, &enter);
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(field, &leave);
        QCOMPARE(entered.size(), 1);
        QCOMPARE(exited.size(), 1);

        // Focus changes go through the window system, so they are awaited with QTRY; focusLost
        // must stay at zero while the field only gains focus and fire once when the other field
        // takes it.
        field->setFocus();
        QTRY_VERIFY(field->hasFocus());
        QCOMPARE(lost.size(), 0);
        other->setFocus();
        QTRY_COMPARE(lost.size(), 1);
    }

    void cellFieldKeyDownFilterSeesEachKeyFirst() {
        CellField field;
        // A fresh field allows six characters and centres its text horizontally; the vertical
        // alignment is masked off and not checked.
        QCOMPARE(field.maxLength(), 6);
        QCOMPARE(field.alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
        QStringList seen;
        // The filter sees each key's text before the field does and consumes it by returning true:
        // for "1x2" it sees all three keys but only 1 and 2 are inserted.
        field.SetKeyDownFilter([&seen](const QString& key) {
            seen.append(key);
            return key == QLatin1String("x");  // consume x
        });
        QTest::keyClicks(&field, QStringLiteral("1x2"));
        QCOMPARE(seen, (QStringList{"1", "x", "2"}));
        QCOMPARE(field.text(), QStringLiteral("12"));
        // Without a filter every key reaches the field.
        field.SetKeyDownFilter(nullptr);
        QTest::keyClicks(&field, QStringLiteral("x"));
        QCOMPARE(field.text(), QStringLiteral("12x"));
    }

    // The 30x30 canvas at (10, 10) covers backdrop pixels 10 to 39; the picture's blue quarter
    // lands on 10 to 29 and its red part from 30, which would run on to 49 but is cut at the
    // canvas edge, so (41, 41) stays white.
    void canvasDrawsItsPictureAtTheTopLeftClipped() {
        Stage stage;
        auto* canvas = new PictureCanvas(&stage.backdrop);
        canvas->setGeometry(10, 10, 30, 30);
        canvas->SetBackdrop(TwoColourPicture(QSize(40, 40)));  // larger than the canvas
        QCOMPARE(stage.PixelAt({10, 10}), QColor(Qt::blue));
        QCOMPARE(stage.PixelAt({29, 29}), QColor(Qt::blue));
        QCOMPARE(stage.PixelAt({35, 35}), QColor(Qt::red));
        QCOMPARE(stage.PixelAt({39, 39}), QColor(Qt::red));
        QCOMPARE(stage.PixelAt({41, 41}), QColor(Qt::white));  // clipped
        QCOMPARE(stage.PixelAt({5, 5}), QColor(Qt::white));
    }

    void canvasWithoutPictureShowsWhatLiesBehind() {
        Stage stage;
        auto* canvas = new PictureCanvas(&stage.backdrop);
        canvas->setGeometry(10, 10, 30, 30);
        // A null pixmap leaves the canvas painting nothing, so the white backdrop shows through.
        canvas->SetBackdrop(QPixmap());
        QCOMPARE(stage.PixelAt({20, 20}), QColor(Qt::white));
        QCOMPARE(canvas->focusPolicy(), Qt::NoFocus);
    }

    void canvasPassesClicksOn() {
        Stage stage;
        auto* canvas = new PictureCanvas(&stage.backdrop);
        canvas->setGeometry(10, 10, 30, 30);
        stage.backdrop.show();
        QVERIFY(QTest::qWaitForWindowExposed(&stage.backdrop));
        QSignalSpy pressed(canvas, &PictureCanvas::mousePressed);
        // The press carries local position (3, 4) and window position (13, 14), matching the
        // canvas's offset of (10, 10); the signal reports the local one.
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(3, 4), QPointF(13, 14), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(canvas, &press);
        QCOMPARE(pressed.size(), 1);
        QCOMPARE(pressed.first().first().toPoint(), QPoint(3, 4));
        // The canvas leaves the event unaccepted, so Qt would pass the click on to the backdrop
        // behind it.
        QVERIFY(!press.isAccepted());
    }

    void gridLineExtent_data() {
        QTest::addColumn<QPoint>("from");
        QTest::addColumn<QPoint>("to");
        QTest::addColumn<QRect>("extent");
        // Extent starts at the smaller corner and spans the coordinate difference plus 2 on each
        // axis: 346 - 193 + 2 = 155 wide and 2 high, vertically 181 - 114 + 2 = 69; reversed ends
        // give the same rectangle and a single point a 2x2 one.
        QTest::newRow("horizontal")
            << QPoint(193, 114) << QPoint(346, 114) << QRect(193, 114, 155, 2);
        QTest::newRow("vertical") << QPoint(270, 114) << QPoint(270, 181) << QRect(270, 114, 2, 69);
        QTest::newRow("reversed") << QPoint(346, 114) << QPoint(193, 114)
                                  << QRect(193, 114, 155, 2);
        QTest::newRow("one point") << QPoint(5, 5) << QPoint(5, 5) << QRect(5, 5, 2, 2);
    }

    void gridLineExtent() {
        QFETCH(QPoint, from);
        QFETCH(QPoint, to);
        QFETCH(QRect, extent);
        QCOMPARE(GridLine::Extent(from, to), extent);
    }

    void gridLineDrawsItsColour() {
        Stage stage;
        // From (10, 20) to (60, 20) the line gets a 52x2 rectangle, so it paints pixels 10 to 61
        // across and 20 to 21 down in its grey, leaving column 62 and row 22 white.
        auto* line = new GridLine({10, 20}, {60, 20}, QColor(136, 136, 136), &stage.backdrop);
        QCOMPARE(line->geometry(), QRect(10, 20, 52, 2));
        QCOMPARE(stage.PixelAt({10, 20}), QColor(136, 136, 136));
        QCOMPARE(stage.PixelAt({61, 21}), QColor(136, 136, 136));
        QCOMPARE(stage.PixelAt({62, 21}), QColor(Qt::white));
        QCOMPARE(stage.PixelAt({30, 22}), QColor(Qt::white));
        QCOMPARE(line->focusPolicy(), Qt::NoFocus);
    }

    void pictureCacheReadsOnce() {
        PictureCache cache;
        const QPixmap first = cache.Picture(QStringLiteral("Kelvara.jpg"));
        QVERIFY2(!first.isNull(), "the banner is not among the resources");
        const QPixmap second = cache.Picture(QStringLiteral("Kelvara.jpg"));
        // Equal cache keys show both calls return the same pixmap data, and Reads stays at 1, so
        // the second request came from the cache.
        QCOMPARE(second.cacheKey(), first.cacheKey());
        QCOMPARE(cache.Reads(), 1);
        // The program's accessors read through the cache they are given.
        QCOMPARE(kelvara::Kelvara(cache).cacheKey(), first.cacheKey());
        QCOMPARE(cache.Reads(), 1);
        QCOMPARE(kelvara::Kelvara(services_.pictures).cacheKey(),
                 kelvara::Kelvara(services_.pictures).cacheKey());
    }

    void pictureCacheRetriesAMissingPictureSilently() {
        // Any warning at all fails this test, so a missing picture must show only as a null
        // pixmap.
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
        PictureCache cache;
        QVERIFY(cache.Picture(QStringLiteral("NoSuchPicture.png")).isNull());
        QVERIFY(cache.Picture(QStringLiteral("NoSuchPicture.png")).isNull());
        // A null result is not kept: each request for the missing file reads again, so two
        // requests count two reads.
        QCOMPARE(cache.Reads(), 2);
    }

    void pictureAccessorsFindTheirFiles_data() {
        QTest::addColumn<QString>("file");
        QTest::newRow("Kelvara") << "Kelvara.jpg";
        QTest::newRow("Question36") << "Question36.jpg";
        QTest::newRow("YesNoMedium") << "YesNoMedium.png";
    }

    void pictureAccessorsFindTheirFiles() {
        QFETCH(QString, file);
        // The resource must exist under the path ResourcePath builds; the file name is the failure
        // message.
        QVERIFY2(QFile::exists(PictureCache::ResourcePath(file)), qPrintable(file));
        const QPixmap fromAccessor =
            file == QLatin1String("Kelvara.jpg")      ? kelvara::Kelvara(services_.pictures)
            : file == QLatin1String("Question36.jpg") ? kelvara::Question36(services_.pictures)
                                                      : kelvara::YesNoMedium(services_.pictures);
        // Compared as images, since separately loaded pixmaps have different cache keys yet must
        // hold the same pixels.
        QCOMPARE(fromAccessor.toImage(), QPixmap(PictureCache::ResourcePath(file)).toImage());
    }

    void designFont_data() {
        QTest::addColumn<int>("face");
        QTest::addColumn<qreal>("size");
        QTest::addColumn<bool>("bold");
        QTest::newRow("System 12") << int(FontFace::System) << 12.0 << false;
        QTest::newRow("System 14 bold") << int(FontFace::System) << 14.0 << true;
        QTest::newRow("Courier 10.5") << int(FontFace::Courier) << 10.5 << false;
        QTest::newRow("Times 12") << int(FontFace::Times) << 12.0 << false;
    }

    // One design point is one layout pixel: the font's pixel height on the
    // screen is its design size.
    void designFont() {
        QFETCH(int, face);
        QFETCH(qreal, size);
        QFETCH(bool, bold);
        // For example at 96 logical dots per inch a design size of 12 needs a point size of 12 *
        // 72 / 96 = 9.
        const QFont font = DesignFont(FontFace(face), size, bold);
        const qreal dpi = QGuiApplication::primaryScreen()->logicalDotsPerInchY();
        QVERIFY(qAbs(font.pointSizeF() * dpi / 72.0 - size) < 1e-9);
        QVERIFY(qAbs(DesignSizeOf(font) - size) < 1e-9);
        QCOMPARE(font.bold(), bold);
        QCOMPARE(font.family(), FaceFamily(FontFace(face)));
        // The matched font may be one pixel off the design size, since QFontInfo reports a whole
        // pixel size.
        QVERIFY(qAbs(QFontInfo(font).pixelSize() - size) <= 1.0);
        // The Courier face must resolve to a fixed-pitch font.
        if (FontFace(face) == FontFace::Courier) {
            QVERIFY(QFontInfo(font).fixedPitch());
        }
    }

    void condensedToFit() {
        const QFont font = DesignFont(FontFace::System, 14, true);
        const QString text = QStringLiteral("Disorder");
        // The natural width of "Disorder" in bold System 14 sets both cases: one pixel beyond it
        // leaves the font unchanged, and 90 percent of it, truncated, forces condensing.
        const qreal natural = QFontMetricsF(font).horizontalAdvance(text);
        // Room enough: unchanged.
        QCOMPARE(CondensedToFit(font, text, int(natural) + 1), font);
        // Too narrow: condensed until it fits, same family, size and weight.
        const int narrow = int(natural * 0.9);
        const QFont condensed = CondensedToFit(font, text, narrow);
        // The condensed text must fit while family, point size and weight stay those of the
        // original, so the narrowing comes from some other property of the font.
        QVERIFY(QFontMetricsF(condensed).horizontalAdvance(text) <= narrow);
        QCOMPARE(condensed.family(), font.family());
        QCOMPARE(condensed.pointSizeF(), font.pointSizeF());
        QCOMPARE(condensed.bold(), true);
    }

    void edgeAnchorsKeepTheDistancesToAllFourEdges() {
        QWidget container;
        container.resize(500, 640);
        auto* child = new QWidget(&container);
        // The child overhangs the top and left by one pixel, ends one pixel short of the right
        // edge and meets the bottom edge; Anchor records these distances against the 500x640
        // design size and leaves the child where it is.
        child->setGeometry(-1, -1, 500, 641);
        EdgeAnchors anchors(&container, QSize(500, 640));
        anchors.Anchor(child);
        QCOMPARE(child->geometry(), QRect(-1, -1, 500, 641));
        container.resize(200, 100);
        // The resize is delivered before Apply runs by hand; keeping the same distances, 200x100
        // gives width 200 + 1 - 1 = 200 and height 100 + 1 - 0 = 101.
        QCoreApplication::sendPostedEvents();
        anchors.Apply();
        QCOMPARE(child->geometry(), QRect(-1, -1, 200, 101));
        container.show();
        QVERIFY(QTest::qWaitForWindowExposed(&container));
        // Once the container is shown, a resize alone moves the child with no call to Apply, hence
        // the wait.
        container.resize(300, 400);
        QTRY_COMPARE(child->geometry(), QRect(-1, -1, 300, 401));
    }
};

int main(int argc, char** argv) {
    return kelvara::testing::RunUiTest<ControlsTest>(argc, argv);
}

#include "tst_controls.moc"
