/*
 * Builds the ROC tool window: on the left the patients table with its paste, open and clear
 * buttons, the choices of reference, disorder label, tests, direction and groups, and a status
 * line; on the right the result tabs under a chooser of the test shown; below both a row of
 * cut-off and output commands. Two NewestJobRunner objects, runner_ and loader_, each report their
 * finished job to their own handler, and progressTimer_ polls progress in between. The constructor
 * creates these before the controls, starts from an empty text and shows the window; closing or
 * destroying it stops any work first.
 */
#include "kelvara/ui/RocWnd.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

#include "kelvara/ui/AnalysisSettings.h"
#include "kelvara/ui/CriterionTableModel.h"
#include "kelvara/ui/NewestJobRunner.h"
#include "kelvara/ui/PatientTableModel.h"
#include "kelvara/ui/PatientText.h"
#include "kelvara/ui/RocCurveView.h"
#include "kelvara/ui/RocFit.h"
#include "kelvara/ui/SvgPlotView.h"
#include "kelvara/ui/ToolWindowParts.h"
#include "kelvara/ui/WindowServices.h"

namespace kelvara::ui {

namespace {

// The initial size; the splitter gives the panes two fifths and three fifths of the width, 500 and
// 750 pixels.
constexpr int kInitialWidth = 1250;
constexpr int kInitialHeight = 820;
// How often, in milliseconds, the status line shows the reading progress.
constexpr int kProgressMilliseconds = 150;

// Plain text, so names and messages from the data are never read as rich text; the label wraps and
// can be selected by mouse.
QLabel* NewTextLine(QWidget* parent, const QString& name, const QString& accessible) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setAccessibleName(accessible);
    return label;
}

}  // namespace

// Each shorter constructor fills in the hand-over it lacks from the services and delegates to the
// next.
RocWnd::RocWnd(const WindowServices& services, QWidget* parent)
    : RocWnd(services, ControlWindowHandOver(services), parent) {}

RocWnd::RocWnd(const WindowServices& services, TableHandOver handOver, QWidget* parent)
    : RocWnd(services, std::move(handOver), PairedWindowHandOver(services), parent) {}

RocWnd::RocWnd(const WindowServices& services, TableHandOver handOver,
               PairsHandOver pairsHandOver, QWidget* parent)
    : QWidget(parent, Qt::Window),
      seams_(services.seams),
      settings_(services.analysis),
      handOver_(std::move(handOver)),
      pairsHandOver_(std::move(pairsHandOver)) {
    setObjectName(QLatin1String(kWindowName));
    // Closing deletes the window, so closeEvent runs before the destructor.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(tr("ROC Analysis"));
    setWindowModality(Qt::NonModal);
    resize(kInitialWidth, kInitialHeight);
    // The runners and the timer must exist before CreateControls, which connects their signals to
    // this window.
    runner_ = new NewestJobRunner(this);
    loader_ = new NewestJobRunner(this);
    progressTimer_ = new QTimer(this);
    progressTimer_->setInterval(kProgressMilliseconds);
    CreateControls();
    // Starts from an empty text along the same path a new table takes, so the lists are filled and
    // the status line set.
    SetText(IndexPatientText({}));
    show();
}

RocWnd::~RocWnd() {
    StopWork();  // the runner, deleted after this, waits only for a job told to stop
    // The children go after this destructor, and some report changes as
    // they go (the tabs a new current tab, the lists a new current row):
    // none of it reaches this window any more.
    for (QObject* child : findChildren<QObject*>()) {
        // Only signals from the children to this window are cut.
        disconnect(child, nullptr, this, nullptr);
    }
}

void RocWnd::CreateControls() {
    auto* splitter = new QSplitter(Qt::Horizontal, this);
    // The panes can be narrowed but never collapsed to nothing.
    splitter->setChildrenCollapsible(false);
    splitter->addWidget(CreatePatientsPane());
    splitter->addWidget(CreateResultsPane());
    // Extra width goes to the results pane.
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({kInitialWidth * 2 / 5, kInitialWidth * 3 / 5});

    auto* column = new QVBoxLayout(this);
    column->addWidget(splitter, 1);
    column->addWidget(CreateCutoffRow());

    // A change of the analysis settings asks for a new analysis; each runner reports its finished
    // job to its own handler.
    connect(&settings_, &AnalysisSettings::changed, this, &RocWnd::Settings_Change);
    connect(runner_, &NewestJobRunner::done, this, &RocWnd::Runner_Done);
    connect(loader_, &NewestJobRunner::done, this, &RocWnd::Loader_Done);
    connect(progressTimer_, &QTimer::timeout, this, &RocWnd::ProgressTimer_Tick);
    // The commands are enabled afresh on each change of tab.
    connect(tabs_, &QTabWidget::currentChanged, this, &RocWnd::EnableCommands);

    // Escape closes the window, as it does the other tool windows. (The
    // captions' Alt-keys leave F, E and W to the menus, which every window
    // opens.)
    auto* escape = new QShortcut(QKeySequence::Cancel, this);
    escape->setObjectName(QStringLiteral("RocClose"));
    // The shortcut is the window's, so Escape closes it from any of its controls.
    connect(escape, &QShortcut::activated, this, &QWidget::close);
}

