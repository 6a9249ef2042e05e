// The window that compares two tests: the CASS data typed into its grids
// give the published comparison; the results follow each edit and the
// level; a bad cell shows the message naming it and nothing of the numbers
// before; Copy, Save Picture and Print through the seams.
#include <QClipboard>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QTableView>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

#include <cmath>

#include "../print/PrintRecorder.h"
#include "RecordingSeams.h"
#include "UiTest.h"
#include "kelvara/menu/Menu.h"
#include "kelvara/menu/MenuItem.h"
#include "kelvara/ui/AnalysisSettings.h"
#include "kelvara/ui/PairedGrid.h"
#include "kelvara/ui/PairedWnd.h"
#include "kelvara/ui/ResultTableModel.h"
#include "kelvara/ui/ResultTablePanel.h"
#include "kelvara/ui/SvgPlotView.h"
#include "kelvara/ui/UserSeams.h"
#include "kelvara/ui/WindowAccessors.h"
#include "kelvara/ui/WindowServices.h"

using kelvara::ResultRow;
using kelvara::ResultTable;
using kelvara::ui::PairedWnd;

namespace {

// The CASS data (Weiner et al. 1979): the exercise test as test 1, the
// history of chest pain as test 2; s11, s10, s01, s00, then r11 ... r00.
const char* const kCass[8] = {"473", "29", "81", "25", "22", "46", "44", "151"};

// Wilson's score limits of x out of n, from the formula.
std::pair<double, double> Wilson(double x, double n, double z) {
    // Wilson's score limits, with p as the observed proportion. The centre is moved toward one
    // half by z²/2n, and both limits are divided by 1 + z²/n. For 502 of 608 at z ≈ 1.645, p ≈
    // 0.8257 and the centre is about 0.8279 before that division. n must be positive.
    const double p = x / n;
    const double centre = p + z * z / (2 * n);
    const double spread = z * std::sqrt(p * (1 - p) / n + z * z / (4 * n * n));
    return {(centre - spread) / (1 + z * z / n), (centre + spread) / (1 + z * z / n)};
}

}  // namespace

// Each private slot is one Qt Test case, run with init before it and cleanup after it. The cases
// share only the window services given at construction.
class PairedWindowTest : public QObject {
    Q_OBJECT

  public:
    // The services are kept as a const copy. Through that copy the cases reach the analysis
    // settings and the seams.
    explicit PairedWindowTest(const kelvara::ui::WindowServices& services) : services_(services) {}

  private:
    // Every case reads this copy. The analysis intervals set through it are put back to the
    // defaults in cleanup.
    const kelvara::ui::WindowServices services_;

    static QLineEdit* Field(PairedWnd* window, int cell) {
        // Cells 0 to 3 are the with-grid fields s11, s10, s01 and s00, and cells 4 to 7 are the
        // without-grid fields r11 to r00. Cell 6, for example, is without-grid field 2, r01, which
        // is the name the negative-count message gives.
        return cell < 4 ? window->WithGrid()->Field(std::size_t(cell))
                        : window->WithoutGrid()->Field(std::size_t(cell - 4));
    }

