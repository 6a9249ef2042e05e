// The ROC window's commands: the patients pasted, read from a file (off the
// interface thread) or cleared; the cut-off handed to the Control window;
// the cut-offs of two tests handed to the paired window; the numbers copied,
// the picture saved and the page printed.
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStringList>
#include <QTabWidget>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "kelvara/ui/CellField.h"
#include "kelvara/ui/NewestJobRunner.h"
#include "kelvara/ui/PairedPage.h"
#include "kelvara/ui/PictureOutput.h"
#include "kelvara/ui/ResultTableModel.h"
#include "kelvara/ui/ResultTablePanel.h"
#include "kelvara/ui/RocFit.h"
#include "kelvara/ui/RocWnd.h"
#include "kelvara/ui/SvgPicture.h"
#include "kelvara/ui/ToolWindowParts.h"
#include "kelvara/ui/UserSeams.h"

namespace kelvara::ui {

namespace {

// The largest file read: beyond it, memory rather than patience runs out.
constexpr qint64 kMaxFileBytes = qint64(2) << 30;

// The file's text, indexed; null when it could not be read.
std::shared_ptr<const PatientText> ReadPatientFile(const QString& path) {
    QFile file(path);
    // The size is checked after opening, so a file over 2,147,483,648 bytes yields null instead of
    // a huge allocation.
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxFileBytes) {
        return nullptr;
    }
    // The buffer is sized from the reported size. A read that returns fewer bytes, for example
    // because the file shrank, yields null.
    std::string text(std::size_t(file.size()), '\0');
    if (file.read(text.data(), qint64(text.size())) != qint64(text.size())) {
        return nullptr;
    }
    return IndexPatientText(std::move(text));
}

}  // namespace

void RocWnd::PasteText(const QString& text) {
    // Pasted tab-separated cells are turned into CSV, so pastes, clears and opened files all reach
    // SetText in one form.
    SetCsvText(CsvOfTabSeparated(text));
}

void RocWnd::SetCsvText(std::string csv) {
    // The loader's pending request is cancelled before the new text is set, so a paste or clear
    // replaces any file read still under way.
    loader_->Cancel();
    SetText(IndexPatientText(std::move(csv)));
}

void RocWnd::PasteBtn_Action() {
    PasteText(QApplication::clipboard()->text());
}

void RocWnd::OpenBtn_Action() {
    const QString path = seams_.FileDialog().AskOpenPath(this, tr("Open Patients"), CsvFileFilters());
    // An empty path means the dialog was dismissed, and nothing changes.
    if (path.isEmpty()) {
        return;
    }
    StopWork();
    // The current fit is cleared before the read starts, and openedPath_ is kept for the failure
    // message in Loader_Done.
    ShowFit(nullptr);
    statusTxt_->setText(tr("Reading %1…").arg(QFileInfo(path).fileName()));
    openedPath_ = path;
    // The path is captured by value, and the read runs inside the request. Its result is erased to
    // const void and recovered as PatientText in Loader_Done.
    loader_->Request([path] { return std::shared_ptr<const void>(ReadPatientFile(path)); });
}

void RocWnd::Loader_Done() {
    std::shared_ptr<const PatientText> text = loader_->Result<PatientText>();
    // On a failed read only the status changes, and the fit cleared when the read began stays
    // cleared.
    if (!text) {
        statusTxt_->setText(tr("%1 could not be read.").arg(openedPath_));
        return;
    }
    SetText(std::move(text));
}

void RocWnd::ClearBtn_Action() {
    SetCsvText({});
}

void RocWnd::UseCutoffBtn_Action() {
    if (!chosen_) {
        return;
    }
    const RocCounts& n = chosen_->counts;
    for (const std::int64_t count : {n.a, n.b, n.c, n.d}) {
        // The digit count includes a minus sign, so a count of 1234567 is refused whenever
        // kMaxCharacters is below 7.
        if (QString::number(count).size() > CellField::kMaxCharacters) {
            statusTxt_->setText(
                tr("The Control window's cells take at most %n digits: this "
                   "cut-off's counts are larger.",
                   nullptr, CellField::kMaxCharacters));
            return;
        }
    }
    handOver_(n);
}

