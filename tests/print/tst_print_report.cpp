// The Print command of the Control window: nothing to print, a cancelled
// dialog, and the printed page read back from its PDF with poppler: the grid
// and the report at their points, in their sizes, on exactly one page,
// whatever the printer's resolution, paper and margins.
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextEdit>
#include <QtTest>

#include <array>

#include "ExpectedReportPage.h"
#include "PdfReadBack.h"
#include "PrintRecorder.h"
#include "UiTest.h"
#include "kelvara/report.h"
#include "kelvara/ui/CellField.h"
#include "kelvara/ui/ControlWnd.h"
#include "kelvara/ui/DesignFont.h"
#include "kelvara/ui/PictureCanvas.h"
#include "kelvara/ui/WindowAccessors.h"

using kelvara::testing::PdfReadBack;
using kelvara::testing::PdfWord;
using kelvara::testing::PrintRecorder;
using kelvara::ui::ControlWnd;
namespace expected = kelvara::testing;

namespace {

// Four cell values that calculate to a report; they are shared by most tests below.
const std::array<QString, 4> kCells{QStringLiteral("45"), QStringLiteral("15"),
                                    QStringLiteral("20"), QStringLiteral("30")};

// Runs the calculation with a fresh state, as a first Calculate would; the tests below split the
// report's lines on "\r\n".
QString ReportText(const std::array<QString, 4>& cells) {
    kelvara::CalculationState state;
    const kelvara::Calculation calculation =
        kelvara::Calculate(cells[0].toStdString(), cells[1].toStdString(), cells[2].toStdString(),
                           cells[3].toStdString(), state);
    return QString::fromStdString(std::string(calculation.report->Text()));
}

// Appends to the area as typing would, in the area's current format.
void Append(QTextEdit* area, const QString& text) {
    // insertPlainText works at the widget's own cursor, so the moved cursor is set back on the
    // area before inserting; the text then takes the character format found at the end.
    QTextCursor cursor = area->textCursor();
    cursor.movePosition(QTextCursor::End);
    area->setTextCursor(cursor);
    area->insertPlainText(text);
}

// The words of a printed line, in order, from the first word's box.
QStringList LineAt(const PdfReadBack& pdf, const PdfWord& first) {
    // Every word whose top lies within half a point of the first word's top, in the order of the
    // PDF's word list; a word at that height anywhere across the page is counted as well.
    QStringList line;
    for (const PdfWord& word : pdf.Words()) {
        if (std::abs(word.box.top() - first.box.top()) < 0.5) {
            line << word.text;
        }
    }
    return line;
}

// The part of `image` in `colour`, give or take the edges' blending.
QRect AreaIn(const QImage& image, const QColor& colour) {
    // The bounding box of every pixel whose three channels each differ by less than 40 from the
    // colour; (230, 20, 20) counts as red (255, 0, 0), differing by 25, 20 and 20. With no such
    // pixel the box stays empty.
    QRect area;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (std::abs(pixel.red() - colour.red()) < 40 &&
                std::abs(pixel.green() - colour.green()) < 40 &&
                std::abs(pixel.blue() - colour.blue()) < 40) {
                area |= QRect(x, y, 1, 1);
            }
        }
    }
    return area;
}

