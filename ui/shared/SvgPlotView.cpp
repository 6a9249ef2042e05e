/*
 * A widget that shows an SVG plot fitted and centred on white, or a wrapped message when there is
 * no valid SVG. SetSvg keeps the bytes and the message and reloads the renderer;
 * SetHeightFollowsWidth lets layouts size the widget to the plot's proportions through
 * heightForWidth. Size hints are multiples of the font's line height.
 */
#include "kelvara/ui/SvgPlotView.h"

#include <QPainter>
#include <QSvgRenderer>

#include "kelvara/ui/SvgPicture.h"

namespace kelvara::ui {

SvgPlotView::SvgPlotView(QWidget* parent) : QWidget(parent), renderer_(new QSvgRenderer(this)) {
    renderer_->setAspectRatioMode(Qt::KeepAspectRatio);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void SvgPlotView::SetSvg(const QByteArray& svg, const QString& emptyText) {
    svg_ = svg;
    emptyText_ = emptyText;
    if (svg_.isEmpty() || !renderer_->load(svg_)) {
        // Loading empty bytes leaves the renderer invalid, so painting shows the message instead
        // of an older plot.
        renderer_->load(QByteArray());
    }
    // Tells layouts the height for a given width may have changed with the new picture.
    updateGeometry();
    update();
}

void SvgPlotView::SetHeightFollowsWidth(bool follows) {
    heightFollowsWidth_ = follows;
    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(follows);
    setSizePolicy(policy);
    updateGeometry();
}

bool SvgPlotView::hasHeightForWidth() const {
    return heightFollowsWidth_;
}

int SvgPlotView::heightForWidth(int width) const {
    const QSizeF picture = renderer_->viewBoxF().size();
    if (!heightFollowsWidth_ || !renderer_->isValid() || picture.isEmpty()) {
        return QWidget::heightForWidth(width);
    }
    // E.g. width 500 with an 800x600 view box gives 375.
    return int(width * picture.height() / picture.width() + 0.5);
}

QSize SvgPlotView::sizeHint() const {
    const int line = fontMetrics().height();
    return {line * 40, line * 32};
}

QSize SvgPlotView::minimumSizeHint() const {
    const int line = fontMetrics().height();
    return {line * 16, line * 12};
}

void SvgPlotView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    if (renderer_->isValid()) {
        // Scaled alike both ways, centred: the plots' circles stay round and
        // their text keeps its shape whatever the window's proportions.
        renderer_->render(&painter, FittedRect(renderer_->viewBoxF().size(), QRectF(rect())));
        return;
    }
    painter.setPen(Qt::black);
    painter.drawText(rect().adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap, emptyText_);
}

}  // namespace kelvara::ui