std::vector<RocWnd::Cutoff> RocWnd::ComparedCutoffs() const {
    // A sorted copy is made so the lower-numbered test comes first, whatever order the cut-offs
    // were chosen in; compared_ keeps its own order.
    std::vector<Cutoff> cutoffs = compared_;
    std::sort(cutoffs.begin(), cutoffs.end(),
              [](const Cutoff& one, const Cutoff& two) { return one.test < two.test; });
    return cutoffs;
}

void RocWnd::CompareBtn_Action() {
    const std::vector<Cutoff> two = ComparedCutoffs();
    // Nothing happens unless a fit with data is shown and exactly two cut-offs are chosen.
    if (!shown_ || !shown_->data || two.size() != 2) {
        return;
    }
    pairsHandOver_(FitCutoffPairs(*shown_, std::size_t(two[0].test), two[0].value,
                                  std::size_t(two[1].test), two[1].value));
}

std::vector<const ResultTablePanel*> RocWnd::ShownPanels() const {
    // Area panels come first and comparison panels after them, which fixes the order of both the
    // copied text and the printed page.
    std::vector<const ResultTablePanel*> panels(areaPanels_.begin(), areaPanels_.end());
    panels.insert(panels.end(), comparisonPanels_.begin(), comparisonPanels_.end());
    return panels;
}

QString RocWnd::TabSeparated() const {
    if (!shown_) {
        return {};
    }
    QStringList parts;
    for (const ResultTablePanel* panel : ShownPanels()) {
        const ResultTable& table = panel->Model()->Table();
        // Each block is the heading line, then the conditions line, then the unrounded values.
        // Blocks are separated by a blank line, because each already ends in a newline.
        parts.append(QString::fromStdString(table.heading + '\n' + table.conditions + '\n') +
                     panel->Model()->UnroundedTabSeparated());
    }
    return parts.join(QLatin1Char('\n'));
}

void RocWnd::CopyBtn_Action() {
    if (shown_) {
        QApplication::clipboard()->setText(TabSeparated());
    }
}

QByteArray RocWnd::ShownPicture() const {
    if (!shown_) {
        return {};
    }
    // The dot and criterion tabs use their cached SVG, and any other tab falls back to the fit's
    // curve picture.
    switch (tabs_->currentIndex()) {
        case kDotTab:
            return dotSvg_;
        case kCriterionPlotTab:
            return criterionSvg_;
        default:
            return QByteArray::fromStdString(shown_->curveSvg);
    }
}

void RocWnd::SavePictureBtn_Action() {
    if (!shown_) {
        return;
    }
    const QString path = AskPicturePath(seams_.FileDialog(), this, tr("Save Picture"));
    // A dismissed dialog gives an empty path and no message; only a failed save is reported.
    if (!path.isEmpty() && !SaveSvgPlot(path, ShownPicture())) {
        statusTxt_->setText(PictureNotSaved(path));
    }
}

void RocWnd::PrintBtn_Action() {
    if (!shown_) {
        return;
    }
    std::vector<ResultTable> tables;
    for (const ResultTablePanel* panel : ShownPanels()) {
        // The tables are copied into a local vector because the paint callback captures it by
        // reference; it stays alive through the PrintOnePage call.
        tables.push_back(panel->Model()->Table());
    }
    const QByteArray curves = QByteArray::fromStdString(shown_->curveSvg);
    const PrintOutcome printed =
        PrintOnePage(seams_.PrintDialog(), [&](QPainter& painter, const QRect& page) {
            // The page always shows the curve picture, whichever tab is current.
            PaintPairedPage(painter, page, tables, curves, font());
        });
    // Only a failed print is reported, and every other outcome passes silently.
    if (printed == PrintOutcome::Failed) {
        statusTxt_->setText(tr("The analysis could not be printed."));
    }
}

}  // namespace kelvara::ui
