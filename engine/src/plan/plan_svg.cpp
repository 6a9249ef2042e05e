// The study plans' plots: a frame with two scales whose marks fall on round
// values, a curve, and the plan's own answer marked on it. Each curve is
// computed by the plan itself at each point (PlanPrecision, PlanPaired,
// ExactPlanPowers), so the plot and the table cannot disagree.
#include "kelvara/plan_svg.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kelvara/svg_writer.h"
#include "plan_common.h"

namespace kelvara {

namespace {

constexpr double kLine = 15;  // height of a line of text
constexpr double kTick = 5;   // length of a scale's marks
constexpr double kLeft = 64;  // room for the counts' labels
constexpr double kRight = kPlanSvgWidth - 16;
constexpr double kTop = 2 * kLine;
constexpr double kBottom = kPlanSvgHeight - 2.5 * kLine;
constexpr int kSamples = 96;  // points of a smooth curve

constexpr std::string_view kCurveColour = "#2166ac";
constexpr std::string_view kMarkColour = "#b2182b";

// ---- Scales ----

// The step between marks for about `marks` of them over a span: 1, 2 or 5
// times a power of ten.
double NiceStep(double span, int marks) {
    return SvgRoundStep(span / marks);
}

// A scale from `low` to `high` (data values) drawn from `from` to `to`.
struct Scale {
    double low = 0;
    double high = 1;
    double from = 0;
    double to = 1;