    // Types into a cell as a user would, over what it held.
    static void Type(PairedWnd* window, int cell, const QString& text) {
        QLineEdit* field = Field(window, cell);
        // Selecting everything and deleting it replaces what the field held. Without this step,
        // retyping the CASS value after a bad entry would append to the bad text.
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Delete);
        // Each keystroke is a separate edit, so the window sees every partial value on the way.
        QTest::keyClicks(field, text);
    }

    static void TypeCass(PairedWnd* window) {
        // The cells are typed in index order, so the grids pass through incomplete states before
        // the eighth value completes the data.
        for (int k = 0; k < 8; ++k) {
            Type(window, k, QString::fromLatin1(kCass[k]));
        }
    }

    static const ResultTable& Table(PairedWnd* window, std::size_t k) {
        // Panels 0 and 1 hold each test's own figures and panel 2 holds the comparison. The value
        // returned is the model's unformatted table, not the shown text.
        return window->Panel(k)->Model()->Table();
    }

    // The row of a table with that label; fails the test when there is none.
    static const ResultRow* RowOf(const ResultTable& table, const std::string& label) {
        // This returns nullptr when no row has the label. Each caller wraps the result in QVERIFY,
        // and that check is what fails the case.
        for (const ResultRow& row : table.rows) {
            if (row.label == label) {
                return &row;
            }
        }
        return nullptr;
    }

    // A cell's text as the window shows it.
    static QString Shown(PairedWnd* window, std::size_t k, int row, int column) {
        // This reads through the view's model, so it returns the formatted text on screen rather
        // than the raw values in Table.
        const QAbstractItemModel* model = window->Panel(k)->View()->model();
        return model->data(model->index(row, column)).toString();
    }

    // This gives the position in table.rows, or -1 when no row matches. Shown is then addressed
    // with that position, which takes the view's row order to be the table's.
    static int RowIndex(const ResultTable& table, const std::string& label) {
        for (std::size_t i = 0; i < table.rows.size(); ++i) {
            if (table.rows[i].label == label) {
                return int(i);
            }
        }
        return -1;
    }

  private slots:
    // Runs before each case.
    void init() { kelvara::testing::QuietAboutWindow(services_); }

    void cleanup() {
        // Fails the case if a dialog is still open, then closes every window and restores the
        // default intervals. Without this, the 90% level set in one case would carry into the
        // next.
        KELVARA_VERIFY_NO_MODAL();
        kelvara::testing::DeleteAllWindows();
        services_.analysis.SetIntervals({});
    }

    void windowMenuOpensOneWindow() {
        kelvara::MenuItem* item = kelvara::Menu::Shared().Item(QStringLiteral("PairedMenuItem"));
        QVERIFY(item);
        kelvara::Menu::Shared().EnableMenuItems();
        QVERIFY(item->Enabled());
        QCOMPARE(item->Text(), QStringLiteral("Compare Two Tests\u2026"));
        // Triggering twice checks that a second use of the menu item brings back the existing
        // window instead of opening another.
        item->Action()->trigger();
        item->Action()->trigger();
        int open = 0;
        for (QWidget* widget : kelvara::testing::ProgramWindows()) {
            open += qobject_cast<PairedWnd*>(widget) != nullptr ? 1 : 0;
        }
        QCOMPARE(open, 1);
        auto* window = kelvara::WindowOf<PairedWnd>(services_);
        QTRY_VERIFY(window->isVisible());
        // Nothing typed yet: no numbers, a word on what to type.
        QVERIFY(!window->Current());
        QVERIFY(!window->MessageTxt()->text().isEmpty());
        QVERIFY(!window->CopyBtn()->isEnabled());
    }

    // The published figures of the CASS data, in this program's
    // orientation (test 2 - test 1, test 2 / test 1).
    void cassCountsGiveThePublishedComparison() {
        auto* window = kelvara::WindowOf<PairedWnd>(services_);
        TypeCass(window);
        QVERIFY(window->Current());
        QVERIFY(window->MessageTxt()->text().isEmpty());

        // The counts give 608 diseased patients. Test 1 is positive in 473 + 29 = 502 of them and
        // test 2 in 473 + 81 = 554. So the difference is 52/608 ≈ 0.0855, and the relative
        // sensitivity is 554/502 ≈ 1.1036.
        const ResultTable& comparison = Table(window, 2);
        QVERIFY(
            window->Panel(2)->ConditionsTxt()->text().contains(QStringLiteral("test 2 - test 1")));
        struct Published {
            const char* label;
            double estimate, lower, upper;  // as published, to four decimals
            const char* shown[3];
        };
        const Published published[] = {
            {"Sensitivity difference", 0.0855, 0.0528, 0.1197, {"0.0855", "0.0528", "0.1197"}},
            {"Relative sensitivity", 1.1036, 1.0614, 1.1475, {"1.1036", "1.0614", "1.1475"}},
            {"Relative false-positive fraction",
             0.9706,
             0.7354,
             1.2811,
             {"0.9706", "0.7354", "1.2811"}},
            {"Relative LR(-)", 0.5043, 0.3782, 0.6724, {"0.5043", "0.3782", "0.6724"}},
        };
        for (const Published& p : published) {
            const ResultRow* row = RowOf(comparison, p.label);
            QVERIFY2(row, p.label);
            // A tolerance of 0.00005 is half a unit in the fourth decimal, the precision of the
            // published figures.
            QVERIFY2(std::fabs(row->estimate.value - p.estimate) <= 0.00005, p.label);
            QVERIFY2(std::fabs(row->lower.value - p.lower) <= 0.00005, p.label);
            QVERIFY2(std::fabs(row->upper.value - p.upper) <= 0.00005, p.label);
            const int at = RowIndex(comparison, p.label);
            for (int column = 0; column < 3; ++column) {
                // Shown columns 1 to 3 hold the estimate, lower limit and upper limit, rounded to
                // four decimals for display.
                QCOMPARE(Shown(window, 2, at, 1 + column), QString::fromLatin1(p.shown[column]));
            }
        }
        const ResultRow* exact = RowOf(comparison, "Sensitivity: McNemar exact p");
        QVERIFY(exact);
        // 0.005e-7 is half a unit in the third significant digit of the exact McNemar p.
        QVERIFY(std::fabs(exact->estimate.value - 7.29e-7) <= 0.005e-7);

        // Each test's sensitivity from its own cells: 502 and 554 of 608.
        QVERIFY(std::fabs(Table(window, 0).rows[0].estimate.value - 502.0 / 608) < 1e-12);
        QVERIFY(std::fabs(Table(window, 1).rows[0].estimate.value - 554.0 / 608) < 1e-12);

        // The picture: a document Qt can draw, stating the difference.
        QSvgRenderer renderer(window->Roc()->Svg());
        // Qt must be able to parse the plot, and its text must carry the difference in the same
        // four-decimal form as the table.
        QVERIFY(renderer.isValid());
        QVERIFY(window->Roc()->Svg().contains("0.0855 (0.0528 to 0.1197)"));
    }

    // The numbers follow the level chosen elsewhere.
    void numbersFollowTheLevel() {
        auto* window = kelvara::WindowOf<PairedWnd>(services_);
        TypeCass(window);
        kelvara::IntervalOptions ninety;
        ninety.level = 0.9;
        // The level is changed after the grids are filled and nothing is retyped. The window must
        // therefore recompute when the shared interval settings change.
        services_.analysis.SetIntervals(ninety);
        QVERIFY(window->Panel(0)->HeadingTxt()->text().contains(QStringLiteral("90%")));
        // 1.6448536269514722 is the standard normal quantile that leaves 5% in each tail, which is
        // the z for a two-sided 90% interval.
        const auto [lower, upper] = Wilson(502, 608, 1.6448536269514722);
        const ResultRow& sensitivity = Table(window, 0).rows[0];
        QVERIFY(std::fabs(sensitivity.lower.value - lower) < 1e-9);
        QVERIFY(std::fabs(sensitivity.upper.value - upper) < 1e-9);
    }

    void badCellShowsItsMessageAndNoStaleResult_data() {
        QTest::addColumn<int>("cell");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        // Cell 1 is s10, cell 6 is r01, cell 3 is s00 and cell 4 is r11. Each message names the
        // cell by that label and quotes the text when it does not parse. "22a" shows that the
        // whole entry must be a number, not just its leading digits.
        QTest::newRow("not a number") << 1 << "x"
                                      << "cell s10 is not a number: \"x\"";
        QTest::newRow("negative") << 6 << "-3"
                                  << "cell r01 is negative";
        QTest::newRow("not whole") << 3 << "2.5"
                                   << "cell s00 is not a whole count";
        QTest::newRow("trailing text") << 4 << "22a"
                                       << "cell r11 is not a number: \"22a\"";
    }

    void badCellShowsItsMessageAndNoStaleResult() {
        QFETCH(int, cell);
        QFETCH(QString, text);
        QFETCH(QString, message);
        auto* window = kelvara::WindowOf<PairedWnd>(services_);
        TypeCass(window);
        QVERIFY(window->Current());
        Type(window, cell, text);
        // A bad cell must clear every earlier output: the rows and heading of every panel, the
        // plot, the three buttons and the copy text. Leaving any of these would show stale figures
        // next to the error.
        QCOMPARE(window->MessageTxt()->text(), message);
        QVERIFY(!window->Current());
        for (std::size_t k = 0; k < PairedWnd::kTableCount; ++k) {
            QCOMPARE(window->Panel(k)->View()->model()->rowCount(), 0);
            QVERIFY(window->Panel(k)->HeadingTxt()->text().isEmpty());
        }
        QVERIFY(window->Roc()->Svg().isEmpty());
        QVERIFY(!window->CopyBtn()->isEnabled());
        QVERIFY(!window->SaveBtn()->isEnabled());
        QVERIFY(!window->PrintBtn()->isEnabled());
        QVERIFY(window->TabSeparated().isEmpty());
        // Put right, the numbers come back.
        Type(window, cell, QString::fromLatin1(kCass[cell]));
        QVERIFY(window->Current());
        QVERIFY(window->MessageTxt()->text().isEmpty());
    }

    void groupWithoutPatientsIsNamed() {
        auto* window = kelvara::WindowOf<PairedWnd>(services_);
        // Only the r cells are typed. The message gives the s sum as 0, so the empty s cells are
        // read as zero counts rather than as errors.
        for (int k = 4; k < 8; ++k) {
            Type(window, k, QString::fromLatin1(kCass[k]));
        }
        QCOMPARE(window->MessageTxt()->text(),
                 QStringLiteral("no patients with the disorder: s11 + s10 + s01 + s00 is 0"));
        QVERIFY(!window->Current());
    }

    void copyPutsTheUnroundedNumbersOnTheClipboard() {
        auto* window = kelvara::WindowOf<PairedWnd>(services_);
        TypeCass(window);
        // The clipboard is cleared first, so the text read afterwards can only have come from
        // Copy.
        QApplication::clipboard()->clear();
        QTest::mouseClick(window->CopyBtn(), Qt::LeftButton);
        const QStringList lines = QApplication::clipboard()->text().split(QLatin1Char('\n'));
        // Three tables, each with its heading and conditions.
        QCOMPARE(lines.filter(QStringLiteral("95% Confidence Intervals")).size(), 3);
        QVERIFY(!lines.filter(QStringLiteral("differences are test 2 - test 1")).isEmpty());
        const QStringList difference =
            lines.filter(QRegularExpression(QStringLiteral("^Sensitivity difference\t")));
        QCOMPARE(difference.size(), 1);
        const QStringList cells = difference.front().split(QLatin1Char('\t'));
        QVERIFY(cells.size() >= 4);
        // (81 - 29) / 608, unrounded.
        QCOMPARE(cells[1].toDouble(), 52.0 / 608);
        const QStringList sensitivity = lines.filter(
            QRegularExpression(QStringLiteral("^Sensitivity \\(true positive rate\\)\t")));
        // The two sensitivity lines come in panel order, test 1 first and then test 2.
        QCOMPARE(sensitivity.size(), 2);
        QCOMPARE(sensitivity[0].split(QLatin1Char('\t'))[1].toDouble(), 502.0 / 608);
        QCOMPARE(sensitivity[1].split(QLatin1Char('\t'))[1].toDouble(), 554.0 / 608);
    }

    void savePictureWritesEachKind_data() {
        QTest::addColumn<QString>("suffix");
        QTest::newRow("svg") << "svg";
        QTest::newRow("png") << "png";
        QTest::newRow("pdf") << "pdf";
    }

    void savePictureWritesEachKind() {
        QFETCH(QString, suffix);
        const QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("roc.") + suffix);
        // The scripted dialog answers with the given path. Ownership passes to the seam, and the
        // raw pointer is kept only to read the titles the dialog was shown.
        auto* dialog = new kelvara::testing::ScriptedFileDialog({path});
        services_.seams.SetFileDialog(std::unique_ptr<kelvara::ui::FileDialogSeam>(dialog));
        auto* window = kelvara::WindowOf<PairedWnd>(services_);
        TypeCass(window);
        QTest::mouseClick(window->SaveBtn(), Qt::LeftButton);
        QCOMPARE(dialog->Titles(), QStringList{QStringLiteral("Save Picture")});
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        if (suffix == QLatin1String("svg")) {
            // Reading the SVG to its end catches any XML that is not well formed before the
            // renderer is tried.
            QXmlStreamReader xml(bytes);
            while (!xml.atEnd()) {
                xml.readNext();
            }
            QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
            QVERIFY(QSvgRenderer(bytes).isValid());
            QVERIFY(bytes.contains("<title"));
        } else if (suffix == QLatin1String("png")) {
            const QImage image = QImage::fromData(bytes, "PNG");
            QVERIFY(!image.isNull());
            // Not blank: the tests' colours are in it.
            bool red = false;
            for (int y = 0; y < image.height() && !red; ++y) {
                for (int x = 0; x < image.width() && !red; ++x) {
                    const QRgb c = image.pixel(x, y);
                    // A pixel counts as strongly red when red is above 150 and green and blue are
                    // each below 80. Finding one shows that drawn colour reached the image.
                    red = qRed(c) > 150 && qGreen(c) < 80 && qBlue(c) < 80;
                }
            }
            QVERIFY(red);
        } else {
            QVERIFY(bytes.startsWith("%PDF"));
        }
        QVERIFY(window->MessageTxt()->text().isEmpty());
    }

    void printPutsTablesAndPictureOnOnePage() {
        const QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("page.pdf"));
        // The factory gives each print a PDF printer at 300 dpi on A4, so the whole output can be
        // read back from one file.
        const auto log = kelvara::testing::PrintRecorder::Install(services_.seams, [pdf] {
            return kelvara::testing::PrintRecorder::PdfPrinter(pdf, 300, QPageSize::A4);
        });
        auto* window = kelvara::WindowOf<PairedWnd>(services_);
        TypeCass(window);
        QTest::mouseClick(window->PrintBtn(), Qt::LeftButton);
        QFile file(pdf);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QVERIFY(bytes.startsWith("%PDF"));
        // The lookahead keeps /Type /Pages, the page-tree node, from matching. Exactly one match
        // means exactly one page object.
        const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?!s)"));
        QCOMPARE(QString::fromLatin1(bytes).count(page), 1);
        QVERIFY(window->MessageTxt()->text().isEmpty());
        // The log must show only the dialog event; no other printing step may be recorded.
        QCOMPARE(log->events, QStringList{QStringLiteral("dialog")});
    }

    // A cancelled dialog prints nothing and says nothing; a printer that
    // cannot start the page gets the window's sentence.
    void printCancelledOrRefused() {
        const QTemporaryDir dir;
        auto* window = kelvara::WindowOf<PairedWnd>(services_);
        TypeCass(window);
        // A null factory stands for a dialog that the user cancelled.
        const auto cancelled = kelvara::testing::PrintRecorder::Install(services_.seams, nullptr);
        QTest::mouseClick(window->PrintBtn(), Qt::LeftButton);
        // After the cancel, only the dialog was logged and no message was shown.
        QCOMPARE(cancelled->events, QStringList{QStringLiteral("dialog")});
        QVERIFY(window->MessageTxt()->text().isEmpty());
        const auto refusing = kelvara::testing::PrintRecorder::RefusingPrinters(dir.path());
        // The second element of the first refusing entry becomes the factory, so the printer is
        // obtained but cannot start the page.
        kelvara::testing::PrintRecorder::Install(services_.seams, refusing.front().second);
        QTest::mouseClick(window->PrintBtn(), Qt::LeftButton);
        QCOMPARE(window->MessageTxt()->text(),
                 QStringLiteral("The comparison could not be printed."));
    }
};

int main(int argc, char** argv) {
    // RunUiTest constructs the test object and runs all of its slots with the command-line
    // arguments.
    return kelvara::testing::RunUiTest<PairedWindowTest>(argc, argv);
}

#include "tst_paired_window.moc"
