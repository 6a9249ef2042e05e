// The pool window's commands: rows added, removed and pasted, the CSV file
// read and written, and the results copied, saved, printed and carried on to
// the post-test probability.
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QStringList>
#include <QTableView>

#include <algorithm>
#include <string>
#include <vector>

#include "kelvara/ui/AnalysisSettings.h"
#include "kelvara/ui/PictureOutput.h"
#include "kelvara/ui/PoolFit.h"
#include "kelvara/ui/PoolPicture.h"
#include "kelvara/ui/PoolPostTestWnd.h"
#include "kelvara/ui/PoolWnd.h"
#include "kelvara/ui/ResultTableModel.h"
#include "kelvara/ui/StudyTableModel.h"
#include "kelvara/ui/SvgPicture.h"
#include "kelvara/ui/ToolWindowParts.h"
#include "kelvara/ui/UserSeams.h"

namespace kelvara::ui {

namespace {

// Files larger than this are not studies typed by hand.
constexpr qint64 kMaxCsvBytes = qint64(64) << 20;

}  // namespace

// Appends one blank row and makes its first cell current and visible, ready for typing.
void PoolWnd::AddRowBtn_Action() {
    studies_->AppendBlankRows(1);
    const QModelIndex first = studies_->index(studies_->rowCount() - 1, 0);
    studiesTbl_->setCurrentIndex(first);
    studiesTbl_->scrollTo(first);
}

// Collects the row of every selected cell, or the current row when nothing is selected. A row with
// several selected cells appears once after the sort and unique.
void PoolWnd::RemoveRowsBtn_Action() {
    std::vector<int> rows;
    for (const QModelIndex& index : studiesTbl_->selectionModel()->selectedIndexes()) {
        rows.push_back(index.row());
    }
    if (rows.empty() && studiesTbl_->currentIndex().isValid()) {
        rows.push_back(studiesTbl_->currentIndex().row());
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    // From the last, so that each row still has its number.
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
        studies_->removeRows(*row, 1);
    }
}

// An empty name changes nothing. A non-empty name renames the model's covariate and fills the
// covariate box only when it is blank, so a name the user already typed wins.
void PoolWnd::TakeCovariateName(const QString& name) {
    if (name.isEmpty()) {
        return;
    }
    studies_->SetCovariateName(name);
    if (covariateEdt_->text().trimmed().isEmpty()) {
        covariateEdt_->setText(name);  // the header names it
    }
}

// Pasted rows replace the blank rows at the end of the table. For example, with five rows of which
// the last two are blank, end becomes 3, those two rows go, and the pasted rows are inserted from
// row 3; blank rows further up stay.
void PoolWnd::PasteText(const QString& text) {
    const StudyTableModel::ReadRows read = StudyTableModel::ReadTabSeparated(text);
    const std::vector<StudyTableModel::Row>& rows = read.rows;
    TakeCovariateName(read.covariate);
    int end = studies_->rowCount();
    while (end > 0 && studies_->IsBlank(end - 1)) {
        --end;
    }
    studies_->removeRows(end, studies_->rowCount() - end);
    studies_->InsertStudyRows(end, rows);
}

void PoolWnd::PasteBtn_Action() {
    QString text = QApplication::clipboard()->text();
    // Trailing line breaks are cut first, so a final newline adds no empty row and a single copied
    // cell still reads as one value.
    while (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r'))) {
        text.chop(1);
    }
    const QModelIndex current = studiesTbl_->currentIndex();
    // Text with no tab and no line break goes into the current cell, unless no cell is current or
    // the current cell is in the message column. Anything else is read as rows.
    if (!text.contains(QLatin1Char('\t')) && !text.contains(QLatin1Char('\n')) &&
        current.isValid() && current.column() != StudyTableModel::kMessageColumn) {
        studies_->setData(current, text);  // one cell's text, into the cell
        return;
    }
    PasteText(text);
}

void PoolWnd::OpenBtn_Action() {
    const QString path = seams_.FileDialog().AskOpenPath(this, tr("Open Studies"), CsvFileFilters());
    if (path.isEmpty()) {
        return;
    }
    QFile file(path);
    // A file over the limit is refused with the same message as one that cannot be opened, before
    // any of it is read into memory.
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxCsvBytes) {
        statusTxt_->setText(tr("%1 could not be read.").arg(path));
        return;
    }
    const QByteArray bytes = file.readAll();
    const StudyTableModel::ReadRows read =
        StudyTableModel::ReadCsv(std::string_view(bytes.constData(), std::size_t(bytes.size())));
    TakeCovariateName(read.covariate);
    // SetRows replaces the whole table with the rows read from the file.
    studies_->SetRows(read.rows);
}

