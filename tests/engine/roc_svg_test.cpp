// The ROC analysis's pictures read back: the curve's vertices against the
// empirical points counted here patient by patient, the marked point at
// Youden's cut-off found here by trying every value, the tests told apart by
// line style, colour and mark; the dot diagram's dots against the patients'
// values and its cut-off line; the criterion plot's lines and bands against
// the proportions and Wilson's interval written here; and that a million
// patients draw small, the same bytes twice, with nothing that is not
// finite.
#include "kelvara/roc_svg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace kelvara {
namespace {

// ---------------------------------------------------------------------------
// Fixtures.

struct Patients {
    std::vector<double> diseased;
    std::vector<double> nonDiseased;
};

// Hanley & McNeil's (1982) CT ratings: 58 without the disorder rated 1 to 5
// (33, 6, 6, 11, 2), 51 with it (3, 2, 2, 11, 33).
Patients CtRatings() {
    Patients p;
    const int without[] = {33, 6, 6, 11, 2};
    const int with[] = {3, 2, 2, 11, 33};
    for (int rating = 1; rating <= 5; ++rating) {
        p.nonDiseased.insert(p.nonDiseased.end(), without[rating - 1], rating);
        p.diseased.insert(p.diseased.end(), with[rating - 1], rating);
    }
    return p;
}

// Every test on the same patients: the diseased first.
RocData DataOf(const std::vector<std::pair<std::string, Patients>>& tests) {
    RocData data;
    data.reference = "disease";
    const Patients& first = tests.front().second;
    data.diseased.assign(first.diseased.size(), 1);
    data.diseased.insert(data.diseased.end(), first.nonDiseased.size(), 0);
    for (const auto& [name, p] : tests) {
        RocColumn column{name, p.diseased};
        column.values.insert(column.values.end(), p.nonDiseased.begin(), p.nonDiseased.end());
        data.tests.push_back(std::move(column));
    }
    return data;
}

RocResult Analysed(const RocData& data, const RocOptions& options = {}) {
    RocResult result = AnalyseRoc(data, options);
    EXPECT_TRUE(result.ok) << result.error;
    return result;
}

// ---------------------------------------------------------------------------
// Independent computations.

// The share of `values` at or above v (higher) or at or below it (lower).
double ShareCalledPositive(const std::vector<double>& values, double v, bool higher) {
    double n = 0;
    for (const double x : values) {
        n += higher ? x >= v : x <= v;
    }
    return n / static_cast<double>(values.size());
}

struct RocPoint {
    double fpr = 0;
    double tpr = 0;
};

// The empirical curve's points: one per distinct value, and nobody
// positive.
std::vector<RocPoint> EmpiricalPoints(const Patients& p, bool higher) {
    std::set<double> values(p.diseased.begin(), p.diseased.end());
    values.insert(p.nonDiseased.begin(), p.nonDiseased.end());
    std::vector<RocPoint> points;
    for (const double v : values) {
        points.push_back({ShareCalledPositive(p.nonDiseased, v, higher),
                          ShareCalledPositive(p.diseased, v, higher)});
    }
    points.push_back({0, 0});
    return points;
}

// Youden's cut-off: the value with the largest Se + Sp - 1, the most
// sensitive of ties (compared in whole counts).
double YoudenCutoff(const Patients& p, bool higher, RocPoint& at) {
    std::set<double> values(p.diseased.begin(), p.diseased.end());
    values.insert(p.nonDiseased.begin(), p.nonDiseased.end());
    const auto n1 = static_cast<double>(p.diseased.size());
    const auto n0 = static_cast<double>(p.nonDiseased.size());
    double best = -1;
    double bestTpr = -1;
    double cutoff = 0;
    for (const double v : values) {
        const double tp = std::round(ShareCalledPositive(p.diseased, v, higher) * n1);
        const double fp = std::round(ShareCalledPositive(p.nonDiseased, v, higher) * n0);
        const double j = tp * n0 - fp * n1;  // (Se + Sp - 1) n1 n0
        if (j > best || (j == best && tp > bestTpr)) {
            best = j;
            bestTpr = tp;
            cutoff = v;
            at = {fp / n0, tp / n1};
        }
    }
    return cutoff;
}

// Wilson's (1927) score interval of x out of n.
std::pair<double, double> Wilson(double x, double n, double z) {
    const double p = x / n;
    const double centre = (p + z * z / (2 * n)) / (1 + z * z / n);
    const double half = z / (1 + z * z / n) * std::sqrt(p * (1 - p) / n + z * z / (4 * n * n));
    return {centre - half, centre + half};
}

// ---------------------------------------------------------------------------
// Reading the drawing.

std::string Attribute(const std::string& element, const std::string& name) {
    const std::regex attribute(" " + name + "=\"([^\"]*)\"");
    std::smatch m;
    return std::regex_search(element, m, attribute) ? m[1].str() : std::string();
}

// Every element `tag` whose class attribute is `cls` exactly.
std::vector<std::string> Elements(const std::string& svg, const std::string& tag,
                                  const std::string& cls) {
    std::vector<std::string> found;
    const std::regex element("<" + tag + " [^>]*>");
    for (std::sregex_iterator it(svg.begin(), svg.end(), element), end; it != end; ++it) {
        if (Attribute(it->str(), "class") == cls) {
            found.push_back(it->str());
        }
    }
    return found;
}

std::vector<RocPoint> PointsOf(const std::string& list) {
    std::vector<RocPoint> points;
    const std::regex pair("([-0-9.]+),([-0-9.]+)");
    for (std::sregex_iterator it(list.begin(), list.end(), pair), end; it != end; ++it) {
        points.push_back({std::stod((*it)[1]), std::stod((*it)[2])});
    }
    return points;
}

// ROC space from the frame's rectangle.
struct Frame {
    double left = 0, top = 0, side = 0;
    RocPoint At(RocPoint p) const { return {left + side * p.fpr, top + side * (1 - p.tpr)}; }
};

Frame FrameOf(const std::string& svg) {
    const std::vector<std::string> rect = Elements(svg, "rect", "frame");
    EXPECT_EQ(rect.size(), 1U);
    if (rect.empty()) {
        return {};
    }
    return {std::stod(Attribute(rect[0], "x")), std::stod(Attribute(rect[0], "y")),
            std::stod(Attribute(rect[0], "width"))};
}

// A value scale read back from the labelled marks of axis "x" or "y".
struct Scale {
    double offset = 0, slope = 1;
    double Value(double position) const { return (position - offset) / slope; }
    double Position(double value) const { return offset + slope * value; }
};

Scale ScaleOf(const std::string& svg, const std::string& axis) {
    const std::regex tick("<text x=\"([-0-9.]+)\" y=\"([-0-9.]+)\"[^>]*class=\"tick " + axis +
                          "\"[^>]*>([^<]*)</text>");
    std::vector<RocPoint> marks;  // (value, position)
    for (std::sregex_iterator it(svg.begin(), svg.end(), tick), end; it != end; ++it) {
        marks.push_back({std::stod((*it)[3]), std::stod((*it)[axis == "x" ? 1 : 2])});
    }
    EXPECT_GE(marks.size(), 2U) << axis;
    if (marks.size() < 2) {
        return {};
    }
    const double slope = (marks.back().tpr - marks.front().tpr) / (marks.back().fpr - marks.front().fpr);
    return {marks.front().tpr - slope * marks.front().fpr, slope};
}

bool HasVertex(const std::vector<RocPoint>& vertices, RocPoint want) {
    return std::any_of(vertices.begin(), vertices.end(), [&](const RocPoint& v) {
        return std::fabs(v.fpr - want.fpr) <= 0.006 && std::fabs(v.tpr - want.tpr) <= 0.006;
    });
}

// The centre of a mark: a circle's, a square's, or a path's first point
// shifted down to its centre is not needed; circles and squares only.
RocPoint MarkCentre(const std::string& element) {
    if (element.starts_with("<circle")) {
        return {std::stod(Attribute(element, "cx")), std::stod(Attribute(element, "cy"))};
    }
    return {std::stod(Attribute(element, "x")) + std::stod(Attribute(element, "width")) / 2,
            std::stod(Attribute(element, "y")) + std::stod(Attribute(element, "height")) / 2};
}

void ExpectWellFormed(const std::string& svg) {
    EXPECT_TRUE(svg.starts_with("<svg")) << svg.substr(0, 80);
    EXPECT_TRUE(svg.ends_with("</svg>"));
    EXPECT_NE(svg.find("<title"), std::string::npos);
    // Every attribute's value, scanned by hand: a regular expression over a
    // drawing of a million patients would take minutes.
    for (std::size_t at = svg.find("=\""); at != std::string::npos; at = svg.find("=\"", at)) {
        const std::size_t end = svg.find('"', at + 2);
        ASSERT_NE(end, std::string::npos);
        const std::string value = svg.substr(at + 2, end - at - 2);
        EXPECT_EQ(value.find("nan"), std::string::npos) << value.substr(0, 80);
        EXPECT_EQ(value.find("inf"), std::string::npos) << value.substr(0, 80);
        at = end + 1;
    }
}

// ---------------------------------------------------------------------------
// The ROC curve.

TEST(RocSvg, CurvePassesThroughEveryEmpiricalPointInBothDirections) {
    const Patients ct = CtRatings();
    for (const bool higher : {true, false}) {
        RocOptions options;
        options.direction = higher ? RocDirection::Higher : RocDirection::Lower;
        const RocResult result = Analysed(DataOf({{"ct", ct}}), options);
        const std::string svg = RocCurveSvg(result);
        ExpectWellFormed(svg);
        const Frame frame = FrameOf(svg);
        const std::vector<std::string> curve = Elements(svg, "polyline", "curve test-0");
        ASSERT_EQ(curve.size(), 1U);
        const std::vector<RocPoint> vertices = PointsOf(Attribute(curve[0], "points"));
        const std::vector<RocPoint> points = EmpiricalPoints(ct, higher);
        // Five ratings: five criteria and nobody positive, no more.
        EXPECT_EQ(vertices.size(), points.size()) << higher;
        for (const RocPoint& p : points) {
            EXPECT_TRUE(HasVertex(vertices, frame.At(p))) << p.fpr << " " << p.tpr;
        }
        // The first vertex is everyone positive and the curve runs down to
        // the origin without turning back.
        EXPECT_TRUE(HasVertex({vertices.front()}, frame.At({1, 1})));
        for (std::size_t i = 1; i < vertices.size(); ++i) {
            EXPECT_LE(vertices[i].fpr, vertices[i - 1].fpr);
            EXPECT_GE(vertices[i].tpr, vertices[i - 1].tpr);
        }
    }
}

TEST(RocSvg, MarkedPointIsYoudensCutoffAndTheKeyGivesTheArea) {
    Patients p;
    // Values with ties across the groups and a clear best cut-off.
    p.diseased = {3, 4, 4, 5, 6, 6, 6, 7, 8, 9, 2, 5};
    p.nonDiseased = {1, 1, 2, 2, 3, 3, 4, 5, 6, 2, 1, 3, 4, 7};
    const RocResult result = Analysed(DataOf({{"marker", p}}));
    const std::string svg = RocCurveSvg(result);
    ExpectWellFormed(svg);
    RocPoint at;
    const double cutoff = YoudenCutoff(p, true, at);
    const std::vector<std::string> marks = Elements(svg, "circle", "youden test-0");
    ASSERT_EQ(marks.size(), 1U);
    const RocPoint centre = MarkCentre(marks[0]);
    const RocPoint want = FrameOf(svg).At(at);
    EXPECT_NEAR(centre.fpr, want.fpr, 0.006);
    EXPECT_NEAR(centre.tpr, want.tpr, 0.006);
    // The title states the cut-off, and the key the Mann-Whitney area
    // counted here pair by pair, ties one half.
    double pairs = 0;
    for (const double d : p.diseased) {
        for (const double n : p.nonDiseased) {
            pairs += d > n ? 1 : d == n ? 0.5 : 0;
        }
    }
    const double area = pairs / static_cast<double>(p.diseased.size() * p.nonDiseased.size());
    char text[64];
    std::snprintf(text, sizeof text, "AUC %.4f", area);
    EXPECT_NE(svg.find(text), std::string::npos) << text;
    std::snprintf(text, sizeof text, "Youden's cut-off \u2265 %.4f", cutoff);
    EXPECT_NE(svg.find(text), std::string::npos) << text;
}

TEST(RocSvg, TestsDifferInLineStyleColourAndMark) {
    const Patients ct = CtRatings();
    Patients shifted = ct;
    Patients reversed = ct;
    for (double& v : shifted.diseased) {
        v = std::min(v + 1, 5.0);
    }
    for (double& v : reversed.diseased) {
        v = 6 - v;
    }
    const RocResult result =
        Analysed(DataOf({{"first", ct}, {"second", shifted}, {"third", reversed}}));
    const std::string svg = RocCurveSvg(result);
    ExpectWellFormed(svg);
    std::set<std::string> dashes;
    std::set<std::string> colours;
    std::set<std::string> markShapes;
    for (int i = 0; i < 3; ++i) {
        const std::string test = "test-" + std::to_string(i);
        const std::vector<std::string> curve = Elements(svg, "polyline", "curve " + test);
        ASSERT_EQ(curve.size(), 1U) << test;
        dashes.insert(Attribute(curve[0], "stroke-dasharray"));
        colours.insert(Attribute(curve[0], "stroke"));
        // The key's swatch has the curve's style.
        const std::vector<std::string> swatch = Elements(svg, "line", "swatch " + test);
        ASSERT_EQ(swatch.size(), 1U);
        EXPECT_EQ(Attribute(swatch[0], "stroke-dasharray"), Attribute(curve[0], "stroke-dasharray"));
        for (const char* tag : {"circle", "rect", "path"}) {
            if (!Elements(svg, tag, "youden " + test).empty()) {
                markShapes.insert(tag);
            }
        }
        EXPECT_NE(svg.find(">" + std::string(i == 0 ? "first" : i == 1 ? "second" : "third") + "<"),
                  std::string::npos);
    }
    EXPECT_EQ(dashes.size(), 3U);
    EXPECT_EQ(colours.size(), 3U);
    EXPECT_EQ(markShapes.size(), 3U);
}

// ---------------------------------------------------------------------------
// The dot diagram.

TEST(RocSvg, DotsStandAtThePatientsValuesAndTheLineAtTheCutoff) {
    Patients p;
    p.diseased = {12.5, 14, 14, 15.5, 18, 21, 9, 30, 14.2};
    p.nonDiseased = {3, 5.5, 6, 6, 8, 9, 10, 11.5, 13, 4, 7};
    for (const bool chosen : {false, true}) {
        RocOptions options;
        if (chosen) {
            options.choices.push_back({"", std::nullopt, 11.5, std::nullopt});
        }
        const RocResult result = Analysed(DataOf({{"level", p}}), options);
        const std::string svg = RocDotSvg(result, 0);
        ExpectWellFormed(svg);
        const Scale y = ScaleOf(svg, "y");
        // A row is 4 units high: a dot is within half a row of its value.
        const double rowValue = 4 / std::fabs(y.slope);
        for (const auto& [group, values] :
             {std::pair{std::string("diseased"), p.diseased},
              std::pair{std::string("non-diseased"), p.nonDiseased}}) {
            const std::regex dot("<circle cx=\"([-0-9.]+)\" cy=\"([-0-9.]+)\"");
            const std::size_t begin = svg.find("<g class=\"dots " + group + "\"");
            ASSERT_NE(begin, std::string::npos) << group;
            const std::string part = svg.substr(begin, svg.find("</g>", begin) - begin);
            std::vector<double> read;
            for (std::sregex_iterator it(part.begin(), part.end(), dot), end; it != end; ++it) {
                read.push_back(y.Value(std::stod((*it)[2])));
            }
            std::vector<double> sorted = values;
            std::sort(sorted.begin(), sorted.end());
            std::sort(read.begin(), read.end());
            ASSERT_EQ(read.size(), sorted.size()) << group;
            for (std::size_t i = 0; i < read.size(); ++i) {
                EXPECT_NEAR(read[i], sorted[i], rowValue / 2 + 0.01) << group;
            }
        }
        RocPoint at;
        const double cutoff = chosen ? 11.5 : YoudenCutoff(p, true, at);
        const std::vector<std::string> line = Elements(svg, "line", "cutoff");
        ASSERT_EQ(line.size(), 1U);
        EXPECT_NEAR(y.Value(std::stod(Attribute(line[0], "y1"))), cutoff, 0.01);
        EXPECT_EQ(svg.find(chosen ? "Youden's" : ">cut-off"), std::string::npos);
    }
}

TEST(RocSvg, AMillionPatientsDrawSmallAndAlike) {
    // Deterministic values: a patient's value from its number, the diseased
    // shifted up; many share a value.
    Patients p;
    std::uint64_t state = 12345;
    const auto next = [&]() {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(state >> 40) / static_cast<double>(1ULL << 24);
    };
    for (int i = 0; i < 500000; ++i) {
        p.diseased.push_back(std::round((next() + next() + 0.8) * 1000) / 10);
        p.nonDiseased.push_back(std::round((next() + next()) * 1000) / 10);
    }
    const RocResult result = Analysed(DataOf({{"big", p}}));
    for (const std::string& svg :
         {RocDotSvg(result, 0), RocCurveSvg(result), RocCriterionSvg(result, 0)}) {
        ExpectWellFormed(svg);
        EXPECT_LT(svg.size(), 1'500'000U) << svg.substr(0, 200);
    }
    const std::string dot = RocDotSvg(result, 0);
    EXPECT_NE(dot.find("Each dot: up to "), std::string::npos);
    EXPECT_EQ(dot, RocDotSvg(Analysed(DataOf({{"big", p}})), 0));
    EXPECT_EQ(RocCurveSvg(result), RocCurveSvg(result));
}

// ---------------------------------------------------------------------------
// The criterion plot.

TEST(RocSvg, CriterionLinesAndBandsAreTheProportionsAndWilsonsLimits) {
    const Patients ct = CtRatings();
    const RocResult result = Analysed(DataOf({{"ct", ct}}));
    const std::string svg = RocCriterionSvg(result, 0);
    ExpectWellFormed(svg);
    const Scale x = ScaleOf(svg, "x");
    const Scale y = ScaleOf(svg, "y");
    const double z = 1.959963984540054;
    const auto n1 = static_cast<double>(ct.diseased.size());
    const auto n0 = static_cast<double>(ct.nonDiseased.size());
    for (const bool sensitivity : {true, false}) {
        const std::string name = sensitivity ? "sensitivity" : "specificity";
        const std::vector<std::string> line = Elements(svg, "polyline", "line " + name);
        const std::vector<std::string> band = Elements(svg, "polygon", "band " + name);
        ASSERT_EQ(line.size(), 1U);
        ASSERT_EQ(band.size(), 1U);
        const std::vector<RocPoint> vertices = PointsOf(Attribute(line[0], "points"));
        const std::vector<RocPoint> outline = PointsOf(Attribute(band[0], "points"));
        ASSERT_EQ(vertices.size(), 5U) << name;
        ASSERT_EQ(outline.size(), 10U) << name;
        for (std::size_t i = 0; i < vertices.size(); ++i) {
            const double v = static_cast<double>(i + 1);
            const double count =
                sensitivity ? ShareCalledPositive(ct.diseased, v, true) * n1
                            : (1 - ShareCalledPositive(ct.nonDiseased, v, true)) * n0;
            const double n = sensitivity ? n1 : n0;
            const auto [lower, upper] = Wilson(std::round(count), n, z);
            EXPECT_NEAR(x.Value(vertices[i].fpr), v, 0.01) << name;
            EXPECT_NEAR(y.Value(vertices[i].tpr), std::round(count) / n, 0.0005) << name;
            EXPECT_NEAR(y.Value(outline[i].tpr), upper, 0.0005) << name;
            EXPECT_NEAR(y.Value(outline[outline.size() - 1 - i].tpr), lower, 0.0005) << name;
        }
    }
    // The two lines differ in style, not in colour alone.
    EXPECT_NE(Attribute(Elements(svg, "polyline", "line sensitivity")[0], "stroke-dasharray"),
              Attribute(Elements(svg, "polyline", "line specificity")[0], "stroke-dasharray"));
    RocPoint at;
    const std::vector<std::string> cut = Elements(svg, "line", "cutoff");
    ASSERT_EQ(cut.size(), 1U);
    EXPECT_NEAR(x.Value(std::stod(Attribute(cut[0], "x1"))), YoudenCutoff(ct, true, at), 0.01);
}

// ---------------------------------------------------------------------------
// Edge cases: nothing that is not finite, and a title that says why.

TEST(RocSvg, EdgeCasesDrawOnlyFiniteNumbers) {
    const struct {
        const char* what;
        Patients p;
    } cases[] = {
        {"one patient in each group", {{2}, {1}}},
        {"every value equal", {{5, 5, 5}, {5, 5}}},
        {"perfect separation", {{10, 11, 12}, {1, 2}}},
        {"huge and negative values", {{1e300, -1e300, 3}, {-1e300, 1e299}}},
        {"the largest doubles", {{1.7e308, -1.7e308}, {-1.7e308, 1.6e308}}},
    };
    for (const auto& c : cases) {
        const RocResult result = Analysed(DataOf({{"t", c.p}}));
        for (const std::string& svg :
             {RocCurveSvg(result), RocDotSvg(result, 0), RocCriterionSvg(result, 0)}) {
            SCOPED_TRACE(c.what);
            ExpectWellFormed(svg);
        }
    }
    RocResult failed;
    failed.ok = false;
    failed.error = "The test \"t\" has no patients with the disorder.";
    for (const std::string& svg :
         {RocCurveSvg(failed), RocDotSvg(failed, 0), RocCriterionSvg(failed, 0)}) {
        ExpectWellFormed(svg);
        EXPECT_NE(svg.find("has no patients with the disorder"), std::string::npos);
    }
    const RocResult one = Analysed(DataOf({{"t", CtRatings()}}));
    EXPECT_NE(RocDotSvg(one, 3).find("There is no test 4 to draw."), std::string::npos);
}

}  // namespace
}  // namespace kelvara
