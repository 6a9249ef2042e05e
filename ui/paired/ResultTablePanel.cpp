/*
 * A panel showing one result table: a bold heading, wrapped selectable conditions, and a read-only
 * table view over a ResultTableModel that selects whole rows. SetTable fills all three and sets
 * the view's minimum height; Clear empties them.
 */
#include "kelvara/ui/ResultTablePanel.h"

#include <QFont>
#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

#include "kelvara/ui/ResultTableModel.h"

namespace kelvara::ui {

namespace {

// The number of rows the view's minimum height leaves room for.
constexpr int kRowsShown = 6;

}  // namespace

ResultTablePanel::ResultTablePanel(const QString& accessibleName, QWidget* parent)
    : QWidget(parent) {
    headingTxt_ = new QLabel(this);
    headingTxt_->setObjectName(QStringLiteral("HeadingTxt"));
    headingTxt_->setTextFormat(Qt::PlainText);
    QFont bold = headingTxt_->font();
    bold.setBold(true);
    headingTxt_->setFont(bold);

    conditionsTxt_ = new QLabel(this);
    conditionsTxt_->setObjectName(QStringLiteral("ConditionsTxt"));
    conditionsTxt_->setTextFormat(Qt::PlainText);
    conditionsTxt_->setWordWrap(true);
    conditionsTxt_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    model_ = new ResultTableModel(this);
    view_ = new QTableView(this);
    view_->setObjectName(QStringLiteral("ResultsTbl"));
    view_->setModel(model_);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setWordWrap(false);
    view_->verticalHeader()->hide();
    view_->horizontalHeader()->setStretchLastSection(true);
    view_->setAccessibleName(accessibleName);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(headingTxt_);
    column->addWidget(conditionsTxt_);
    column->addWidget(view_, 1);
}

void ResultTablePanel::SetTable(ResultTable table) {
    headingTxt_->setText(QString::fromStdString(table.heading));
    conditionsTxt_->setText(QString::fromStdString(table.conditions));
    model_->SetTable(std::move(table));
    // Columns and rows are sized before rowHeight(0) is measured below.
    view_->resizeColumnsToContents();
    view_->resizeRowsToContents();
    // Room for a short table's every row, and for the first rows of a long one.
    const int rows = std::min(model_->rowCount(), kRowsShown);
    const int rowHeight = rows > 0 ? view_->rowHeight(0) : 0;
    // The height adds the header, the rows, the horizontal scroll bar and both frame edges. A
    // table of 10 rows leaves room for 6, one of 2 rows for 2, and one of 0 rows for the header,
    // scroll bar and frame alone.
    view_->setMinimumHeight(view_->horizontalHeader()->height() + rows * rowHeight +
                            view_->horizontalScrollBar()->sizeHint().height() +
                            2 * view_->frameWidth());
}

// The minimum height set by the last SetTable stays.
void ResultTablePanel::Clear() {
    headingTxt_->clear();
    conditionsTxt_->clear();
    model_->Clear();
}

}  // namespace kelvara::ui
