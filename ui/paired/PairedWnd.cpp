/*
 * A non-modal window that compares two tests done on the same patients. Each edit of either grid
 * of counts, and each change of the analysis settings, runs Recompute. Recompute joins the texts
 * of the with-disorder grid and then the without-disorder grid and reads them into a paired table.
 * When that read succeeds, it keeps the comparison, its result tables and an SVG ROC picture.
 * ShowNumbers then fills the three table panels and the plot view, and enables Copy, Save and
 * Print only while a comparison is held; those actions work on the kept tables and picture, not on
 * the grids.
 */
#include "kelvara/ui/PairedWnd.h"

#include <QAction>
#include <QClipboard>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QStringList>
#include <QVBoxLayout>

#include <string>
#include <string_view>

#include "kelvara/paired_svg.h"
#include "kelvara/ui/AnalysisSettings.h"
#include "kelvara/ui/PairedGrid.h"
#include "kelvara/ui/PairedPage.h"
#include "kelvara/ui/PictureOutput.h"
#include "kelvara/ui/SvgPicture.h"
#include "kelvara/ui/ResultTableModel.h"
#include "kelvara/ui/ResultTablePanel.h"
#include "kelvara/ui/SvgPlotView.h"
#include "kelvara/ui/UserSeams.h"
#include "kelvara/ui/WindowServices.h"

namespace kelvara::ui {

namespace {

constexpr int kInitialWidth = 1100;
constexpr int kInitialHeight = 950;

// The names of the counts of one grid: the first four (with the disorder)
// or the last four.
std::array<std::string_view, PairedGrid::kCellCount> GridNames(std::size_t first) {
    // Copies kCellCount names starting at index first, so first plus kCellCount must not pass the
    // end of kPairedCellNames.
    std::array<std::string_view, PairedGrid::kCellCount> names;
    for (std::size_t k = 0; k < names.size(); ++k) {
        names[k] = kPairedCellNames[first + k];
    }
    return names;
}

// The widgets side by side, each with its stretch.
QWidget* Row(QWidget* parent, std::initializer_list<std::pair<QWidget*, int>> widgets) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    for (const auto& [widget, stretch] : widgets) {
        layout->addWidget(widget, stretch);
    }
    return row;
}

}  // namespace

// The controls must exist before LayOut places them, and Recompute runs before show so the window
// opens already showing the instructions and disabled buttons.
PairedWnd::PairedWnd(const WindowServices& services, QWidget* parent)
    : QWidget(parent, Qt::Window), seams_(services.seams), settings_(services.analysis) {
    setObjectName(QLatin1String(kWindowName));
    // The window deletes itself once closed; closeEvent also drops the object name set just above.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(tr("Compare Two Tests"));
    setWindowModality(Qt::NonModal);
    resize(kInitialWidth, kInitialHeight);
    CreateControls();
    LayOut();
    Recompute();
    show();
}

PairedWnd::~PairedWnd() = default;

