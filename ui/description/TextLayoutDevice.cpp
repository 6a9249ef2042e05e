/*
 * Reports the metrics of a layout-only device: a square extent of 2^20 units and a resolution of
 * unitsPerPixel times the primary screen's logical DPI, or times 96 when no screen reports one.
 */
#include "TextLayoutDevice.h"

#include <QGuiApplication>
#include <QScreen>

#include <climits>
#include <cmath>

namespace kelvara::ui {

namespace {

constexpr int kFallbackDotsPerInch = 96;
constexpr int kExtent = 1 << 20;  // large enough for any page, in device units

qreal ScreenDotsPerInch() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const qreal dpi = screen ? screen->logicalDotsPerInchY() : 0.0;
    return dpi > 0.0 ? dpi : kFallbackDotsPerInch;
}

}  // namespace

TextLayoutDevice::TextLayoutDevice(int unitsPerPixel)
    : unitsPerPixel_(unitsPerPixel),
      dotsPerInch_(int(std::lround(unitsPerPixel * ScreenDotsPerInch()))) {}

int TextLayoutDevice::metric(PaintDeviceMetric metric) const {
    switch (metric) {
        case PdmWidth:
        case PdmHeight:
            return kExtent;
        case PdmWidthMM:
        case PdmHeightMM:
            // The extent in millimetres is derived from the same dpi: 1048576 × 25.4 / 9600 ≈ 2774
            // mm.
            return int(kExtent * 25.4 / dotsPerInch_);
        case PdmNumColors:
            return INT_MAX;
        case PdmDepth:
            return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return dotsPerInch_;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
    }
    return QPaintDevice::metric(metric);
}

}  // namespace kelvara::ui
