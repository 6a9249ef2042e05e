#include "kelvara/paired_svg.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

#include "kelvara/result_table.h"
#include "kelvara/roc_space_svg.h"
#include "kelvara/svg_writer.h"

namespace kelvara {

namespace {

constexpr double kLine = 15;     // height of a line of text
constexpr double kRadius = 4.5;  // a test's mark
constexpr double kCap = 4;       // half the length of an interval's end marks

// The plot: ROC space, a square 400 units a side, with room left of it
// for the labels and the upright title, and under it for the labels, the
// title and the key.
constexpr RocSpaceFrame kFrame{62, 18, 400};
constexpr double kYTitleX = 18;

// The rows of a test's summary drawn here.
constexpr std::size_t kSensitivity = 0;
constexpr std::size_t kSpecificity = 1;

constexpr std::string_view kTest1Colour = "#2166ac";
constexpr std::string_view kTest2Colour = "#b2182b";
constexpr std::string_view kJoinColour = "#555555";

double X(double falsePositive) {
    return kFrame.X(falsePositive);
}
double Y(double sensitivity) {
    return kFrame.Y(sensitivity);
}

// One test as it is drawn: its point and its limits, each only when finite.
struct TestMark {
    std::string_view id;    // "test1"
    std::string_view name;  // "Test 1"
    std::string_view colour;
    bool square = false;  // test 2's mark, apart from test 1's in greyscale too
    const IntervalRow& sensitivity;
    const IntervalRow& specificity;

    bool Drawn() const {
        return std::isfinite(sensitivity.estimate) && std::isfinite(specificity.estimate);
    }
    static bool HasLimits(const IntervalRow& row) {
        return row.defined && std::isfinite(row.lower) && std::isfinite(row.upper);
    }
    double PointX() const { return X(1 - specificity.estimate); }
    double PointY() const { return Y(sensitivity.estimate); }
};

// "0.8257", or "not defined".
std::string ValueText(double v) {
    return std::isfinite(v) ? FormatResultNumber(v) : std::string("not defined");
}

// "0.8257 (0.7934 to 0.8543)", or "not defined".
std::string EstimateText(double estimate, bool defined, double lower, double upper) {
    std::string text = ValueText(estimate);
    if (!std::isfinite(estimate)) {
        return text;
    }
    if (defined && std::isfinite(lower) && std::isfinite(upper)) {
        text += " (" + FormatResultNumber(lower) + " to " + FormatResultNumber(upper) + ")";
    }
    return text;
}

std::string RowText(const IntervalRow& row) {
    return EstimateText(row.estimate, row.defined, row.lower, row.upper);
}

std::string DifferenceText(const PairedInterval& d) {
    return EstimateText(d.estimateDefined ? d.estimate : std::nan(""), d.defined, d.lower, d.upper);
}

// What a reader hears: both tests and the differences in one sentence.
std::string TitleText(const PairedComparison& c) {
    return "Two tests in ROC space: test 1 sensitivity " + RowText(c.test1[kSensitivity]) +
           ", specificity " + RowText(c.test1[kSpecificity]) + "; test 2 sensitivity " +
           RowText(c.test2[kSensitivity]) + ", specificity " + RowText(c.test2[kSpecificity]) +
           "; difference test 2 - test 1 in sensitivity " + DifferenceText(c.sensitivity.tango) +
           ", McNemar exact p " +
           FormatResultNumber(c.sensitivity.mcnemar.exact, NumberRule::PValue) +
           "; in specificity " + DifferenceText(c.specificity.tango) + ", McNemar exact p " +
           FormatResultNumber(c.specificity.mcnemar.exact, NumberRule::PValue);
}

// A test's mark at (x, y): a circle, or a square for test 2.
void AppendMark(std::string& out, const TestMark& test, double x, double y,
                std::string_view extra) {
    if (test.square) {
        out += "<rect";
        out += extra;
        AppendSvgAttribute(out, "x", x - kRadius);
        AppendSvgAttribute(out, "y", y - kRadius);
        AppendSvgAttribute(out, "width", 2 * kRadius);
        AppendSvgAttribute(out, "height", 2 * kRadius);
    } else {
        out += "<circle";
        out += extra;
        AppendSvgAttribute(out, "cx", x);
        AppendSvgAttribute(out, "cy", y);
        AppendSvgAttribute(out, "r", kRadius);
    }
    out += " fill=\"";
    out += test.colour;
    out += "\"/>";
}

// The line from test 1 to test 2, with an arrowhead at test 2 when the two
// are far enough apart to show one.
void AppendJoin(std::string& out, const TestMark& from, const TestMark& to) {
    if (!from.Drawn() || !to.Drawn()) {
        return;
    }
    const double x1 = from.PointX();
    const double y1 = from.PointY();
    const double x2 = to.PointX();
    const double y2 = to.PointY();
    std::string stroke = " stroke=\"";
    stroke += kJoinColour;
    stroke += "\" stroke-width=\"1.5\"";
    out += "<g class=\"join\">";
    AppendSvgLine(out, x1, y1, x2, y2, stroke);
    const double length = std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1));
    constexpr double kHead = 9;
    if (length > 2 * kRadius + 2 * kHead) {
        const double ux = (x2 - x1) / length;
        const double uy = (y2 - y1) / length;
        const double tipX = x2 - ux * (kRadius + 2);
        const double tipY = y2 - uy * (kRadius + 2);
        const double baseX = tipX - ux * kHead;
        const double baseY = tipY - uy * kHead;
        const double half = kHead / 2.5;
        out += "<polygon class=\"arrow\" points=\"";
        for (const auto& [px, py] :
             {std::pair{tipX, tipY}, std::pair{baseX - uy * half, baseY + ux * half},
              std::pair{baseX + uy * half, baseY - ux * half}}) {
            AppendSvgNumber(out, px);
            out += ',';
            AppendSvgNumber(out, py);
            out += ' ';
        }
        out.back() = '"';
        out += " fill=\"";
        out += kJoinColour;
        out += "\"/>";
    }
    out += "</g>";
}

