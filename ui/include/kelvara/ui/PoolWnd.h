// The pool window: the 2 x 2 tables of several studies of one test, typed in
// a table (rows added, removed and edited in place), pasted from a
// spreadsheet as tab-separated lines, or read from a CSV file, and their
// meta-analysis: the model (the bivariate binomial GLMM, or the bivariate
// normal model of Reitsma), the "Pooled Estimates" table and the studies'
// table, the notes, and the forest and SROC plots. The results follow every
// edit and the analysis settings' level and method; the fit runs off the
// interface thread, so that a table of a thousand studies stays responsive.
// A row the batch would call bad is tinted with the batch's message and kept,
// and while any row is bad nothing is pooled. The plot shown can be saved as
// PNG, SVG or PDF, the numbers copied as tab-separated text, and one page
// printed with the table and both plots; "Post-test Probability…" shows what
// the pooled likelihood ratios mean at a pre-test probability.
//
// A covariate of the studies (a column of the table, named in its header)
// asks why they disagree: "Covariate" names it, its kind (categorical:
// subgroups; continuous: a meta-regression), the baseline level, separate
// fits per level and a direct comparison are chosen beside it, and a tab
// shows the engine's tables of the levels (or slopes), the comparisons with
// the baseline and the tests.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <QList>

#include <array>
#include <memory>

#include "kelvara/intervals.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QLabel;
class QPushButton;
class QTabWidget;
class QTableView;

namespace kelvara {
struct CovariateResult;
struct PoolOptions;
}  // namespace kelvara

namespace kelvara::ui {

class AnalysisSettings;
class NewestJobRunner;
class PoolPostTestWnd;
class ResultTableModel;
class ResultTablePanel;
class StudyTableModel;
class SvgPlotView;
class UserSeams;
struct PoolFit;
struct WindowServices;

class PoolWnd : public QWidget {
    Q_OBJECT

  public:
    // The name by which the single-instance accessor finds the window.
    static constexpr char kWindowName[] = "PoolWnd.PoolWnd";
    // The tabs, in order.
    // The tabs, in order; the covariate's only while one is named.
    enum Tab { kPooledTab, kStudiesTab, kForestTab, kSrocTab, kCovariateTab };
    // The covariate's kinds, in the order of their list.
    enum CovariateKindItem { kCategoricalItem, kContinuousItem };

    // Builds the window with a few blank rows and shows it. Its file dialogs
    // and printer dialog are the services' seams.
    explicit PoolWnd(const WindowServices& services, QWidget* parent = nullptr);
    ~PoolWnd() override;

    StudyTableModel* Studies() const { return studies_; }
    QTableView* StudiesTbl() const { return studiesTbl_; }
    QComboBox* ModelCmb() const { return modelCmb_; }
    QLabel* StatusTxt() const { return statusTxt_; }
    QTabWidget* Tabs() const { return tabs_; }
    ResultTableModel* PooledModel() const;
    ResultTableModel* StudyResultsModel() const;
    QLabel* NotesTxt() const { return notesTxt_; }
    SvgPlotView* ForestView() const { return forestView_; }
    SvgPlotView* SrocView() const { return srocView_; }
    QPushButton* CopyBtn() const { return copyBtn_; }
    QPushButton* SavePictureBtn() const { return savePictureBtn_; }
    QPushButton* PrintBtn() const { return printBtn_; }
    QPushButton* PostTestBtn() const { return postTestBtn_; }
    QLineEdit* CovariateEdt() const { return covariateEdt_; }
    QComboBox* CovariateKindCmb() const { return covariateKindCmb_; }
    QComboBox* BaselineCmb() const { return baselineCmb_; }
    QCheckBox* SeparateChk() const { return separateChk_; }
    QCheckBox* ComparativeChk() const { return comparativeChk_; }
    // The models of the covariate's tables shown, in the engine's order.
    QList<ResultTableModel*> CovariateModels() const;
    // Runs the fits: `done` when the newest is shown.
    NewestJobRunner* Runner() const { return runner_; }
    // The post-test window, once opened.
    PoolPostTestWnd* PostTestWindow() const;