void PairedWnd::CreateControls() {
    withGrid_ = new PairedGrid(tr("With the disorder"), GridNames(0), this);
    withGrid_->setObjectName(QStringLiteral("WithGrid"));
    withoutGrid_ =
        new PairedGrid(tr("Without the disorder"), GridNames(PairedGrid::kCellCount), this);
    withoutGrid_->setObjectName(QStringLiteral("WithoutGrid"));
    // An edit in either grid reruns the whole computation from both grids' texts.
    connect(withGrid_, &PairedGrid::edited, this, &PairedWnd::Recompute);
    connect(withoutGrid_, &PairedGrid::edited, this, &PairedWnd::Recompute);

    messageTxt_ = new QLabel(this);
    messageTxt_->setObjectName(QStringLiteral("MessageTxt"));
    // Plain text, so whatever the reader's error message holds is shown literally and never as
    // rich text.
    messageTxt_->setTextFormat(Qt::PlainText);
    messageTxt_->setWordWrap(true);
    messageTxt_->setAccessibleName(tr("Message"));

    const std::array<QString, kTableCount> names = {
        tr("Test 1's accuracy"), tr("Test 2's accuracy"), tr("Test 2 against test 1")};
    for (std::size_t k = 0; k < kTableCount; ++k) {
        panels_[k] = new ResultTablePanel(names[k], this);
        panels_[k]->setObjectName(QStringLiteral("ResultsPanel%1").arg(k + 1));
    }

    roc_ = new SvgPlotView(this);
    roc_->setObjectName(QStringLiteral("RocView"));
    roc_->setAccessibleName(tr("Both tests in ROC space"));

    copyAction_ = new QAction(tr("Copy"), this);
    copyAction_->setObjectName(QStringLiteral("PairedCopy"));
    copyAction_->setShortcut(QKeySequence::Copy);
    // WindowShortcut lets Ctrl+C work wherever focus is in this window; the Copy button below is
    // given no Ctrl+C of its own, so the sequence is bound only here.
    copyAction_->setShortcutContext(Qt::WindowShortcut);
    addAction(copyAction_);
    connect(copyAction_, &QAction::triggered, this, &PairedWnd::CopyBtn_Action);

    // The buttons: caption, name, what a screen reader says, tip, key and
    // what they do.
    const struct {
        QPushButton** button;
        QString caption;
        const char* name;
        QString spoken;
        QString tip;
        QKeySequence::StandardKey key;
        void (PairedWnd::*action)();
    } buttons[] = {
        {&copyBtn_, tr("&Copy"), "CopyBtn", tr("Copy the numbers"),
         tr("Copy the numbers as tab-separated text (Ctrl+C)"), QKeySequence::UnknownKey,
         &PairedWnd::CopyBtn_Action},
        {&saveBtn_, tr("&Save Picture…"), "SaveBtn", tr("Save the picture"),
         tr("Save the picture as PNG, SVG or PDF (Ctrl+S)"), QKeySequence::Save,
         &PairedWnd::SaveBtn_Action},
        {&printBtn_, tr("&Print…"), "PrintBtn", tr("Print the tables and the picture"),
         tr("Print the tables and the picture on one page (Ctrl+P)"), QKeySequence::Print,
         &PairedWnd::PrintBtn_Action},
    };
    for (const auto& b : buttons) {
        auto* button = new QPushButton(b.caption, this);
        button->setObjectName(QLatin1String(b.name));
        button->setAccessibleName(b.spoken);
        button->setToolTip(b.tip);
        if (b.key != QKeySequence::UnknownKey) {
            button->setShortcut(b.key);
        }
        connect(button, &QPushButton::clicked, this, b.action);
        *b.button = button;
    }

    // A change of the analysis settings recomputes, since the comparison depends on
    // settings_.Intervals().
    connect(&settings_, &AnalysisSettings::changed, this, &PairedWnd::Recompute);

    // Escape closes the window, as it does the other result windows.
    auto* escape = new QShortcut(QKeySequence::Cancel, this);
    escape->setObjectName(QStringLiteral("PairedClose"));
    // Escape goes through close, so closeEvent runs as it does for any other close.
    connect(escape, &QShortcut::activated, this, &QWidget::close);
}

void PairedWnd::LayOut() {
    auto* input = new QWidget(this);
    auto* grids = new QVBoxLayout(input);
    grids->setContentsMargins(0, 0, 0, 0);
    grids->addWidget(withGrid_);
    grids->addWidget(withoutGrid_);
    grids->addWidget(messageTxt_);
    // The stretch keeps the grids and message at the top of their column when the row is taller.
    grids->addStretch(1);

    auto* split = new QSplitter(Qt::Vertical, this);
    split->setChildrenCollapsible(false);
    // The grids keep their own width (stretch 0) and the ROC picture takes the rest.
    split->addWidget(Row(split, {{input, 0}, {roc_, 1}}));
    split->addWidget(Row(split, {{panels_[0], 1}, {panels_[1], 1}}));
    split->addWidget(panels_[2]);
    // Rows share extra height 3:2:3: the grids and picture, then the two accuracy tables, then the
    // comparison table.
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    split->setStretchFactor(2, 3);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(copyBtn_);
    buttons->addWidget(saveBtn_);
    buttons->addWidget(printBtn_);

    auto* column = new QVBoxLayout(this);
    column->addWidget(split, 1);
    column->addLayout(buttons);

    // Tab from the with-grid's Field(3) goes on to the without-grid's first field instead of
    // following creation order.
    setTabOrder(withGrid_->Field(3), withoutGrid_->Field(0));
}