// A test's cross, its mark and its name beside it, on the side away from
// the other test.
void AppendTest(std::string& out, const TestMark& test, const TestMark& other) {
    if (!test.Drawn()) {
        return;
    }
    const double x = test.PointX();
    const double y = test.PointY();
    out += "<g class=\"test ";
    out += test.id;
    out += "\" stroke=\"";
    out += test.colour;
    out += "\" stroke-width=\"2\">";
    if (TestMark::HasLimits(test.sensitivity)) {
        const double low = Y(test.sensitivity.lower);
        const double high = Y(test.sensitivity.upper);
        AppendSvgLine(out, x, low, x, high, " class=\"sensitivity\"");
        AppendSvgLine(out, x - kCap, low, x + kCap, low, " class=\"cap\"");
        AppendSvgLine(out, x - kCap, high, x + kCap, high, " class=\"cap\"");
    }
    if (TestMark::HasLimits(test.specificity)) {
        // The false-positive fraction's limits are 1 - specificity's.
        const double low = X(1 - test.specificity.upper);
        const double high = X(1 - test.specificity.lower);
        AppendSvgLine(out, low, y, high, y, " class=\"specificity\"");
        AppendSvgLine(out, low, y - kCap, low, y + kCap, " class=\"cap\"");
        AppendSvgLine(out, high, y - kCap, high, y + kCap, " class=\"cap\"");
    }
    AppendMark(out, test, x, y, " class=\"point\" stroke=\"white\" stroke-width=\"1\"");
    const bool above = !other.Drawn() || other.PointY() >= y;
    const bool left = x > kFrame.X(0.75);
    std::string fill = " class=\"label\" stroke=\"none\" fill=\"";
    fill += test.colour;
    fill += '"';
    AppendSvgText(out, left ? x - 8 : x + 8, above ? y - 8 : y + 8 + kSvgFontSize,
                  left ? "end" : "start", test.name, fill);
    out += "</g>";
}

// The key: each test's mark, its name, sensitivity and specificity.
void AppendKey(std::string& out, const TestMark& test, double y) {
    out += "<g class=\"key ";
    out += test.id;
    out += "\">";
    AppendMark(out, test, kFrame.left + kRadius, y - 4, "");
    std::string text(test.name);
    text += ": sensitivity " + ValueText(test.sensitivity.estimate) + ", specificity " +
            ValueText(test.specificity.estimate);
    AppendSvgText(out, kFrame.left + 2 * kRadius + 6, y, "start", text);
    out += "</g>";
}

// Test 1 drawn as a circle, test 2 as a square.
TestMark TestMarkOf(const PairedComparison& c, bool second) {
    const auto& rows = second ? c.test2 : c.test1;
    return {second ? "test2" : "test1",
            second ? "Test 2" : "Test 1",
            second ? kTest2Colour : kTest1Colour,
            second,
            rows[kSensitivity],
            rows[kSpecificity]};
}

}  // namespace

std::string PairedRocSvg(const PairedComparison& comparison) {
    const TestMark test1 = TestMarkOf(comparison, false);
    const TestMark test2 = TestMarkOf(comparison, true);
    std::string out;
    out.reserve(8192);
    AppendSvgPlotStart(out, kPairedSvgWidth, kPairedSvgHeight, "kelvara-paired-title",
                       TitleText(comparison));
    AppendRocSpaceAxes(out, kFrame, kYTitleX);
    AppendJoin(out, test1, test2);
    AppendTest(out, test1, test2);
    AppendTest(out, test2, test1);
    const double keyTop = kFrame.Bottom() + kRocSpaceTick + 3 * kLine + 8;
    AppendKey(out, test1, keyTop);
    AppendKey(out, test2, keyTop + kLine + 3);
    out += "</svg>";
    return out;
}

}  // namespace kelvara
