// The ROC window's plot of the curves: the engine's picture, shown as any
// plot is, which also knows where in it the unit square of the false and
// true positive rates lies. A click there says which rates it points at,
// and the cut-off chosen is ringed (another test's cut-off chosen for
// comparing with it ringed with a dashed line).
#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>

#include "kelvara/ui/SvgPlotView.h"

namespace kelvara::ui {

class RocCurveView : public SvgPlotView {
    Q_OBJECT

  public:
    explicit RocCurveView(QWidget* parent = nullptr);

    // The picture's size and the rectangle, in its units, from a false
    // positive rate of 0 (left) to 1 (right) and a true positive rate of 0
    // (bottom) to 1 (top).
    void SetFrame(QSizeF picture, QRectF unitSquare);
    // The point ringed, as (false positive rate, true positive rate); none.
    void SetMarker(std::optional<QPointF> rates);
    const std::optional<QPointF>& Marker() const { return marker_; }
    // The other point ringed, dashed; none.
    void SetOtherMarker(std::optional<QPointF> rates);
    const std::optional<QPointF>& OtherMarker() const { return otherMarker_; }

    // Where a pair of rates is shown in the widget; and back.
    QPointF WidgetPoint(QPointF rates) const;
    QPointF RatesAt(QPointF widgetPoint) const;
    // The widget's pixels per unit of rate, across.
    double PixelsPerRate() const;

  signals:
    // A click on the plot, at these rates (outside [0, 1] beside the square).
    void clicked(double falsePositiveRate, double truePositiveRate);

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    QRectF SquareInWidget() const;

    QSizeF picture_;
    QRectF unitSquare_;
    std::optional<QPointF> marker_;
    std::optional<QPointF> otherMarker_;
};

}  // namespace kelvara::ui
