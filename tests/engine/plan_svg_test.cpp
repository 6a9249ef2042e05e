// The study plans' plots: every point of a curve, read back through the
// drawing's own scales (its marks' labels and positions), against the plans'
// formulas written here (Buderer's count, Connor's count) and against the
// binomial enumerated term by term for the exact plan's power; and that
// nothing that is not finite reaches a drawing.
#include "kelvara/plan_svg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "binomial.h"

namespace kelvara {
namespace {

// Standard normal quantiles, from R: qnorm(c(0.975, 0.95, 0.8, 0.9)).
constexpr double kZ95 = 1.959963984540054;
constexpr double kZ90 = 1.6448536269514722;
constexpr double kZPower80 = 0.8416212335729143;
constexpr double kZPower90 = 1.2815515655446004;

struct Point {
    double x = 0;
    double y = 0;
};

// A scale read back from its marks: position = offset + slope * value, from
// the first and the last labelled mark.
struct ReadScale {
    double offset = 0;
    double slope = 1;
    double Value(double position) const { return (position - offset) / slope; }
};

// The marks of one axis ("x" or "y"): their positions and their labels as
// numbers (thousands' commas dropped), times `unit`.
ReadScale ScaleOf(const std::string& svg, const std::string& axis, double unit) {
    const std::regex tick("<text x=\"([-0-9.]+)\" y=\"([-0-9.]+)\"[^>]*class=\"tick " + axis +
                          "\"[^>]*>([^<]*)</text>");
    std::vector<Point> marks;  // (value, position)
    for (std::sregex_iterator it(svg.begin(), svg.end(), tick), end; it != end; ++it) {
        std::string label = (*it)[3];
        label.erase(std::remove(label.begin(), label.end(), ','), label.end());
        const double position = std::stod((*it)[axis == "x" ? 1 : 2]);
        marks.push_back({std::stod(label) * unit, position});
    }
    EXPECT_GE(marks.size(), 2U) << axis;
    if (marks.size() < 2) {
        return {};
    }
    const Point& a = marks.front();
    const Point& b = marks.back();
    const double slope = (b.y - a.y) / (b.x - a.x);
    // Every mark on the same line.
    for (const Point& m : marks) {
        EXPECT_NEAR(a.y + slope * (m.x - a.x), m.y, 0.02) << axis << " mark " << m.x;
    }
    return {a.y - slope * a.x, slope};
}

struct Plot {
    std::vector<Point> curve;  // in the data's units
    ReadScale x, y;
};

Plot ReadPlot(const std::string& svg, double xUnit, double yUnit) {
    Plot plot{{}, ScaleOf(svg, "x", xUnit), ScaleOf(svg, "y", yUnit)};
    std::smatch match;
    EXPECT_TRUE(
        std::regex_search(svg, match, std::regex("class=\"curve\"[^>]*points=\"([^\"]*)\"")));
    if (match.empty()) {
        return plot;
    }
    const std::string points = match[1];
    const std::regex pair("([-0-9.]+),([-0-9.]+)");
    for (std::sregex_iterator it(points.begin(), points.end(), pair), end; it != end; ++it) {
        plot.curve.push_back(
            {plot.x.Value(std::stod((*it)[1])), plot.y.Value(std::stod((*it)[2]))});
    }
    return plot;
}

// The dot of class `name`, in the data's units; found false when there is none.
bool DotOf(const std::string& svg, const std::string& name, const Plot& plot, Point& dot) {
    std::smatch match;
    const std::regex circle("<circle class=\"" + name + "\" cx=\"([-0-9.]+)\" cy=\"([-0-9.]+)\"");
    if (!std::regex_search(svg, match, circle)) {
        return false;
    }
    dot = {plot.x.Value(std::stod(match[1])), plot.y.Value(std::stod(match[2]))};
    return true;
}

// The <title>'s text, its XML escapes undone.
std::string TitleOf(const std::string& svg) {
    std::smatch match;
    if (!std::regex_search(svg, match, std::regex("<title[^>]*>([^<]*)</title>"))) {
        return {};
    }
    std::string text = match[1];
    for (const auto& [escaped, plain] : {std::pair<std::string, std::string>{"&lt;", "<"},
                                         {"&gt;", ">"},
                                         {"&quot;", "\""},
                                         {"&amp;", "&"}}) {
        for (std::size_t at = text.find(escaped); at != std::string::npos;
             at = text.find(escaped, at + 1)) {
            text.replace(at, escaped.size(), plain);
        }
    }
    return text;
}

// No number in the drawing that is not finite, and one whole <svg> element.
void ExpectFinite(const std::string& svg) {
    EXPECT_EQ(svg.rfind("<svg ", 0), 0U);
    EXPECT_EQ(svg.substr(svg.size() - 6), "</svg>");
    EXPECT_FALSE(std::regex_search(svg, std::regex("=\"[^\"]*(nan|inf)", std::regex::icase)))
        << svg;
    EXPECT_FALSE(std::regex_search(svg, std::regex("[0-9](e|E)[-+]?[0-9]")));
}

// The count read back from the drawing at a point is the formula's count at
// the point's own value, within what two decimals of a coordinate allow.
void ExpectCount(double read, double formula, const std::string& what) {
    EXPECT_NEAR(read, std::ceil(formula), 1.5 + 2e-3 * formula) << what;
}

// ---- Precision ----

struct PrecisionCase {
    double se, sp, prevalence, width, level, z;
    std::int64_t total;  // epiR's figure at the chosen width, see plan_test.cpp
};

// Buderer's patients to recruit: the larger of the two arms' counts, each
// z^2 p (1 - p) / (e^2 share) rounded up.
double BudererTotal(const PrecisionCase& c, double width) {
    const double bySe = c.z * c.z * c.se * (1 - c.se) / (width * width * c.prevalence);
    const double bySp = c.z * c.z * c.sp * (1 - c.sp) / (width * width * (1 - c.prevalence));
    return std::max(std::ceil(bySe), std::ceil(bySp));
}

TEST(PlanSvg, PrecisionCurveIsBuderersCount) {
    const PrecisionCase cases[] = {{0.9, 0.85, 0.1, 0.05, 0.95, kZ95, 1383},
                                   {0.8, 0.95, 0.3, 0.07, 0.9, kZ90, 295},
                                   {0.7, 0.6, 0.05, 0.1, 0.95, kZ95, 1614}};
    for (const PrecisionCase& c : cases) {
        const auto plan = PlanPrecision({c.se, c.sp, c.prevalence, c.width, c.level});
        ASSERT_TRUE(plan);
        const std::string svg = PrecisionPlanSvg(*plan);
        ExpectFinite(svg);
        EXPECT_EQ(TitleOf(svg), PrecisionPlanSentence(*plan));
        const Plot plot = ReadPlot(svg, 0.01, 1);  // half-width in percentage points
        ASSERT_GE(plot.curve.size(), 50U);
        // Around the chosen width: narrower and wider ones both shown.
        EXPECT_LT(plot.curve.front().x, c.width * 0.6);
        EXPECT_GT(plot.curve.back().x, c.width * 1.5);
        for (const Point& p : plot.curve) {
            ExpectCount(p.y, BudererTotal(c, p.x), "half-width " + std::to_string(p.x));
        }
        Point chosen;
        ASSERT_TRUE(DotOf(svg, "chosen", plot, chosen));
        EXPECT_NEAR(chosen.x, c.width, 1e-4);
        EXPECT_NEAR(chosen.y, static_cast<double>(c.total), 0.5 + 1e-4 * c.total);
        EXPECT_EQ(BudererTotal(c, c.width), static_cast<double>(c.total));
    }
}

// ---- Exact ----

struct ExactCase {
    double expected, minimum, power, level;
};

TEST(PlanSvg, ExactCurveIsTheEnumeratedPowerWithItsSawTooth) {
    const ExactCase cases[] = {
        {0.9, 0.8, 0.8, 0.95}, {0.95, 0.85, 0.9, 0.95}, {0.8, 0.6, 0.8, 0.9}};
    for (const ExactCase& c : cases) {
        const auto plan =
            PlanExact({PlanProportion::Sensitivity, c.expected, c.minimum, c.power, c.level});
        ASSERT_TRUE(plan);
        const std::string svg = ExactPlanSvg(*plan);
        ExpectFinite(svg);
        EXPECT_EQ(TitleOf(svg), ExactPlanSentence(*plan));
        const Plot plot = ReadPlot(svg, 1, 1);
        ASSERT_GE(plot.curve.size(), 20U);

        // Every point at a whole n, at the power enumerated there.
        std::vector<double> enumerated;
        for (const Point& p : plot.curve) {
            const double n = std::round(p.x);
            EXPECT_NEAR(p.x, n, 0.05);
            enumerated.push_back(reference::ExactPowerByEnumeration(
                static_cast<std::int64_t>(n), c.expected, c.minimum, c.level));
            EXPECT_NEAR(p.y, enumerated.back(), 1e-3) << "n " << n;
        }
        // Where the enumerated power falls from one n to the next, so does
        // the drawn one: the saw-tooth is there, and there is one.
        int falls = 0;
        for (std::size_t i = 1; i < plot.curve.size(); ++i) {
            if (enumerated[i] < enumerated[i - 1] - 5e-3) {
                ++falls;
                EXPECT_LT(plot.curve[i].y, plot.curve[i - 1].y) << "n " << plot.curve[i].x;
            }
        }
        EXPECT_GE(falls, 2);

        // The two answers, from the enumeration: the first n with the power,
        // and one past the last n without it, searched to four times beyond.
        std::int64_t smallest = 0;
        std::int64_t lastBelow = 0;
        for (std::int64_t n = 1; n <= 4 * plan->stable; ++n) {
            const double power =
                reference::ExactPowerByEnumeration(n, c.expected, c.minimum, c.level);
            if (power < c.power) {
                lastBelow = n;
            } else if (smallest == 0) {
                smallest = n;
            }
        }
        Point dot;
        ASSERT_TRUE(DotOf(svg, "stable", plot, dot));
        EXPECT_NEAR(dot.x, static_cast<double>(lastBelow + 1), 0.05);
        EXPECT_GE(dot.y, c.power - 1e-3);
        if (smallest != lastBelow + 1) {
            ASSERT_TRUE(DotOf(svg, "smallest", plot, dot));
            EXPECT_NEAR(dot.x, static_cast<double>(smallest), 0.05);
        } else {
            EXPECT_FALSE(DotOf(svg, "smallest", plot, dot));
        }
        // The power wanted, drawn across.
        std::smatch match;
        ASSERT_TRUE(std::regex_search(
            svg, match,
            std::regex("<line x1=\"[-0-9.]+\" y1=\"([-0-9.]+)\"[^>]*class=\"target\"")));
        EXPECT_NEAR(plot.y.Value(std::stod(match[1])), c.power, 1e-3);
    }
}

// ---- Two tests ----

struct PairedCase {
    double first, second, power, prevalence, level, zAlpha, zBeta;
};

// Connor's patients to recruit at a difference d, the discordant pairs
// under conditional independence.
double ConnorTotal(const PairedCase& c, double d) {
    const double second = c.first + d;
    const double psi = c.first * (1 - second) + second * (1 - c.first);
    const double root = c.zAlpha * std::sqrt(psi) + c.zBeta * std::sqrt(psi - d * d);
    return root * root / (d * d) / c.prevalence;
}

TEST(PlanSvg, PairedCurveIsConnorsCount) {
    const PairedCase cases[] = {{0.8, 0.9, 0.8, 0.3, 0.95, kZ95, kZPower80},
                                {0.9, 0.75, 0.9, 0.5, 0.9, kZ90, kZPower90}};
    for (const PairedCase& c : cases) {
        PairedPlanInput input;
        input.first = c.first;
        input.second = c.second;
        input.power = c.power;
        input.prevalence = c.prevalence;
        input.level = c.level;
        const auto plan = PlanPaired(input);
        ASSERT_TRUE(plan);
        const std::string svg = PairedPlanSvg(*plan);
        ExpectFinite(svg);
        EXPECT_EQ(TitleOf(svg), PairedPlanSentence(*plan));
        const Plot plot = ReadPlot(svg, 0.01, 1);
        ASSERT_GE(plot.curve.size(), 50U);
        for (const Point& p : plot.curve) {
            ExpectCount(p.y, ConnorTotal(c, p.x), "difference " + std::to_string(p.x));
        }
        Point chosen;
        ASSERT_TRUE(DotOf(svg, "chosen", plot, chosen));
        const double d = c.second - c.first;
        EXPECT_NEAR(chosen.x, d, 1e-4);
        EXPECT_NEAR(chosen.y, std::ceil(ConnorTotal(c, d)), 0.5);
    }
}

// ---- Edges ----

TEST(PlanSvg, ExtremeInputsDrawOnlyFiniteNumbers) {
    for (const PrecisionPlanInput& input :
         {PrecisionPlanInput{0.999999, std::nullopt, 0.999, 0.9, 0.999},
          PrecisionPlanInput{std::nullopt, 1e-6, 1e-6, 1e-4, 0.5},
          PrecisionPlanInput{0.5, 0.5, 0.5, 0.999, 0.95}}) {
        const auto plan = PlanPrecision(input);
        ASSERT_TRUE(plan);
        ExpectFinite(PrecisionPlanSvg(*plan));
    }
    for (const ExactPlanInput& input :
         {ExactPlanInput{PlanProportion::Specificity, 0.999, 0.001, 0.5, 0.95},
          ExactPlanInput{PlanProportion::Sensitivity, 0.95, 0.93, 0.9, 0.99},
          ExactPlanInput{PlanProportion::Sensitivity, 0.5, 0.49, 0.99, 0.5}}) {
        const auto plan = PlanExact(input);
        ASSERT_TRUE(plan);
        const std::string svg = ExactPlanSvg(*plan);
        ExpectFinite(svg);
        // Many n to a column: each column's lowest and highest power, so the
        // teeth stay and every point is a power.
        const Plot plot = ReadPlot(svg, 1, 1);
        ASSERT_FALSE(plot.curve.empty());
        for (const Point& p : plot.curve) {
            EXPECT_GE(p.y, -1e-3);
            EXPECT_LE(p.y, 1 + 1e-3);
        }
    }
    PairedPlanInput paired;
    paired.first = 0.01;
    paired.second = 0.99;
    paired.power = 0.999;
    paired.prevalence = 0.999;
    for (const std::optional<double> discordant : {std::optional<double>(), std::optional(0.98)}) {
        paired.discordant = discordant;
        const auto plan = PlanPaired(paired);
        ASSERT_TRUE(plan);
        ExpectFinite(PairedPlanSvg(*plan));
    }
    paired = {};
    paired.first = 0.5;
    paired.second = 0.5001;
    paired.discordant = 0.0001;  // no other difference fits it
    paired.prevalence = 0.5;
    const auto tight = PlanPaired(paired);
    ASSERT_TRUE(tight);
    ExpectFinite(PairedPlanSvg(*tight));
}

TEST(PlanSvg, SameBytesTwice) {
    const auto plan = PlanExact({PlanProportion::Sensitivity, 0.9, 0.8, 0.8, 0.95});
    ASSERT_TRUE(plan);
    EXPECT_EQ(ExactPlanSvg(*plan), ExactPlanSvg(*plan));
}

}  // namespace
}  // namespace kelvara
