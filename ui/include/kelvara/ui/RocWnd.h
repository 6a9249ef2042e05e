// The ROC window: a table of patients (pasted from a spreadsheet with its
// header line, or read from a CSV file), the reference column and the label
// of the patients with the disorder, the tests and each one's direction
// chosen from lists, and a column of groups (or none); and the analysis:
// the area tables with the optimal cut-offs (with two or more tests their
// areas compared, with groups each test's areas between the groups), the
// ROC curves, the dot diagram, the criterion table and the plot of
// sensitivity and specificity against the value, in tabs. Clicking a row of
// the criterion table or a point of a curve chooses that cut-off; "Use This
// Cut-off" puts its counts a, b, c and d into the Control window's grid and
// calculates. With cut-offs chosen for two tests (the last two tests
// chosen), "Compare Two Tests…" puts their eight counts on the same
// patients into the paired window and compares them. Reading and
// analysing run off the interface thread with a progress line, so a file of
// millions of patients leaves the window responsive; what shows always
// belongs to the table and choices as they stand. Copy, Save Picture and
// Print as in the other windows.
#pragma once

#include <QByteArray>
#include <QString>
#include <QWidget>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kelvara/roc.h"
#include "kelvara/ui/ControlHandOver.h"
#include "kelvara/ui/PairedHandOver.h"

class QComboBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QTabWidget;
class QTableView;
class QTimer;
class QVBoxLayout;

namespace kelvara::ui {

class AnalysisSettings;
class CriterionTableModel;
class NewestJobRunner;
class PatientTableModel;
class ResultTablePanel;
class RocCurveView;
class SvgPlotView;
class UserSeams;
struct PatientText;
struct RocFit;
struct RocProgress;
struct WindowServices;

class RocWnd : public QWidget {
    Q_OBJECT

  public:
    // The name by which the single-instance accessor finds the window.
    static constexpr char kWindowName[] = "RocWnd.RocWnd";
    // The tabs, in order.
    enum Tab { kAreaTab, kCurveTab, kDotTab, kCriteriaTab, kCriterionPlotTab };

    // A cut-off chosen: the test (its index in the result) and the
    // criterion, with its counts.
    struct Cutoff {
        int test = 0;
        int row = 0;  // of the test's criteria, from the most lenient
        double value = 0;
        RocCounts counts;
    };

    // Builds the window and shows it; "Use This Cut-off" hands the counts
    // to the program's Control window.
    explicit RocWnd(const WindowServices& services, QWidget* parent = nullptr);
    // The same with another hand-over of the counts.
    RocWnd(const WindowServices& services, TableHandOver handOver, QWidget* parent = nullptr);
    // The same with other hand-overs of a cut-off's counts and of two
    // tests' eight counts.
    RocWnd(const WindowServices& services, TableHandOver handOver, PairsHandOver pairsHandOver,
           QWidget* parent = nullptr);
    ~RocWnd() override;

    PatientTableModel* Patients() const { return patients_; }
    QTableView* PatientsTbl() const { return patientsTbl_; }
    QComboBox* ReferenceCmb() const { return referenceCmb_; }
    QComboBox* PositiveCmb() const { return positiveCmb_; }
    QListWidget* TestsLst() const { return testsLst_; }
    QComboBox* DirectionCmb() const { return directionCmb_; }
    // The column of the groups: item 0 is none, the others columns by name.
    QComboBox* GroupCmb() const { return groupCmb_; }
    QLabel* StatusTxt() const { return statusTxt_; }
    QTabWidget* Tabs() const { return tabs_; }
    // The area page's tables, each test's in turn.
    const std::vector<ResultTablePanel*>& AreaPanels() const { return areaPanels_; }
    // Below them the comparison's tables: the areas compared, with three or
    // more tests the test that all are equal, and each test's areas by
    // group; none with one test and no groups.
    const std::vector<ResultTablePanel*>& ComparisonPanels() const { return comparisonPanels_; }
    QLabel* NotesTxt() const { return notesTxt_; }
    RocCurveView* CurveView() const { return curveView_; }
    SvgPlotView* DotView() const { return dotView_; }
    SvgPlotView* CriterionPlotView() const { return criterionPlotView_; }
    // The test whose dot diagram, criteria and criterion plot are shown.
    QComboBox* TestCmb() const { return testCmb_; }
    QTableView* CriteriaTbl() const { return criteriaTbl_; }
    CriterionTableModel* Criteria() const { return criteria_; }
    QLabel* CutoffTxt() const { return cutoffTxt_; }
    QPushButton* UseCutoffBtn() const { return useCutoffBtn_; }
    QPushButton* CompareBtn() const { return compareBtn_; }
    QPushButton* CopyBtn() const { return copyBtn_; }
    QPushButton* SavePictureBtn() const { return savePictureBtn_; }
    QPushButton* PrintBtn() const { return printBtn_; }
    // Reads and analyses: `done` when the newest is shown.
    NewestJobRunner* Runner() const { return runner_; }

