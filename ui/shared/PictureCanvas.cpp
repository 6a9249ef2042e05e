/*
 * A widget that paints one backdrop pixmap unscaled at its top-left corner, or nothing when none
 * is set, and reports mouse entry, exit and presses through signals.
 */
#include "kelvara/ui/PictureCanvas.h"

#include <QMouseEvent>
#include <QPainter>

namespace kelvara::ui {

PictureCanvas::PictureCanvas(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::NoFocus);
    setAutoFillBackground(false);
}

void PictureCanvas::SetBackdrop(const QPixmap& picture) {
    backdrop_ = picture;
    update();
}

void PictureCanvas::paintEvent(QPaintEvent*) {
    if (backdrop_.isNull()) {
        return;
    }
    QPainter painter(this);
    painter.drawPixmap(0, 0, backdrop_);
}

void PictureCanvas::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    emit mouseEntered();
}

void PictureCanvas::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    emit mouseExited();
}

void PictureCanvas::mousePressEvent(QMouseEvent* event) {
    emit mousePressed(event->position().toPoint());
    // Ignored after emitting so the press also reaches the parent widget.
    event->ignore();
}

}  // namespace kelvara::ui
