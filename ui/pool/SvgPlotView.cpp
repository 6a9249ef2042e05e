/*
 * Shows an SVG picture scaled to fit on white with its aspect ratio kept, or, when the renderer is
 * not valid, the stored text centred and wrapped. SetSvg stores both and schedules a repaint.
 */
#include "kelvara/ui/SvgPlotView.h"

#include <QPainter>
#include <QSvgRenderer>

namespace kelvara::ui {

// The renderer is a child of the widget and goes with it.
SvgPlotView::SvgPlotView(QWidget* parent) : QWidget(parent), renderer_(new QSvgRenderer(this)) {
    renderer_->setAspectRatioMode(Qt::KeepAspectRatio);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void SvgPlotView::SetSvg(const QByteArray& svg, const QString& emptyText) {
    svg_ = svg;
    emptyText_ = emptyText;
    if (svg_.isEmpty() || !renderer_->load(svg_)) {
        renderer_->load(QByteArray());
    }
    update();
}

// Sizes follow the font's line height: a 20-pixel line asks for 800 by 640.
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
        renderer_->render(&painter, QRectF(rect()));
        return;
    }
    painter.setPen(Qt::black);
    painter.drawText(rect().adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap, emptyText_);
}

}  // namespace kelvara::ui
