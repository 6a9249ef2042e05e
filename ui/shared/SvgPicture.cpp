/*
 * Renders SVG bytes scaled to fit a box with their proportions kept, rasterises them onto a white
 * image, and saves a plot as PNG, SVG or PDF chosen by the path's suffix. FittedRect is the
 * geometry shared by these and by the plot view.
 */
#include "kelvara/ui/SvgPicture.h"

#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSvgRenderer>

#include <algorithm>

namespace kelvara::ui {

namespace {

constexpr int kPdfResolution = 300;

}  // namespace

QRectF FittedRect(QSizeF size, const QRectF& box) {
    // E.g. a 400x200 picture in a 300x300 box scales to 300x150 and sits 75 down, centred.
    size.scale(box.size(), Qt::KeepAspectRatio);
    return {box.left() + (box.width() - size.width()) / 2,
            box.top() + (box.height() - size.height()) / 2, size.width(), size.height()};
}

void RenderSvgFitted(QPainter& painter, const QByteArray& svg, const QRectF& box) {
    QSvgRenderer renderer(svg);
    // An SVG that does not parse draws nothing.
    if (renderer.isValid()) {
        renderer.render(&painter, FittedRect(renderer.viewBoxF().size(), box));
    }
}

QImage SvgPlotImage(const QByteArray& svg, int width) {
    QSvgRenderer renderer(svg);
    const QSizeF size = renderer.viewBoxF().size();
    if (!renderer.isValid() || size.isEmpty() || width <= 0) {
        return {};
    }
    // Height follows the view box proportion, rounded and at least 1: width 1600 for a 400x300 box
    // gives 1200.
    QImage image(width, std::max(1, int(width * size.height() / size.width() + 0.5)),
                 QImage::Format_RGB32);
    // RGB32 has no alpha, so the white fill becomes the plot's background.
    image.fill(Qt::white);
    QPainter painter(&image);
    renderer.render(&painter, QRectF(image.rect()));
    painter.end();
    return image;
}

bool SaveSvgPlot(const QString& path, const QByteArray& svg) {
    constexpr int kImageWidth = 1600;
    // The suffix is compared in lower case, so .PNG counts too; any other suffix returns false.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("png")) {
        const QImage image = SvgPlotImage(svg, kImageWidth);
        return !image.isNull() && image.save(path, "PNG");
    }
    if (suffix == QLatin1String("svg")) {
        QFile file(path);
        // A short write counts as failure.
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
        // Fitted into the writer's width and height, in units of 300 dots per inch.
        RenderSvgFitted(painter, svg, QRectF(0, 0, pdf.width(), pdf.height()));
        return painter.end();
    }
    return false;
}

}  // namespace kelvara::ui
