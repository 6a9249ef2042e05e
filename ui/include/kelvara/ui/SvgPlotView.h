// A plot drawn by the engine as an SVG document, shown at the widget's size
// with its proportions kept, on white; or a sentence when there is none.
#pragma once

#include <QByteArray>
#include <QString>
#include <QWidget>

class QSvgRenderer;

namespace kelvara::ui {

class SvgPlotView : public QWidget {
    Q_OBJECT

  public:
    explicit SvgPlotView(QWidget* parent = nullptr);

    // The document to draw; an empty one shows `emptyText` instead.
    void SetSvg(const QByteArray& svg, const QString& emptyText);
    const QByteArray& Svg() const { return svg_; }

    // Takes the height the document's proportions give a width (with a
    // document at all): in a scroll area, a tall plot such as a forest plot
    // of many studies then keeps the area's width and scrolls.
    void SetHeightFollowsWidth(bool follows);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QByteArray svg_;
    QString emptyText_;
    QSvgRenderer* renderer_ = nullptr;
    bool heightFollowsWidth_ = false;
};

}  // namespace kelvara::ui
