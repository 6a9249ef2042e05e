// The paired window's printed page: the result tables as the command line
// writes them, in a fixed-pitch face as large as the page's width allows,
// over the picture of both tests in ROC space.
#pragma once

#include <QByteArray>
#include <QFont>
#include <QRect>

#include <vector>

#include "kelvara/result_table.h"

class QPainter;

namespace kelvara::ui {

// Paints the page into `deviceRect` (device coordinates): the tables at the
// top, in at most about half the height, then the picture (an SVG document)
// in the largest box of its proportions that fits under them. `font` gives
// the largest size of the tables' text.
void PaintPairedPage(QPainter& painter, const QRect& deviceRect,
                     const std::vector<ResultTable>& tables, const QByteArray& svg,
                     const QFont& font);

}  // namespace kelvara::ui