// Lightness runs from 0 to 255, so 250 or more is near white; the loops include right and bottom
// because those are the last pixels inside a QRect.
bool AllWhite(const QImage& image, const QRect& area) {
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (image.pixelColor(x, y).lightness() < 250) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace

// Each test gets a fresh control window and a fresh temporary directory; prints go through
// PrintRecorder, whose maker gives the printer the dialog hands back, and whose log records the
// dialog, beeps and messages.
class PrintReportTest : public QObject {
    Q_OBJECT

  public:
    explicit PrintReportTest(const kelvara::ui::WindowServices& services) : services_(services) {}

  private:
    const kelvara::ui::WindowServices services_;

  private slots:
    void init();
    void cleanup();

    void emptyAreaBeepsThenSaysNothingToPrint();
    void areaOfBlanksIsNotEmpty_data();
    void areaOfBlanksIsNotEmpty();
    void cancelledDialogPrintsAndSaysNothing();
    void refusedJobBeepsThenSaysNotPrinted_data();
    void refusedJobBeepsThenSaysNotPrinted();
    void gridAndReportStandAtTheirPoints_data();
    void gridAndReportStandAtTheirPoints();
    void bannerAtItsNaturalSizeInTheCorner();
    void missingBannerLeavesItsPlaceBlank();
    void longReportEndsAtTheBlockOnOnePage_data();
    void longReportEndsAtTheBlockOnOnePage();
    void typedTextIsPrintedInItsOwnSize();
    void emptyCellPrintsNothingAtItsPlace();
    void pastedTextSizedInPixelsKeepsItsSize();

  private:
    // Fills the cells, then puts `report` in the results area.
    void Fill(const std::array<QString, 4>& cells, const QString& report);
    // Presses Print with the dialog handing over `printer` (none: cancel).
    void PressPrint(PrintRecorder::PrinterMaker printer);
    QString PdfPath() const { return dir_->filePath(QStringLiteral("page.pdf")); }
    // 1200 dots per inch and no margins unless a test asks otherwise.
    PrintRecorder::PrinterMaker PdfOn(QPageSize::PageSizeId size, int dotsPerInch = 1200,
                                      const QMarginsF& margins = {}) const;

    ControlWnd* window_ = nullptr;
    std::unique_ptr<QTemporaryDir> dir_;
    // Replaced on every press, so it holds only the events of the latest print.
    std::shared_ptr<PrintRecorder::Log> log_;
};

void PrintReportTest::init() {
    kelvara::testing::DeleteAllWindows();
    // A new directory for each test, so the file and directory checks see only this test's output.
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    window_ = kelvara::ControlWindow(services_);
    QVERIFY(window_);
}

// Resetting the directory removes every PDF the test wrote.
void PrintReportTest::cleanup() {
    kelvara::testing::DeleteAllWindows();
    window_ = nullptr;
    dir_.reset();
    KELVARA_VERIFY_NO_MODAL();
}

// The area is cleared first and the report appended, so the report takes the area's current format
// as a calculation's output would.
void PrintReportTest::Fill(const std::array<QString, 4>& cells, const QString& report) {
    window_->EditFlda()->setText(cells[0]);
    window_->EditFldb()->setText(cells[1]);
    window_->EditFldc()->setText(cells[2]);
    window_->EditFldd()->setText(cells[3]);
    window_->ResultsFld()->clear();
    Append(window_->ResultsFld(), report);
}

PrintRecorder::PrinterMaker PrintReportTest::PdfOn(QPageSize::PageSizeId size, int dotsPerInch,
                                                   const QMarginsF& margins) const {
    const QString path = PdfPath();
    // The path is captured by value; the printer is made only when the recorder's dialog asks for
    // one.
    return [=] { return PrintRecorder::PdfPrinter(path, dotsPerInch, size, margins); };
}

void PrintReportTest::PressPrint(PrintRecorder::PrinterMaker printer) {
    // The print runs within the click, so callers check the log and the file right after it
    // returns.
    log_ = PrintRecorder::Install(services_.seams, std::move(printer));
    QTest::mouseClick(window_->PrintBtn(), Qt::LeftButton);
}

// An empty area stops the print before the dialog: beep, then the sentence, and no file.
void PrintReportTest::emptyAreaBeepsThenSaysNothingToPrint() {
    Fill(kCells, QString());
    QCOMPARE(window_->ResultsFld()->toPlainText(), QString());
    PressPrint(PdfOn(QPageSize::A4));
    QCOMPARE(log_->events,
             QStringList({QStringLiteral("beep"), QStringLiteral("message: Nothing to print.")}));
    QVERIFY(!QFile::exists(PdfPath()));
}

// Line ends and blanks alone still count as something to print.
void PrintReportTest::areaOfBlanksIsNotEmpty_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("line end") << QStringLiteral("\n");
    QTest::newRow("one blank") << QStringLiteral(" ");
    QTest::newRow("blanks") << QStringLiteral("     ");
}

