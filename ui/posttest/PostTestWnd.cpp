/*
 * Shows what the reported 2x2 table means for one patient, given a pre-test probability. Store
 * changes flow into Refresh, and edits or settings changes flow into Recompute. Recompute builds
 * post_, then ShowNumbers pushes post_ into the model, the labels and the nomogram, and enables
 * copy, save and print only while post_ exists. The pre-test value is shared with AnalysisSettings
 * in both directions. pretestTyped_ keeps a chosen value from being overwritten by the table's
 * prevalence when the table changes. The constructor must create the controls before Refresh,
 * because Refresh writes to them.
 */
#include "kelvara/ui/PostTestWnd.h"

#include <QAction>
#include <QClipboard>
#include <QCloseEvent>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QShortcut>
#include <QTableView>
#include <QVBoxLayout>

#include <string_view>

#include "kelvara/number_format.h"
#include "kelvara/statistics.h"
#include "kelvara/table_analysis.h"
#include "kelvara/ui/AnalysisSettings.h"
#include "kelvara/ui/CalculationStore.h"
#include "kelvara/ui/NomogramExport.h"
#include "kelvara/ui/NomogramView.h"
#include "kelvara/ui/PictureOutput.h"
#include "kelvara/ui/ResultTableModel.h"
#include "kelvara/ui/TableCaption.h"
#include "kelvara/ui/UserSeams.h"
#include "kelvara/ui/WindowServices.h"

