// The ROC window: Hanley and McNeil's CT ratings pasted with their header
// give the published area and standard errors, checked against a count of
// every pair of patients and DeLong's variance written out here; a table of
// many ties likewise; a cut-off chosen by a row of the criteria and by a
// click on the curve, its counts tallied here by hand, and handed to the
// Control window, which calculates; the direction turned round; a reference
// column of two labels; a bad cell named by line and column with nothing
// computed; no result outliving the table it came from; closing the window
// while it works; a file opened; Copy, Save Picture and Print. The
// comparison of tests is tested in tst_roc_comparison.
#include <QApplication>
#include <QBrush>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest>

#include <array>
#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../print/PrintRecorder.h"
#include "RecordingSeams.h"
#include "RocWindowTesting.h"
#include "UiTest.h"
#include "kelvara/ui/AnalysisSettings.h"
#include "kelvara/ui/CalculationStore.h"
#include "kelvara/ui/CellField.h"
#include "kelvara/ui/ControlWnd.h"
#include "kelvara/ui/CriterionTableModel.h"
#include "kelvara/ui/NewestJobRunner.h"
#include "kelvara/ui/PairedGrid.h"
#include "kelvara/ui/PairedWnd.h"
#include "kelvara/ui/PatientTableModel.h"
#include "kelvara/ui/ResultTableModel.h"
#include "kelvara/ui/ResultTablePanel.h"
#include "kelvara/ui/RocCurveView.h"
#include "kelvara/ui/RocFit.h"
#include "kelvara/ui/RocWnd.h"
#include "kelvara/ui/SvgPlotView.h"
#include "kelvara/ui/UserSeams.h"
#include "kelvara/ui/WindowAccessors.h"
#include "kelvara/ui/WindowServices.h"

using kelvara::ui::NewestJobRunner;
using kelvara::ui::RocWnd;
using namespace kelvara::testing::roc;

namespace {

// Hanley & McNeil (1982), table 1: 109 CT images rated 1 (definitely
// normal) to 5 (definitely abnormal); 58 without the disorder and 51 with.
std::vector<Patient> CtRatings() {
    const int without[] = {33, 6, 6, 11, 2};
    const int with[] = {3, 2, 2, 11, 33};
    std::vector<Patient> patients;
    for (int rating = 1; rating <= 5; ++rating) {
        for (int k = 0; k < without[rating - 1]; ++k) {
            patients.push_back({false, double(rating)});
        }
        for (int k = 0; k < with[rating - 1]; ++k) {
            patients.push_back({true, double(rating)});
        }
    }
    return patients;
}

// The patients as a spreadsheet copies them: a header, then id, the
// reference (1/0, or the labels given) and the value.
QString TabSeparated(const std::vector<Patient>& patients, const char* reference = "abnormal",
                     const char* test = "rating", const QString& yes = QStringLiteral("1"),
                     const QString& no = QStringLiteral("0")) {
    QString text =
        QStringLiteral("id\t%1\t%2\r\n").arg(QLatin1String(reference), QLatin1String(test));
    for (std::size_t k = 0; k < patients.size(); ++k) {
        text += QStringLiteral("P%1\t%2\t%3\r\n")
                    .arg(k + 1)
                    .arg(patients[k].diseased ? yes : no)
                    .arg(patients[k].value, 0, 'g', 17);
    }
    return text;
}

// Hanley & McNeil's (1982) standard error of an area.
double HanleyMcNeilSe(double a, double n1, double n0) {
    const double q1 = a / (2 - a);
    const double q2 = 2 * a * a / (1 + a);
    return std::sqrt((a * (1 - a) + (n1 - 1) * (q1 - a * a) + (n0 - 1) * (q2 - a * a)) / (n1 * n0));
}

// The counts a, b, c, d at "value >= cutoff" (or <=), tallied patient by patient.
std::array<std::int64_t, 4> Tally(const std::vector<Patient>& patients, double cutoff,
                                  bool lowerSuggests = false) {
    std::array<std::int64_t, 4> counts{};
    for (const Patient& p : patients) {
        const bool positive = lowerSuggests ? p.value <= cutoff : p.value >= cutoff;
        ++counts[std::size_t(positive ? (p.diseased ? 0 : 1) : (p.diseased ? 2 : 3))];
    }
    return counts;
}

double Round4(double v) {
    return std::round(v * 1e4) / 1e4;
}

// Many ties: 300 patients with values 0 to 9, the diseased a little higher.
std::vector<Patient> ManyTies() {
    std::vector<Patient> patients;
    unsigned state = 2024;
    const auto next = [&state](unsigned range) {
        state = state * 1103515245u + 12345u;
        return (state >> 16) % range;
    };
    for (int k = 0; k < 300; ++k) {
        const bool diseased = next(3) == 0;
        patients.push_back({diseased, double(std::min(9u, next(8) + (diseased ? next(4) : 0)))});
    }
    return patients;
}

}  // namespace

