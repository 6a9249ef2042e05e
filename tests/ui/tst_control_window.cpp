// The Control window as built: its frame, every control of its layout table,
// the grid lines, the tab order and the stacking order.
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTextEdit>
#include <QTimer>
#include <QtTest>

#include "UiTest.h"
#include "kelvara/ui/AboutWnd.h"
#include "kelvara/ui/CellField.h"
#include "kelvara/ui/ControlWnd.h"
#include "kelvara/ui/GridLine.h"
#include "kelvara/ui/PictureCache.h"
#include "kelvara/ui/PictureCanvas.h"
#include "kelvara/ui/WindowAccessors.h"

using kelvara::ui::CellField;
using kelvara::ui::ControlWnd;
using kelvara::ui::GridLine;
using kelvara::ui::PictureCanvas;

namespace {

// The layout table, in creation order.
struct Row {
    // The objectName looked up among the central widget's direct children; it also names the data
    // row.
    const char* name;
    // The exact class name from the meta-object, namespace included, so a subclass fails.
    const char* kind;
    // Position and size within the central widget.
    QRect geometry;
    const char* face;  // "System", "Courier" or "" (no text)
    // Design size in layout pixels, 72 per inch, compared with DesignSize to within 0.01.
    qreal size;
    bool bold;
    QColor colour;  // invalid: the platform's
    int alignment;  // horizontal alignment, or -1 for the platform's
    // The expected isVisibleTo result for the window: the four hint labels start hidden.
    bool visible;
    // The expected text; nullptr asks only for some non-empty text.
    const char* text;
};

// Text colours for the cell fields, the totals and the hint labels, as the table uses them.
const QColor kCell{24, 34, 205};
const QColor kTotal{91, 135, 242};
const QColor kHint{255, 117, 24};
const QColor kBlack{0, 0, 0};
// An invalid colour leaves the row's text and background colours unchecked.
const QColor kNone;
// Short names for the horizontal alignment flags, which are compared after the vertical bits are
// masked off.
constexpr int kL = Qt::AlignLeft;
constexpr int kC = Qt::AlignHCenter;
constexpr int kR = Qt::AlignRight;

// Order matters: control() checks each row's index against the widget's stacking position among
// the central widget's children. The white lines Line7 to Line12 come after the grey ones, and the
// hint labels come after the captions they overlap.
const Row kLayout[] = {
    {"EditFlda",
     "kelvara::ui::CellField",
     {205, 122, 52, 18},
     "Courier",
     12,
     false,
     kCell,
     kC,
     true,
     ""},
    {"EditFldb",
     "kelvara::ui::CellField",
     {283, 122, 52, 18},
     "Courier",
     12,
     false,
     kCell,
     kC,
     true,
     ""},
    {"EditFldc",
     "kelvara::ui::CellField",
     {205, 156, 52, 18},
     "Courier",
     12,
     false,
     kCell,
     kC,
     true,
     ""},
    {"EditFldd",
     "kelvara::ui::CellField",
     {283, 156, 52, 18},
     "Courier",
     12,
     false,
     kCell,
     kC,
     true,
     ""},
    {"Line1", "kelvara::ui::GridLine", {193, 114, 155, 2}, "", 0, false, kNone, -1, true, ""},
    {"Line2", "kelvara::ui::GridLine", {193, 182, 155, 2}, "", 0, false, kNone, -1, true, ""},
    {"Line4", "kelvara::ui::GridLine", {193, 114, 2, 69}, "", 0, false, kNone, -1, true, ""},
    {"Line3", "kelvara::ui::GridLine", {347, 114, 2, 69}, "", 0, false, kNone, -1, true, ""},
    {"Line5", "kelvara::ui::GridLine", {270, 114, 2, 69}, "", 0, false, kNone, -1, true, ""},
    {"Line6", "kelvara::ui::GridLine", {193, 148, 155, 2}, "", 0, false, kNone, -1, true, ""},
    {"ClearBtn", "QPushButton", {388, 598, 70, 22}, "System", 12, false, kNone, -1, true, "Clear"},
    {"CalculateBtn",
     "QPushButton",
     {40, 598, 80, 22},
     "System",
     12,
     false,
     kNone,
     -1,
     true,
     "Calculate"},
    {"Line7", "kelvara::ui::GridLine", {193, 181, 154, 2}, "", 0, false, kNone, -1, true, ""},
    {"Line8", "kelvara::ui::GridLine", {346, 114, 2, 69}, "", 0, false, kNone, -1, true, ""},
    {"Line9", "kelvara::ui::GridLine", {192, 114, 2, 69}, "", 0, false, kNone, -1, true, ""},
    {"Line10", "kelvara::ui::GridLine", {193, 113, 155, 2}, "", 0, false, kNone, -1, true, ""},
    {"Line11", "kelvara::ui::GridLine", {194, 147, 153, 2}, "", 0, false, kNone, -1, true, ""},
    {"Line12", "kelvara::ui::GridLine", {269, 114, 2, 69}, "", 0, false, kNone, -1, true, ""},
    {"ResultsFld", "QTextEdit", {40, 213, 420, 365}, "Courier", 10.5, false, kBlack, -1, true, ""},
    {"Canvas1", "kelvara::ui::PictureCanvas", {66, 5, 374, 46}, "", 0, false, kNone, -1, true, ""},
    {"Row1", "QLabel", {351, 122, 40, 18}, "Courier", 10, false, kTotal, kR, true, ""},
    {"Row2", "QLabel", {351, 156, 40, 18}, "Courier", 10, false, kTotal, kR, true, ""},
    {"Column1", "QLabel", {210, 181, 40, 18}, "Courier", 10, false, kTotal, kC, true, ""},
    {"Column2", "QLabel", {290, 180, 40, 18}, "Courier", 10, false, kTotal, kC, true, ""},
    {"Total1", "QLabel", {350, 180, 40, 18}, "Courier", 10, false, kTotal, kR, true, ""},
    {"PrintBtn", "QPushButton", {213, 598, 70, 22}, "System", 12, false, kNone, -1, true, "Print"},
    {"DisorderTxt", "QLabel", {239, 68, 66, 20}, "System", 14, true, kBlack, kL, true, "Disorder"},
    {"PresentTxt", "QLabel", {205, 96, 54, 19}, "System", 12, false, kBlack, kL, true, "Present"},
    {"AbsentTxt", "QLabel", {288, 95, 49, 20}, "System", 12, false, kBlack, kL, true, "Absent"},
    {"TestTxt", "QLabel", {78, 137, 34, 19}, "System", 14, true, kBlack, kL, true, "Test"},
    {"PositiveTxt",
     "QLabel",
     {130, 122, 54, 20},
     "System",
     12,
     false,
     kBlack,
     kL,
     true,
     "Positive"},
    {"NegativeTxt",
     "QLabel",
     {124, 155, 62, 20},
     "System",
     12,
     false,
     kBlack,
     kL,
     true,
     "Negative"},
    {"Canvas2",
     "kelvara::ui::PictureCanvas",
     {445, 182, 19, 30},
     "",
     0,
     false,
     kNone,
     -1,
     true,
     ""},
    {"TPtext",
     "QLabel",
     {198, 86, 100, 16},
     "System",
     11,
     false,
     kHint,
     kL,
     false,
     "True positive"},
    {"TNtext",
     "QLabel",
     {274, 189, 100, 16},
     "System",
     11,
     false,
     kHint,
     kL,
     false,
     "True negative"},
    {"FNtext",
     "QLabel",
     {192, 189, 100, 16},
     "System",
     11,
     false,
     kHint,
     kL,
     false,
     "False negative"},
    {"FPtext",
     "QLabel",
     {274, 86, 100, 16},
     "System",
     11,
     false,
     kHint,
     kL,
     false,
     "False positive"},
    {"cText",
     "QLabel",
     {66, 36, 350, 20},
     "System",
     9,
     false,
     QColor(0, 0, 255),
     kC,
     true,
     nullptr},
};

// "System" stands for the platform's general system font family; any other face must match its
// family name as written.
QString ExpectedFamily(const QString& face) {
    if (face == QLatin1String("System")) {
        return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    }
    return face;
}

// The size in layout pixels (72 per inch) of a font given in screen points.
qreal DesignSize(const QFont& font) {
    // For example, at 96 logical dots per inch a 9-point font is 9 × 96 / 72 = 12 layout pixels;
    // the primary screen's DPI is used.
    return font.pointSizeF() * QGuiApplication::primaryScreen()->logicalDotsPerInchY() / 72.0;
}

QString TextOf(QWidget* widget) {
    // Line edits, buttons, labels and text areas give their text; other kinds, such as lines and
    // canvases, give an empty string to match their "" rows.
    if (auto* field = qobject_cast<QLineEdit*>(widget)) {
        return field->text();
    }
    if (auto* button = qobject_cast<QPushButton*>(widget)) {
        return button->text();
    }
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        return label->text();
    }
    if (auto* area = qobject_cast<QTextEdit*>(widget)) {
        return area->toPlainText();
    }
    return QString();
}

