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
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

#include "kelvara/intervals.h"

class QAction;
class QComboBox;
class QLabel;
class QPushButton;
class QTabWidget;
class QTableView;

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
    enum Tab { kPooledTab, kStudiesTab, kForestTab, kSrocTab };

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
    // Runs the fits: `done` when the newest is shown.
    NewestJobRunner* Runner() const { return runner_; }
    // The post-test window, once opened.
    PoolPostTestWnd* PostTestWindow() const;

    // The result shown; null while nothing is.
    const std::shared_ptr<const PoolFit>& Shown() const { return shown_; }

    // The numbers of the "Pooled Estimates" table as tab-separated text,
    // unrounded, with a line of the column titles; empty when none are shown.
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
