/*
 * Appends a report's entries to a text area through one cursor inside a single edit block, so the
 * whole append undoes as one step. Finish, run at the latest by the destructor, closes the block
 * once and hands the cursor back to the area.
 */
#include "kelvara/ui/ReportAppender.h"

#include <QTextEdit>

#include "kelvara/report.h"

namespace kelvara::ui {

ReportAppender::ReportAppender(QTextEdit* area) : area_(area), cursor_(area->textCursor()) {
    cursor_.beginEditBlock();
}

ReportAppender::~ReportAppender() {
    Finish();
}

void ReportAppender::AppendReportEntry(std::string_view entry, bool movesInsertionPoint) {
    if (movesInsertionPoint) {
        // An empty selection at the end of the text.
        cursor_.movePosition(QTextCursor::End, QTextCursor::MoveAnchor);
    }
    // Replaces the selection; the insertion point ends up after the entry.
    cursor_.insertText(QString::fromUtf8(entry.data(), qsizetype(entry.size())));
}

void ReportAppender::AppendReport(const ResultsReport& report) {
    // Only entries for which MovesInsertionPoint holds jump to the end first; the others go at the
    // current cursor, replacing any selection.
    for (int i = 0; i < report.size(); ++i) {
        AppendReportEntry(report.Entry(i), MovesInsertionPoint(i));
    }
}

void ReportAppender::Finish() {
    if (finished_) {
        return;
    }
    finished_ = true;
    cursor_.endEditBlock();
    area_->setTextCursor(cursor_);
}

QString TextWithReportLineEnds(const QTextEdit* area) {
    QString text = area->toPlainText();
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return text;
}

}  // namespace kelvara::ui
