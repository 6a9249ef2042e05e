// A canvas that shows a picture as its fixed backdrop: drawn at the top left
// at its own size and clipped to the canvas; nothing at all when the picture
// is missing. It takes no focus and has no background of its own.
#pragma once

#include <QPixmap>
#include <QWidget>

namespace kelvara::ui {

class PictureCanvas : public QWidget {
    Q_OBJECT

  public:
    explicit PictureCanvas(QWidget* parent = nullptr);

    void SetBackdrop(const QPixmap& picture);
    const QPixmap& Backdrop() const { return backdrop_; }

  signals:
    void mouseEntered();
    void mouseExited();
    // A button was pressed at `position` (canvas coordinates). The press is
    // not taken: it goes on to the window under the canvas.
    void mousePressed(QPoint position);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

  private:
    QPixmap backdrop_;
};

}  // namespace kelvara::ui