    // The analysis shown; null while none is.
    const std::shared_ptr<const RocFit>& Shown() const { return shown_; }
    // The cut-off chosen, while there is one.
    const std::optional<Cutoff>& Chosen() const { return chosen_; }
    // The cut-offs of the last two tests chosen (one per test), the earlier
    // column first; fewer while fewer tests have one.
    std::vector<Cutoff> ComparedCutoffs() const;

    // Tab-separated lines with a header line, as a spreadsheet copies them:
    // the table of patients becomes these.
    void PasteText(const QString& text);
    // A CSV text: the table of patients becomes it.
    void SetCsvText(std::string csv);
    // Chooses criterion `row` of test `test` of the analysis shown.
    void ChooseCriterion(int test, int row);
    // The area page's tables (the tests' and the comparison's) as
    // tab-separated text, unrounded, each after its heading and conditions;
    // empty while nothing is shown.
    QString TabSeparated() const;

    void PasteBtn_Action();
    void OpenBtn_Action();
    void ClearBtn_Action();
    void UseCutoffBtn_Action();
    void CompareBtn_Action();
    void CopyBtn_Action();
    void SavePictureBtn_Action();
    void PrintBtn_Action();

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void CreateControls();
    QWidget* CreatePatientsPane();
    QWidget* CreateChoices();
    QWidget* CreateResultsPane();
    QWidget* CreateCutoffRow();
    // The text changed: the lists of columns follow it.
    void SetText(std::shared_ptr<const PatientText> text);
    void FillColumns();
    void ReferenceCmb_Change();
    void GroupCmb_Change();
    // The tests offered: every column but the identifiers, the reference
    // and the group, ticked as they were (a new one ticked).
    void FillTests();
    void TestsLst_Change();
    void DirectionCmb_Change();
    void TestsLst_CurrentChange();
    // The table or a choice changed: nothing shown until analysed again.
    void Request();
    void Settings_Change();
    void Runner_Done();
    void Loader_Done();
    void ProgressTimer_Tick();
    void ShowFit(std::shared_ptr<const RocFit> fit);
    void ShowAreaTables();
    // A table's panel, named `name` and its number, at `at` of the area
    // page's column (then after it).
    void AddPanel(ResultTable table, const QString& name, std::vector<ResultTablePanel*>& panels,
                  int& at);
    void ShowLabels(const RocFit& fit);
    void TestCmb_Change();
    // The dot diagram and criterion plot of the test shown, at the cut-off
    // chosen when it is that test's.
    void ShowTestPictures();
    void CriteriaTbl_Click();
    void CurveView_Click(double falsePositiveRate, double truePositiveRate);
    void ShowChosen();
    void EnableCommands();
    // Stops the job running, if any: its result is not wanted.
    void StopWork();
    // The tables of the area page, the tests' then the comparison's.
    std::vector<const ResultTablePanel*> ShownPanels() const;
    // The picture of the tab shown (the curves unless another picture's).
    QByteArray ShownPicture() const;
    QString DirectionText(RocDirection direction) const;

    UserSeams& seams_;
    AnalysisSettings& settings_;
    TableHandOver handOver_;
    PairsHandOver pairsHandOver_;
    std::shared_ptr<const RocFit> shown_;
    std::optional<Cutoff> chosen_;
    std::vector<Cutoff> compared_;  // at most two tests', in the order chosen
    QByteArray dotSvg_;  // the pictures of the test shown
    QByteArray criterionSvg_;
    std::shared_ptr<RocProgress> progress_;
    std::map<std::string, RocDirection> directions_;  // by test
    std::size_t lines_ = 0;                           // of the text analysed
    bool filling_ = false;                            // the lists are being filled: no requests

    PatientTableModel* patients_ = nullptr;
    QTableView* patientsTbl_ = nullptr;
    QPushButton* pasteBtn_ = nullptr;
    QPushButton* openBtn_ = nullptr;
    QPushButton* clearBtn_ = nullptr;
    QComboBox* referenceCmb_ = nullptr;
    QComboBox* positiveCmb_ = nullptr;
    QListWidget* testsLst_ = nullptr;
    QComboBox* directionCmb_ = nullptr;
    QComboBox* groupCmb_ = nullptr;
    QLabel* statusTxt_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    QVBoxLayout* areaColumn_ = nullptr;
    std::vector<ResultTablePanel*> areaPanels_;
    std::vector<ResultTablePanel*> comparisonPanels_;
    QLabel* notesTxt_ = nullptr;
    RocCurveView* curveView_ = nullptr;
    SvgPlotView* dotView_ = nullptr;
    SvgPlotView* criterionPlotView_ = nullptr;
    QComboBox* testCmb_ = nullptr;
    QTableView* criteriaTbl_ = nullptr;
    CriterionTableModel* criteria_ = nullptr;
    QLabel* cutoffTxt_ = nullptr;
    QPushButton* useCutoffBtn_ = nullptr;
    QPushButton* compareBtn_ = nullptr;
    QPushButton* copyBtn_ = nullptr;
    QPushButton* savePictureBtn_ = nullptr;
    QPushButton* printBtn_ = nullptr;
    NewestJobRunner* runner_ = nullptr;
    NewestJobRunner* loader_ = nullptr;  // reads a file
    QString openedPath_;
    QTimer* progressTimer_ = nullptr;
};

}  // namespace kelvara::ui
