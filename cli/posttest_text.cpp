/*
 * Formats a post-test probability result as a plain-text section. PostTestRows supplies the rows,
 * and PostTestRowCells turns each row's numbers into texts. PostTestText then pads these texts
 * into fixed-width columns, with kLineEnd after each line.
 */
#include "posttest_text.h"

#include "interval_text.h"
#include "kelvara/report.h"
#include "text_columns.h"

namespace kelvara::cli {

RowCells PostTestRowCells(const PostTestRow& row) {
    const auto limit = [&row](double v) {
        // A row without limits gets empty limit texts. A row whose limits are not defined shows
        // "-" in both limit columns.
        return !row.hasLimits ? std::string() : (row.defined ? FormatLimit(v) : "-");
    };
    return {FormatLimit(row.estimate), limit(row.lower), limit(row.upper), PostTestRowNote(row)};
}

std::string PostTestText(const PostTest& post, bool closeLineFirst) {
    std::string out;
    out.reserve(1024);
    // The caller sets this when the text before the section ends without a line end, such as the
    // report's notice line.
    if (closeLineFirst) {
        out += kLineEnd;
    }
    AppendSectionHead(out, kLineEnd, kPostTestHeading, PostTestLimitsLine(post), "");
    for (const PostTestRow& row : PostTestRows(post)) {
        const RowCells cells = PostTestRowCells(row);
        PadRight(out, row.label, kLabelWidth);
        PadLeft(out, cells.estimate, kNumberWidth);
        // Only rows with limits get the two limit columns, so a row without them ends after its
        // estimate and note.
        if (row.hasLimits) {
            PadLeft(out, cells.lower, kNumberWidth);
            PadLeft(out, cells.upper, kNumberWidth);
        }
        if (!cells.note.empty()) {
            out += "  ";
            out += cells.note;
        }
        out += kLineEnd;
    }
    return out;
}

}  // namespace kelvara::cli
