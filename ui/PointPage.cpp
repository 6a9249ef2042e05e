#include "kelvara/ui/PointPage.h"

#include <QPageLayout>
#include <QPagedPaintDevice>

namespace kelvara::ui {

PointPage::PointPage(QPagedPaintDevice& device) {
    QPageLayout layout = device.pageLayout();
    layout.setMode(QPageLayout::FullPageMode);
    device.setPageLayout(layout);

    if (!painter_.begin(&device)) {
        return;
    }
    painter_.scale(device.logicalDpiX() / kPointsPerInch, device.logicalDpiY() / kPointsPerInch);
    // Should the device have kept its margins after all, its origin is the
    // corner of the printable area: move back to the paper's corner.
    const QPageLayout inUse = device.pageLayout();
    paperSize_ = inUse.fullRect(QPageLayout::Point).size();
    if (inUse.mode() != QPageLayout::FullPageMode) {
        painter_.translate(-inUse.paintRect(QPageLayout::Point).topLeft());
    }
}

PointPage::~PointPage() {
    if (painter_.isActive()) {
        painter_.end();
    }
}

}  // namespace kelvara::ui