QWidget* RocWnd::CreatePatientsPane() {
    auto* pane = new QWidget(this);
    // The model is owned by the window, not the pane, and the table shows it read-only.
    patients_ = new PatientTableModel(this);
    patientsTbl_ = new QTableView(pane);
    patientsTbl_->setObjectName(QStringLiteral("PatientsTbl"));
    patientsTbl_->setModel(patients_);
    patientsTbl_->setAccessibleName(tr("Patients: the reference standard and the tests' values"));
    patientsTbl_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    patientsTbl_->setWordWrap(false);
    patientsTbl_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    patientsTbl_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);

    auto* pasteAction = new QAction(tr("Paste"), patientsTbl_);
    pasteAction->setShortcut(QKeySequence::Paste);
    // Ctrl+V on the table runs the same handler as the Paste button, but only while the table has
    // focus, as the widget-level context ties it there.
    pasteAction->setShortcutContext(Qt::WidgetShortcut);
    patientsTbl_->addAction(pasteAction);
    connect(pasteAction, &QAction::triggered, this, &RocWnd::PasteBtn_Action);

    pasteBtn_ = NewButton(pane, tr("Pa&ste"), QStringLiteral("PasteBtn"), tr("Paste the patients"),
                          tr("The patients copied from a spreadsheet, with the header line "
                             "(Ctrl+V)"));
    openBtn_ = NewButton(pane, tr("&Open…"), QStringLiteral("OpenBtn"), tr("Open a CSV file"),
                         tr("Read the patients from a CSV file with a header line"));
    clearBtn_ = NewButton(pane, tr("C&lear"), QStringLiteral("ClearBtn"), tr("Clear the patients"),
                          tr("Remove every patient"));
    connect(pasteBtn_, &QPushButton::clicked, this, &RocWnd::PasteBtn_Action);
    connect(openBtn_, &QPushButton::clicked, this, &RocWnd::OpenBtn_Action);
    connect(clearBtn_, &QPushButton::clicked, this, &RocWnd::ClearBtn_Action);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(pasteBtn_);
    buttons->addWidget(openBtn_);
    buttons->addWidget(clearBtn_);
    buttons->addStretch(1);

    statusTxt_ = NewTextLine(pane, QStringLiteral("StatusTxt"), tr("State of the analysis"));

    // The table takes all spare height; buttons, choices and status line keep their own.
    auto* column = new QVBoxLayout(pane);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(patientsTbl_, 1);
    column->addLayout(buttons);
    column->addWidget(CreateChoices());
    column->addWidget(statusTxt_);
    return pane;
}

