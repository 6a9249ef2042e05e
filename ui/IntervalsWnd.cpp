/*
 * A non-modal top-level window that lists the confidence intervals of the store's reported table.
 * It reads the table when it is built and again on each reportedTableChanged, rebuilding the model
 * rows with ConfidenceIntervals and the caption from the table's cells. Copy, from the button or
 * Ctrl+C, puts the model's tab-separated text on the clipboard and is disabled while there is no
 * table. The window deletes itself on close and drops its object name, so a lookup by kWindowName
 * stops finding it.
 */
#include "kelvara/ui/IntervalsWnd.h"

#include <QAction>
#include <QClipboard>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QTableView>
#include <QVBoxLayout>

#include <cmath>
#include <string_view>

#include "kelvara/intervals.h"
#include "kelvara/number_format.h"
#include "kelvara/ui/CalculationStore.h"
#include "kelvara/ui/IntervalTableModel.h"

namespace kelvara::ui {

namespace {

constexpr int kInitialWidth = 900;
constexpr int kInitialHeight = 640;

QString FromStd(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// A count as the user typed it: whole counts without decimals, a pasted
// fraction with four.
QString CellValue(double v) {
    // Only finite whole values print as integers. For example, 45.0 shows as 45, while 12.25,
    // infinities and NaN go through the Fixed4 pattern.
    if (std::isfinite(v) && v == std::trunc(v)) {
        return FromStd(FormatInteger(TruncateToInt64(v)));
    }
    return FromStd(FormatNumber(v, Pattern::Fixed4));
}

// "a = 45, b = 15, c = 20, d = 30 (N = 110)": which table the rows belong to.
QString TableCaption(const ContingencyTable& table) {
    // a, b and c go through CellValue, while d and N come from the table's CellD and GrandSum,
    // formatted as integers.
    return QStringLiteral("a = %1, b = %2, c = %3, d = %4 (N = %5)")
        .arg(CellValue(table.a), CellValue(table.b), CellValue(table.c),
             FromStd(FormatInteger(table.CellD)), FromStd(FormatInteger(table.GrandSum)));
}

}  // namespace

IntervalsWnd::IntervalsWnd(const WindowServices& services, QWidget* parent)
    : QWidget(parent, Qt::Window), store_(services.store) {
    // The controls must exist before Refresh fills the label, the model and the enabled states;
    // show comes last, so the first frame is already filled.
    Layout();
    CreateControls();
    Refresh();
    show();
}

void IntervalsWnd::Layout() {
    setObjectName(QLatin1String(kWindowName));
    // The window is freed when closed, so a later request builds a new one.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(FromStd(kIntervalsHeading));
    setWindowModality(Qt::NonModal);
    resize(kInitialWidth, kInitialHeight);
}

void IntervalsWnd::CreateControls() {
    captionTxt_ = new QLabel(this);
    captionTxt_->setObjectName(QStringLiteral("CaptionTxt"));
    captionTxt_->setTextFormat(Qt::PlainText);
    captionTxt_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    captionTxt_->setAccessibleName(tr("Table of the intervals"));

    model_ = new IntervalTableModel(this);
    intervalsTbl_ = new QTableView(this);
    intervalsTbl_->setObjectName(QStringLiteral("IntervalsTbl"));
    intervalsTbl_->setModel(model_);
    intervalsTbl_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    intervalsTbl_->setSelectionBehavior(QAbstractItemView::SelectRows);
    intervalsTbl_->setAlternatingRowColors(true);
    intervalsTbl_->setWordWrap(false);
    intervalsTbl_->verticalHeader()->hide();
    intervalsTbl_->horizontalHeader()->setStretchLastSection(true);
    intervalsTbl_->setAccessibleName(FromStd(kIntervalsHeading));

    auto* note = new QLabel(tr("z = 1.959963984540054, no continuity correction"), this);
    note->setObjectName(QStringLiteral("MethodTxt"));
    note->setTextFormat(Qt::PlainText);

    // Copy acts on the whole table, from the button or with Ctrl+C anywhere
    // in the window.
    copyAction_ = new QAction(tr("Copy"), this);
    copyAction_->setObjectName(QStringLiteral("IntervalsCopy"));
    copyAction_->setShortcut(QKeySequence::Copy);
    copyAction_->setShortcutContext(Qt::WindowShortcut);
    addAction(copyAction_);
    connect(copyAction_, &QAction::triggered, this, &IntervalsWnd::CopyBtn_Action);

    copyBtn_ = new QPushButton(tr("Copy"), this);
    copyBtn_->setObjectName(QStringLiteral("CopyBtn"));
    copyBtn_->setToolTip(tr("Copy the table as tab-separated text (Ctrl+C)"));
    connect(copyBtn_, &QPushButton::clicked, this, &IntervalsWnd::CopyBtn_Action);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(note, 1);
    buttons->addWidget(copyBtn_);

    auto* column = new QVBoxLayout(this);
    column->addWidget(captionTxt_);
    column->addWidget(intervalsTbl_, 1);
    column->addLayout(buttons);

    // Connected after every control is built, so a later change of the reported table refreshes a
    // complete window.
    connect(&store_, &CalculationStore::reportedTableChanged, this, &IntervalsWnd::Refresh);

    // Escape closes the window, as it does a dialog.
    auto* escape = new QShortcut(QKeySequence::Cancel, this);
    escape->setObjectName(QStringLiteral("IntervalsClose"));
    connect(escape, &QShortcut::activated, this, &QWidget::close);
}

void IntervalsWnd::Refresh() {
    const std::optional<ContingencyTable>& table = store_.ReportedTable();
    if (table) {
        model_->SetRows(ConfidenceIntervals(*table));
        captionTxt_->setText(TableCaption(*table));
    } else {
        model_->SetRows({});
        captionTxt_->setText(
            tr("No calculation: press Calculate in the Control window to see its intervals."));
    }
    // Widths are refit on each refresh, because labels, numbers and notes change length with the
    // table.
    intervalsTbl_->resizeColumnsToContents();
    // The button and the shortcut action are enabled and disabled together, following whether a
    // table exists.
    copyBtn_->setEnabled(table.has_value());
    copyAction_->setEnabled(table.has_value());
}

void IntervalsWnd::CopyBtn_Action() {
    // With no rows, the text would hold only the header line, so the clipboard is left untouched.
    if (model_->rowCount() == 0) {
        return;
    }
    QGuiApplication::clipboard()->setText(model_->TabSeparated());
}

void IntervalsWnd::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    // The name is cleared only when the close goes ahead, so OpenWindowOf, which matches by object
    // name, does not hand back this window while it is being deleted.
    if (event->isAccepted()) {
        setObjectName(QString());  // no longer the open intervals window
    }
}

}  // namespace kelvara::ui