void PoolWnd::SaveBtn_Action() {
    const QString path =
        seams_.FileDialog().AskSavePath(this, tr("Save Studies"), CsvFileFilters(),
                                        {QStringLiteral("csv"), QStringLiteral("txt"), QString()});
    if (path.isEmpty()) {
        return;
    }
    const std::string csv = studies_->CsvText();
    QFile file(path);
    // A short write or a failed flush counts as a failure. A successful save leaves the status
    // unchanged.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(csv.data(), qint64(csv.size())) != qint64(csv.size()) || !file.flush()) {
        statusTxt_->setText(tr("The studies could not be saved to %1.").arg(path));
    }
}

// Gives the unrounded pooled table, followed by each covariate table after a line break. It is
// empty when nothing is shown.
QString PoolWnd::TabSeparated() const {
    if (!shown_) {
        return {};
    }
    QString text = PooledModel()->UnroundedTabSeparated();
    for (const ResultTableModel* model : CovariateModels()) {
        text += QLatin1Char('\n') + model->UnroundedTabSeparated();
    }
    return text;
}

void PoolWnd::CopyBtn_Action() {
    if (shown_) {
        QApplication::clipboard()->setText(TabSeparated());
    }
}

void PoolWnd::SavePictureBtn_Action() {
    if (!shown_) {
        return;
    }
    const QString path = AskPicturePath(seams_.FileDialog(), this, tr("Save Picture"));
    if (path.isEmpty()) {
        return;
    }
    if (!SaveSvgPlot(path, ShownPlot())) {
        statusTxt_->setText(PictureNotSaved(path));
    }
}

void PoolWnd::PrintBtn_Action() {
    if (!shown_) {
        return;
    }
    // The local copy keeps this fit alive and fixed for the painting callback, whatever shown_
    // becomes while the dialog is open.
    const std::shared_ptr<const PoolFit> fit = shown_;
    const PrintOutcome outcome =
        PrintOnePage(seams_.PrintDialog(), [this, &fit](QPainter& painter, const QRect& page) {
            std::vector<ResultTable> tables = {PooledEstimatesTable(fit->result)};
            // Any covariate tables follow the pooled estimates on the same page, above both plots.
            if (fit->covariate) {
                for (ResultTable& table : CovariateTables(*fit->covariate)) {
                    tables.push_back(std::move(table));
                }
            }
            PaintPoolPage(painter, page, tables, QByteArray::fromStdString(fit->forestSvg),
                          QByteArray::fromStdString(fit->srocSvg), font());
        });
    // Any outcome other than Failed leaves the status as it was.
    if (outcome == PrintOutcome::Failed) {
        statusTxt_->setText(tr("The results could not be printed."));
    }
}

void PoolWnd::PostTestBtn_Action() {
    // The post-test window is created on first use as a child of this window. Each press then
    // hands it the shown fit and brings it to the front.
    if (!postTest_) {
        postTest_ = new PoolPostTestWnd(settings_, this);
        postTest_->setAttribute(Qt::WA_DeleteOnClose);
    }
    postTest_->SetFit(shown_);
    postTest_->show();
    postTest_->raise();
    postTest_->activateWindow();
}

}  // namespace kelvara::ui
