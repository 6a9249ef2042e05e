/*
 * Keeps registered children at fixed distances from their container's edges: Anchor records
 * margins against the design size, and each container resize, seen by the event filter, reapplies
 * them.
 */
#include "kelvara/ui/EdgeAnchors.h"

#include <QEvent>

namespace kelvara::ui {

EdgeAnchors::EdgeAnchors(QWidget* container, QSize designSize)
    : QObject(container), container_(container), designSize_(designSize) {
    container_->installEventFilter(this);
}

void EdgeAnchors::Anchor(QWidget* child) {
    const QRect g = child->geometry();
    // Anchor children while they sit at design geometry: design width 500, left 40 and width 420
    // give a right margin of 40.
    const QMargins margins(g.left(), g.top(), designSize_.width() - (g.left() + g.width()),
                           designSize_.height() - (g.top() + g.height()));
    anchored_.push_back({child, margins});
}

void EdgeAnchors::Apply() {
    const QRect area(QPoint(0, 0), container_->size());
    for (const Anchored& anchored : anchored_) {
        if (anchored.widget) {
            anchored.widget->setGeometry(area.marginsRemoved(anchored.margins));
        }
    }
}

bool EdgeAnchors::eventFilter(QObject* watched, QEvent* event) {
    if (watched == container_ && event->type() == QEvent::Resize) {
        Apply();
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace kelvara::ui
