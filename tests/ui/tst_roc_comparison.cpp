// The ROC window's comparison of tests on the same patients: the
// comparison's tables those of the engine for the same input, the
// difference of two areas against a count of every pair; the areas by
// group; the cut-offs of two tests handed to the paired window as the eight
// counts tallied here.
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "RecordingSeams.h"
#include "RocWindowTesting.h"
#include "UiTest.h"
#include "kelvara/ui/AnalysisSettings.h"
#include "kelvara/ui/CellField.h"
#include "kelvara/ui/PairedGrid.h"
#include "kelvara/ui/PairedWnd.h"
#include "kelvara/ui/ResultTableModel.h"
#include "kelvara/ui/ResultTablePanel.h"
#include "kelvara/ui/RocCurveView.h"
#include "kelvara/ui/RocFit.h"
#include "kelvara/ui/RocWnd.h"
#include "kelvara/ui/UserSeams.h"
#include "kelvara/ui/WindowAccessors.h"
#include "kelvara/ui/WindowServices.h"

using kelvara::ui::RocWnd;
using namespace kelvara::testing::roc;

class TestRocComparison : public QObject {
    Q_OBJECT

  public:
    explicit TestRocComparison(const kelvara::ui::WindowServices& services)
        : services_(services) {}

  private:
    const kelvara::ui::WindowServices services_;
    std::shared_ptr<kelvara::testing::SeamLog> log_;

    RocWnd* OpenWindow() { return OpenRocWindow(services_); }

  private slots:
    void init() { log_ = kelvara::testing::InstallRecorders(services_.seams); }

    void cleanup() {
        KELVARA_VERIFY_NO_MODAL();
        kelvara::testing::DeleteAllWindows();
    }

    void comparisonTablesAreTheEngines() {
        RocWnd* window = OpenWindow();
        const std::string csv = ThreeTestsCsv(false);
        window->SetCsvText(csv);
        QVERIFY(WaitForAnalysis(window));
        QVERIFY(window->Shown());
        // Every pair (the later column less the earlier, whatever order they
        // are ticked in) and the test that all three areas are equal.
        const auto expected = EngineComparison(csv, "", services_.analysis.Intervals());
        QCOMPARE(expected.size(), std::size_t(2));
        VerifyTables(window->ComparisonPanels(), expected);
        QVERIFY(QString::fromStdString(expected[0].conditions).contains(QStringLiteral("13 patients")));
        // The difference against the areas counted pair by pair on the 13
        // patients with a grade.
        std::vector<Patient> score;
        std::vector<Patient> marker;
        for (const Measured& m : ThreeTests()) {
            if (!std::isnan(m.grade)) {
                score.push_back({m.diseased, m.score});
                marker.push_back({m.diseased, m.marker});
            }
        }
        const std::vector<double> difference = CopiedRow(window, "marker - score");
        QVERIFY(!difference.empty());
        QVERIFY(std::abs(difference[0] - (ByEveryPair(marker).area - ByEveryPair(score).area)) <
                1e-12);
        QCOMPARE(window->ComparisonPanels().front()->objectName(), QStringLiteral("ComparisonPanel1"));
        // Two tests: their pair alone; one test: no comparison.
        window->TestsLst()->item(2)->setCheckState(Qt::Unchecked);
        QVERIFY(WaitForAnalysis(window));
        QCOMPARE(window->ComparisonPanels().size(), std::size_t(1));
        QVERIFY(!CopiedRow(window, "marker - score").empty());
        window->TestsLst()->item(1)->setCheckState(Qt::Unchecked);
        QVERIFY(WaitForAnalysis(window));
        QVERIFY(window->Shown());
        QVERIFY(window->ComparisonPanels().empty());
    }

