// One print through a real printing system: a CUPS scheduler of the test's
// own with a cups-pdf queue (see PrivateCups); the counts typed in, Calculate
// pressed, and the Control window's Print command printing to that queue
// through Qt's CUPS support; then the PDF the queue wrote read back: one
// page, the grid and the report at their points.
// Where the scheduler cannot start, the test says why and fails.
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QTextCursor>
#include <QTextEdit>
#include <QtTest>

#include <array>

#include "ExpectedReportPage.h"
#include "PdfReadBack.h"
#include "PrintRecorder.h"
#include "PrivateCups.h"
#include "UiTest.h"
#include "kelvara/report.h"
#include "kelvara/ui/CellField.h"
#include "kelvara/ui/ControlWnd.h"
#include "kelvara/ui/PictureCanvas.h"
#include "kelvara/ui/WindowAccessors.h"

using kelvara::testing::PdfReadBack;
using kelvara::testing::PdfWord;
using kelvara::testing::PrintRecorder;
using kelvara::testing::PrivateCups;
namespace expected = kelvara::testing;

namespace {
constexpr int kJobMilliseconds = 40000;
}

class PrintThroughCupsTest : public QObject {
    Q_OBJECT

  public:
    explicit PrintThroughCupsTest(const kelvara::ui::WindowServices& services)
        : services_(services) {}

  private:
    const kelvara::ui::WindowServices services_;

  private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void printButtonPrintsOnePageThroughTheQueue();

  private:
    PrivateCups cups_;
    QString notStarted_;
};

void PrintThroughCupsTest::initTestCase() {
    notStarted_ = cups_.Start();
    // Qt's CUPS client, and so every QPrinter of this process, talks to the
    // private scheduler only. Nothing here has used CUPS before this point.
    qputenv("CUPS_SERVER", cups_.Socket().toLocal8Bit());
}

void PrintThroughCupsTest::cleanupTestCase() {
    cups_.Stop();
}

void PrintThroughCupsTest::cleanup() {
    kelvara::testing::DeleteAllWindows();
    KELVARA_VERIFY_NO_MODAL();
}

void PrintThroughCupsTest::printButtonPrintsOnePageThroughTheQueue() {
    QVERIFY2(notStarted_.isEmpty(),
             qPrintable(QStringLiteral("CUPS could not be started: ") + notStarted_));
    const QPrinterInfo queue = QPrinterInfo::printerInfo(QLatin1String(PrivateCups::kQueue));
    QVERIFY2(!queue.isNull(),
             qPrintable(QStringLiteral("Qt does not see the queue; it sees: ") +
                        QPrinterInfo::availablePrinterNames().join(QStringLiteral(", "))));

    const std::array<QString, 4> cells{QStringLiteral("45"), QStringLiteral("15"),
                                       QStringLiteral("20"), QStringLiteral("30")};
    kelvara::CalculationState state;
    const kelvara::Calculation calculation = kelvara::Calculate("45", "15", "20", "30", state);
    QVERIFY(calculation.report);
    const QString report = QString::fromStdString(std::string(calculation.report->Text()));

    bool native = false;
    const auto log = PrintRecorder::Install(services_.seams, [&] {
        // As the printer dialog gives it when the queue is chosen.
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setPrinterName(QLatin1String(PrivateCups::kQueue));
        native = printer->isValid() && printer->outputFormat() == QPrinter::NativeFormat;
        return printer;
    });

    // Type the counts, Calculate, Print.
    kelvara::ui::ControlWnd* window = kelvara::ControlWindow(services_);
    QTest::keyClicks(window->EditFlda(), cells[0]);
    QTest::keyClicks(window->EditFldb(), cells[1]);
    QTest::keyClicks(window->EditFldc(), cells[2]);
    QTest::keyClicks(window->EditFldd(), cells[3]);
    QTest::mouseClick(window->CalculateBtn(), Qt::LeftButton);
    QCOMPARE(window->ResultsFld()->toPlainText().section(QLatin1Char('\n'), 0, 0),
             report.section(QStringLiteral("\r\n"), 0, 0));
    QTest::mouseClick(window->PrintBtn(), Qt::LeftButton);
    QCOMPARE(log->events, QStringList({QStringLiteral("dialog")}));
    QVERIFY2(native, "the printer was not a native printer of the queue");

    const QString waited = cups_.WaitForOutput(kJobMilliseconds);
    QVERIFY2(waited.isEmpty(), qPrintable(waited));
    const QStringList output = cups_.OutputFiles();
    QCOMPARE(output.size(), 1);

    const PdfReadBack pdf(output.first());
    QVERIFY2(pdf.Error().isEmpty(), qPrintable(pdf.Error()));
    QCOMPARE(pdf.Pages(), 1);
    const QString grid = expected::PrintedGridMismatches(pdf, cells);
    QVERIFY2(grid.isEmpty(), qPrintable(grid + QLatin1Char('\n') + cups_.LogTails()));

    const QRectF block = expected::kPrintedReportBlock;
    const std::optional<PdfWord> first =
        pdf.WordAt(QStringLiteral("Sensitivity"), QPointF(block.left(), block.top() + 10), 3);
    QVERIFY(first);
    QVERIFY2(std::abs(first->box.left() - block.left()) <= expected::kPointTolerance,
             qPrintable(QString::number(first->box.left())));
    const qreal baseline = block.top() + expected::AscentOf(window->ResultsFld()->font(), 10.5);
    QVERIFY2(std::abs(pdf.BaselineOf(*first) - baseline) <= expected::kPointTolerance,
             qPrintable(QString::number(pdf.BaselineOf(*first))));
    QVERIFY2(std::abs(pdf.FontSizeOf(*first) - 10.5) <= expected::kSizeTolerance,
             qPrintable(QString::number(pdf.FontSizeOf(*first))));
    for (const PdfWord& word : pdf.Words()) {
        if (word.box.top() >= expected::kGridBottom) {
            QVERIFY2(block.adjusted(-0.5, -0.5, 0.5, 0.5).contains(word.box),
                     qPrintable(word.text));
        }
    }
    const QSize banner = window->Canvas1()->Backdrop().size();
    QCOMPARE(pdf.Pictures().size(), 1);
    QCOMPARE(pdf.Pictures().first().pixels, banner);
    QCOMPARE(pdf.Pictures().first().xPpi, 72);
}

int main(int argc, char** argv) {
    return kelvara::testing::RunUiTest<PrintThroughCupsTest>(argc, argv);
}

#include "tst_print_cups.moc"