    // The result shown; null while nothing is.
    const std::shared_ptr<const PoolFit>& Shown() const { return shown_; }

    // The numbers of the "Pooled Estimates" table as tab-separated text,
    // unrounded, with a line of the column titles, and after it those of the
    // covariate's tables; empty when none are shown.
    QString TabSeparated() const;
    // Adds the rows of tab-separated lines (a header line allowed) after the
    // last row that holds anything.
    void PasteText(const QString& text);
    // Pastes the clipboard: one cell's text into the current cell, lines as
    // PasteText.

    void AddRowBtn_Action();
    void RemoveRowsBtn_Action();
    void PasteBtn_Action();
    void OpenBtn_Action();
    void SaveBtn_Action();
    void CopyBtn_Action();
    void SavePictureBtn_Action();
    void PrintBtn_Action();
    void PostTestBtn_Action();

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void CreateControls();
    QWidget* CreateStudiesPane();
    QWidget* CreateResultsPane();
    QWidget* CreateCovariateBox(QWidget* parent);
    QWidget* CreateCovariatePage();
    // The covariate's name was typed: the table gains the column when it
    // has none.
    void CovariateEdt_Finished();
    // The studies changed: the kind and the baseline's list follow the
    // covariate's column.
    void CovariateColumn_Change();
    void EnableCovariateChoices();
    void ShowCovariateTab(bool shown);
    // Pools with the covariate named, or says why it cannot.
    void RequestCovariate(const PoolOptions& options);
    void ShowCovariate(const CovariateResult* covariate);
    // A header read named the covariate's column: the table's column takes
    // the name, and so does "Covariate" when it names none.
    void TakeCovariateName(const QString& name);
    // The table, the model or the settings changed: pool again.
    void Request();
    // The level or method changed (not the pre-test probability alone).
    void Settings_Change();
    void Runner_Fitted();
    void ShowFit(std::shared_ptr<const PoolFit> fit);
    void EnableCommands();
    // The SVG of the plot on the tab shown (the forest plot unless the SROC
    // plot's tab is).
    QByteArray ShownPlot() const;

    UserSeams& seams_;
    AnalysisSettings& settings_;
    std::shared_ptr<const PoolFit> shown_;
    // The level and method of the latest request.
    double requestedLevel_ = 0;
    ProportionMethod requestedMethod_ = ProportionMethod::Wilson;

    StudyTableModel* studies_ = nullptr;
    QTableView* studiesTbl_ = nullptr;
    QPushButton* addRowBtn_ = nullptr;
    QPushButton* removeRowsBtn_ = nullptr;
    QPushButton* pasteBtn_ = nullptr;
    QPushButton* openBtn_ = nullptr;
    QPushButton* saveBtn_ = nullptr;
    QComboBox* modelCmb_ = nullptr;
    QLineEdit* covariateEdt_ = nullptr;
    QComboBox* covariateKindCmb_ = nullptr;
    QComboBox* baselineCmb_ = nullptr;
    QCheckBox* separateChk_ = nullptr;
    QCheckBox* comparativeChk_ = nullptr;
    // Whether the covariate's values were all numbers when last looked at.
    bool covariateNumeric_ = false;
    QWidget* covariatePage_ = nullptr;
    std::array<ResultTablePanel*, 3> covariatePanels_{};
    QLabel* covariateNotesTxt_ = nullptr;
    QLabel* statusTxt_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    ResultTablePanel* pooledPanel_ = nullptr;
    ResultTablePanel* studyResultsPanel_ = nullptr;
    QLabel* notesTxt_ = nullptr;
    SvgPlotView* forestView_ = nullptr;
    SvgPlotView* srocView_ = nullptr;
    QPushButton* copyBtn_ = nullptr;
    QPushButton* savePictureBtn_ = nullptr;
    QPushButton* printBtn_ = nullptr;
    QPushButton* postTestBtn_ = nullptr;
    QAction* pasteAction_ = nullptr;
    NewestJobRunner* runner_ = nullptr;
    QPointer<PoolPostTestWnd> postTest_;
};

}  // namespace kelvara::ui
