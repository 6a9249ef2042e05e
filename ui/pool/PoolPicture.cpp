#include "kelvara/ui/PoolPicture.h"

#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QStringList>
#include <QSvgRenderer>

#include <algorithm>

namespace kelvara::ui {

namespace {

constexpr int kPdfResolution = 300;

// The largest rectangle of `size`'s proportions centred in `box`.
QRectF Fitted(QSizeF size, const QRectF& box) {
    size.scale(box.size(), Qt::KeepAspectRatio);
    return {box.left() + (box.width() - size.width()) / 2,
            box.top() + (box.height() - size.height()) / 2, size.width(), size.height()};
}

void RenderSvg(QPainter& painter, const QByteArray& svg, const QRectF& box) {
    QSvgRenderer renderer(svg);
    if (renderer.isValid()) {
        renderer.render(&painter, Fitted(renderer.viewBoxF().size(), box));
    }
}

}  // namespace

QImage PoolPlotImage(const QByteArray& svg, int width) {
    QSvgRenderer renderer(svg);
    const QSizeF size = renderer.viewBoxF().size();
    if (!renderer.isValid() || size.isEmpty() || width <= 0) {
        return {};
    }
    QImage image(width, std::max(1, int(width * size.height() / size.width() + 0.5)),
                 QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    renderer.render(&painter, QRectF(image.rect()));
    painter.end();
    return image;
}

bool SavePoolPlot(const QString& path, const QByteArray& svg) {
    constexpr int kImageWidth = 1600;
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("png")) {
        const QImage image = PoolPlotImage(svg, kImageWidth);
        return !image.isNull() && image.save(path, "PNG");
    }
    if (suffix == QLatin1String("svg")) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(svg) == svg.size() && file.flush();
    }
    if (suffix == QLatin1String("pdf")) {
        QPdfWriter pdf(path);
        pdf.setResolution(kPdfResolution);
        pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                      QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter));
        pdf.setCreator(QStringLiteral("Kelvara"));
        QPainter painter;
        if (!painter.begin(&pdf)) {
            return false;
        }
        RenderSvg(painter, svg, QRectF(0, 0, pdf.width(), pdf.height()));
        return painter.end();
    }
    return false;
}

void PaintPoolPage(QPainter& painter, const QRect& deviceRect, const ResultTable& table,
                   const QByteArray& forestSvg, const QByteArray& srocSvg, const QFont& font) {
    const QStringList lines = QString::fromStdString(ResultTableText(table, "\n"))
                                  .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The table in a fixed-pitch face, as wide as the page allows (at most
    // the font's own size), over at most the upper half of the page.
    QFont text = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    text.setPointSizeF(font.pointSizeF() > 0 ? font.pointSizeF() : 10);
    painter.save();
    painter.setFont(text);
    QFontMetricsF metrics(text, painter.device());
    qreal widest = 1;
    for (const QString& line : lines) {
        widest = std::max(widest, metrics.horizontalAdvance(line));
    }
    const qreal tall = metrics.lineSpacing() * qreal(lines.size());
    const qreal scale = std::min(
        {1.0, deviceRect.width() / widest, deviceRect.height() / 2.0 / std::max(tall, 1.0)});
    text.setPointSizeF(text.pointSizeF() * scale);
    painter.setFont(text);
    metrics = QFontMetricsF(text, painter.device());
    painter.setPen(Qt::black);
    qreal y = deviceRect.top() + metrics.ascent();
    for (const QString& line : lines) {
        painter.drawText(QPointF(deviceRect.left(), y), line);
        y += metrics.lineSpacing();
    }
    painter.restore();
    const qreal top = y + metrics.lineSpacing();
    const qreal half = deviceRect.width() / 2.0;
    const qreal height = deviceRect.bottom() - top;
    if (height > 0) {
        RenderSvg(painter, forestSvg, QRectF(deviceRect.left(), top, half, height));
        RenderSvg(painter, srocSvg, QRectF(deviceRect.left() + half, top, half, height));
    }
}

}  // namespace kelvara::ui
