// A device that text is laid out for but never painted on. Its resolution
// is a whole multiple of the screen's, so a document laid out for it keeps
// the proportions the screen gives it, in units fine enough that no font
// size or position is rounded to a screen pixel.
#pragma once

#include <QPaintDevice>

namespace kelvara::ui {

class TextLayoutDevice : public QPaintDevice {
public:
    // One pixel of the screen becomes `unitsPerPixel` units of the device.
    explicit TextLayoutDevice(int unitsPerPixel);

    int UnitsPerPixel() const { return unitsPerPixel_; }

    QPaintEngine* paintEngine() const override { return nullptr; }

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    int unitsPerPixel_;
    int dotsPerInch_;
};

}  // namespace kelvara::ui
