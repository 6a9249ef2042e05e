/*
 * Shows an ROC picture through its SvgPlotView base and relates it to the rates. SetFrame gives
 * the picture's size and the unit square's rectangle within it, from which rates map to widget
 * pixels and back. Left clicks inside a shown picture become rates sent by clicked, and paintEvent
 * rings up to two markers at given rates over the picture. Each setter calls update, so a new
 * frame or marker is drawn at once.
 */
#include "kelvara/ui/RocCurveView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPen>

#include <utility>

#include "kelvara/ui/SvgPicture.h"

namespace kelvara::ui {

namespace {

constexpr double kMarkerRadius = 7;

}  // namespace

RocCurveView::RocCurveView(QWidget* parent) : SvgPlotView(parent) {
    setCursor(Qt::CrossCursor);
}

void RocCurveView::SetFrame(QSizeF picture, QRectF unitSquare) {
    picture_ = picture;
    unitSquare_ = unitSquare;
    update();
}

void RocCurveView::SetMarker(std::optional<QPointF> rates) {
    marker_ = rates;
    update();
}

void RocCurveView::SetOtherMarker(std::optional<QPointF> rates) {
    otherMarker_ = rates;
    update();
}

QRectF RocCurveView::SquareInWidget() const {
    if (picture_.isEmpty() || unitSquare_.isEmpty()) {
        return {};
    }
    // The picture is drawn fitted, centred, at its proportions.
    const QRectF shown = FittedRect(picture_, QRectF(rect()));
    const double scale = shown.width() / picture_.width();
    return {shown.left() + unitSquare_.left() * scale, shown.top() + unitSquare_.top() * scale,
            unitSquare_.width() * scale, unitSquare_.height() * scale};
}

// Rates grow rightwards and upwards: a sensitivity of 0 sits on the square's bottom edge and 1 on
// its top.
QPointF RocCurveView::WidgetPoint(QPointF rates) const {
    const QRectF square = SquareInWidget();
    return {square.left() + rates.x() * square.width(),
            square.bottom() - rates.y() * square.height()};
}

// Without a frame the result is (-1, -1), outside the unit range; clicks beyond the square also
// give rates outside 0 to 1, unclamped.
QPointF RocCurveView::RatesAt(QPointF widgetPoint) const {
    const QRectF square = SquareInWidget();
    if (square.isEmpty()) {
        return {-1, -1};
    }
    return {(widgetPoint.x() - square.left()) / square.width(),
            (square.bottom() - widgetPoint.y()) / square.height()};
}

// One unit of rate in pixels, taken from the width, so a distance in rates times this is a
// distance on screen.
double RocCurveView::PixelsPerRate() const {
    return SquareInWidget().width();
}

void RocCurveView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || Svg().isEmpty() || SquareInWidget().isEmpty()) {
        SvgPlotView::mousePressEvent(event);
        return;
    }
    const QPointF rates = RatesAt(event->position());
    emit clicked(rates.x(), rates.y());
    event->accept();
}

void RocCurveView::paintEvent(QPaintEvent* event) {
    SvgPlotView::paintEvent(event);
    if (Svg().isEmpty() || SquareInWidget().isEmpty()) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    // The other marker is drawn first, dashed, so the chosen one, solid, lies over it where they
    // meet.
    for (const auto& [marker, style] :
         {std::pair{otherMarker_, Qt::DashLine}, std::pair{marker_, Qt::SolidLine}}) {
        if (!marker) {
            continue;
        }
        const QPointF centre = WidgetPoint(*marker);
        painter.setPen(QPen(Qt::black, 2.5, style));
        painter.drawEllipse(centre, kMarkerRadius, kMarkerRadius);
        painter.setPen(QPen(Qt::white, 1));
        painter.drawEllipse(centre, kMarkerRadius + 2, kMarkerRadius + 2);
    }
}

}  // namespace kelvara::ui
