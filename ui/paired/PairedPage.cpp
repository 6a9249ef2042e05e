#include "kelvara/ui/PairedPage.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QString>
#include <QSvgRenderer>

#include <algorithm>
#include <string>

namespace kelvara::ui {

namespace {

constexpr qreal kTextShare = 0.55;  // of the page's height, at most, for the tables
// The columns of a line that fit across the page; a longer line (a method
// with its note) wraps.
constexpr int kColumns = 112;

// The height of the text laid out in `width` with `font`.
qreal TextHeight(QPainter& painter, const QFont& font, qreal width, int flags,
                 const QString& text) {
    return QFontMetricsF(font, painter.device())
        .boundingRect(QRectF(0, 0, width, 1e9), flags, text)
        .height();
}

}  // namespace

void PaintPairedPage(QPainter& painter, const QRect& deviceRect,
                     const std::vector<ResultTable>& tables, const QByteArray& svg,
                     const QFont& font) {
    std::string text;
    for (const ResultTable& table : tables) {
        AppendResultTableText(text, table, "\n");
    }
    const QString lines = QString::fromStdString(text).trimmed();

    // The text at the font's size, or smaller, so that kColumns fit across
    // and the whole stays within its share of the height.
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setPointSizeF(font.pointSizeF() > 0 ? font.pointSizeF() : 10);
    const qreal width = deviceRect.width();
    const qreal column = QFontMetricsF(fixed, painter.device())
                             .horizontalAdvance(QString(kColumns, QLatin1Char('0')));
    fixed.setPointSizeF(fixed.pointSizeF() * std::min(1.0, width / std::max(column, 1.0)));
    const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;
    const qreal room = deviceRect.height() * kTextShare;
    for (int shrink = 0; shrink < 8 && TextHeight(painter, fixed, width, flags, lines) > room;
         ++shrink) {
        fixed.setPointSizeF(fixed.pointSizeF() * 0.9);
    }

    painter.save();
    painter.setFont(fixed);
    painter.setPen(Qt::black);
    const QRectF textBox(deviceRect.left(), deviceRect.top(), width,
                         TextHeight(painter, fixed, width, flags, lines));
    painter.drawText(textBox, flags, lines);
    painter.restore();

    const qreal top = textBox.bottom() + QFontMetricsF(fixed, painter.device()).lineSpacing();
    const QRectF pictureBox(deviceRect.left(), top, width, deviceRect.bottom() - top);
    QSvgRenderer renderer(svg);
    if (renderer.isValid() && pictureBox.height() > 0) {
        renderer.setAspectRatioMode(Qt::KeepAspectRatio);
        renderer.render(&painter, pictureBox);
    }
}

}  // namespace kelvara::ui
