// Prints the styled text of a text area as one block: laid out to a given
// width with the fonts, sizes and styles the area holds, and drawn from its
// first line down as far as whole lines fit into the block's height. What
// does not fit is left out; there is no second block.
//
// Sizes carry over as the windows are designed: one pixel of the window's
// layout becomes one point on the page, so text of 10.5 points in the area
// is printed 10.5 points high and a block 540 wide is 540 points wide. The
// layout does not depend on the printer's resolution.
#pragma once

#include <QColor>
#include <QPointF>
#include <memory>

class QPainter;
class QTextDocument;

namespace kelvara::ui {

class TextLayoutDevice;

class StyledTextBlock {
  public:
    // Lays out a copy of `text` (later edits of the area do not reach it)
    // `width` points wide.
    StyledTextBlock(const QTextDocument& text, qreal width);
    ~StyledTextBlock();

    StyledTextBlock(const StyledTextBlock&) = delete;
    StyledTextBlock& operator=(const StyledTextBlock&) = delete;

    qreal Width() const { return width_; }

    // The height, in points, of the lines that fit whole into `height`
    // points from the top.
    qreal FittingHeight(qreal height) const;

    // Draws the lines that fit whole into the block with its top-left corner
    // at `topLeft` and `height` high, on a painter whose unit is the point.
    // Text without a colour of its own is drawn in `ink`.
    void DrawBlock(QPainter& painter, const QPointF& topLeft, qreal height,
                   const QColor& ink = Qt::black) const;

  private:
    std::unique_ptr<TextLayoutDevice> device_;
    std::unique_ptr<QTextDocument> document_;
    qreal width_;
};

}  // namespace kelvara::ui