void PairedWnd::Recompute() {
    // Results are dropped first, so a failed read or blank grids leave no numbers from the counts
    // before.
    comparison_.reset();
    tables_.clear();
    svg_.clear();
    std::array<std::string, kPairedCellCount> texts;
    const auto with = withGrid_->Texts();
    const auto without = withoutGrid_->Texts();
    std::copy(with.begin(), with.end(), texts.begin());
    std::copy(without.begin(), without.end(), texts.begin() + PairedGrid::kCellCount);
    // Two blank grids get instructions instead of a parse error.
    if (withGrid_->IsBlank() && withoutGrid_->IsBlank()) {
        messageTxt_->setText(
            tr("Type the counts of the patients with the disorder and of those without it, "
               "by their results on both tests."));
    } else {
        // The views point into texts, which outlives the call that reads them.
        std::array<std::string_view, kPairedCellCount> views;
        std::copy(texts.begin(), texts.end(), views.begin());
        std::string error;
        const std::optional<PairedTable> table = ReadPairedTable(views, error);
        // Set whether or not a table was read, so the label shows this read's error in place of
        // the last one.
        messageTxt_->setText(QString::fromStdString(error));
        if (table) {
            // The comparison is taken with the intervals chosen in the analysis settings; the
            // tables and the picture are both built from it.
            comparison_ = ComparePairedTests(*table, settings_.Intervals());
            tables_ = PairedResultTables(*comparison_);
            svg_ = QByteArray::fromStdString(PairedRocSvg(*comparison_));
        }
    }
    // Runs on every path, so the panels, picture and buttons follow what was just kept.
    ShowNumbers();
}

void PairedWnd::SetCounts(const PairedTable& table) {
    // Cells are in grid order: the with-disorder counts, then the without-disorder ones. With four
    // cells a grid, k = 5 goes to the without-grid's field 1 (5 % 4).
    const std::array<double, kPairedCellCount> cells = PairedCells(table);
    for (std::size_t k = 0; k < kPairedCellCount; ++k) {
        PairedGrid* grid = k < PairedGrid::kCellCount ? withGrid_ : withoutGrid_;
        // Counts are shown as whole numbers: the cast drops any fraction, so 12.0 becomes 12.
        grid->Field(k % PairedGrid::kCellCount)
            ->setText(QString::number(static_cast<qint64>(cells[k])));
    }
    Recompute();
}

void PairedWnd::ShowNumbers() {
    for (std::size_t k = 0; k < kTableCount; ++k) {
        // Panels past the tables built are cleared; with no comparison, that is every panel.
        if (k < tables_.size()) {
            panels_[k]->SetTable(tables_[k]);
        } else {
            panels_[k]->Clear();
        }
    }
    roc_->SetSvg(svg_, tr("No picture: the counts are not complete."));
    const bool any = comparison_.has_value();
    copyBtn_->setEnabled(any);
    copyAction_->setEnabled(any);
    saveBtn_->setEnabled(any);
    printBtn_->setEnabled(any);
}

QString PairedWnd::TabSeparated() const {
    if (!comparison_) {
        return {};
    }
    // Each panel gives its heading, its conditions and its unrounded tab-separated rows, rather
    // than the numbers as the panel shows them.
    QStringList parts;
    for (const ResultTablePanel* panel : panels_) {
        const ResultTable& table = panel->Model()->Table();
        parts.append(QString::fromStdString(table.heading + '\n' + table.conditions + '\n') +
                     panel->Model()->UnroundedTabSeparated());
    }
    // The panels' blocks are joined with a newline between them.
    return parts.join(QLatin1Char('\n'));
}

void PairedWnd::CopyBtn_Action() {
    if (comparison_) {
        QGuiApplication::clipboard()->setText(TabSeparated());
    }
}

void PairedWnd::SaveBtn_Action() {
    if (!comparison_) {
        return;
    }
    const QString path = AskPicturePath(seams_.FileDialog(), this, tr("Save Picture"));
    // An empty path saves nothing; a failed save is reported in the message label.
    if (!path.isEmpty() && !SaveSvgPlot(path, svg_)) {
        messageTxt_->setText(PictureNotSaved(path));
    }
}

void PairedWnd::PrintBtn_Action() {
    if (!comparison_) {
        return;
    }
    const PrintOutcome printed =
        PrintOnePage(seams_.PrintDialog(), [this](QPainter& painter, const QRect& page) {
            // The page is drawn from the kept tables and picture in the window's font, not from
            // the grids.
            PaintPairedPage(painter, page, tables_, svg_, font());
        });
    // Only a failure is reported; any other outcome leaves the message as it was.
    if (printed == PrintOutcome::Failed) {
        messageTxt_->setText(tr("The comparison could not be printed."));
    }
}

void PairedWnd::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    // Only an accepted close drops the name; a refused close keeps it.
    if (event->isAccepted()) {
        setObjectName(QString());  // no longer the open paired window
    }
}

}  // namespace kelvara::ui