QWidget* RocWnd::CreateChoices() {
    auto* box = new QWidget(this);
    referenceCmb_ = new QComboBox(box);
    referenceCmb_->setObjectName(QStringLiteral("ReferenceCmb"));
    referenceCmb_->setAccessibleName(tr("Reference standard column"));
    positiveCmb_ = new QComboBox(box);
    positiveCmb_->setObjectName(QStringLiteral("PositiveCmb"));
    positiveCmb_->setAccessibleName(tr("Label of the patients with the disorder"));
    testsLst_ = new QListWidget(box);
    testsLst_->setObjectName(QStringLiteral("TestsLst"));
    testsLst_->setAccessibleName(tr("Tests: tick those to analyse"));
    testsLst_->setToolTip(
        tr("Tick the tests to analyse; the direction below is the "
           "selected test's"));
    // About six text lines high, so the choices below stay in view.
    testsLst_->setMaximumHeight(fontMetrics().height() * 6);
    directionCmb_ = new QComboBox(box);
    directionCmb_->setObjectName(QStringLiteral("DirectionCmb"));
    directionCmb_->setAccessibleName(tr("Direction of the selected test"));
    // Each direction carries its enum value as item data, which TestsLst_CurrentChange looks up
    // with findData to show a test's direction.
    directionCmb_->addItem(DirectionText(RocDirection::Higher), int(RocDirection::Higher));
    directionCmb_->addItem(DirectionText(RocDirection::Lower), int(RocDirection::Lower));
    groupCmb_ = new QComboBox(box);
    groupCmb_->setObjectName(QStringLiteral("GroupCmb"));
    groupCmb_->setAccessibleName(tr("Column of the groups whose areas are compared"));
    groupCmb_->setToolTip(
        tr("Each test's area compared between the groups of patients this column "
           "names (it is then no test)"));
    connect(referenceCmb_, &QComboBox::currentIndexChanged, this, &RocWnd::ReferenceCmb_Change);
    // A new label of the disorder asks for a new analysis directly; Request itself ignores the
    // signal while lists are being filled.
    connect(positiveCmb_, &QComboBox::currentIndexChanged, this, &RocWnd::Request);
    connect(testsLst_, &QListWidget::itemChanged, this, &RocWnd::TestsLst_Change);
    connect(testsLst_, &QListWidget::currentRowChanged, this, &RocWnd::TestsLst_CurrentChange);
    connect(directionCmb_, &QComboBox::currentIndexChanged, this, &RocWnd::DirectionCmb_Change);
    connect(groupCmb_, &QComboBox::currentIndexChanged, this, &RocWnd::GroupCmb_Change);

    auto* form = new QFormLayout(box);
    form->setContentsMargins(0, 0, 0, 0);
    // Each caption is the buddy of its field, so its Alt-key moves focus there; Groups by has no
    // Alt-key.
    const auto row = [&](const QString& caption, QWidget* field) {
        auto* label = new QLabel(caption, box);
        label->setBuddy(field);
        form->addRow(label, field);
    };
    row(tr("&Reference:"), referenceCmb_);
    row(tr("With the &disorder:"), positiveCmb_);
    row(tr("&Tests:"), testsLst_);
    row(tr("Directio&n:"), directionCmb_);
    row(tr("Groups by:"), groupCmb_);
    return box;
}

QWidget* RocWnd::CreateResultsPane() {
    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("ResultTabs"));

    // The area page: a column of tables, as many as the tests need (and
    // room for more, such as a comparison of the areas), and the notes.
    auto* areaArea = new QScrollArea(tabs_);
    areaArea->setWidgetResizable(true);
    areaArea->setFrameShape(QFrame::NoFrame);
    auto* areaPage = new QWidget(areaArea);
    // AddPanel inserts the result tables at the top of this column, ahead of the notes and the
    // stretch, which stay last.
    areaColumn_ = new QVBoxLayout(areaPage);
    notesTxt_ = NewTextLine(areaPage, QStringLiteral("NotesTxt"), tr("Notes"));
    areaColumn_->addWidget(notesTxt_);
    areaColumn_->addStretch(1);
    areaArea->setWidget(areaPage);

    // A click on the curve picture reaches CurveView_Click as rates, where the nearest curve point
    // is chosen.
    curveView_ = new RocCurveView(tabs_);
    curveView_->setObjectName(QStringLiteral("CurveView"));
    curveView_->setAccessibleName(tr("ROC curves: click a point to choose its cut-off"));
    connect(curveView_, &RocCurveView::clicked, this, &RocWnd::CurveView_Click);
    dotView_ = new SvgPlotView(tabs_);
    dotView_->setObjectName(QStringLiteral("DotView"));
    dotView_->setAccessibleName(tr("Dot diagram of the values"));
    criterionPlotView_ = new SvgPlotView(tabs_);
    criterionPlotView_->setObjectName(QStringLiteral("CriterionPlotView"));
    criterionPlotView_->setAccessibleName(tr("Sensitivity and specificity against the value"));

    auto* criteriaPage = new QWidget(tabs_);
    // The criteria model is told which test to list by TestCmb_Change.
    criteria_ = new CriterionTableModel(this);
    criteriaTbl_ = new QTableView(criteriaPage);
    criteriaTbl_->setObjectName(QStringLiteral("CriteriaTbl"));
    criteriaTbl_->setModel(criteria_);
    criteriaTbl_->setAccessibleName(tr("Criteria: choose a row to choose its cut-off"));
    criteriaTbl_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // One whole row at a time, since a row stands for one cut-off.
    criteriaTbl_->setSelectionBehavior(QAbstractItemView::SelectRows);
    criteriaTbl_->setSelectionMode(QAbstractItemView::SingleSelection);
    criteriaTbl_->verticalHeader()->hide();
    criteriaTbl_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    connect(criteriaTbl_, &QTableView::clicked, this, &RocWnd::CriteriaTbl_Click);
    // Both clicks and keyboard activation choose the current row's cut-off.
    connect(criteriaTbl_, &QTableView::activated, this, &RocWnd::CriteriaTbl_Click);
    auto* criteriaColumn = new QVBoxLayout(criteriaPage);
    criteriaColumn->setContentsMargins(0, 0, 0, 0);
    criteriaColumn->addWidget(criteriaTbl_, 1);

    // Tab indices follow this order, 0 for the area page to 4 for the plot of sensitivity and
    // specificity.
    tabs_->addTab(areaArea, tr("&Area"));
    tabs_->addTab(curveView_, tr("ROC &Curve"));
    tabs_->addTab(dotView_, tr("Dot Dia&gram"));
    tabs_->addTab(criteriaPage, tr("Criterion Ta&ble"));
    tabs_->addTab(criterionPlotView_, tr("Sensiti&vity and Specificity"));

    // The test of the last three tabs, above them.
    auto* pane = new QWidget(this);
    // One test chooser serves the dot diagram, the criteria and their plot; the area tables and
    // the curve picture cover every test at once.
    testCmb_ = new QComboBox(pane);
    testCmb_->setObjectName(QStringLiteral("TestCmb"));
    testCmb_->setAccessibleName(tr("Test of the dot diagram, the criteria and their plot"));
    testCmb_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // Changing the test shown redraws the dot diagram, criteria and plot for that test.
    connect(testCmb_, &QComboBox::currentIndexChanged, this, &RocWnd::TestCmb_Change);
    auto* testLbl = new QLabel(tr("Test s&hown:"), pane);
    testLbl->setBuddy(testCmb_);
    auto* testRow = new QHBoxLayout;
    testRow->addWidget(testLbl);
    testRow->addWidget(testCmb_);
    testRow->addStretch(1);
    auto* column = new QVBoxLayout(pane);
    column->setContentsMargins(0, 0, 0, 0);
    column->addLayout(testRow);
    // The returned pane holds the test row over the tabs, so the splitter gets the pane rather
    // than tabs_.
    column->addWidget(tabs_, 1);
    return pane;
}