namespace kelvara::ui {

namespace {

constexpr int kInitialWidth = 900;
constexpr int kInitialHeight = 900;

QString FromStd(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

}  // namespace

PostTestWnd::PostTestWnd(const WindowServices& services, SavePathChooser chooseSavePath,
                         QWidget* parent)
    : QWidget(parent, Qt::Window),
      store_(services.store),
      seams_(services.seams),
      chooseSavePath_(std::move(chooseSavePath)),
      settings_(services.analysis) {
    // A new window starts at the table's prevalence.
    settings_.SetPretest(std::nullopt);
    // This order matters: Refresh writes to pretestFld_, messageTxt_ and the table model, so
    // CreateControls must run first.
    Layout();
    CreateControls();
    Refresh();
    show();
}

PostTestWnd::~PostTestWnd() = default;

void PostTestWnd::Layout() {
    setObjectName(QLatin1String(kWindowName));
    // Closing the window deletes it, and with it every child created in CreateControls.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(FromStd(kPostTestHeading));
    setWindowModality(Qt::NonModal);
    resize(kInitialWidth, kInitialHeight);
}

void PostTestWnd::CreateControls() {
    captionTxt_ = new QLabel(this);
    captionTxt_->setObjectName(QStringLiteral("CaptionTxt"));
    captionTxt_->setTextFormat(Qt::PlainText);
    captionTxt_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    captionTxt_->setAccessibleName(tr("Table of the calculation"));

    pretestFld_ = new PretestField(tr("The probability of the disorder before the test, in "
                                      "percent (for example 12 or 12%); it starts at the "
                                      "table's prevalence"),
                                   this);
    // textEdited fires only for the user's own typing, so the setText calls in Refresh and
    // ShowProbability never mark the value as typed.
    connect(pretestFld_, &QLineEdit::textEdited, this, &PostTestWnd::PretestFld_TextEdit);

    messageTxt_ = new QLabel(this);
    messageTxt_->setObjectName(QStringLiteral("MessageTxt"));
    messageTxt_->setTextFormat(Qt::PlainText);
    messageTxt_->setWordWrap(true);
    messageTxt_->setAccessibleName(tr("Message"));

    model_ = new ResultTableModel(this);
    resultsTbl_ = new QTableView(this);
    resultsTbl_->setObjectName(QStringLiteral("ResultsTbl"));
    resultsTbl_->setModel(model_);
    resultsTbl_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    resultsTbl_->setSelectionBehavior(QAbstractItemView::SelectRows);
    resultsTbl_->setWordWrap(false);
    resultsTbl_->verticalHeader()->hide();
    resultsTbl_->horizontalHeader()->setStretchLastSection(true);
    // Sizing to the contents, with no vertical scroll bar and a fixed vertical policy, makes the
    // table as tall as its rows. The nomogram, with stretch 1, then takes the height that is left.
    resultsTbl_->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    resultsTbl_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    resultsTbl_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    resultsTbl_->setAccessibleName(tr("Post-test probabilities and predictive values"));

    limitsTxt_ = new QLabel(this);
    limitsTxt_->setObjectName(QStringLiteral("LimitsTxt"));
    limitsTxt_->setTextFormat(Qt::PlainText);
    limitsTxt_->setAccessibleName(tr("How the limits are formed"));

    nomogram_ = new NomogramView(this);

    noteTxt_ = new QLabel(this);
    noteTxt_->setObjectName(QStringLiteral("NoteTxt"));
    noteTxt_->setTextFormat(Qt::PlainText);
    noteTxt_->setWordWrap(true);
    noteTxt_->setAccessibleName(tr("Lines not drawn"));

    copyAction_ = new QAction(tr("Copy"), this);
    copyAction_->setObjectName(QStringLiteral("PostTestCopy"));
    copyAction_->setShortcut(QKeySequence::Copy);
    // Ctrl+C anywhere in the window runs the same slot as the Copy button, and ShowNumbers enables
    // both together.
    copyAction_->setShortcutContext(Qt::WindowShortcut);
    addAction(copyAction_);
    connect(copyAction_, &QAction::triggered, this, &PostTestWnd::CopyBtn_Action);

    copyBtn_ = new QPushButton(tr("&Copy"), this);
    copyBtn_->setObjectName(QStringLiteral("CopyBtn"));
    copyBtn_->setAccessibleName(tr("Copy the numbers"));
    copyBtn_->setToolTip(tr("Copy the numbers as tab-separated text (Ctrl+C)"));
    connect(copyBtn_, &QPushButton::clicked, this, &PostTestWnd::CopyBtn_Action);

    saveBtn_ = new QPushButton(tr("&Save Nomogram…"), this);
    saveBtn_->setObjectName(QStringLiteral("SaveBtn"));
    saveBtn_->setAccessibleName(tr("Save the nomogram"));
    saveBtn_->setToolTip(tr("Save the nomogram as PNG, SVG or PDF (Ctrl+S)"));
    saveBtn_->setShortcut(QKeySequence::Save);
    connect(saveBtn_, &QPushButton::clicked, this, &PostTestWnd::SaveBtn_Action);

    printBtn_ = new QPushButton(tr("&Print Nomogram…"), this);
    printBtn_->setObjectName(QStringLiteral("PrintBtn"));
    printBtn_->setAccessibleName(tr("Print the nomogram"));
    printBtn_->setToolTip(tr("Print the nomogram on one page (Ctrl+P)"));
    printBtn_->setShortcut(QKeySequence::Print);
    connect(printBtn_, &QPushButton::clicked, this, &PostTestWnd::PrintBtn_Action);

    auto* form = new QFormLayout;
    auto* pretestLbl = new QLabel(tr("Pre-&test probability (%):"), this);
    pretestLbl->setBuddy(pretestFld_);
    form->addRow(pretestLbl, pretestFld_);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(limitsTxt_, 1);
    buttons->addWidget(copyBtn_);
    buttons->addWidget(saveBtn_);
    buttons->addWidget(printBtn_);

    auto* column = new QVBoxLayout(this);
    column->addWidget(captionTxt_);
    column->addLayout(form);
    column->addWidget(messageTxt_);
    column->addWidget(resultsTbl_);
    column->addWidget(nomogram_, 1);
    column->addWidget(noteTxt_);
    column->addLayout(buttons);

    setTabOrder(pretestFld_, resultsTbl_);
    setTabOrder(resultsTbl_, copyBtn_);
    setTabOrder(copyBtn_, saveBtn_);
    setTabOrder(saveBtn_, printBtn_);

    // A new reported table goes through Refresh, which may reset the field. A settings change goes
    // through Settings_Change, which may take a probability given elsewhere.
    connect(&store_, &CalculationStore::reportedTableChanged, this, &PostTestWnd::Refresh);
    connect(&settings_, &AnalysisSettings::changed, this, &PostTestWnd::Settings_Change);

    // Escape closes the window, as it does the intervals window.
    auto* escape = new QShortcut(QKeySequence::Cancel, this);
    escape->setObjectName(QStringLiteral("PostTestClose"));
    connect(escape, &QShortcut::activated, this, &QWidget::close);
}

void PostTestWnd::Refresh() {
    // table_ is replaced on every store change. The field is set back to the prevalence only while
    // the user has not typed, so a typed value survives a new table.
    table_ = store_.ReportedTable();
    if (table_ && !pretestTyped_) {
        // The sample's prevalence, exactly, until the user types another.
        const double prevalence = ComputeStatistics(*table_).Prevalence;
        pretestFld_->setText(FromStd(PretestPercentText(prevalence)));
        // The formatted text is read back with the same rules as typed input. If it is accepted,
        // pretest_ keeps the exact prevalence rather than the rounded text. If it is refused,
        // pretest_ is emptied and the reason is shown, so no nomogram is drawn.
        const PretestReading reading =
            ReadPretest(PretestPercentText(prevalence), PretestScale::Percent);
        pretest_ = reading.ok ? std::optional<double>(prevalence) : std::nullopt;
        messageTxt_->setText(reading.ok ? QString() : FromStd(reading.error));
    }
    Recompute();
}

void PostTestWnd::PretestFld_TextEdit(const QString& text) {
    // pretestTyped_ never goes back to false in this window, so once the user edits, later tables
    // keep the user's value.
    pretestTyped_ = true;
    const PretestReading reading = PretestField::Read(text);
    pretest_ = reading.ok ? std::optional<double>(reading.value) : std::nullopt;
    // The message is replaced on every edit, so an old error disappears as soon as the text reads
    // well.
    messageTxt_->setText(FromStd(reading.error));
    // When the settings already hold this value, recompute here. Otherwise SetPretest leads to
    // Settings_Change, which finds the value equal to pretest_, leaves the user's text untouched
    // and recomputes, so one edit gives one recompute.
    if (settings_.Pretest() == pretest_) {
        Recompute();
    } else {
        settings_.SetPretest(pretest_);  // recomputes through Settings_Change
    }
}

void PostTestWnd::Settings_Change() {
    const std::optional<double>& typed = settings_.Pretest();
    // An empty setting, or one equal to pretest_, leaves the field alone. Only a different present
    // value replaces the shown text and clears any error.
    if (typed && typed != pretest_) {
        // A probability given elsewhere: the field shows it.
        pretestTyped_ = true;
        pretest_ = typed;
        pretestFld_->ShowProbability(*typed);
        messageTxt_->clear();
    }
    Recompute();
}

void PostTestWnd::Recompute() {
    // post_ is cleared first, so a missing table or pre-test leaves no stale result on screen.
    post_.reset();
    if (table_) {
        captionTxt_->setText(TableCaption(*table_));
        if (pretest_) {
            // Statistics are recomputed from the table each time, so the result always matches the
            // current table and the current interval settings.
            post_ = ComputePostTest(*table_, ComputeStatistics(*table_), *pretest_,
                                    settings_.Intervals());
        }
    } else {
        captionTxt_->setText(
            tr("No calculation: press Calculate in the Control window to see "
               "what its results mean for a patient."));
    }
    ShowNumbers();
}

void PostTestWnd::ShowNumbers() {
    // Both labels are cleared first and refilled only when there is a result.
    limitsTxt_->clear();
    noteTxt_->clear();
    if (!post_) {
        model_->Clear();
        // The message depends on whether a table exists: with a table, only the pre-test
        // probability is missing.
        nomogram_->SetContent(std::nullopt, table_ ? tr("Enter a pre-test probability between "
                                                        "0% and 100% to draw the nomogram.")
                                                   : tr("No calculation."));
    } else {
        model_->SetTable(PostTestTable(*post_));
        resultsTbl_->resizeColumnsToContents();
        resultsTbl_->resizeRowsToContents();
        limitsTxt_->setText(FromStd(PostTestLimitsLine(*post_)));
        // The content is built once and used both for the view and for the notes on lines not
        // drawn.
        const NomogramContent content = NomogramContentOf(*post_);
        nomogram_->SetContent(content, QString());
        noteTxt_->setText(FromStd(NomogramNotes(content)));
    }
    // All four commands follow post_, so copy, save and print are never offered without a result.
    const bool any = post_.has_value();
    copyBtn_->setEnabled(any);
    copyAction_->setEnabled(any);
    saveBtn_->setEnabled(any);
    printBtn_->setEnabled(any);
}

QString PostTestWnd::TabSeparated() const {
    // The model supplies unrounded numbers, so the clipboard keeps more precision than the table
    // shows.
    return post_ ? model_->UnroundedTabSeparated() : QString();
}

void PostTestWnd::CopyBtn_Action() {
    if (post_) {
        QGuiApplication::clipboard()->setText(TabSeparated());
    }
}

void PostTestWnd::SaveBtn_Action() {
    if (!post_) {
        return;
    }
    // chooseSavePath_, when set, replaces the seams' file dialog. An empty path from either is
    // taken as a cancel and saves nothing.
    const QString path = chooseSavePath_
                             ? chooseSavePath_(this)
                             : AskPicturePath(seams_.FileDialog(), this, tr("Save Nomogram"));
    if (path.isEmpty()) {
        return;
    }
    // SaveNomogram picks the format itself; any failure gets the same message about the extension
    // and the folder.
    if (!SaveNomogram(path, NomogramContentOf(*post_), font())) {
        messageTxt_->setText(tr("The nomogram could not be saved to %1: the name must end in "
                                ".png, .svg or .pdf, in a folder you may write to.")
                                 .arg(path));
    }
}

void PostTestWnd::PrintBtn_Action() {
    if (!post_) {
        return;
    }
    // No printer means the dialog gave none, and nothing is printed.
    const std::unique_ptr<QPrinter> printer = seams_.PrintDialog().AskForPrinter();
    if (!printer) {
        return;
    }
    QPainter painter;
    if (!painter.begin(printer.get())) {
        messageTxt_->setText(tr("The nomogram could not be printed."));
        return;
    }
    // The page rectangle uses the printer's own width and height, so the nomogram fills one page
    // at the printer's resolution.
    PaintNomogramPage(painter, QRect(0, 0, printer->width(), printer->height()),
                      NomogramContentOf(*post_), font());
    painter.end();
}

void PostTestWnd::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    // Only an accepted close clears the name; a close refused along the way leaves the window
    // findable by kWindowName.
    if (event->isAccepted()) {
        setObjectName(QString());  // no longer the open post-test window
    }
}

}  // namespace kelvara::ui
