#include "kelvara/ui/PointPage.h"

#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPrinter>

#include "PrintFailure.h"

namespace kelvara::ui {

PointPage::PointPage(QPagedPaintDevice& device) : device_(device) {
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

bool PointPage::Finish() {
    if (!painter_.isActive()) {
        return false;
    }
    const bool ended = painter_.end();
    const auto* printer = dynamic_cast<const QPrinter*>(&device_);
    return ended && (!printer || CanPrintOn(*printer));
}

PointPage::~PointPage() {
    if (painter_.isActive()) {
        painter_.end();
    }
}

}  // namespace kelvara::ui
