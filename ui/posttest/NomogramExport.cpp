/*
 * Draws the nomogram page on any paint device and saves it as PNG, SVG or PDF, chosen by the
 * file's suffix. PaintNomogramPage centres a page-shaped box in the device rectangle and maps page
 * coordinates onto it, so PaintNomogram always draws in page units. NomogramImage and SaveNomogram
 * only set up devices around it.
 */
#include "kelvara/ui/NomogramExport.h"

#include <QFileInfo>
#include <QFontInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSvgGenerator>

namespace kelvara::ui {

namespace {

constexpr int kPdfResolution = 300;

// The font at the pixel size it has on the screen, so that it scales with
// the picture's coordinates on every device.
QFont PictureFont(const QFont& font) {
    QFont scaled = font;
    scaled.setPixelSize(QFontInfo(font).pixelSize());
    return scaled;
}

}  // namespace

void PaintNomogramPage(QPainter& painter, const QRect& deviceRect, const NomogramContent& content,
                       const QFont& font) {
    // Example: if the page were 800 by 600 and the rectangle 1600 by 1600, the box would be 1600
    // by 1200, placed 200 down to centre it.
    QSizeF box = kNomogramPage;
    box.scale(QSizeF(deviceRect.size()), Qt::KeepAspectRatio);
    const QRectF viewport(deviceRect.left() + (deviceRect.width() - box.width()) / 2,
                          deviceRect.top() + (deviceRect.height() - box.height()) / 2, box.width(),
                          box.height());
    painter.save();
    painter.setViewport(viewport.toRect());
    // The window is the page in page units and the viewport is the fitted box, so both axes share
    // one scale.
    painter.setWindow(QRectF(QPointF(0, 0), kNomogramPage).toRect());
    painter.setFont(PictureFont(font));
    PaintNomogram(painter, QRectF(QPointF(0, 0), kNomogramPage), content);
    painter.restore();
}

QImage NomogramImage(const NomogramContent& content, const QFont& font) {
    // The image is page-sized and is filled white first, since a new image's pixels are not set.
    QImage image(kNomogramPage.toSize(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    PaintNomogramPage(painter, image.rect(), content, font);
    painter.end();
    return image;
}

// The suffix is compared without case. An unknown suffix writes nothing and returns false. For SVG
// and PDF the result is that of ending the painter.
bool SaveNomogram(const QString& path, const NomogramContent& content, const QFont& font) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("png")) {
        return NomogramImage(content, font).save(path, "PNG");
    }
    if (suffix == QLatin1String("svg")) {
        QSvgGenerator svg;
        svg.setFileName(path);
        svg.setSize(kNomogramPage.toSize());
        svg.setViewBox(QRectF(QPointF(0, 0), kNomogramPage));
        svg.setTitle(QStringLiteral("Fagan nomogram"));
        svg.setDescription(QStringLiteral("Post-test probability from Kelvara"));
        QPainter painter;
        if (!painter.begin(&svg)) {
            return false;
        }
        PaintNomogramPage(painter, QRect(QPoint(0, 0), kNomogramPage.toSize()), content, font);
        return painter.end();
    }
    if (suffix == QLatin1String("pdf")) {
        QPdfWriter pdf(path);
        pdf.setResolution(kPdfResolution);
        // A4 landscape with 15 mm margins. pdf.width() and pdf.height() then give the printable
        // area in device units at 300 dpi.
        pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape,
                                      QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter));
        pdf.setTitle(QStringLiteral("Fagan nomogram"));
        pdf.setCreator(QStringLiteral("Kelvara"));
        QPainter painter;
        if (!painter.begin(&pdf)) {
            return false;
        }
        PaintNomogramPage(painter, QRect(0, 0, pdf.width(), pdf.height()), content, font);
        return painter.end();
    }
    return false;
}

}  // namespace kelvara::ui
