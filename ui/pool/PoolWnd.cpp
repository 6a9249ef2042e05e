/*
 * Runs the study pooling window, with a table of study counts on the left, result tabs on the
 * right and a row of commands below. Edits to the studies, a change of model and a change of level
 * or method in the shared settings all lead to Request. Request checks the rows and either clears
 * the results with a status message or hands a fit job to the runner; when a covariate is named it
 * passes the work to RequestCovariate instead. The runner's done signal brings Runner_Fitted.
 * ShowFit is the one place where the shown fit, the result panels, the plots, the post-test window
 * and the command buttons are brought in line.
 */
#include "kelvara/ui/PoolWnd.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QSplitter>
#include <QStringList>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include <string_view>
#include <utility>

#include "kelvara/ui/AnalysisSettings.h"
#include "kelvara/ui/NewestJobRunner.h"
#include "kelvara/ui/PoolFit.h"
#include "kelvara/ui/PoolPostTestWnd.h"
#include "kelvara/ui/ResultTablePanel.h"
#include "kelvara/ui/StudyTableModel.h"
#include "kelvara/ui/SvgPlotView.h"
#include "kelvara/ui/ToolWindowParts.h"
#include "kelvara/ui/WindowServices.h"

namespace kelvara::ui {

namespace {

// These are the first window size in pixels and the number of blank rows a new table starts with.
constexpr int kInitialWidth = 1200;
constexpr int kInitialHeight = 800;
constexpr int kBlankRows = 5;

// Reads the view's bytes as UTF-8 with an explicit length, since a string_view need not end in a
// null.
QString FromStd(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// "3", "3 and 7", "3, 7 and 9".
QString RowList(const QList<int>& rows) {
    QStringList numbers;
    for (const int row : rows) {
        numbers.append(QString::number(row));
    }
    // Zero numbers or one number need no separator; an empty list gives an empty string.
    if (numbers.size() < 2) {
        return numbers.join(QString());
    }
    const QString last = numbers.takeLast();
    return numbers.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
}

}  // namespace

PoolWnd::PoolWnd(const WindowServices& services, QWidget* parent)
    : QWidget(parent, Qt::Window), seams_(services.seams), settings_(services.analysis) {
    setObjectName(QLatin1String(kWindowName));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(tr("Pool Studies"));
    setWindowModality(Qt::NonModal);
    resize(kInitialWidth, kInitialHeight);
    // The runner must exist before CreateControls connects its done signal.
    runner_ = new NewestJobRunner(this);
    CreateControls();
    // The starting blank rows are added only after CreateControls has made the model and its
    // connections.
    studies_->AppendBlankRows(kBlankRows);
    show();
}

PoolWnd::~PoolWnd() {
    // The children go after this destructor, and some report changes as
    // they go (the tabs a new current tab, the lists a new current row):
    // none of it reaches this window any more.
    for (QObject* child : findChildren<QObject*>()) {
        // findChildren searches recursively, so the tabs, the table, the model and the runner are
        // all cut off from this window.
        disconnect(child, nullptr, this, nullptr);
    }
}

PoolPostTestWnd* PoolWnd::PostTestWindow() const {
    return postTest_;
}

// Lays out both panes and the command row. The panes are built first, because the connections
// further down use studies_ and tabs_, which they create.
void PoolWnd::CreateControls() {
    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->addWidget(CreateStudiesPane());
    splitter->addWidget(CreateResultsPane());
    splitter->setStretchFactor(1, 1);
    // On a splitter 1200 pixels wide the studies get about 480 pixels and the results about 720.
    splitter->setSizes({2, 3});  // in proportion, once laid out

    copyBtn_ = NewButton(this, tr("&Copy"), QStringLiteral("CopyBtn"), tr("Copy the numbers"),
                         tr("Copy the pooled estimates as tab-separated text"));
    savePictureBtn_ =
        NewButton(this, tr("Save &Picture…"), QStringLiteral("SavePictureBtn"),
                  tr("Save the plot shown"), tr("Save the plot shown as PNG, SVG or PDF"));
    printBtn_ = NewButton(this, tr("P&rint…"), QStringLiteral("PrintBtn"), tr("Print"),
                          tr("Print the pooled estimates and both plots on one page"));
    postTestBtn_ =
        NewButton(this, tr("Post-test Probability…"), QStringLiteral("PostTestBtn"),
                  tr("Post-test probability from the pooled likelihood ratios"),
                  tr("What the pooled likelihood ratios mean at a pre-test probability"));
    connect(copyBtn_, &QPushButton::clicked, this, &PoolWnd::CopyBtn_Action);
    connect(savePictureBtn_, &QPushButton::clicked, this, &PoolWnd::SavePictureBtn_Action);
    connect(printBtn_, &QPushButton::clicked, this, &PoolWnd::PrintBtn_Action);
    connect(postTestBtn_, &QPushButton::clicked, this, &PoolWnd::PostTestBtn_Action);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(copyBtn_);
    buttons->addWidget(savePictureBtn_);
    buttons->addWidget(printBtn_);
    buttons->addWidget(postTestBtn_);

    auto* column = new QVBoxLayout(this);
    column->addWidget(splitter, 1);
    column->addLayout(buttons);

    // The studies' changes and the settings both feed the pooling. A change of tab only updates
    // the commands, whose plot follows the current tab.
    connect(studies_, &StudyTableModel::studiesChanged, this, &PoolWnd::Request);
    connect(&settings_, &AnalysisSettings::changed, this, &PoolWnd::Settings_Change);
    connect(runner_, &NewestJobRunner::done, this, &PoolWnd::Runner_Fitted);
    connect(tabs_, &QTabWidget::currentChanged, this, &PoolWnd::EnableCommands);
    EnableCovariateChoices();

    auto* escape = new QShortcut(QKeySequence::Cancel, this);
    escape->setObjectName(QStringLiteral("PoolClose"));
    connect(escape, &QShortcut::activated, this, &QWidget::close);
}

QWidget* PoolWnd::CreateStudiesPane() {
    auto* pane = new QWidget(this);
    // studies_ is parented to the window, not to the pane.
    studies_ = new StudyTableModel(this);
    studiesTbl_ = new QTableView(pane);
    studiesTbl_->setObjectName(QStringLiteral("StudiesTbl"));
    studiesTbl_->setModel(studies_);
    studiesTbl_->setAccessibleName(tr("Studies: id and counts a, b, c and d"));
    studiesTbl_->setToolTip(
        tr("a: true positives, b: false positives, c: false negatives, d: true negatives"));
    studiesTbl_->setEditTriggers(QAbstractItemView::AllEditTriggers);
    // The counts as narrow as they may be, the message in the rest.
    for (int column = 1; column < StudyTableModel::kTextColumns; ++column) {
        studiesTbl_->horizontalHeader()->setSectionResizeMode(column,
                                                              QHeaderView::ResizeToContents);
    }
    studiesTbl_->horizontalHeader()->setStretchLastSection(true);
    // Sizing to contents considers at most 100 rows rather than every row.
    studiesTbl_->horizontalHeader()->setResizeContentsPrecision(100);  // rows measured
    // The covariate's column beside the counts, the message still last.
    connect(studies_, &QAbstractItemModel::columnsInserted, this, [this] {
        QHeaderView* header = studiesTbl_->horizontalHeader();
        header->moveSection(header->visualIndex(StudyTableModel::kCovariateColumn),
                            StudyTableModel::kMessageColumn);
    });

    pasteAction_ = new QAction(tr("Paste"), studiesTbl_);
    pasteAction_->setShortcut(QKeySequence::Paste);
    // WidgetShortcut makes Ctrl+V paste rows only while the table itself has focus, so a paste
    // inside an open cell editor stays with that editor.
    pasteAction_->setShortcutContext(Qt::WidgetShortcut);
    studiesTbl_->addAction(pasteAction_);
    connect(pasteAction_, &QAction::triggered, this, &PoolWnd::PasteBtn_Action);

    addRowBtn_ = NewButton(pane, tr("&Add Row"), QStringLiteral("AddRowBtn"), tr("Add a row"),
                           tr("Add a blank row at the end"));
    removeRowsBtn_ = NewButton(pane, tr("Re&move Rows"), QStringLiteral("RemoveRowsBtn"),
                               tr("Remove the selected rows"), tr("Remove the selected rows"));
    pasteBtn_ = NewButton(pane, tr("Pa&ste"), QStringLiteral("PasteBtn"), tr("Paste rows"),
                          tr("Add the tab-separated lines copied from a spreadsheet (Ctrl+V)"));
    openBtn_ = NewButton(pane, tr("&Open…"), QStringLiteral("OpenBtn"), tr("Open a CSV file"),
                         tr("Read the studies from a CSV file: id,a,b,c,d"));
    saveBtn_ = NewButton(pane, tr("Sa&ve…"), QStringLiteral("SaveBtn"), tr("Save as a CSV file"),
                         tr("Write the studies to a CSV file"));
    connect(addRowBtn_, &QPushButton::clicked, this, &PoolWnd::AddRowBtn_Action);
    connect(removeRowsBtn_, &QPushButton::clicked, this, &PoolWnd::RemoveRowsBtn_Action);
    connect(pasteBtn_, &QPushButton::clicked, this, &PoolWnd::PasteBtn_Action);
    connect(openBtn_, &QPushButton::clicked, this, &PoolWnd::OpenBtn_Action);
    connect(saveBtn_, &QPushButton::clicked, this, &PoolWnd::SaveBtn_Action);

    modelCmb_ = new QComboBox(pane);
    modelCmb_->setObjectName(QStringLiteral("ModelCmb"));
    modelCmb_->setAccessibleName(tr("Model"));
    // Each item carries its model's enum value as data, and Request reads it back to build the
    // options.
    modelCmb_->addItem(tr("Bivariate binomial GLMM"), int(PoolModel::Glmm));
    modelCmb_->addItem(tr("Bivariate normal (Reitsma)"), int(PoolModel::Reitsma));
    // A change of model refits at once through Request.
    connect(modelCmb_, &QComboBox::currentIndexChanged, this, &PoolWnd::Request);

    statusTxt_ = new QLabel(pane);
    statusTxt_->setObjectName(QStringLiteral("StatusTxt"));
    statusTxt_->setTextFormat(Qt::PlainText);
    statusTxt_->setWordWrap(true);
    statusTxt_->setAccessibleName(tr("State of the pooling"));

    auto* rowButtons = new QHBoxLayout;
    rowButtons->addWidget(addRowBtn_);
    rowButtons->addWidget(removeRowsBtn_);
    rowButtons->addWidget(pasteBtn_);
    rowButtons->addWidget(openBtn_);
    rowButtons->addWidget(saveBtn_);

    auto* form = new QFormLayout;
    auto* modelLbl = new QLabel(tr("Mo&del:"), pane);
    modelLbl->setBuddy(modelCmb_);
    form->addRow(modelLbl, modelCmb_);

    auto* column = new QVBoxLayout(pane);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(studiesTbl_, 1);
    column->addLayout(rowButtons);
    column->addLayout(form);
    column->addWidget(CreateCovariateBox(pane));
    column->addWidget(statusTxt_);
    return pane;
}

ResultTableModel* PoolWnd::PooledModel() const {
    return pooledPanel_->Model();
}

ResultTableModel* PoolWnd::StudyResultsModel() const {
    return studyResultsPanel_->Model();
}

// Builds the result tabs. The order of the four fixed tabs matters, because ShownPlot picks the
// SROC picture by kSrocTab.
QWidget* PoolWnd::CreateResultsPane() {
    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("ResultTabs"));