    double At(double v) const { return from + (v - low) / (high - low) * (to - from); }
    // The marks' values: multiples of a round step inside the scale.
    std::vector<double> Marks(int count) const {
        const double step = NiceStep(high - low, count);
        std::vector<double> marks;
        for (double k = std::ceil(low / step - 1e-9); k * step <= high + 1e-9 * step; ++k) {
            marks.push_back(k * step);
        }
        return marks;
    }
};

// A scale's range with room around a span that may be a single value.
Scale MakeScale(double low, double high, double from, double to) {
    if (!(high > low)) {
        const double pad = low == 0 ? 1 : std::fabs(low) / 10;
        low -= pad;
        high += pad;
    }
    return {low, high, from, to};
}

// The counts' scale: from 0 to a round value at or above the largest.
Scale CountScale(double largest) {
    const double top = std::max(largest, 1.0);
    const double step = NiceStep(top, 5);
    return {0, std::ceil(top / step) * step, kBottom, kTop};
}

std::string CountLabel(double v) {
    return plan_detail::CountText(static_cast<std::int64_t>(std::llround(v)));
}

std::string PointsLabel(double proportion) {
    return plan_detail::RoundedNumber(proportion * 100);
}

// The frame: the axes with their marks and labels, and the scales' names
// (the vertical one above its axis, the horizontal one below).
void Frame(std::string& out, const Scale& x, const Scale& y,
           const std::function<std::string(double)>& xLabel,
           const std::function<std::string(double)>& yLabel, std::string_view xName,
           std::string_view yName) {
    out += "<g class=\"axes\" stroke=\"black\" stroke-width=\"1\">";
    AppendSvgLine(out, kLeft, kTop, kLeft, kBottom, "");
    AppendSvgLine(out, kLeft, kBottom, kRight, kBottom, "");
    out += "<path d=\"";
    const std::vector<double> xMarks = x.Marks(6);
    const std::vector<double> yMarks = y.Marks(5);
    for (const double v : xMarks) {
        AppendSvgMoveStep(out, x.At(v), kBottom, 'v', kTick);
    }
    for (const double v : yMarks) {
        AppendSvgMoveStep(out, kLeft, y.At(v), 'h', -kTick);
    }
    out += "\"/></g><g fill=\"black\">";
    for (const double v : xMarks) {
        AppendSvgText(out, x.At(v), kBottom + kTick + kLine - 3, "middle", xLabel(v),
                      " class=\"tick x\"");
    }
    for (const double v : yMarks) {
        AppendSvgText(out, kLeft - kTick - 3, y.At(v), "end", yLabel(v),
                      " class=\"tick y\" dominant-baseline=\"central\"");
    }
    AppendSvgText(out, (kLeft + kRight) / 2, kPlanSvgHeight - 6, "middle", xName,
                  " class=\"name x\"");
    AppendSvgText(out, 4, kLine, "start", yName, " class=\"name y\"");
    out += "</g>";
}

struct Point {
    double x = 0;
    double y = 0;
};

void Curve(std::string& out, const std::vector<Point>& points, const Scale& x, const Scale& y) {
    out += "<polyline class=\"curve\" fill=\"none\" stroke=\"";
    out += kCurveColour;
    out += "\" stroke-width=\"1.5\" stroke-linejoin=\"round\" points=\"";
    bool first = true;
    for (const Point& p : points) {
        if (!first) {
            out += ' ';
        }
        first = false;
        AppendSvgNumber(out, x.At(p.x));
        out += ',';
        AppendSvgNumber(out, y.At(p.y));
    }
    out += "\"/>";
}

// Where a dot's label goes: on the side of the dot away from a curve that
// rises (up and to the left, or down and to the right) or falls (up and to
// the right, or down and to the left).
enum class Side : std::uint8_t { UpLeft, UpRight, DownLeft, DownRight };

// The side of a falling or rising curve above it, or below it when the label
// would reach past the frame's end on that side.
Side FreeSide(bool falling, double cx, std::size_t characters) {
    const double room = SvgTextWidth(characters) + 12;
    if (falling) {
        return cx + room < kRight ? Side::UpRight : Side::DownLeft;
    }
    return cx - room > kLeft ? Side::UpLeft : Side::DownRight;
}

// A dot on the curve.
void Dot(std::string& out, std::string_view name, double cx, double cy) {
    out += "<circle class=\"" + std::string(name) + "\"";
    AppendSvgAttribute(out, "cx", cx);
    AppendSvgAttribute(out, "cy", cy);
    out += " r=\"4\" fill=\"";
    out += kMarkColour;
    out += "\"/>";
}

// A dot's label, starting at x or ending there.
void Label(std::string& out, std::string_view name, double x, double y, bool start,
           std::string_view label) {
    std::string extra = " class=\"label " + std::string(name) + "\" fill=\"";
    extra += kMarkColour;
    extra += '"';
    AppendSvgText(out, x, y, start ? "start" : "end", label, extra);
}

// A dot on the curve with its label beside it, kept inside the frame.
void Mark(std::string& out, std::string_view name, const Scale& x, const Scale& y, Point at,
          std::string_view label, Side side) {
    const double cx = x.At(at.x);
    const double cy = y.At(at.y);
    Dot(out, name, cx, cy);
    const bool right = side == Side::UpRight || side == Side::DownRight;
    const bool below = side == Side::DownLeft || side == Side::DownRight;
    const double ty = std::clamp(below ? cy + 4 + kLine : cy - 8, kTop + kLine, kBottom - 4);
    Label(out, name, right ? cx + 8 : cx - 8, ty, right, label);
}

// The points of a curve over [low, high] in kSamples steps, those where the
// plan gives a value.
std::vector<Point> Sample(double low, double high,
                          const std::function<std::optional<double>(double)>& value) {
    std::vector<Point> points;
    for (int i = 0; i <= kSamples; ++i) {
        const double v = low + (high - low) * i / kSamples;
        if (const std::optional<double> y = value(v); y && std::isfinite(*y)) {
            points.push_back({v, *y});
        }
    }
    return points;
}

double LargestY(const std::vector<Point>& points) {
    double largest = 0;
    for (const Point& p : points) {
        largest = std::max(largest, p.y);
    }
    return largest;
}

// The curve of counts over [low, high] of one input (`offset` plus the
// value), each point the patients to recruit of the plan made with it;
// values the plan refuses are left out.
template <typename Input, typename Plan>
std::vector<Point> CountCurve(double low, double high, Input input, double Input::* vary,
                              double offset,
                              std::optional<Plan> (*plan)(const Input&, std::string*)) {
    return Sample(low, high, [&](double v) -> std::optional<double> {
        input.*vary = offset + v;
        const std::optional<Plan> at = plan(input, nullptr);
        return at ? std::optional<double>(static_cast<double>(at->total)) : std::nullopt;
    });
}

// The curve of counts with the chosen point marked, on a count scale, the
// horizontal marks labelled by `xLabel`.
std::string CountPlot(std::string_view titleId, std::string_view title, std::string_view xName,
                      std::vector<Point> points, Point chosen, std::string_view chosenLabel,
                      const std::function<std::string(double)>& xLabel = PointsLabel) {
    if (points.empty()) {
        points.push_back(chosen);
    }
    std::string out;
    out.reserve(8192);
    AppendSvgPlotStart(out, kPlanSvgWidth, kPlanSvgHeight, titleId, title);
    const Scale x = MakeScale(points.front().x, points.back().x, kLeft, kRight);
    const Scale y = CountScale(std::max(LargestY(points), chosen.y));
    Frame(out, x, y, xLabel, CountLabel, xName, "Patients to recruit");
    Curve(out, points, x, y);
    const bool falling = points.front().y > points.back().y;
    Mark(out, "chosen", x, y, chosen, chosenLabel,
         FreeSide(falling, x.At(chosen.x), SvgCharacterCount(chosenLabel)));
    out += "</svg>";
    return out;
}

}  // namespace

std::string PrecisionPlanSvg(const PrecisionPlan& plan) {
    const double width = plan.input.halfWidth;
    // From half the chosen width (four times the patients) to twice it.
    const double low = width / 2;
    const double high = std::min(2 * width, (1 + width) / 2);
    const std::vector<Point> points =
        CountCurve(low, high, plan.input, &PrecisionPlanInput::halfWidth, 0, &PlanPrecision);
    const Point chosen{width, static_cast<double>(plan.total)};
    return CountPlot("kelvara-plan-precision-title", PrecisionPlanSentence(plan),
                     "Half-width (percentage points)", points, chosen,
                     plan_detail::CountText(plan.total) + " at \u00b1" + PointsLabel(width));
}

std::string PairedPlanSvg(const PairedPlan& plan) {
    const double difference = plan.difference;
    // From half the chosen difference to twice it, the second test's value
    // kept inside (0, 1); points the plan refuses (a given proportion of
    // discordant pairs too small for the difference) are left out.
    const double first = plan.input.first;
    const double limit = difference > 0 ? 1 - first : first;
    const double low = difference / 2;
    const double high = std::copysign(
        std::min(2 * std::fabs(difference), (std::fabs(difference) + limit) / 2), difference);
    const std::vector<Point> points =
        CountCurve(std::min(low, high), std::max(low, high), plan.input, &PairedPlanInput::second,
                   first, &PlanPaired);
    const Point chosen{difference, static_cast<double>(plan.total)};
    return CountPlot("kelvara-plan-paired-title", PairedPlanSentence(plan),
                     "Difference, second test \u2212 first (percentage points)", points, chosen,
                     plan_detail::CountText(plan.total) + " at " + PointsLabel(difference));
}

std::string ExactPlanSvg(const ExactPlan& plan) {
    // The numbers from before the first answer to after the second, by
    // twice the distance between them (and at least 40 numbers in all), so
    // that a few teeth show however large the numbers; every n when they fit
    // the width twice over, else the lowest and highest power of each
    // stretch of n, so the teeth stay.
    const std::int64_t first = std::min(plan.smallestWithPower, plan.stable);
    const std::int64_t margin = std::max<std::int64_t>(2 * (plan.stable - first), 20);
    const std::int64_t low = std::max<std::int64_t>(1, first - margin);
    const std::int64_t high = plan.stable + margin;
    const std::vector<double> powers = ExactPlanPowers(plan.input, low, high);

    std::vector<Point> points;
    const auto count = static_cast<std::int64_t>(powers.size());
    const auto columns = static_cast<std::int64_t>(2 * (kRight - kLeft));
    double lowest = plan.input.power;
    double highest = plan.input.power;
    if (count <= columns) {
        for (std::int64_t i = 0; i < count; ++i) {
            points.push_back({static_cast<double>(low + i), powers[static_cast<std::size_t>(i)]});
        }
    } else {
        const std::int64_t per = (count + columns / 2 - 1) / (columns / 2);
        for (std::int64_t start = 0; start < count; start += per) {
            const auto begin = powers.begin() + start;
            const auto end = powers.begin() + std::min(count, start + per);
            const auto [least, most] = std::minmax_element(begin, end);
            const auto n = [&](auto it) {
                return static_cast<double>(low + (it - powers.begin()));
            };
            const bool leastFirst = least < most;
            points.push_back({n(leastFirst ? least : most), leastFirst ? *least : *most});
            points.push_back({n(leastFirst ? most : least), leastFirst ? *most : *least});
        }
    }
    for (const Point& p : points) {
        lowest = std::min(lowest, p.y);
        highest = std::max(highest, p.y);
    }
    // The powers drawn and the one wanted, with a little room: far along,
    // the teeth are a few thousandths high.
    const double room = (highest - lowest) / 12;

    std::string out;
    out.reserve(16384);
    AppendSvgPlotStart(out, kPlanSvgWidth, kPlanSvgHeight, "kelvara-plan-exact-title",
                       ExactPlanSentence(plan));
    const Scale x = MakeScale(static_cast<double>(low), static_cast<double>(high), kLeft, kRight);
    const Scale y =
        MakeScale(std::max(0.0, lowest - room), std::min(1.0, highest + room), kBottom, kTop);
    Frame(out, x, y, CountLabel, plan_detail::RoundedNumber, "Patients counted (n)", "Power");
    // The power wanted, across the plot.
    const std::string dashed = " class=\"target\" stroke=\"black\" stroke-dasharray=\"6 4\"";
    AppendSvgLine(out, kLeft, y.At(plan.input.power), kRight, y.At(plan.input.power), dashed);
    Curve(out, points, x, y);
    const Point stable{static_cast<double>(plan.stable), plan.powerAtStable};
    const Point smallest{static_cast<double>(plan.smallestWithPower), plan.powerAtSmallest};
    // Each answer a dot with a dotted line down to the axis and its label at
    // the line's foot, the first answer's to its left and the second's to
    // its right: the power rises on the whole, so the curve runs high there.
    const auto answer = [&](std::string_view name, Point at, std::string_view label, bool right) {
        const double cx = x.At(at.x);
        AppendSvgLine(out, cx, y.At(at.y), cx, kBottom,
                      " stroke=\"" + std::string(kMarkColour) + "\" stroke-dasharray=\"2 3\"");
        Dot(out, name, cx, y.At(at.y));
        Label(out, name, right ? cx + 4 : cx - 4, kBottom - 6, right, label);
    };
    if (plan.smallestWithPower != plan.stable) {
        answer("smallest", smallest, "first at " + plan_detail::CountText(plan.smallestWithPower),
               false);
    }
    answer("stable", stable, "every n from " + plan_detail::CountText(plan.stable), true);
    out += "</svg>";
    return out;
}

std::string AucPlanSvg(const AucPlan& plan) {
    const AucPlanInput& in = plan.input;
    const Point chosen{in.goal == AucPlanGoal::Width ? in.halfWidth : in.auc,
                       static_cast<double>(plan.total)};
    if (in.goal == AucPlanGoal::Width) {
        // From half the chosen half-width to twice it, as for a precision.
        const std::vector<Point> points = CountCurve(in.halfWidth / 2, std::min(2 * in.halfWidth, 0.5),
                                                     in, &AucPlanInput::halfWidth, 0, &PlanAuc);
        return CountPlot("kelvara-plan-auc-title", AucPlanSentence(plan), "Half-width of the area",
                         points, chosen,
                         plan_detail::CountText(plan.total) + " at \u00b1" +
                             plan_detail::RoundedNumber(in.halfWidth),
                         plan_detail::RoundedNumber);
    }
    // The expected area from halfway to the minimal one up to halfway to 1:
    // the count falls steeply as the area moves away from the minimal one.
    const double low = (in.minimum + in.auc) / 2;
    const double high = std::max(in.auc, (in.auc + 1) / 2);
    const std::vector<Point> points = CountCurve(low, high, in, &AucPlanInput::auc, 0, &PlanAuc);
    return CountPlot("kelvara-plan-auc-title", AucPlanSentence(plan), "Expected area", points,
                     chosen,
                     plan_detail::CountText(plan.total) + " at " +
                         plan_detail::RoundedNumber(in.auc),
                     plan_detail::RoundedNumber);
}

std::string AucPairedPlanSvg(const AucPairedPlan& plan) {
    // From half the chosen difference of the areas to twice it, the second
    // area kept inside (0, 1), as for two proportions.
    const double first = plan.input.auc;
    const double difference = plan.input.auc2 - first;
    const double limit = difference > 0 ? 1 - first : first;
    const double low = difference / 2;
    const double high = std::copysign(
        std::min(2 * std::fabs(difference), (std::fabs(difference) + limit) / 2), difference);
    const std::vector<Point> points =
        CountCurve(std::min(low, high), std::max(low, high), plan.input,
                   &AucPairedPlanInput::auc2, first, &PlanAucPaired);
    const Point chosen{difference, static_cast<double>(plan.total)};
    return CountPlot("kelvara-plan-auc-paired-title", AucPairedPlanSentence(plan),
                     "Difference of the areas, test 2 − test 1", points, chosen,
                     plan_detail::CountText(plan.total) + " at " +
                         plan_detail::RoundedNumber(difference),
                     plan_detail::RoundedNumber);
}

}  // namespace kelvara