class TestRocWindow : public QObject {
    Q_OBJECT

  public:
    explicit TestRocWindow(const kelvara::ui::WindowServices& services) : services_(services) {}

  private:
    const kelvara::ui::WindowServices services_;
    std::shared_ptr<kelvara::testing::SeamLog> log_;

    RocWnd* OpenWindow() { return OpenRocWindow(services_); }

    // Where the picture shows a pair of rates in the view, found from the
    // picture alone: its view box drawn centred at the largest scale that
    // fits, and its chance diagonal running from rates (0, 0) to (1, 1).
    static QPointF WhereInView(const kelvara::ui::SvgPlotView* view, QPointF rates) {
        const QString svg = QString::fromUtf8(view->Svg());
        const QRegularExpression box(QStringLiteral("viewBox=\"0 0 ([0-9.]+) ([0-9.]+)\""));
        const QRegularExpression chance(QStringLiteral(
            "<line x1=\"([0-9.]+)\" y1=\"([0-9.]+)\" x2=\"([0-9.]+)\" y2=\"([0-9.]+)\" "
            "class=\"chance\""));
        const QRegularExpressionMatch b = box.match(svg);
        const QRegularExpressionMatch c = chance.match(svg);
        if (!b.hasMatch() || !c.hasMatch()) {
            return {};
        }
        const double width = b.captured(1).toDouble();
        const double height = b.captured(2).toDouble();
        const double scale = std::min(view->width() / width, view->height() / height);
        const QPointF origin((view->width() - width * scale) / 2,
                             (view->height() - height * scale) / 2);
        const QPointF from(c.captured(1).toDouble(), c.captured(2).toDouble());
        const QPointF to(c.captured(3).toDouble(), c.captured(4).toDouble());
        const QPointF inPicture(from.x() + rates.x() * (to.x() - from.x()),
                                from.y() + rates.y() * (to.y() - from.y()));
        return origin + inPicture * scale;
    }

  private slots:
    void init() { log_ = kelvara::testing::InstallRecorders(services_.seams); }

    void cleanup() {
        KELVARA_VERIFY_NO_MODAL();
        kelvara::testing::DeleteAllWindows();
        services_.analysis.SetLevel(0.95);
    }