QWidget* RocWnd::CreateCutoffRow() {
    auto* row = new QWidget(this);
    cutoffTxt_ = NewTextLine(row, QStringLiteral("CutoffTxt"), tr("Cut-off chosen"));
    useCutoffBtn_ = NewButton(row, tr("&Use This Cut-off"), QStringLiteral("UseCutoffBtn"),
                              tr("Use this cut-off in the Control window"),
                              tr("Put the cut-off's counts a, b, c and d into the Control "
                                 "window's grid and calculate"));
    compareBtn_ = NewButton(row, tr("Co&mpare Two Tests…"), QStringLiteral("CompareBtn"),
                            tr("Compare the two tests at their cut-offs"),
                            tr("Put the two tests' results at the cut-offs chosen for them into "
                               "the Compare Two Tests window and compare them"));
    copyBtn_ = NewButton(row, tr("Cop&y"), QStringLiteral("CopyBtn"), tr("Copy the numbers"),
                         tr("Copy the area tables as tab-separated text"));
    savePictureBtn_ =
        NewButton(row, tr("Save &Picture…"), QStringLiteral("SavePictureBtn"),
                  tr("Save the picture shown"), tr("Save the picture shown as PNG, SVG or PDF"));
    printBtn_ = NewButton(row, tr("Pr&int…"), QStringLiteral("PrintBtn"), tr("Print"),
                          tr("Print the area tables and the curves on one page"));
    connect(useCutoffBtn_, &QPushButton::clicked, this, &RocWnd::UseCutoffBtn_Action);
    connect(compareBtn_, &QPushButton::clicked, this, &RocWnd::CompareBtn_Action);
    connect(copyBtn_, &QPushButton::clicked, this, &RocWnd::CopyBtn_Action);
    connect(savePictureBtn_, &QPushButton::clicked, this, &RocWnd::SavePictureBtn_Action);
    connect(printBtn_, &QPushButton::clicked, this, &RocWnd::PrintBtn_Action);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(cutoffTxt_, 1);
    layout->addWidget(useCutoffBtn_);
    layout->addWidget(compareBtn_);
    // A gap of about four characters sets the cut-off commands apart from copy, save and print.
    layout->addSpacing(fontMetrics().averageCharWidth() * 4);
    layout->addWidget(copyBtn_);
    layout->addWidget(savePictureBtn_);
    layout->addWidget(printBtn_);
    return row;
}

// Any direction other than Lower reads as higher values.
QString RocWnd::DirectionText(RocDirection direction) const {
    return direction == RocDirection::Lower ? tr("Lower values suggest the disorder")
                                            : tr("Higher values suggest the disorder");
}

void RocWnd::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    // Only an accepted close stops the work, a refused one leaves the analysis running; deletion
    // on close follows later, so the work is stopped here.
    if (event->isAccepted()) {
        StopWork();
        setObjectName(QString());  // no longer the open ROC window
    }
}

}  // namespace kelvara::ui
