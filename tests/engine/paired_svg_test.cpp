// The two tests in ROC space: each test's point and the arms of its cross
// read back from the drawing through its own axes, against the sensitivities
// and specificities and their Wilson limits computed here from the counts;
// the line from test 1 to test 2; and that no table, however degenerate,
// puts a number that is not finite into the drawing.
#include "kelvara/paired_svg.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "kelvara/paired.h"

namespace kelvara {
namespace {

// The CASS data (Weiner et al. 1979): the exercise test as test 1, the
// history of chest pain as test 2.
constexpr PairedTable kCass{473, 29, 81, 25, 22, 46, 44, 151};

constexpr double kZ = 1.959963984540054;  // the normal's 97.5% point

// Wilson's score interval of x out of n, from its formula.
struct Proportion {
    double estimate, lower, upper;
};
Proportion Wilson(double x, double n, double z = kZ) {
    const double p = x / n;
    const double centre = p + z * z / (2 * n);
    const double spread = z * std::sqrt(p * (1 - p) / n + z * z / (4 * n * n));
    const double scale = 1 + z * z / n;
    return {p, (centre - spread) / scale, (centre + spread) / scale};
}

// A test's sensitivity and specificity from the paired counts.
struct Accuracy {
    Proportion sensitivity, specificity;
};
Accuracy AccuracyOf(const PairedTable& t, int test) {
    const double nD = t.s11 + t.s10 + t.s01 + t.s00;
    const double nN = t.r11 + t.r10 + t.r01 + t.r00;
    // Test 1 is positive in s11 and s10, test 2 in s11 and s01; a test is
    // negative among those without the disorder in r00 and the other
    // test's "only" cell.
    const double truePositive = t.s11 + (test == 1 ? t.s10 : t.s01);
    const double trueNegative = t.r00 + (test == 1 ? t.r01 : t.r10);
    return {Wilson(truePositive, nD), Wilson(trueNegative, nN)};
}

double Number(const std::ssub_match& match) {
    return std::stod(match.str());
}

// An axis read back from its marks: each mark's position and its label.
struct Axis {
    double at0 = 0, at1 = 0;  // where 0 and 1 are
    double Place(double v) const { return at0 + v * (at1 - at0); }
};

std::string Group(const std::string& svg, const std::string& cls) {
    const std::string open = "<g class=\"" + cls + "\"";
    const std::size_t from = svg.find(open);
    if (from == std::string::npos) {
        return {};
    }
    return svg.substr(from, svg.find("</g>", from) - from);
}

// The marks of an axis, from the marks' path (for each label the mark
// under the square, then the one left of it) and the labels, in the same
// order.
Axis ReadAxis(const std::string& svg, bool across) {
    static const std::regex path(R"re(<path class="marks" d="([^"]*)")re");
    static const std::regex move(R"re(M([-0-9.]+) ([-0-9.]+))re");
    static const std::regex label(R"re(<text[^>]*>([0-9.]+)</text>)re");
    std::smatch m;
    EXPECT_TRUE(std::regex_search(svg, m, path));
    const std::string d = m[1];
    std::vector<double> places;
    int k = 0;
    for (std::sregex_iterator it(d.begin(), d.end(), move), end; it != end; ++it, ++k) {
        if ((k % 2 == 0) == across) {
            places.push_back(Number((*it)[across ? 1 : 2]));
        }
    }
    const std::string group = Group(svg, across ? "ticks x" : "ticks y");
    std::map<double, double> placeOf;
    std::size_t i = 0;
    for (std::sregex_iterator it(group.begin(), group.end(), label), end;
         it != end && i < places.size(); ++it, ++i) {
        placeOf[Number((*it)[1])] = places[i];
    }
    EXPECT_EQ(placeOf.size(), 6u);
    // The marks are evenly spaced: each where the line through 0 and 1 says.
    const Axis axis{placeOf[0], placeOf[1]};
    for (const auto& [value, place] : placeOf) {
        EXPECT_NEAR(place, axis.Place(value), 0.01);
    }
    return axis;
}

struct Cross {
    bool point = false;
    double x = 0, y = 0;
    bool upright = false;  // the sensitivity arm
    double armX = 0, low = 0, high = 0;
    bool across = false;  // the specificity arm
    double armY = 0, left = 0, right = 0;
};

Cross ReadCross(const std::string& svg, const std::string& test) {
    static const std::regex circle(
        R"re(class="point"[^>]* cx="([-0-9.]+)" cy="([-0-9.]+)" r="([-0-9.]+)")re");
    static const std::regex square(
        R"re(class="point"[^>]* x="([-0-9.]+)" y="([-0-9.]+)" width="([-0-9.]+)")re");
    static const std::regex arm(
        R"re(<line x1="([-0-9.]+)" y1="([-0-9.]+)" x2="([-0-9.]+)" y2="([-0-9.]+)" class="(sensitivity|specificity)")re");
    const std::string group = Group(svg, "test " + test);
    Cross cross;
    std::smatch m;
    if (std::regex_search(group, m, circle)) {
        cross.point = true;
        cross.x = Number(m[1]);
        cross.y = Number(m[2]);
    } else if (std::regex_search(group, m, square)) {
        cross.point = true;
        cross.x = Number(m[1]) + Number(m[3]) / 2;
        cross.y = Number(m[2]) + Number(m[3]) / 2;
    }
    for (std::sregex_iterator it(group.begin(), group.end(), arm), end; it != end; ++it) {
        const double x1 = Number((*it)[1]), y1 = Number((*it)[2]);
        const double x2 = Number((*it)[3]), y2 = Number((*it)[4]);
        if ((*it)[5] == "sensitivity") {
            EXPECT_DOUBLE_EQ(x1, x2);
            cross.upright = true;
            cross.armX = x1;
            cross.low = std::max(y1, y2);  // y grows downwards
            cross.high = std::min(y1, y2);
        } else {
            EXPECT_DOUBLE_EQ(y1, y2);
            cross.across = true;
            cross.armY = y1;
            cross.left = std::min(x1, x2);
            cross.right = std::max(x1, x2);
        }
    }
    return cross;
}

// Every attribute's value and every text is free of "nan" and "inf".
void ExpectAllFinite(const std::string& svg, const std::string& what) {
    static const std::regex attribute(R"re(="([^"]*)")re");
    for (std::sregex_iterator it(svg.begin(), svg.end(), attribute), end; it != end; ++it) {
        std::string value = (*it)[1];
        for (char& ch : value) {
            ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        }
        EXPECT_EQ(value.find("nan"), std::string::npos) << what << ": " << value;
        EXPECT_EQ(value.find("inf"), std::string::npos) << what << ": " << value;
    }
    EXPECT_EQ(svg.find("NaN"), std::string::npos) << what;
    EXPECT_EQ(svg.find("Inf"), std::string::npos) << what;
}

// Half a unit of the drawing's two-decimal coordinates, and the rounding of
// the limits' place.
constexpr double kTolerance = 0.006;

TEST(PairedRocSvg, PointsAndCrossesSitAtTheTestsAccuracyAndWilsonLimits) {
    const PairedTable tables[] = {
        kCass,
        SwapTests(kCass),
        {36, 12, 2, 0, 10, 3, 7, 40},  // Newcombe's sensitivity pairs with some without
        {5, 0, 0, 0, 0, 0, 0, 9},      // both tests perfect
        {0, 3, 4, 1, 2, 5, 1, 0},
    };
    for (const PairedTable& table : tables) {
        const std::string svg = PairedRocSvg(ComparePairedTests(table));
        const Axis x = ReadAxis(svg, true);
        const Axis y = ReadAxis(svg, false);
        for (const int test : {1, 2}) {
            SCOPED_TRACE("test " + std::to_string(test) + " of " + std::to_string(table.s11) + "," +
                         std::to_string(table.s10) + ",...");
            const Accuracy a = AccuracyOf(table, test);
            const Cross cross = ReadCross(svg, "test" + std::to_string(test));
            ASSERT_TRUE(cross.point && cross.upright && cross.across);
            EXPECT_NEAR(cross.x, x.Place(1 - a.specificity.estimate), kTolerance);
            EXPECT_NEAR(cross.y, y.Place(a.sensitivity.estimate), kTolerance);
            EXPECT_NEAR(cross.armX, cross.x, kTolerance);
            EXPECT_NEAR(cross.low, y.Place(a.sensitivity.lower), kTolerance);
            EXPECT_NEAR(cross.high, y.Place(a.sensitivity.upper), kTolerance);
            EXPECT_NEAR(cross.armY, cross.y, kTolerance);
            EXPECT_NEAR(cross.left, x.Place(1 - a.specificity.upper), kTolerance);
            EXPECT_NEAR(cross.right, x.Place(1 - a.specificity.lower), kTolerance);
        }
    }
}

TEST(PairedRocSvg, ArmsFollowTheLevel) {
    // At 50% the normal's 75% point; at 99.9% its 99.95% point.
    const struct {
        double level, z;
    } levels[] = {{0.5, 0.6744897501960817}, {0.999, 3.290526731491926}};
    for (const auto& [level, z] : levels) {
        IntervalOptions options;
        options.level = level;
        const std::string svg = PairedRocSvg(ComparePairedTests(kCass, options));
        const Axis y = ReadAxis(svg, false);
        const Cross cross = ReadCross(svg, "test1");
        const Proportion sensitivity = Wilson(502, 608, z);
        EXPECT_NEAR(cross.low, y.Place(sensitivity.lower), kTolerance) << level;
        EXPECT_NEAR(cross.high, y.Place(sensitivity.upper), kTolerance) << level;
    }
}

TEST(PairedRocSvg, TheLineRunsFromTestOneToTestTwo) {
    static const std::regex join(
        R"re(<g class="join"><line x1="([-0-9.]+)" y1="([-0-9.]+)" x2="([-0-9.]+)" y2="([-0-9.]+)")re");
    static const std::regex tip(R"re(class="arrow" points="([-0-9.]+),([-0-9.]+))re");
    for (const PairedTable& table : {kCass, SwapTests(kCass)}) {
        const std::string svg = PairedRocSvg(ComparePairedTests(table));
        const Cross one = ReadCross(svg, "test1");
        const Cross two = ReadCross(svg, "test2");
        std::smatch m;
        ASSERT_TRUE(std::regex_search(svg, m, join));
        EXPECT_NEAR(Number(m[1]), one.x, kTolerance);
        EXPECT_NEAR(Number(m[2]), one.y, kTolerance);
        EXPECT_NEAR(Number(m[3]), two.x, kTolerance);
        EXPECT_NEAR(Number(m[4]), two.y, kTolerance);
        // The arrow points at test 2.
        ASSERT_TRUE(std::regex_search(svg, m, tip));
        const double toTwo = std::hypot(Number(m[1]) - two.x, Number(m[2]) - two.y);
        const double toOne = std::hypot(Number(m[1]) - one.x, Number(m[2]) - one.y);
        EXPECT_LT(toTwo, toOne);
    }
}

TEST(PairedRocSvg, TitleStatesTheResultInTheDifferencesOrientation) {
    const std::string svg = PairedRocSvg(ComparePairedTests(kCass));
    const std::size_t from = svg.find("<title");
    const std::string title = svg.substr(from, svg.find("</title>") - from);
    // 502/608 and 554/608; (81 - 29)/608 = 0.0855 with Tango's published
    // limits 0.0528 to 0.1197; McNemar's exact p 7.29e-7 (published).
    EXPECT_NE(title.find("test 1 sensitivity 0.8257"), std::string::npos) << title;
    EXPECT_NE(title.find("test 2 sensitivity 0.9112"), std::string::npos) << title;
    EXPECT_NE(title.find("test 2 - test 1"), std::string::npos) << title;
    EXPECT_NE(title.find("0.0855 (0.0528 to 0.1197)"), std::string::npos) << title;
    std::smatch p;
    ASSERT_TRUE(std::regex_search(title, p, std::regex("sensitivity [^;]*exact p ([-0-9.e+]+)")));
    EXPECT_NEAR(Number(p[1]), 7.29e-7, 0.005e-7) << title;
}

TEST(PairedRocSvg, DegenerateTablesDrawNothingThatIsNotFinite) {
    const struct {
        const char* what;
        PairedTable table;
        double level;
    } cases[] = {
        {"no discordant pairs", {10, 0, 0, 5, 3, 0, 0, 12}, 0.95},
        {"all pairs discordant", {0, 7, 9, 0, 0, 4, 6, 0}, 0.95},
        {"neither test ever positive", {0, 0, 0, 8, 0, 0, 0, 9}, 0.95},
        {"both tests always positive", {8, 0, 0, 0, 9, 0, 0, 0}, 0.95},
        {"one patient each", {0, 1, 0, 0, 0, 0, 1, 0}, 0.999},
        {"huge counts", {1e9, 2e9, 3e9, 1e9, 4e9, 1e9, 1e9, 2e9}, 0.5},
    };
    for (const auto& c : cases) {
        IntervalOptions options;
        options.level = c.level;
        ExpectAllFinite(PairedRocSvg(ComparePairedTests(c.table, options)), c.what);
    }
    // A comparison whose estimates are not defined at all (as no checked
    // table gives): no point, no cross, no line, and the key says so.
    PairedComparison undefined = ComparePairedTests(kCass);
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    for (IntervalRow& row : undefined.test2) {
        row = IntervalRow{};
        row.estimate = kNaN;
        row.lower = kNaN;
        row.upper = kNaN;
    }
    undefined.sensitivity.tango.estimateDefined = false;
    undefined.sensitivity.tango.estimate = kNaN;
    const std::string svg = PairedRocSvg(undefined);
    ExpectAllFinite(svg, "undefined test 2");
    EXPECT_FALSE(ReadCross(svg, "test2").point);
    EXPECT_TRUE(ReadCross(svg, "test1").point);
    EXPECT_EQ(svg.find("class=\"join\""), std::string::npos);
    EXPECT_NE(svg.find("Test 2: sensitivity not defined"), std::string::npos);
}

TEST(PairedRocSvg, SameBytesEveryTime) {
    const PairedComparison c = ComparePairedTests(kCass);
    EXPECT_EQ(PairedRocSvg(c), PairedRocSvg(c));
}

}  // namespace
}  // namespace kelvara
