#include "posttest_text.h"

#include "interval_text.h"
#include "kelvara/report.h"
#include "text_columns.h"

namespace kelvara::cli {

std::string PostTestText(const PostTest& post, bool closeLineFirst) {
    std::string out;
    out.reserve(1024);
    if (closeLineFirst) {
        out += kLineEnd;
    }
    AppendSectionHead(out, kLineEnd, kPostTestHeading, PostTestLimitsLine(post), "");
    for (const PostTestRow& row : PostTestRows(post)) {
        PadRight(out, row.label, kLabelWidth);
        PadLeft(out, FormatLimit(row.estimate), kNumberWidth);
        if (row.hasLimits) {
            PadLeft(out, row.defined ? FormatLimit(row.lower) : "-", kNumberWidth);
            PadLeft(out, row.defined ? FormatLimit(row.upper) : "-", kNumberWidth);
            if (!row.defined) {
                out += "  not defined: ";
                out += row.reason;
            }
        }
        out += kLineEnd;
    }
    return out;
}

}  // namespace kelvara::cli