    pooledPanel_ = new ResultTablePanel(tr("Pooled estimates"), tabs_);
    pooledPanel_->setObjectName(QStringLiteral("PooledPanel"));
    notesTxt_ = new QLabel(this);
    notesTxt_->setObjectName(QStringLiteral("NotesTxt"));
    notesTxt_->setTextFormat(Qt::PlainText);
    notesTxt_->setWordWrap(true);
    notesTxt_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    notesTxt_->setAccessibleName(tr("Notes"));
    auto* pooledPage = new QWidget(tabs_);
    auto* pooledColumn = new QVBoxLayout(pooledPage);
    pooledColumn->addWidget(pooledPanel_, 1);
    pooledColumn->addWidget(notesTxt_);

    studyResultsPanel_ =
        new ResultTablePanel(tr("Each study's sensitivity and specificity"), tabs_);
    studyResultsPanel_->setObjectName(QStringLiteral("StudyResultsPanel"));

    // The forest plot grows a row per study: it keeps the tab's width and
    // scrolls, so that eighty studies stay as readable as five.
    auto* forestArea = new QScrollArea(tabs_);
    forestArea->setWidgetResizable(true);
    forestArea->setFrameShape(QFrame::NoFrame);
    forestArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The forest view lives inside the scroll area, and that area, not the view, is the tab's
    // page.
    forestView_ = new SvgPlotView(forestArea);
    forestView_->setObjectName(QStringLiteral("ForestView"));
    forestView_->setAccessibleName(tr("Forest plot"));
    forestView_->SetHeightFollowsWidth(true);
    forestArea->setWidget(forestView_);
    srocView_ = new SvgPlotView(tabs_);
    srocView_->setObjectName(QStringLiteral("SrocView"));
    srocView_->setAccessibleName(tr("SROC plot"));