// The dialog opens and the page is printed with the grid at its place, even though the area holds
// only blanks.
void PrintReportTest::areaOfBlanksIsNotEmpty() {
    QFETCH(QString, text);
    Fill(kCells, text);
    PressPrint(PdfOn(QPageSize::A4));
    QCOMPARE(log_->events, QStringList({QStringLiteral("dialog")}));
    const PdfReadBack pdf(PdfPath());
    QVERIFY2(pdf.Error().isEmpty(), qPrintable(pdf.Error()));
    QCOMPARE(pdf.Pages(), 1);
    QVERIFY2(expected::PrintedGridMismatches(pdf, kCells).isEmpty(),
             qPrintable(expected::PrintedGridMismatches(pdf, kCells)));
}

// A cancelled dialog gives no beep and no message, and nothing is written.
void PrintReportTest::cancelledDialogPrintsAndSaysNothing() {
    Fill(kCells, ReportText(kCells));
    PressPrint(nullptr);
    QCOMPARE(log_->events, QStringList({QStringLiteral("dialog")}));
    QVERIFY(QDir(dir_->path()).isEmpty());
}

void PrintReportTest::refusedJobBeepsThenSaysNotPrinted_data() {
    QTest::addColumn<int>("row");
    // The data function runs before init, when there is no directory yet; an empty path serves
    // only for the row names.
    const auto printers = PrintRecorder::RefusingPrinters(QString());  // the names
    for (int row = 0; row < printers.size(); ++row) {
        QTest::newRow(printers[row].first) << row;
    }
}

// A printer that will not take the page is a failure the user hears and
// reads, after the dialog, never a silent success.
void PrintReportTest::refusedJobBeepsThenSaysNotPrinted() {
    QFETCH(int, row);
    Fill(kCells, ReportText(kCells));
    // The refusing printer of this row, built again with the real directory.
    PressPrint(PrintRecorder::RefusingPrinters(dir_->path())[row].second);
    QCOMPARE(log_->events,
             QStringList({QStringLiteral("dialog"), QStringLiteral("beep"),
                          QStringLiteral("message: The page could not be printed.")}));
    // The refused page left no file behind.
    QVERIFY(QDir(dir_->path()).isEmpty());
}

void PrintReportTest::gridAndReportStandAtTheirPoints_data() {
    QTest::addColumn<int>("dotsPerInch");
    QTest::addColumn<QPageSize::PageSizeId>("paper");
    QTest::addColumn<QMarginsF>("margins");
    // The rows vary resolution (96 to 1200), paper and margins; the grid, report and banner must
    // land on the same points in each.
    QTest::newRow("1200 dpi, A4, no margins") << 1200 << QPageSize::A4 << QMarginsF();
    QTest::newRow("300 dpi, Letter, 1 inch margins")
        << 300 << QPageSize::Letter << QMarginsF(72, 72, 72, 72);
    QTest::newRow("96 dpi, A4, uneven margins") << 96 << QPageSize::A4 << QMarginsF(20, 50, 30, 10);
    QTest::newRow("600 dpi, Legal, margins")
        << 600 << QPageSize::Legal << QMarginsF(36, 36, 36, 36);
}

