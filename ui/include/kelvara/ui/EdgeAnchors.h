// Keeps controls anchored to all four edges of their container: each keeps
// the distances to the container's edges it had when it was anchored, so it
// grows and shrinks with the container.
#pragma once

#include <QMargins>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QWidget>

#include <vector>

namespace kelvara::ui {

class EdgeAnchors : public QObject {
    Q_OBJECT

  public:
    // Watches `container`, whose design size is `designSize`: the size the
    // controls' geometries were given for.
    EdgeAnchors(QWidget* container, QSize designSize);

    // Anchors a child of the container, as it is placed now.
    void Anchor(QWidget* child);

    // Lays the anchored controls out for the container's current size.
    void Apply();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    struct Anchored {
        QPointer<QWidget> widget;
        QMargins margins;  // distances to the container's edges
    };

    QWidget* container_;
    QSize designSize_;
    std::vector<Anchored> anchored_;
};

}  // namespace kelvara::ui
