// The pool window's printed page: the table of pooled estimates above the
// forest and SROC plots.
#pragma once

#include <QByteArray>
#include <QFont>
#include <QRect>
#include <QString>

#include "kelvara/result_table.h"

class QPainter;

namespace kelvara::ui {

// Paints one page into `deviceRect`: the table's heading and rows as shown
// in the window, in `font`, and under it the two plots side by side.
void PaintPoolPage(QPainter& painter, const QRect& deviceRect, const ResultTable& table,
                   const QByteArray& forestSvg, const QByteArray& srocSvg, const QFont& font);

}  // namespace kelvara::ui
