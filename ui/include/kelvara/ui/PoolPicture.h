// The pool window's pictures on pages of their own: one plot in an image, an
// SVG or a PDF file, and the printed page with the table of pooled estimates
// above the forest and SROC plots.
#pragma once

#include <QByteArray>
#include <QFont>
#include <QImage>
#include <QRect>
#include <QString>

#include "kelvara/result_table.h"

class QPainter;

namespace kelvara::ui {

// The plot as an image, `width` pixels wide at the plot's proportions.
QImage PoolPlotImage(const QByteArray& svg, int width);

// Writes the plot to `path` by the path's suffix (any case): PNG, SVG (the
// engine's document itself) or PDF. False when the suffix is none of these
// or writing failed.
bool SavePoolPlot(const QString& path, const QByteArray& svg);

// Paints one page into `deviceRect`: the table's heading and rows as shown
// in the window, in `font`, and under it the two plots side by side.
void PaintPoolPage(QPainter& painter, const QRect& deviceRect, const ResultTable& table,
                   const QByteArray& forestSvg, const QByteArray& srocSvg, const QFont& font);

}  // namespace kelvara::ui
