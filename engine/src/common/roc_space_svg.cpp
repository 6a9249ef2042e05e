/*
 * Draws the axes of ROC space into SVG text: grid lines, the dashed chance diagonal, the square
 * border, tick marks labelled 0 to 1 on both axes, and the two axis titles. RocSpaceFrame maps a
 * false positive rate to x and a sensitivity to y. Both are clamped to [0, 1], so no mapped point
 * leaves the square.
 */
#include "kelvara/roc_space_svg.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "kelvara/svg_writer.h"

namespace kelvara {

namespace {

// The two arrays are read by the same index, so they must keep the same length and order.
constexpr std::array<double, 6> kTicks = {0, 0.2, 0.4, 0.6, 0.8, 1};
constexpr std::array<std::string_view, 6> kTickTexts = {"0", "0.2", "0.4", "0.6", "0.8", "1"};

}  // namespace

double RocSpaceFrame::X(double falsePositiveRate) const {
    // With left 60 and side 300, a rate of 0.25 maps to x = 135.
    return left + side * std::clamp(falsePositiveRate, 0.0, 1.0);
}

double RocSpaceFrame::Y(double sensitivity) const {
    // SVG's y grows downward, so sensitivity 1 lands `side` above Bottom(); with side 300, a
    // sensitivity of 0.25 lands 75 above it.
    return Bottom() - side * std::clamp(sensitivity, 0.0, 1.0);
}

void AppendRocSpaceAxes(std::string& out, const RocSpaceFrame& f, double yTitleX) {
    // The grid comes first so that the diagonal, the frame and the marks drawn after it paint over
    // it.
    out += "<g class=\"grid\" stroke=\"#dddddd\" stroke-width=\"1\"><path d=\"";
    for (const double tick : kTicks) {
        AppendSvgMoveStep(out, f.X(tick), f.top, 'V', f.Bottom());
        AppendSvgMoveStep(out, f.left, f.Y(tick), 'H', f.Right());
    }
    out += "\"/></g>";
    AppendSvgLine(out, f.X(0), f.Y(0), f.X(1), f.Y(1),
                  " class=\"chance\" stroke=\"#999999\" stroke-width=\"1\" "
                  "stroke-dasharray=\"2 3\"");
    out += "<rect class=\"frame\"";
    AppendSvgAttribute(out, "x", f.left);
    AppendSvgAttribute(out, "y", f.top);
    AppendSvgAttribute(out, "width", f.side);
    AppendSvgAttribute(out, "height", f.side);
    out += " fill=\"none\" stroke=\"black\" stroke-width=\"1\"/>";
    out += "<path class=\"marks\" d=\"";
    for (const double tick : kTicks) {
        AppendSvgMoveStep(out, f.X(tick), f.Bottom(), 'v', kRocSpaceTick);
        AppendSvgMoveStep(out, f.left, f.Y(tick), 'h', -kRocSpaceTick);
    }
    out += "\" stroke=\"black\" stroke-width=\"1\"/>";
    out += "<g class=\"ticks x\">";
    for (std::size_t k = 0; k < kTicks.size(); ++k) {
        AppendSvgText(out, f.X(kTicks[k]), f.Bottom() + kRocSpaceTick + 13, "middle",
                      kTickTexts[k]);
    }
    out += "</g><g class=\"ticks y\">";
    for (std::size_t k = 0; k < kTicks.size(); ++k) {
        AppendSvgText(out, f.left - kRocSpaceTick - 3, f.Y(kTicks[k]) + 4, "end", kTickTexts[k]);
    }
    out += "</g>";
    AppendSvgText(out, f.left + f.side / 2, f.Bottom() + kRocSpaceTick + 32, "middle",
                  "1 \u2212 specificity (false positive rate)", " font-weight=\"bold\"");
    const double titleY = f.top + f.side / 2;
    // The title is rotated -90 degrees about its own anchor point, so it reads upward along the
    // left side, centred on the frame's height.
    AppendSvgText(out, yTitleX, titleY, "middle", "Sensitivity",
                  " font-weight=\"bold\" transform=\"rotate(-90 " + SvgNumber(yTitleX) + " " +
                      SvgNumber(titleY) + ")\"");
}

}  // namespace kelvara
