// The pool window's printed page: the tables (the pooled estimates, and the
// covariate's when there is one) above the forest and SROC plots.
#pragma once

#include <QByteArray>
#include <QFont>
#include <QRect>
#include <QString>

#include <span>

#include "kelvara/result_table.h"

class QPainter;

namespace kelvara::ui {

// Paints one page into `deviceRect`: the tables' headings and rows as shown
// in the window, in `font`, and under them the two plots side by side.
void PaintPoolPage(QPainter& painter, const QRect& deviceRect, std::span<const ResultTable> tables,
                   const QByteArray& forestSvg, const QByteArray& srocSvg, const QFont& font);

}  // namespace kelvara::ui