    tabs_->addTab(pooledPage, tr("Pooled Estimates"));
    tabs_->addTab(studyResultsPanel_, tr("Studies"));
    tabs_->addTab(forestArea, tr("Forest Plot"));
    tabs_->addTab(srocView_, tr("SROC Plot"));
    covariatePage_ = CreateCovariatePage();
    return tabs_;
}

// Refits only when the level or method differs from what the last request used; other changes to
// the settings start no fit from here.
void PoolWnd::Settings_Change() {
    if (settings_.Level() != requestedLevel_ || settings_.Method() != requestedMethod_) {
        Request();
    }
}

void PoolWnd::Request() {
    // Level and method are recorded first, so Settings_Change compares later changes against this
    // request.
    requestedLevel_ = settings_.Level();
    requestedMethod_ = settings_.Method();
    CovariateColumn_Change();
    const QList<int>& bad = studies_->BadRows();
    // Any invalid row stops the pooling. The pending job is cancelled and the results are cleared,
    // so the status never stands beside results of other data.
    if (!bad.isEmpty()) {
        runner_->Cancel();
        ShowFit(nullptr);
        statusTxt_->setText((bad.size() == 1
                                 ? tr("Nothing is pooled while row %1 is not valid: its message is "
                                      "beside it.")
                                 : tr("Nothing is pooled while rows %1 are not valid: their "
                                      "messages are beside them."))
                                .arg(RowList(bad)));
        return;
    }
    // With no studies at all, the same clearing happens and the status prompts for input instead.
    if (studies_->StudyCount() == 0) {
        runner_->Cancel();
        ShowFit(nullptr);
        statusTxt_->setText(
            tr("Type the studies' counts, paste them from a spreadsheet or open a CSV file."));
        return;
    }
    PoolOptions options;
    options.model = PoolModel(modelCmb_->currentData().toInt());
    options.intervals = settings_.Intervals();
    options.leaveOneOut = false;  // not shown here; it would multiply the work
    // A covariate name that is not just blanks sends the request down the covariate path, which
    // returns before the plain fit below.
    if (!covariateEdt_->text().trimmed().isEmpty()) {
        RequestCovariate(options);
        return;
    }
    // What is shown belongs to the table as it was: it goes while the new
    // fit runs, so that no result of earlier input passes for the current one.
    ShowFit(nullptr);
    runner_->Request(
        [studies = studies_->Studies(), options] { return FitPool(studies, options); });
    // This status lasts until Runner_Fitted replaces it with the outcome.
    statusTxt_->setText(tr("Pooling %n studies…", nullptr, studies_->StudyCount()));
}

// Takes the finished job's fit and shows it. A failed fit clears the results through ShowFit, and
// its error becomes the status.
void PoolWnd::Runner_Fitted() {
    const std::shared_ptr<const PoolFit> fit = runner_->Result<PoolFit>();
    ShowFit(fit);
    if (!fit->result.ok) {
        statusTxt_->setText(FromStd(fit->result.error));
    } else {
        statusTxt_->setText(tr("%n studies pooled.", nullptr, int(fit->result.studies.size())));
    }
}

void PoolWnd::ShowFit(std::shared_ptr<const PoolFit> fit) {
    // Only a successful fit is kept. A null or failed one leaves shown_ null, and then every
    // panel, the notes and both plots show the "Nothing is pooled." state.
    shown_ = fit && fit->result.ok ? std::move(fit) : nullptr;
    const QString none = tr("Nothing is pooled.");
    if (!shown_) {
        pooledPanel_->Clear();
        studyResultsPanel_->Clear();
        ShowCovariate(nullptr);
        notesTxt_->clear();
        forestView_->SetSvg({}, none);
        srocView_->SetSvg({}, none);
    } else {
        const PoolResult& result = shown_->result;
        pooledPanel_->SetTable(PooledEstimatesTable(result));
        const CovariateResult* covariate = shown_->covariate ? &*shown_->covariate : nullptr;
        // With a covariate analysis, the Studies tab shows the covariate's table in place of the
        // plain table of studies.
        studyResultsPanel_->SetTable(covariate ? CovariateStudiesTable(*covariate)
                                               : PoolStudiesTable(result));
        ShowCovariate(covariate);
        QStringList notes;
        for (const std::string& note : result.notes) {
            notes.append(FromStd(note));
        }
        notesTxt_->setText(notes.join(QLatin1Char('\n')));
        forestView_->SetSvg(QByteArray::fromStdString(shown_->forestSvg), none);
        srocView_->SetSvg(QByteArray::fromStdString(shown_->srocSvg), none);
    }
    // An open post-test window always follows the shown fit, null included, so it never reports a
    // fit that is no longer shown.
    if (postTest_) {
        postTest_->SetFit(shown_);
    }
    EnableCommands();
}

void PoolWnd::EnableCommands() {
    // Copy, save picture and print each need a shown fit.
    const bool any = shown_ != nullptr;
    copyBtn_->setEnabled(any);
    savePictureBtn_->setEnabled(any);
    printBtn_->setEnabled(any);
    // The pooled likelihood ratios ignore the covariate: no post-test
    // probability from them while one is analysed.
    postTestBtn_->setEnabled(any && !shown_->covariate);
}

// Gives the SROC picture when its tab is current and the forest picture for every other tab, the
// table tabs included. It is empty when nothing is shown.
QByteArray PoolWnd::ShownPlot() const {
    if (!shown_) {
        return {};
    }
    return QByteArray::fromStdString(tabs_->currentIndex() == kSrocTab ? shown_->srocSvg
                                                                       : shown_->forestSvg);
}

void PoolWnd::closeEvent(QCloseEvent* event) {
    // The base handler decides first; only a close that stays accepted clears the name, so a
    // refused close keeps it.
    QWidget::closeEvent(event);
    if (event->isAccepted()) {
        setObjectName(QString());  // no longer the open pool window
    }
}

}  // namespace kelvara::ui