QColor TextColourOf(QWidget* widget) {
    // Editors draw their text with the Text role on a Base background, other widgets with
    // WindowText on Window; BackgroundOf makes the same split.
    const bool editor = qobject_cast<QLineEdit*>(widget) || qobject_cast<QTextEdit*>(widget);
    return widget->palette().color(editor ? QPalette::Text : QPalette::WindowText);
}

QColor BackgroundOf(QWidget* widget) {
    const bool editor = qobject_cast<QLineEdit*>(widget) || qobject_cast<QTextEdit*>(widget);
    return widget->palette().color(editor ? QPalette::Base : QPalette::Window);
}

// -1 for widgets whose alignment is not read here, matching the table's -1 for buttons, lines,
// canvases and the results area.
int HorizontalAlignmentOf(QWidget* widget) {
    if (auto* field = qobject_cast<QLineEdit*>(widget)) {
        return int(field->alignment() & Qt::AlignHorizontal_Mask);
    }
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        return int(label->alignment() & Qt::AlignHorizontal_Mask);
    }
    return -1;
}

}  // namespace

// A new window is made for each test function by OpenWindow in init; only tests that send keys
// activate it.
class ControlWindowTest : public QObject {
    Q_OBJECT

  public:
    explicit ControlWindowTest(const kelvara::ui::WindowServices& services) : services_(services) {}

