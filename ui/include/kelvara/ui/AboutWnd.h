// The About window, which is also the start-up screen: the product banner, the
// emblem and the notice line in a small frameless window centred on the
// screen. It steps aside for the Control window after four seconds, or at once
// on a key press or a click in it. It is never closed, only hidden.
#pragma once

#include <QWidget>

#include "kelvara/ui/WindowServices.h"

class QLabel;
class QTimer;

namespace kelvara::ui {

class PictureCanvas;

class AboutWnd : public QWidget {
    Q_OBJECT

  public:
    static constexpr char kWindowName[] = "AboutWnd.AboutWnd";
    static constexpr int kWidth = 427;
    static constexpr int kHeight = 361;
    static constexpr int kStartupScreenMilliseconds = 4000;

    // Builds the window, shows it and starts its timer. Reach it through
    // kelvara::AboutWindow().
    explicit AboutWnd(const WindowServices& services, QWidget* parent = nullptr);

    PictureCanvas* Canvas1() const { return canvas1_; }
    QLabel* StaticText5() const { return staticText5_; }
    PictureCanvas* Canvas2() const { return canvas2_; }
    QTimer* Timer1() const { return timer1_; }

    void Timer1_Action();
    // Return false: the key press or click is not consumed.
    bool Event_KeyDown(const QString& key);
    bool Event_MouseDown(qint64 x, qint64 y);

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    void Layout();
    void CreateControls();
    // Hides this window and brings the Control window to the front.
    void StepAside();

    const WindowServices services_;
    PictureCanvas* canvas1_ = nullptr;
    QLabel* staticText5_ = nullptr;
    PictureCanvas* canvas2_ = nullptr;
    QTimer* timer1_ = nullptr;
};

}  // namespace kelvara::ui