    void groupsCompareEachTestsAreas() {
        RocWnd* window = OpenWindow();
        const std::string csv = ThreeTestsCsv(true);
        window->SetCsvText(csv);
        QVERIFY(WaitForAnalysis(window));
        QVERIFY(!window->Shown());  // the sites are no numbers
        QCOMPARE(window->TestsLst()->count(), 4);
        window->GroupCmb()->setCurrentIndex(window->GroupCmb()->findText(QStringLiteral("site")));
        QVERIFY(WaitForAnalysis(window));
        QVERIFY(window->Shown());
        QCOMPARE(window->TestsLst()->count(), 3);  // the group is no test
        QVERIFY(window->TestsLst()->findItems(QStringLiteral("site"), Qt::MatchExactly).isEmpty());
        VerifyTables(window->ComparisonPanels(),
                     EngineComparison(csv, "site", services_.analysis.Intervals()));
        QCOMPARE(window->ComparisonPanels().size(), std::size_t(5));  // pairs, all, 3 tests by group
        // The score's area in B less that in A, each counted pair by pair.
        std::array<std::vector<Patient>, 2> bySite;
        for (const Measured& m : ThreeTests()) {
            bySite[m.site[0] == 'B'].push_back({m.diseased, m.score});
        }
        const std::vector<double> difference = CopiedRow(window, "B - A");
        QVERIFY(!difference.empty());
        QVERIFY(std::abs(difference[0] - (ByEveryPair(bySite[1]).area -
                                          ByEveryPair(bySite[0]).area)) < 1e-12);
        // No groups again: the column is offered as a test, ticked.
        window->GroupCmb()->setCurrentIndex(0);
        QCOMPARE(window->TestsLst()->count(), 4);
        QVERIFY(WaitForAnalysis(window));
        QVERIFY(!window->Shown());
    }

    void twoCutoffsOpenTheComparisonOfTwoTests() {
        RocWnd* window = OpenWindow();
        window->SetCsvText(ThreeTestsCsv(false));
        QVERIFY(WaitForAnalysis(window));
        QVERIFY(!window->CompareBtn()->isEnabled());
        // The later column first; two cut-offs of one test are one test's.
        ChooseAtLeast(window, 2, 3);
        QVERIFY(!window->CompareBtn()->isEnabled());
        ChooseAtLeast(window, 2, 4);
        QVERIFY(!window->CompareBtn()->isEnabled());
        QCOMPARE(window->ComparedCutoffs().size(), std::size_t(1));
        ChooseAtLeast(window, 0, 5);
        QVERIFY(window->CompareBtn()->isEnabled());
        QVERIFY(window->CurveView()->OtherMarker());
        QVERIFY(window->CutoffTxt()->text().contains(
            QStringLiteral("score \u2265 5 and grade \u2265 4")));
        QTest::mouseClick(window->CompareBtn(), Qt::LeftButton);
        auto* paired = kelvara::WindowOf<kelvara::ui::PairedWnd>(services_);
        // Test 1 the score (the earlier column), on the 13 patients with both.
        std::array<int, 8> tally{};  // s11, s10, s01, s00, r11, r10, r01, r00
        for (const Measured& m : ThreeTests()) {
            if (!std::isnan(m.grade)) {
                const bool one = m.score >= 5;
                const bool two = m.grade >= 4;
                ++tally[std::size_t((m.diseased ? 0 : 4) + (one ? 0 : 2) + (two ? 0 : 1))];
            }
        }
        QCOMPARE(tally, (std::array<int, 8>{3, 2, 0, 1, 1, 2, 0, 4}));
        for (std::size_t k = 0; k < tally.size(); ++k) {
            const kelvara::ui::PairedGrid* grid = k < 4 ? paired->WithGrid() : paired->WithoutGrid();
            QCOMPARE(grid->Field(k % 4)->text(), QString::number(tally[k]));
        }
        QVERIFY(paired->Current());  // calculated
        QCOMPARE(paired->Current()->table.s10, 2.0);  // positive on the score alone
        QVERIFY(paired->Panel(2)->Model()->rowCount() > 0);
        // A third test's cut-off: the last two tests chosen are compared.
        ChooseAtLeast(window, 1, 2.5);
        const std::vector<RocWnd::Cutoff> compared = window->ComparedCutoffs();
        QCOMPARE(compared.size(), std::size_t(2));
        QCOMPARE(compared[0].test, 0);
        QCOMPARE(compared[1].test, 1);
        // A new analysis forgets them.
        window->TestsLst()->item(1)->setCheckState(Qt::Unchecked);
        QVERIFY(WaitForAnalysis(window));
        QVERIFY(window->ComparedCutoffs().empty());
        QVERIFY(!window->CompareBtn()->isEnabled());
        QVERIFY(log_->messages.isEmpty());
    }
};

int main(int argc, char** argv) {
    return kelvara::testing::RunUiTest<TestRocComparison>(argc, argv);
}

#include "tst_roc_comparison.moc"
