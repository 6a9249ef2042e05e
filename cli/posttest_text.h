// The "Post-test Probability" section that --pretest prints after the report
// (and after the intervals with --ci).
#pragma once

#include <string>

#include "interval_text.h"
#include "kelvara/posttest.h"

namespace kelvara::cli {

// The section with CR LF line ends, the last line closed. It starts with one
// empty line; when `closeLineFirst` is set, with the line end that closes
// the line before it as well (the report's notice line has none).
std::string PostTestText(const PostTest& post, bool closeLineFirst);

// A row's texts as the section writes them (see RowCells).
RowCells PostTestRowCells(const PostTestRow& row);

}  // namespace kelvara::cli
