/*
 * A mouse-transparent, unfocusable widget that draws one line between two points given in its
 * parent's coordinates, sized to their bounding box widened by kThickness.
 */
#include "kelvara/ui/GridLine.h"

#include <QPainter>

#include <algorithm>

namespace kelvara::ui {

GridLine::GridLine(QPoint from, QPoint to, const QColor& colour, QWidget* parent)
    : QWidget(parent), from_(from), to_(to), colour_(colour) {
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(Extent(from, to));
}

QRect GridLine::Extent(QPoint from, QPoint to) {
    const QPoint topLeft(std::min(from.x(), to.x()), std::min(from.y(), to.y()));
    // The minus one keeps the box inclusive: with kThickness 1, (193,114) to (346,114) spans x 193
    // to 346, 154 pixels wide and 1 high.
    const QPoint bottomRight(std::max(from.x(), to.x()) + kThickness - 1,
                             std::max(from.y(), to.y()) + kThickness - 1);
    return QRect(topLeft, bottomRight);
}

void GridLine::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (from_.x() == to_.x() || from_.y() == to_.y()) {
        painter.fillRect(rect(), colour_);
        return;
    }
    // A slanting line: a square pen along the path between the two points.
    const QPoint offset = geometry().topLeft();
    painter.setPen(QPen(colour_, kThickness, Qt::SolidLine, Qt::SquareCap));
    painter.drawLine(from_ - offset, to_ - offset);
}

}  // namespace kelvara::ui