    void ctRatingsGiveThePublishedArea() {
        RocWnd* window = OpenWindow();
        const std::vector<Patient> patients = CtRatings();
        QApplication::clipboard()->setText(TabSeparated(patients));
        QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("PasteBtn")),
                          Qt::LeftButton);
        // The lists follow the header: "id" is neither reference nor test.
        QCOMPARE(window->ReferenceCmb()->count(), 2);
        QCOMPARE(window->ReferenceCmb()->currentText(), QStringLiteral("abnormal"));
        QCOMPARE(window->TestsLst()->count(), 1);
        QCOMPARE(window->TestsLst()->item(0)->text(), QStringLiteral("rating"));
        QCOMPARE(window->Patients()->rowCount(), 109);
        QVERIFY(WaitForAnalysis(window));
        QVERIFY(window->Shown());
        QCOMPARE(window->StatusTxt()->text(), QStringLiteral("109 patients analysed."));

        const BruteForce brute = ByEveryPair(patients);
        QCOMPARE(Round4(brute.area), 0.8932);  // the published figures
        QCOMPARE(Round4(brute.deLongSe), 0.0307);
        const std::vector<double> area = CopiedRow(window, "Area (Mann-Whitney)");
        QVERIFY(area.size() >= 3);
        QVERIFY(std::abs(area[0] - brute.area) < 1e-12);
        const double z = 1.959963984540054;
        QVERIFY(std::abs(area[1] - (brute.area - z * brute.deLongSe)) < 1e-9);
        QVERIFY(std::abs(area[2] - std::min(1.0, brute.area + z * brute.deLongSe)) < 1e-9);
        const std::vector<double> se = CopiedRow(window, "Standard error");
        QVERIFY(!se.empty() && std::abs(se[0] - brute.deLongSe) < 1e-12);
        // Hanley and McNeil's interval: published SE 0.0325.
        const double hm = HanleyMcNeilSe(brute.area, 51, 58);
        QCOMPARE(Round4(hm), 0.0325);
        const std::vector<double> hmRow = CopiedRow(window, "Area, Hanley-McNeil interval");
        QVERIFY(hmRow.size() >= 3);
        QVERIFY(std::abs(hmRow[1] - (brute.area - z * hm)) < 1e-9);

        // The pictures are there, and the criteria: one per rating, from
        // everyone positive (>= 1) to the strictest (>= 5).
        QVERIFY(!window->CurveView()->Svg().isEmpty());
        QVERIFY(!window->DotView()->Svg().isEmpty());
        QVERIFY(!window->CriterionPlotView()->Svg().isEmpty());
        QCOMPARE(window->Criteria()->rowCount(), 5);
        for (int rating = 1; rating <= 5; ++rating) {
            QCOMPARE(CriterionRow(window, QStringLiteral("\u2265 %1").arg(rating)), rating - 1);
        }
        // The level chosen elsewhere: analysed again.
        services_.analysis.SetLevel(0.90);
        QVERIFY(!window->Shown());
        QVERIFY(WaitForAnalysis(window));
        const std::vector<double> at90 = CopiedRow(window, "Area (Mann-Whitney)");
        QVERIFY(std::abs(at90[1] - (brute.area - 1.6448536269514722 * brute.deLongSe)) < 1e-9);
    }

    void manyTiesAgreeWithEveryPair() {
        RocWnd* window = OpenWindow();
        const std::vector<Patient> patients = ManyTies();
        window->PasteText(TabSeparated(patients, "disease", "score"));
        QVERIFY(WaitForAnalysis(window));
        QVERIFY(window->Shown());
        const BruteForce brute = ByEveryPair(patients);
        QVERIFY(std::abs(CopiedRow(window, "Area (Mann-Whitney)")[0] - brute.area) < 1e-12);
        QVERIFY(std::abs(CopiedRow(window, "Standard error")[0] - brute.deLongSe) < 1e-12);
        // Each criterion's counts against a tally.
        kelvara::ui::CriterionTableModel* model = window->Criteria();
        QVERIFY(model->rowCount() >= 8);
        for (int row = 0; row < model->rowCount(); ++row) {
            const kelvara::RocCriterion* c = model->CriterionAt(row);
            const auto tally = Tally(patients, c->cutoff);
            QCOMPARE(c->counts.a, tally[0]);
            QCOMPARE(c->counts.b, tally[1]);
            QCOMPARE(c->counts.c, tally[2]);
            QCOMPARE(c->counts.d, tally[3]);
        }
        // Turned round: lower values suggest the disorder, the area of the
        // values' negatives.
        window->TestsLst()->setCurrentRow(0);
        window->DirectionCmb()->setCurrentIndex(1);
        QVERIFY(WaitForAnalysis(window));
        QVERIFY(window->Shown());
        const BruteForce turned = ByEveryPair(patients, true);
        QVERIFY(std::abs(CopiedRow(window, "Area (Mann-Whitney)")[0] - turned.area) < 1e-12);
        QVERIFY(std::abs(turned.area - (1 - brute.area)) < 1e-12);
        QCOMPARE(CriterionRow(window, QStringLiteral("\u2264 3")) >= 0, true);
        QVERIFY(window->NotesTxt()->text().contains(QStringLiteral("score")));
    }

    void criterionRowAndCurveClickChooseTheCutoff() {
        RocWnd* window = OpenWindow();
        const std::vector<Patient> patients = CtRatings();
        window->PasteText(TabSeparated(patients));
        QVERIFY(WaitForAnalysis(window));
        QVERIFY(!window->UseCutoffBtn()->isEnabled());
        // A row of the criteria: "≥ 4".
        QVERIFY(QTest::qWaitForWindowExposed(window));
        window->Tabs()->setCurrentIndex(RocWnd::kCriteriaTab);
        QApplication::processEvents();
        QTableView* table = window->CriteriaTbl();
        const int row = CriterionRow(window, QStringLiteral("\u2265 4"));
        QVERIFY(row >= 0);
        table->scrollTo(table->model()->index(row, 0));
        const QRect cell = table->visualRect(table->model()->index(row, 2));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
        QCOMPARE(window->Chosen()->value, 4.0);
        VerifyCounts(window, Tally(patients, 4));
        QVERIFY(window->UseCutoffBtn()->isEnabled());
        QVERIFY(
            window->CutoffTxt()->text().contains(QStringLiteral("a = 44, b = 13, c = 7, d = 45")));
        // The dot diagram draws its line at the cut-off chosen.
        const QString dots = QString::fromUtf8(window->DotView()->Svg());
        QVERIFY(dots.contains(QStringLiteral("cut-off \u2265 4")));
        QVERIFY(!dots.contains(QStringLiteral("Youden's cut-off")));
        // A point of the curve: "≥ 3", at its rates.
        window->Tabs()->setCurrentIndex(RocWnd::kCurveTab);
        kelvara::ui::RocCurveView* curve = window->CurveView();
        QApplication::processEvents();
        const auto three = Tally(patients, 3);
        const QPointF rates(double(three[1]) / 58, double(three[0]) / 51);
        const QPoint at = (WhereInView(curve, rates) + QPointF(3, -2)).toPoint();  // near it
        QTest::mouseClick(curve, Qt::LeftButton, {}, at);
        QCOMPARE(window->Chosen()->value, 3.0);
        VerifyCounts(window, three);
        QVERIFY(curve->Marker());
        QVERIFY(std::abs(curve->Marker()->x() - rates.x()) < 1e-12);
        // The criteria follow: the row of "≥ 3" is selected.
        QCOMPARE(table->currentIndex().row(), CriterionRow(window, QStringLiteral("\u2265 3")));
        // A click far from every point chooses nothing new.
        QTest::mouseClick(curve, Qt::LeftButton, {}, WhereInView(curve, {0.9, 0.1}).toPoint());
        QCOMPARE(window->Chosen()->value, 3.0);
    }

    void useThisCutoffCalculatesInTheControlWindow() {
        RocWnd* window = OpenWindow();
        const std::vector<Patient> patients = CtRatings();
        window->PasteText(TabSeparated(patients));
        QVERIFY(WaitForAnalysis(window));
        window->ChooseCriterion(0, CriterionRow(window, QStringLiteral("\u2265 4")));
        QTest::mouseClick(window->UseCutoffBtn(), Qt::LeftButton);
        kelvara::ui::ControlWnd* control = kelvara::ControlWindow(services_);
        const auto tally = Tally(patients, 4);
        QCOMPARE(control->EditFlda()->text(), QString::number(tally[0]));
        QCOMPARE(control->EditFldb()->text(), QString::number(tally[1]));
        QCOMPARE(control->EditFldc()->text(), QString::number(tally[2]));
        QCOMPARE(control->EditFldd()->text(), QString::number(tally[3]));
        // Calculated: the report is there, of that table.
        QVERIFY(control->ResultsFld()->toPlainText().contains(QStringLiteral("Sensitivity")));
        const auto& reported = services_.store.ReportedTable();
        QVERIFY(reported.has_value());
        QCOMPARE(reported->a, double(tally[0]));
        QCOMPARE(reported->CellD, tally[3]);
        QVERIFY(log_->messages.isEmpty());
    }

    void twoLabelsAndSeveralTests() {
        RocWnd* window = OpenWindow();
        const std::vector<Patient> patients = CtRatings();
        // The reference as labels, and a second test: the rating's negative.
        QString text = QStringLiteral("id\toutcome\trating\tinverse\n");
        for (std::size_t k = 0; k < patients.size(); ++k) {
            text += QStringLiteral("%1\t%2\t%3\t%4\n")
                        .arg(k + 1)
                        .arg(patients[k].diseased ? QStringLiteral("Poor") : QStringLiteral("Good"))
                        .arg(patients[k].value)
                        .arg(-patients[k].value);
        }
        window->PasteText(text);
        QVERIFY(WaitForAnalysis(window));
        QVERIFY(!window->Shown());
        QVERIFY(window->StatusTxt()->text().contains(QStringLiteral("Choose the label")));
        QCOMPARE(window->PositiveCmb()->count(), 2);
        window->PositiveCmb()->setCurrentIndex(
            window->PositiveCmb()->findText(QStringLiteral("Poor")));
        QVERIFY(WaitForAnalysis(window));
        QVERIFY(window->Shown());
        QCOMPARE(int(window->Shown()->result.tests.size()), 2);
        const BruteForce brute = ByEveryPair(patients);
        QCOMPARE(window->AreaPanels().size(), std::size_t(4));  // area and cut-offs, each test
        QVERIFY(std::abs(window->Shown()->result.tests[0].auc.estimate - brute.area) < 1e-12);
        QVERIFY(std::abs(window->Shown()->result.tests[1].auc.estimate - (1 - brute.area)) < 1e-12);
        // The second test's criterion chosen: its own counts.
        window->ChooseCriterion(1, 0);
        QCOMPARE(window->TestCmb()->currentIndex(), 1);
        std::vector<Patient> inverse = patients;
        for (Patient& p : inverse) {
            p.value = -p.value;
        }
        QCOMPARE(window->Chosen()->value, -5.0);  // the most lenient: everyone positive
        VerifyCounts(window, Tally(inverse, -5));
        window->ChooseCriterion(1, 2);
        QCOMPARE(window->Chosen()->value, -3.0);
        VerifyCounts(window, Tally(inverse, -3));
        // Only the first ticked: one test analysed.
        window->TestsLst()->item(1)->setCheckState(Qt::Unchecked);
        QVERIFY(WaitForAnalysis(window));
        QCOMPARE(int(window->Shown()->result.tests.size()), 1);
    }

    void badCellIsNamedAndNothingComputed() {
        RocWnd* window = OpenWindow();
        window->PasteText(
            QStringLiteral("id\tabnormal\trating\n1\t0\t1\n2\t1\t4\n3\t0\t2\n"
                           "4\t1\tabc\n5\t0\t3\n6\t1\t5\n"));
        QVERIFY(WaitForAnalysis(window));
        QVERIFY(!window->Shown());
        QVERIFY(window->AreaPanels().empty());
        QVERIFY(window->CurveView()->Svg().isEmpty());
        QCOMPARE(window->StatusTxt()->text(),
                 QStringLiteral("line 5: cell rating is not a number: \"abc\" (nothing is "
                                "analysed)"));
        // The line's row tinted, its cell more, the message in its tooltip.
        kelvara::ui::PatientTableModel* model = window->Patients();
        QCOMPARE(model->headerData(3, Qt::Vertical).toString(), QStringLiteral("5"));
        const QBrush row = model->data(model->index(3, 0), Qt::BackgroundRole).value<QBrush>();
        const QBrush cell = model->data(model->index(3, 2), Qt::BackgroundRole).value<QBrush>();
        QVERIFY(row.style() != Qt::NoBrush && cell.style() != Qt::NoBrush);
        QVERIFY(row.color() != cell.color());
        QVERIFY(model->data(model->index(3, 0), Qt::ToolTipRole)
                    .toString()
                    .startsWith(QStringLiteral("line 5: cell rating")));
        QVERIFY(!model->data(model->index(2, 0), Qt::BackgroundRole).isValid());
        QVERIFY(!window->CopyBtn()->isEnabled());
        // A third label in the reference column, by name too.
        window->PasteText(QStringLiteral("abnormal,rating\n1,2\n0,1\n2,3\n")
                              .replace(QLatin1Char(','), QLatin1Char('\t')));
        QVERIFY(WaitForAnalysis(window));
        QVERIFY(!window->Shown());
        QVERIFY(window->StatusTxt()->text().startsWith(QStringLiteral("line 4: ")));
    }

    void staleResultNeverShows() {
        RocWnd* window = OpenWindow();
        window->Runner()->SetPauseBeforeJobs(std::chrono::milliseconds(300));
        const std::vector<Patient> ct = CtRatings();
        window->PasteText(TabSeparated(ct));
        QVERIFY(WaitForAnalysis(window));
        QVERIFY(window->Shown());
        // The table changes: what was shown goes at once.
        const std::vector<Patient> ties = ManyTies();
        QSignalSpy done(window->Runner(), &NewestJobRunner::done);
        window->PasteText(TabSeparated(ties, "abnormal", "rating"));
        QVERIFY(!window->Shown());
        QVERIFY(window->AreaPanels().empty());
        QVERIFY(window->CurveView()->Svg().isEmpty());
        QVERIFY(!window->UseCutoffBtn()->isEnabled());
        // Changed again before that analysis ends: only the newest shows.
        window->PasteText(TabSeparated(ct));
        QVERIFY(done.wait(60000));
        QTest::qWait(700);
        QCOMPARE(done.count(), 1);
        QVERIFY(window->Shown());
        QCOMPARE(window->Shown()->result.tests[0].diseased, std::int64_t(51));
        QVERIFY(std::abs(CopiedRow(window, "Area (Mann-Whitney)")[0] - ByEveryPair(ct).area) <
                1e-12);
    }

    void closingWhileWorkingLeavesNothing() {
        // A large table, its analysis still waiting when the window closes.
        std::vector<Patient> patients;
        for (int k = 0; k < 200000; ++k) {
            patients.push_back({k % 3 == 0, double(k % 1000) + (k % 3 == 0 ? 150 : 0)});
        }
        QPointer<RocWnd> window = OpenWindow();
        window->Runner()->SetPauseBeforeJobs(std::chrono::milliseconds(200));
        window->PasteText(TabSeparated(patients));
        QVERIFY(window->Runner()->Busy());
        QVERIFY(window->StatusTxt()->text().startsWith(QStringLiteral("Reading the patients")));
        QVERIFY(window->close());
        QTRY_VERIFY(window.isNull());
        QTest::qWait(500);
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            QVERIFY(!qobject_cast<RocWnd*>(widget));
        }
        // A new window starts empty.
        RocWnd* again = OpenWindow();
        QCOMPARE(again->Patients()->rowCount(), 0);
        QVERIFY(!again->Shown());
    }

    void openSavePictureAndPrint() {
        QTemporaryDir dir;
        const QString csv = dir.filePath(QStringLiteral("ct.csv"));
        const QString svg = dir.filePath(QStringLiteral("dots.svg"));
        const QString png = dir.filePath(QStringLiteral("curve.png"));
        const QString pdf = dir.filePath(QStringLiteral("page.pdf"));
        const std::vector<Patient> patients = CtRatings();
        {
            QFile file(csv);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(
                TabSeparated(patients).replace(QLatin1Char('\t'), QLatin1Char(',')).toUtf8());
        }
        auto* dialog = new kelvara::testing::ScriptedFileDialog({csv, svg, png});
        services_.seams.SetFileDialog(std::unique_ptr<kelvara::ui::FileDialogSeam>(dialog));
        RocWnd* window = OpenWindow();
        QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("OpenBtn")),
                          Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(window->Shown() != nullptr, 30000);
        QVERIFY(std::abs(CopiedRow(window, "Area (Mann-Whitney)")[0] - ByEveryPair(patients).area) <
                1e-12);
        QApplication::clipboard()->clear();
        QTest::mouseClick(window->CopyBtn(), Qt::LeftButton);
        QCOMPARE(QApplication::clipboard()->text(), window->TabSeparated());
        window->Tabs()->setCurrentIndex(RocWnd::kDotTab);
        QTest::mouseClick(window->SavePictureBtn(), Qt::LeftButton);
        QFile saved(svg);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), window->DotView()->Svg());
        window->Tabs()->setCurrentIndex(RocWnd::kCurveTab);
        QTest::mouseClick(window->SavePictureBtn(), Qt::LeftButton);
        QVERIFY(!QImage(png).isNull());
        QCOMPARE(dialog->Titles(),
                 (QStringList{QStringLiteral("Open Patients"), QStringLiteral("Save Picture"),
                              QStringLiteral("Save Picture")}));
        services_.seams.SetPrintDialog(std::make_unique<kelvara::testing::PdfPrintDialog>(pdf));
        QTest::mouseClick(window->PrintBtn(), Qt::LeftButton);
        QFile page(pdf);
        QVERIFY(page.open(QIODevice::ReadOnly));
        QVERIFY(page.readAll().startsWith("%PDF"));
    }

    void escapeCloses() {
        QPointer<RocWnd> window = OpenWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_VERIFY(window.isNull() || !window->isVisible());
    }
};

int main(int argc, char** argv) {
    return kelvara::testing::RunUiTest<TestRocWindow>(argc, argv);
}

#include "tst_roc_window.moc"
