/*
 * Paints one printed page of pooling results. The tables are drawn as fixed-pitch text lines at
 * the top, and the forest and SROC pictures share the space left below, side by side. The text is
 * scaled down until the widest line fits the page width and all the lines fit in half its height.
 * It is never grown beyond the size of the given font.
 */
#include "kelvara/ui/PoolPicture.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QStringList>

#include <algorithm>

#include "kelvara/ui/SvgPicture.h"

namespace kelvara::ui {

void PaintPoolPage(QPainter& painter, const QRect& deviceRect, std::span<const ResultTable> tables,
                   const QByteArray& forestSvg, const QByteArray& srocSvg, const QFont& font) {
    QStringList lines;
    for (const ResultTable& table : tables) {
        lines += QString::fromStdString(ResultTableText(table, "\n"))
                     .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    // The table in a fixed-pitch face, as wide as the page allows (at most
    // the font's own size), over at most the upper half of the page.
    QFont text = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // A font whose pointSizeF is not above zero, as Qt reports for a font sized in pixels, falls
    // back to 10 points.
    text.setPointSizeF(font.pointSizeF() > 0 ? font.pointSizeF() : 10);
    painter.save();
    painter.setFont(text);
    QFontMetricsF metrics(text, painter.device());
    // Starting at 1 keeps the division below away from zero when there are no lines.
    qreal widest = 1;
    for (const QString& line : lines) {
        widest = std::max(widest, metrics.horizontalAdvance(line));
    }
    const qreal tall = metrics.lineSpacing() * qreal(lines.size());
    // For example, a page 1000 units wide with a widest line of 1250 gives 0.8, as long as half
    // the height allows more; a table that already fits stays at 1.0.
    const qreal scale = std::min(
        {1.0, deviceRect.width() / widest, deviceRect.height() / 2.0 / std::max(tall, 1.0)});
    text.setPointSizeF(text.pointSizeF() * scale);
    painter.setFont(text);
    metrics = QFontMetricsF(text, painter.device());
    painter.setPen(Qt::black);
    // y starts at the first baseline and ends one line spacing below the last line drawn.
    qreal y = deviceRect.top() + metrics.ascent();
    for (const QString& line : lines) {
        painter.drawText(QPointF(deviceRect.left(), y), line);
        y += metrics.lineSpacing();
    }
    painter.restore();
    // The pictures start one more line further down, measured with the scaled metrics that are
    // still held after restore.
    const qreal top = y + metrics.lineSpacing();
    const qreal half = deviceRect.width() / 2.0;
    const qreal height = deviceRect.bottom() - top;
    // When the text fills the page down to its bottom, no pictures are drawn.
    if (height > 0) {
        RenderSvgFitted(painter, forestSvg, QRectF(deviceRect.left(), top, half, height));
        RenderSvgFitted(painter, srocSvg, QRectF(deviceRect.left() + half, top, half, height));
    }
}

}  // namespace kelvara::ui
