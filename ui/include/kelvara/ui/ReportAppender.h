// AppendReportEntry on a Qt text area: appends report entries at
// the end of the area's text, never clearing what is already there.
//
// The appender works on the area's own cursor (its selection): it takes it
// when made and gives it back, once, when finished. For an entry that moves
// the insertion point (all but the heading and the footer) the cursor is
// first put at the end of the document by the document's own end
// (QTextCursor::End), which costs the same however long the text is; the
// text is never read back. Then the entry replaces the selection, which
// leaves the insertion point directly after it, so the heading and the
// footer, which skip the first step, land at the end too.
//
// Cost: the appends of one appender form one edit block of the document, so
// the area lays out the new lines once, and scrolls to the insertion point
// once, when the appender finishes; the edit is one step of the area's undo.
// Nothing in it grows with the text already in the area.
//
// Line ends: QTextDocument keeps no CR or LF characters. Inserting text turns
// each CR LF pair (and a lone CR or LF) into one paragraph break, and the
// plain text reads each break back as "\n". The report holds CR only in CR LF
// pairs, so the area's plain text with "\n" written as CR LF gives the
// appended bytes back exactly: see TextWithReportLineEnds.
#pragma once

#include <QString>
#include <QTextCursor>

#include <string_view>

class QTextEdit;

namespace kelvara {
class ResultsReport;
}

namespace kelvara::ui {

class ReportAppender {
  public:
    explicit ReportAppender(QTextEdit* area);
    ~ReportAppender();

    ReportAppender(const ReportAppender&) = delete;
    ReportAppender& operator=(const ReportAppender&) = delete;

    // One entry: `entry` is its text as the engine gives it (CR LF line
    // ends); `movesInsertionPoint` is kelvara::MovesInsertionPoint(index).
    void AppendReportEntry(std::string_view entry, bool movesInsertionPoint);

    // The forty entries of a report, in order.
    void AppendReport(const ResultsReport& report);

    // Ends the edit and gives the area its cursor: the insertion point after
    // the last entry, scrolled into view. The destructor finishes too.
    void Finish();

  private:
    QTextEdit* area_;
    QTextCursor cursor_;
    bool finished_ = false;
};

// The plain text of a text area with its paragraph breaks written as CR LF,
// the line end of the report.
QString TextWithReportLineEnds(const QTextEdit* area);

}  // namespace kelvara::ui