void PrintReportTest::gridAndReportStandAtTheirPoints() {
    QFETCH(int, dotsPerInch);
    QFETCH(QPageSize::PageSizeId, paper);
    QFETCH(QMarginsF, margins);
    const QString report = ReportText(kCells);
    Fill(kCells, report);
    PressPrint(PdfOn(paper, dotsPerInch, margins));
    QCOMPARE(log_->events, QStringList({QStringLiteral("dialog")}));

    const PdfReadBack pdf(PdfPath());
    QVERIFY2(pdf.Error().isEmpty(), qPrintable(pdf.Error()));
    QCOMPARE(pdf.Pages(), 1);
    // The PDF page is the paper chosen, in points: A4 gives 595 by 842.
    QCOMPARE(pdf.PageSize(), QSizeF(QPageSize(paper).sizePoints()));
    const QString grid = expected::PrintedGridMismatches(pdf, kCells);
    QVERIFY2(grid.isEmpty(), qPrintable(grid));

    // The report's first line starts at the block's top-left corner, in the
    // area's font and size (10.5 points).
    const QRectF block = expected::kPrintedReportBlock;
    std::optional<PdfWord> first;
    // The first word at or below the grid's bottom is taken as the report's first word.
    for (const PdfWord& word : pdf.Words()) {
        if (word.box.top() >= expected::kGridBottom) {
            first = word;
            break;
        }
    }
    QVERIFY(first);
    QCOMPARE(first->text, QStringLiteral("Sensitivity"));
    QVERIFY2(std::abs(first->box.left() - block.left()) <= expected::kPointTolerance,
             qPrintable(QString::number(first->box.left())));
    // The expected baseline is the block's top plus the ascent of the area's font at 10.5 points.
    const qreal baseline = block.top() + expected::AscentOf(window_->ResultsFld()->font(), 10.5);
    QVERIFY2(std::abs(pdf.BaselineOf(*first) - baseline) <= expected::kPointTolerance,
             qPrintable(QString::number(pdf.BaselineOf(*first))));
    QVERIFY2(std::abs(pdf.FontSizeOf(*first) - 10.5) <= expected::kSizeTolerance,
             qPrintable(QString::number(pdf.FontSizeOf(*first))));
    const QString firstLine = report.section(QStringLiteral("\r\n"), 0, 0);
    // Words of the report's first line, compared with the same line split on spaces.
    QCOMPARE(LineAt(pdf, *first), firstLine.split(QLatin1Char(' '), Qt::SkipEmptyParts));

    // Every word of the report lies inside the block.
    for (const PdfWord& word : pdf.Words()) {
        if (word.box.top() >= expected::kGridBottom) {
            // Half a point of leeway on every side for the word boxes' rounding.
            QVERIFY2(block.adjusted(-0.5, -0.5, 0.5, 0.5).contains(word.box),
                     qPrintable(word.text));
        }
    }
    // The banner picture, whole and at its natural size: one image pixel a point.
    const QSize banner = window_->Canvas1()->Backdrop().size();
    // An empty banner would make the picture checks below meaningless.
    QVERIFY(!banner.isEmpty());
    QCOMPARE(pdf.Pictures().size(), 1);
    QCOMPARE(pdf.Pictures().first().pixels, banner);
    // 72 pixels per inch on paper is one image pixel per point.
    QCOMPARE(pdf.Pictures().first().xPpi, 72);
    QCOMPARE(pdf.Pictures().first().yPpi, 72);
}

void PrintReportTest::bannerAtItsNaturalSizeInTheCorner() {
    // A plain red banner lets the rendered page show where it was painted.
    QPixmap red(374, 46);
    red.fill(Qt::red);
    window_->Canvas1()->SetBackdrop(red);
    Fill(kCells, ReportText(kCells));
    PressPrint(PdfOn(QPageSize::A4, 600, QMarginsF(40, 40, 40, 40)));

    const PdfReadBack pdf(PdfPath());
    QVERIFY2(pdf.Error().isEmpty(), qPrintable(pdf.Error()));
    // At 72 dots per inch one rendered pixel is one point, so the painted area in pixels compares
    // directly with the banner's place in points.
    const QImage page = pdf.Render(72);
    QVERIFY(!page.isNull());
    const QRect painted = AreaIn(page, Qt::red);
    const QRectF wanted = expected::kPrintedBanner;
    // Left, top, width and height may each be off by one pixel.
    QVERIFY2(std::abs(painted.left() - wanted.left()) <= 1 &&
                 std::abs(painted.top() - wanted.top()) <= 1 &&
                 std::abs(painted.width() - wanted.width()) <= 1 &&
                 std::abs(painted.height() - wanted.height()) <= 1,
             qPrintable(QStringLiteral("banner at %1,%2 %3x%4")
                            .arg(painted.left())
                            .arg(painted.top())
                            .arg(painted.width())
                            .arg(painted.height())));
}