  private:
    const kelvara::ui::WindowServices services_;
    ControlWnd* window_ = nullptr;

    // The window as start-up leaves it: the About window exists (hidden here,
    // its timer stopped) and the Control window was requested.
    ControlWnd* OpenWindow() {
        kelvara::testing::QuietAboutWindow(services_);
        return kelvara::ControlWindow(services_);
    }

  private slots:
    void init() {
        window_ = OpenWindow();
        // Exposure is enough for geometry, fonts and grabs; tests that send keys call
        // ShowInFrontAndWait.
        QVERIFY(QTest::qWaitForWindowExposed(window_));
    }

    void cleanup() {
        KELVARA_VERIFY_NO_MODAL();
        kelvara::testing::DeleteAllWindows();
    }

    void windowSettings() {
        QCOMPARE(window_->windowTitle(), QStringLiteral("Control"));
        QCOMPARE(window_->objectName(), QStringLiteral("ControlWnd.ControlWnd"));
        QWidget* content = window_->centralWidget();
        QCOMPARE(content->size(), QSize(500, 640));
        // The menu bar sits above the content and adds its height.
        const QSize bar(0, window_->menuWidget() ? window_->menuWidget()->height() : 0);
        QVERIFY(bar.height() > 0);
        QCOMPARE(window_->size(), QSize(500, 640) + bar);
        // Fixed: no resizing, and the flags offer minimise and close only.
        QCOMPARE(window_->minimumSize(), window_->maximumSize());
        const Qt::WindowFlags flags = window_->windowFlags();
        QVERIFY(flags.testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowFullscreenButtonHint));
        // The content fills its own background, in white.
        QVERIFY(content->autoFillBackground());
        QCOMPARE(content->palette().color(QPalette::Window), QColor(255, 255, 255));
        // Closing the window deletes it.
        QVERIFY(window_->testAttribute(Qt::WA_DeleteOnClose));
        // The request to grow is ignored; the size stays the content plus the bar.
        window_->resize(700, 800);
        QCOMPARE(window_->size(), QSize(500, 640) + bar);
    }

    void control_data() {
        QTest::addColumn<int>("index");
        // One data row per table entry, named after its control and carrying its index.
        for (int i = 0; i < int(std::size(kLayout)); ++i) {
            QTest::newRow(kLayout[i].name) << i;
        }
    }

    void control() {
        QFETCH(int, index);
        const Row& row = kLayout[index];
        QWidget* content = window_->centralWidget();
        // Only direct children of the central widget are searched, so a control nested inside
        // another widget is not found.
        auto* widget =
            content->findChild<QWidget*>(QLatin1String(row.name), Qt::FindDirectChildrenOnly);
        QVERIFY(widget);

        QCOMPARE(QString::fromLatin1(widget->metaObject()->className()),
                 QString::fromLatin1(row.kind));
        QCOMPARE(widget->geometry(), row.geometry);
        // isVisibleTo judges against the window, so the hint labels read as hidden even though the
        // window is shown.
        QCOMPARE(widget->isVisibleTo(window_), row.visible);
        // Only non-emptiness is checked here; accessors() checks that the names all differ.
        QVERIFY(!widget->accessibleName().isEmpty());

        // Creation order is stacking order: the index among the content's
        // child widgets, from bottom to top.
        QList<QWidget*> stack = content->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        // A control created out of order, or raised or lowered later, shows up here with the wrong
        // index.
        QCOMPARE(stack.indexOf(widget), index);

        if (row.text) {
            QCOMPARE(TextOf(widget), QString::fromUtf8(row.text));
        } else {
            // cText has no fixed text in the table; it only has to show something.
            QVERIFY(!TextOf(widget).isEmpty());
        }

        // An empty face, as for the lines and canvases, skips the font checks.
        if (*row.face) {
            const QFont font = widget->font();
            QCOMPARE(font.family(), ExpectedFamily(QString::fromLatin1(row.face)));
            // The failure message shows the size found.
            QVERIFY2(qAbs(DesignSize(font) - row.size) < 0.01,
                     qPrintable(QString::number(DesignSize(font))));
            QCOMPARE(font.bold(), row.bold);
            QVERIFY(!font.italic());
            QVERIFY(!font.underline());
            if (QLatin1String(row.face) == QLatin1String("Courier")) {
                // QFontInfo reports the face actually matched; it must be fixed-pitch, and its
                // family is printed on failure.
                QVERIFY2(QFontInfo(font).fixedPitch(), qPrintable(QFontInfo(font).family()));
            }
        }
        // Colours are checked only where the row names one, and those widgets must also have a
        // white background.
        if (row.colour.isValid()) {
            QCOMPARE(TextColourOf(widget), row.colour);
            QCOMPARE(BackgroundOf(widget), QColor(255, 255, 255));
        }
        QCOMPARE(HorizontalAlignmentOf(widget), row.alignment);

        if (auto* label = qobject_cast<QLabel*>(widget)) {
            QVERIFY(label->autoFillBackground());  // opaque
            // Captions, totals and hints cannot be selected or edited.
            QCOMPARE(label->textInteractionFlags(), Qt::NoTextInteraction);
            QVERIFY(!label->wordWrap());
            // The face in use draws every caption within its fixed width.
            QVERIFY2(
                QFontMetricsF(label->font()).horizontalAdvance(label->text()) <= label->width(),
                row.name);
        }
        // Only edits, text areas and push buttons take focus by Tab; labels, lines and canvases
        // never do.
        const bool takesFocus = qobject_cast<QLineEdit*>(widget) ||
                                qobject_cast<QTextEdit*>(widget) ||
                                qobject_cast<QPushButton*>(widget);
        QCOMPARE(bool(widget->focusPolicy() & Qt::TabFocus), takesFocus);
    }

    void accessors() {
        // Each accessor returns the control of its name.
        const QList<QPair<const char*, QWidget*>> controls = {
            {"EditFlda", window_->EditFlda()},
            {"EditFldb", window_->EditFldb()},
            {"EditFldc", window_->EditFldc()},
            {"EditFldd", window_->EditFldd()},
            {"Line1", window_->Line1()},
            {"Line2", window_->Line2()},
            {"Line4", window_->Line4()},
            {"Line3", window_->Line3()},
            {"Line5", window_->Line5()},
            {"Line6", window_->Line6()},
            {"ClearBtn", window_->ClearBtn()},
            {"CalculateBtn", window_->CalculateBtn()},
            {"Line7", window_->Line7()},
            {"Line8", window_->Line8()},
            {"Line9", window_->Line9()},
            {"Line10", window_->Line10()},
            {"Line11", window_->Line11()},
            {"Line12", window_->Line12()},
            {"ResultsFld", window_->ResultsFld()},
            {"Canvas1", window_->Canvas1()},
            {"Row1", window_->Row1()},
            {"Row2", window_->Row2()},
            {"Column1", window_->Column1()},
            {"Column2", window_->Column2()},
            {"Total1", window_->Total1()},
            {"PrintBtn", window_->PrintBtn()},
            {"DisorderTxt", window_->DisorderTxt()},
            {"PresentTxt", window_->PresentTxt()},
            {"AbsentTxt", window_->AbsentTxt()},
            {"TestTxt", window_->TestTxt()},
            {"PositiveTxt", window_->PositiveTxt()},
            {"NegativeTxt", window_->NegativeTxt()},
            {"Canvas2", window_->Canvas2()},
            {"TPtext", window_->TPtext()},
            {"TNtext", window_->TNtext()},
            {"FNtext", window_->FNtext()},
            {"FPtext", window_->FPtext()},
            {"cText", window_->cText()},
        };
        // The accessor list, the table and the central widget's direct children all have the same
        // size, so no control lacks a row.
        QCOMPARE(controls.size(), qsizetype(std::size(kLayout)));
        QCOMPARE(
            window_->centralWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).size(),
            qsizetype(std::size(kLayout)));
        QSet<QString> accessibleNames;
        for (const auto& [name, widget] : controls) {
            QVERIFY2(widget, name);
            QCOMPARE(widget->objectName(), QString::fromLatin1(name));
            accessibleNames.insert(widget->accessibleName());
        }
        QCOMPARE(accessibleNames.size(), controls.size());  // each says what it is
    }

    void gridLine_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QPoint>("from");
        QTest::addColumn<QPoint>("to");
        QTest::addColumn<QColor>("colour");
        // Grey lines form the outer frame and the dividers; each white line lies one pixel outside
        // its grey partner, e.g. Line10 at y 113 against Line1 at y 114.
        const QColor grey(136, 136, 136);
        const QColor white(255, 255, 255);
        QTest::newRow("Line1") << "Line1" << QPoint(193, 114) << QPoint(346, 114) << grey;
        QTest::newRow("Line2") << "Line2" << QPoint(193, 182) << QPoint(346, 182) << grey;
        QTest::newRow("Line4") << "Line4" << QPoint(193, 114) << QPoint(193, 181) << grey;
        QTest::newRow("Line3") << "Line3" << QPoint(347, 114) << QPoint(347, 181) << grey;
        QTest::newRow("Line5") << "Line5" << QPoint(270, 114) << QPoint(270, 181) << grey;
        QTest::newRow("Line6") << "Line6" << QPoint(193, 148) << QPoint(346, 148) << grey;
        // Line7 lies one pixel above Line2 (181 against 182) and ends one pixel short on the
        // right.
        QTest::newRow("Line7") << "Line7" << QPoint(193, 181) << QPoint(345, 181) << white;
        QTest::newRow("Line8") << "Line8" << QPoint(346, 114) << QPoint(346, 181) << white;
        QTest::newRow("Line9") << "Line9" << QPoint(192, 114) << QPoint(192, 181) << white;
        QTest::newRow("Line10") << "Line10" << QPoint(193, 113) << QPoint(346, 113) << white;
        QTest::newRow("Line11") << "Line11" << QPoint(194, 147) << QPoint(345, 147) << white;
        QTest::newRow("Line12") << "Line12" << QPoint(269, 114) << QPoint(269, 181) << white;
    }

    void gridLine() {
        QFETCH(QString, name);
        QFETCH(QPoint, from);
        QFETCH(QPoint, to);
        QFETCH(QColor, colour);
        auto* line = window_->centralWidget()->findChild<GridLine*>(name);
        QVERIFY(line);
        QCOMPARE(line->From(), from);
        QCOMPARE(line->To(), to);
        QCOMPARE(line->Colour(), colour);
        QCOMPARE(GridLine::kThickness, 2);
        // The box spans the endpoints plus the thickness: Line1, from x 193 to 346, is 346 - 193 +
        // 2 = 155 wide and 2 high, the table's {193, 114, 155, 2}.
        QCOMPARE(line->geometry(), GridLine::Extent(from, to));
    }

    // What the grid looks like: each white line covers the outer half of a
    // grey one, so one grey pixel of each line shows.
    void gridPixels_data() {
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<QColor>("colour");
        const QColor grey(136, 136, 136);
        const QColor white(255, 255, 255);
        // Each pair probes the outer pixel, which the white line covers, and the next pixel
        // inward, where grey shows.
        QTest::newRow("top edge, covered") << QPoint(230, 114) << white;
        QTest::newRow("top edge, shown") << QPoint(230, 115) << grey;
        QTest::newRow("left edge, covered") << QPoint(193, 130) << white;
        QTest::newRow("left edge, shown") << QPoint(194, 130) << grey;
        QTest::newRow("right edge, covered") << QPoint(347, 130) << white;
        QTest::newRow("right edge, shown") << QPoint(348, 130) << grey;
        QTest::newRow("column divider, covered") << QPoint(270, 130) << white;
        QTest::newRow("column divider, shown") << QPoint(271, 130) << grey;
        QTest::newRow("row divider, covered") << QPoint(230, 148) << white;
        QTest::newRow("row divider, shown") << QPoint(230, 149) << grey;
        QTest::newRow("bottom edge, covered") << QPoint(200, 182) << white;
        QTest::newRow("bottom edge, shown") << QPoint(200, 183) << grey;
        // Inside a's square, the content's white background shows.
        QTest::newRow("inside cell a's square") << QPoint(198, 130) << white;
    }

    void gridPixels() {
        QFETCH(QPoint, at);
        QFETCH(QColor, colour);
        // The grab is taken at the device pixel ratio: at a ratio of 2, the point (230, 114) reads
        // image pixel (460, 228).
        const QImage image = window_->centralWidget()->grab().toImage();
        QCOMPARE(QColor(image.pixel(at * image.devicePixelRatio())), colour);
    }

    void tabOrder() {
        // Tab key events need the window to be active.
        ShowInFrontAndWait();
        // Eight Tabs from a visit seven controls and wrap back to a; the labels, lines and
        // canvases are skipped.
        const QStringList expected = {"EditFldb",     "EditFldc",   "EditFldd", "ClearBtn",
                                      "CalculateBtn", "ResultsFld", "PrintBtn", "EditFlda"};
        window_->EditFlda()->setFocus(Qt::OtherFocusReason);
        QCOMPARE(window_->focusWidget(), window_->EditFlda());
        QStringList visited;
        for (int i = 0; i < expected.size(); ++i) {
            QTest::keyClick(window_->focusWidget(), Qt::Key_Tab);
            visited.append(window_->focusWidget()->objectName());
        }
        QCOMPARE(visited, expected);
        // Tab moves the focus; it never enters a tab character.
        QCOMPARE(window_->EditFlda()->text(), QString());
        // The results area passes Tab on (tabChangesFocus) instead of inserting it.
        QCOMPARE(window_->ResultsFld()->toPlainText(), QString());
    }

    void cellFieldSettings() {
        for (CellField* field :
             {window_->EditFlda(), window_->EditFldb(), window_->EditFldc(), window_->EditFldd()}) {
            // maxLength 6 limits each cell to six characters.
            QCOMPARE(field->maxLength(), 6);
            QVERIFY(field->hasFrame());
            QVERIFY(!field->isReadOnly());
            QVERIFY(field->text().isEmpty());
        }
        // Typing needs the active window.
        ShowInFrontAndWait();
        window_->EditFlda()->setFocus();
        QTest::keyClicks(window_->EditFlda(), QStringLiteral("1234567"));
        // The seventh character is dropped.
        QCOMPARE(window_->EditFlda()->text(), QStringLiteral("123456"));
    }

    void resultsFieldSettings() {
        QTextEdit* results = window_->ResultsFld();
        // Rich text is accepted and the area stays editable, so the user may type in it.
        QVERIFY(results->acceptRichText());
        QVERIFY(!results->isReadOnly());
        QVERIFY(results->tabChangesFocus());
        // With no horizontal bar, each report line must fit the width, which reportLinesFitTheArea
        // checks.
        QCOMPARE(results->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QVERIFY(results->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff);
        QVERIFY(results->frameShape() != QFrame::NoFrame);
        QVERIFY(results->toPlainText().isEmpty());
    }

    void buttons() {
        for (QPushButton* button :
             {window_->ClearBtn(), window_->CalculateBtn(), window_->PrintBtn()}) {
            // A QPushButton presses itself on Return only when it is auto-default or default;
            // returnOnAFocusedButtonPressesIt relies on this.
            QVERIFY2(button->autoDefault() || button->isDefault(), qPrintable(button->text()));
        }
    }

    void canvases() {
        // The canvases show the cached pictures (whatever the artwork is) and
        // take no focus.
        QCOMPARE(window_->Canvas1()->Backdrop().cacheKey(),
                 kelvara::Kelvara(services_.pictures).cacheKey());
        // Equal cache keys mean each canvas holds the same pixel data the cache gives, whatever
        // its content.
        QCOMPARE(window_->Canvas2()->Backdrop().cacheKey(),
                 kelvara::Question36(services_.pictures).cacheKey());
        for (PictureCanvas* canvas : {window_->Canvas1(), window_->Canvas2()}) {
            QCOMPARE(canvas->focusPolicy(), Qt::NoFocus);
            // Canvases do not fill their background before drawing.
            QVERIFY(!canvas->autoFillBackground());
        }
    }

    void hintLabelsCoverWhatLiesUnder() {
        // A shown hint label is drawn above the caption it overlaps.
        QLabel* hint = window_->TPtext();
        hint->show();
        const QImage image = window_->centralWidget()->grab().toImage();
        // y 101 lies in both TPtext (rows 86 to 101) and PresentTxt (rows 96 to 114), at the
        // caption's centre column.
        const QPoint insidePresentOnly(window_->PresentTxt()->geometry().center().x(), 101);
        QVERIFY(hint->geometry().contains(insidePresentOnly));
        QImage hintAlone = hint->grab().toImage();
        const QPoint local = insidePresentOnly - hint->pos();
        // The window's pixel there equals the hint's own pixel, so what shows at that point comes
        // from the hint.
        QCOMPARE(image.pixel(insidePresentOnly * image.devicePixelRatio()),
                 hintAlone.pixel(local * hintAlone.devicePixelRatio()));
    }

  private:
    // Declared outside the slots, so QtTest does not run it as a test function.
    void ShowInFrontAndWait() {
        kelvara::ShowInFront(window_);
        QVERIFY(QTest::qWaitForWindowActive(window_));
    }
};

// As in the other test, the constructor takes WindowServices, so RunUiTest builds the test object
// and runs it.
int main(int argc, char** argv) {
    return kelvara::testing::RunUiTest<ControlWindowTest>(argc, argv);
}

#include "tst_control_window.moc"
