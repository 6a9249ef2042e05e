// Pictures drawn from the engine's SVG documents: fitted into a box at
// their own proportions, made into an image, or written to a file by its
// suffix (PNG, SVG or PDF).
#pragma once

#include <QByteArray>
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>

class QPainter;

namespace kelvara::ui {

// The largest rectangle of `size`'s proportions centred in `box`.
QRectF FittedRect(QSizeF size, const QRectF& box);

// Draws the SVG document fitted into `box`; nothing when it is no picture.
void RenderSvgFitted(QPainter& painter, const QByteArray& svg, const QRectF& box);

// The picture as an image, `width` pixels wide at its proportions; a null
// image when the document is no picture.
QImage SvgPlotImage(const QByteArray& svg, int width);

// Writes the picture to `path` by the path's suffix (any case): PNG, SVG (the
// engine's document itself) or PDF (an A4 page). False when the suffix is
// none of these or writing failed.
bool SaveSvgPlot(const QString& path, const QByteArray& svg);

}  // namespace kelvara::ui