void PrintReportTest::missingBannerLeavesItsPlaceBlank() {
    // A null picture: no banner is drawn and its place stays white.
    window_->Canvas1()->SetBackdrop(QPixmap());
    Fill(kCells, ReportText(kCells));
    PressPrint(PdfOn(QPageSize::A4));

    const PdfReadBack pdf(PdfPath());
    QVERIFY2(pdf.Error().isEmpty(), qPrintable(pdf.Error()));
    QCOMPARE(pdf.Pages(), 1);
    QVERIFY(pdf.Pictures().isEmpty());
    const QImage page = pdf.Render(72);
    QVERIFY(!page.isNull());
    // The whole place of the banner must be near white.
    QVERIFY(AllWhite(page, expected::kPrintedBanner.toRect()));
    const QString grid = expected::PrintedGridMismatches(pdf, kCells);
    QVERIFY2(grid.isEmpty(), qPrintable(grid));
    // The report still starts near (75, 260), within five points.
    QVERIFY(pdf.WordAt(QStringLiteral("Sensitivity"), QPointF(75, 260), 5));
}

void PrintReportTest::longReportEndsAtTheBlockOnOnePage_data() {
    QTest::addColumn<QPageSize::PageSizeId>("paper");
    // A3 is tall enough to show the block's bottom at 970 points; on A4 the
    // paper ends first.
    QTest::newRow("A3") << QPageSize::A3;
    QTest::newRow("A4") << QPageSize::A4;
}

void PrintReportTest::longReportEndsAtTheBlockOnOnePage() {
    QFETCH(QPageSize::PageSizeId, paper);
    QStringList lines;
    // Zero-padded names, Line001 to Line120, each a single word that the filter below can find.
    for (int i = 1; i <= 120; ++i) {
        lines << QStringLiteral("Line%1").arg(i, 3, 10, QLatin1Char('0'));
    }
    // 120 lines, far more than fit in the block or on the paper.
    Fill(kCells, lines.join(QLatin1Char('\n')));
    PressPrint(PdfOn(paper));

    const PdfReadBack pdf(PdfPath());
    QVERIFY2(pdf.Error().isEmpty(), qPrintable(pdf.Error()));
    QCOMPARE(pdf.Pages(), 1);
    QList<PdfWord> printed;
    for (const PdfWord& word : pdf.Words()) {
        if (word.text.startsWith(QLatin1String("Line"))) {
            printed << word;
        }
    }
    // At least two lines are needed to measure the pitch below.
    QVERIFY(printed.size() > 2);
    // The lines come from the first on, none left out, in order.
    for (int i = 0; i < printed.size(); ++i) {
        // Printed words compared in turn with lines from the first on, so a missing or reordered
        // line fails.
        QCOMPARE(printed[i].text, lines[i]);
    }
    // Fewer than all lines: the text was cut off, not continued on a second page.
    QVERIFY(printed.size() < lines.size());
    // As many whole lines as fit: the last ends inside the block (or the
    // paper, where it ends first) and the next would have reached past it.
    const qreal bottom = std::min(expected::kPrintedReportBlock.bottom(), pdf.PageSize().height());
    // Distance between the tops of the first two lines.
    const qreal pitch = printed[1].box.top() - printed[0].box.top();
    const PdfWord& last = printed.last();
    QVERIFY2(last.box.bottom() <= bottom + 0.5, qPrintable(QString::number(last.box.bottom())));
    // One more pitch would pass the limit, so no further whole line fitted.
    QVERIFY2(last.box.bottom() + pitch > bottom, qPrintable(QString::number(last.box.bottom())));
}

