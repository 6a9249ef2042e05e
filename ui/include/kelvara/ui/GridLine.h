// A straight line of the Control window's grid, two pixels thick.
#pragma once

#include <QColor>
#include <QPoint>
#include <QWidget>

namespace kelvara::ui {

// The line runs from one point to the other, both included; each point is the
// top-left pixel of the 2 x 2 pen square there, so a horizontal line from
// (x1, y) to (x2, y) covers x1..x2+1 and y..y+1.
class GridLine : public QWidget {
    Q_OBJECT

  public:
    static constexpr int kThickness = 2;

    GridLine(QPoint from, QPoint to, const QColor& colour, QWidget* parent = nullptr);

    QPoint From() const { return from_; }
    QPoint To() const { return to_; }
    QColor Colour() const { return colour_; }

    // The pixels the line covers, in its parent's coordinates.
    static QRect Extent(QPoint from, QPoint to);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QPoint from_;
    QPoint to_;
    QColor colour_;
};

}  // namespace kelvara::ui