void PrintReportTest::typedTextIsPrintedInItsOwnSize() {
    Fill(kCells, ReportText(kCells));
    QTextEdit* area = window_->ResultsFld();
    // As a calculation leaves it: what is typed after the report is 11 points.
    Append(area, QString());
    area->setFontPointSize(kelvara::ui::PointsForDesignSize(11));
    area->setFocus();
    // Return starts a new line, so the typed words stand on a line of their own.
    QTest::keyClick(area, Qt::Key_Return);
    QTest::keyClicks(area, QStringLiteral("Checked by hand"));
    // A3 leaves the block's full height on the paper, so the added line is not cut off by the
    // paper's end.
    PressPrint(PdfOn(QPageSize::A3));

    const PdfReadBack pdf(PdfPath());
    QVERIFY2(pdf.Error().isEmpty(), qPrintable(pdf.Error()));
    std::optional<PdfWord> checked;
    // The loop keeps the last "Checked" found on the page.
    for (const PdfWord& word : pdf.Words()) {
        if (word.text == QLatin1String("Checked")) {
            checked = word;
        }
    }
    QVERIFY(checked);
    QCOMPARE(LineAt(pdf, *checked), QStringList({QStringLiteral("Checked"), QStringLiteral("by"),
                                                 QStringLiteral("hand")}));
    // An exact comparison: the typed line starts at the same left edge, 75 points.
    QCOMPARE(checked->box.left(), 75.0);
    QVERIFY2(std::abs(pdf.FontSizeOf(*checked) - 11) <= expected::kSizeTolerance,
             qPrintable(QString::number(pdf.FontSizeOf(*checked))));
    // Within three points of (75, 260), the report's first word keeps the area's 10.5 points.
    const std::optional<PdfWord> first =
        pdf.WordAt(QStringLiteral("Sensitivity"), QPointF(75, 260), 3);
    QVERIFY(first);
    QVERIFY(std::abs(pdf.FontSizeOf(*first) - 10.5) <= expected::kSizeTolerance);
}

void PrintReportTest::emptyCellPrintsNothingAtItsPlace() {
    // The second cell is empty and the last one long, so the grid check covers a blank place and a
    // wide value.
    const std::array<QString, 4> cells{QStringLiteral("45"), QString(), QStringLiteral("7"),
                                       QStringLiteral("123456")};
    Fill(cells, ReportText(cells));
    PressPrint(PdfOn(QPageSize::A4));

    const PdfReadBack pdf(PdfPath());
    QVERIFY2(pdf.Error().isEmpty(), qPrintable(pdf.Error()));
    const QString grid = expected::PrintedGridMismatches(pdf, cells);
    QVERIFY2(grid.isEmpty(), qPrintable(grid));
}

void PrintReportTest::pastedTextSizedInPixelsKeepsItsSize() {
    Fill(kCells, ReportText(kCells));
    QTextCursor cursor = window_->ResultsFld()->textCursor();
    cursor.movePosition(QTextCursor::End);
    // A line break, then a word whose size is set in pixels, not points, as pasted rich text may
    // carry.
    cursor.insertHtml(QStringLiteral("<br><span style=\"font-size:16px\">Pasted</span>"));
    PressPrint(PdfOn(QPageSize::A3));

    const PdfReadBack pdf(PdfPath());
    QVERIFY2(pdf.Error().isEmpty(), qPrintable(pdf.Error()));
    std::optional<PdfWord> pasted;
    for (const PdfWord& word : pdf.Words()) {
        // The loop keeps the last "Pasted" found on the page.
        if (word.text == QLatin1String("Pasted")) {
            pasted = word;
        }
    }
    QVERIFY(pasted);
    // 16 pixels of the window are 16 points on paper.
    QVERIFY2(std::abs(pdf.FontSizeOf(*pasted) - 16) <= expected::kSizeTolerance,
             qPrintable(QString::number(pdf.FontSizeOf(*pasted))));
}

int main(int argc, char** argv) {
    return kelvara::testing::RunUiTest<PrintReportTest>(argc, argv);
}

#include "tst_print_report.moc"
