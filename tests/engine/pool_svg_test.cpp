// The pooling's forest and SROC plots read back from their SVG: every study
// where its own counts put it, through the axes that the drawing labels; the
// pooled estimate where the published fit puts it; the regions on their
// ellipses and the HSROC curve on its line, both from formulas written here;
// and on awkward data no number that is not finite and the same bytes twice.
#include "kelvara/pool_svg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "kelvara/svg_writer.h"
#include "pool_data.h"
#include "pool_svg_reading.h"

namespace kelvara {
namespace {

using reference::kTelomerase;
using reference::StudiesOf;
using namespace pool_svg_reading;  // NOLINT: the drawing's reader

// Log-odds: logit(0.8) = ln 4 ≈ 1.386.
double Logit(double p) {
    return std::log(p / (1 - p));
}

// Wilson's score interval, from its formula.
std::pair<double, double> Wilson(double x, double n, double z) {
    // For 45 of 60 with z = 1.96: p = 0.75, centre ≈ 0.735 and half ≈ 0.107, so about (0.628,
    // 0.842). With x = 0 the centre equals the half-width, so the lower bound is exactly 0.
    const double p = x / n;
    const double centre = (p + z * z / (2 * n)) / (1 + z * z / n);
    const double half = z * std::sqrt(p * (1 - p) / n + z * z / (4 * n * n)) / (1 + z * z / n);
    return {centre - half, centre + half};
}

// Two decimals, as the forest rows print them: 0.628 gives "0.63".
std::string Fixed2(double v) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.2f", v);
    return buffer;
}

// The 97.5% quantile of the standard normal, for two-sided 95% intervals.
constexpr double kZ95 = 1.959963984540054;

// The metandi fit of the telomerase data (Stata, 5 nodes: about 1e-3 from
// the optimum).
constexpr double kMetandiSe[] = {0.7672, 0.6982, 0.8243};
constexpr double kMetandiSp[] = {0.9122, 0.7498, 0.9730};
constexpr double kMetandiTolerance = 1.5e-3;

TEST(PoolSrocSvg, StudiesSitAtTheirOwnRatesOnTheLabelledAxes) {
    const PoolResult r = PoolStudies(StudiesOf(kTelomerase));
    ASSERT_TRUE(r.ok) << r.error;
    const std::string svg = PoolSrocSvg(r);

    // x from the labels of 1 - specificity; y from the frame of ROC space,
    // whose bottom the label "0" and top the label "1" mark.
    const Scale x = ScaleOfLabels(LabelsIn(svg, "ticks x"));
    const auto frames = WithClass(svg, "rect", "frame");
    ASSERT_EQ(frames.size(), 1u);
    // The frame's left and right edges must sit on the x labels "0" and "1".
    EXPECT_NEAR(Get(frames[0], "x"), x.at0, 1e-9);
    EXPECT_NEAR(Get(frames[0], "x") + Get(frames[0], "width"), x.at1, 1e-9);
    const Scale y{Get(frames[0], "y") + Get(frames[0], "height"), Get(frames[0], "y")};
    std::map<std::string, double> yLabels;
    for (const Label& l : LabelsIn(svg, "ticks y")) {
        yLabels[l.text] = l.y;
    }
    // The y labels are text placed near their ticks but not on them, so 6 units are allowed.
    EXPECT_NEAR(yLabels["0"], y.at0, 6);
    EXPECT_NEAR(yLabels["1"], y.at1, 6);

    const auto circles = WithClass(svg, "circle", "study");
    // Circles come in study order, so circle i is checked against kTelomerase[i].
    ASSERT_EQ(circles.size(), kTelomerase.size());
    double largest = 0;
    for (const StudyCounts& s : kTelomerase) {
        largest = std::max(largest, s.tp + s.fp + s.fn + s.tn);
    }
    double largestRadius = 0;
    for (const Attributes& c : circles) {
        largestRadius = std::max(largestRadius, Get(c, "r"));
    }
    for (std::size_t i = 0; i < circles.size(); ++i) {
        SCOPED_TRACE(i);
        const StudyCounts& s = kTelomerase[i];
        // x is the false positive rate fp / (fp + tn) and y the sensitivity tp / (tp + fn).
        EXPECT_NEAR(Get(circles[i], "cx"), x.Place(s.fp / (s.fp + s.tn)), 0.006);
        EXPECT_NEAR(Get(circles[i], "cy"), y.Place(s.tp / (s.tp + s.fn)), 0.006);
        // The area in proportion to the study's size.
        const double radius = Get(circles[i], "r");
        // A study half the largest size must have a squared radius half the largest's, so a radius
        // about 0.707 of it.
        EXPECT_NEAR(radius * radius / (largestRadius * largestRadius),
                    (s.tp + s.fp + s.fn + s.tn) / largest, 0.003);
    }

    const auto summary = WithClass(svg, "circle", "summary");
    ASSERT_EQ(summary.size(), 1u);
    // The summary circle must match the published fit within its tolerance.
    EXPECT_NEAR(1 - x.Value(Get(summary[0], "cx")), kMetandiSp[0], kMetandiTolerance);
    EXPECT_NEAR(y.Value(Get(summary[0], "cy")), kMetandiSe[0], kMetandiTolerance);

    // The title runs from "<title" to "</title>" and must carry each of these phrases.
    const std::string title =
        svg.substr(svg.find("<title"), svg.find("</title>") - svg.find("<title"));
    for (const char* words : {"10 studies", "summary sensitivity 76.7% (95% CI 69.8%\u201382.4%)",
                              "summary specificity 91.2%", "prediction region", "HSROC curve"}) {
        EXPECT_NE(title.find(words), std::string::npos) << words << " in " << title;
    }
}

// One fit to check: its name, data and model, and the interval level used for both regions.
struct RegionCase {
    const char* name;
    std::vector<StudyCounts> data;
    PoolModel model;
    double level;
};

class PoolSrocRegions : public testing::TestWithParam<RegionCase> {};

// Each point of a region, taken back to the logit scale, is at the
// Mahalanobis distance sqrt(chi-squared 2 df) = sqrt(-2 ln(1 - level)) from
// the summary: by Var mu for the confidence region, by Sigma + Var mu for
// the prediction region. Every point of the HSROC curve lies on the line of
// slope sqrt(tau2 Se / tau2 Sp) through the summary in (logit FPR, logit Se)
// (Harbord et al. 2007: beta = ln(sigma Sp / sigma Se)), over the studies'
// false positive rates with 0.5 added to their cells.
TEST_P(PoolSrocRegions, RegionsOnTheirEllipsesAndTheCurveOnItsLine) {
    const RegionCase& c = GetParam();
    PoolOptions options;
    options.model = c.model;
    // The level sets the regions' radius: 0.9 gives -2 ln 0.1 ≈ 4.61 and 0.99 gives ≈ 9.21.
    options.intervals.level = c.level;
    options.leaveOneOut = false;
    const PoolResult r = PoolStudies(StudiesOf(c.data), options);
    ASSERT_TRUE(r.ok) << r.error;
    const BivariateFit& f = r.fit;
    const std::string svg = PoolSrocSvg(r);
    const Scale x = ScaleOfLabels(LabelsIn(svg, "ticks x"));
    const auto frame = WithClass(svg, "rect", "frame").at(0);
    const Scale y{Get(frame, "y") + Get(frame, "height"), Get(frame, "y")};
    const double radius2 = -2 * std::log(1 - c.level);

    for (const bool prediction : {false, true}) {
        SCOPED_TRACE(prediction ? "prediction" : "confidence");
        const auto region = WithClass(svg, "polygon", prediction ? "prediction" : "confidence");
        ASSERT_EQ(region.size(), 1u);
        // The prediction region adds the between-study terms tau2Se, tau2Sp and tau12 to the
        // covariance.
        const double m11 = f.var1 + (prediction ? f.tau2Se : 0);
        const double m22 = f.var2 + (prediction ? f.tau2Sp : 0);
        const double m12 = f.cov12 + (prediction ? f.tau12 : 0);
        const double det = m11 * m22 - m12 * m12;
        const auto points = PointsOf(region[0].at("points"));
        ASSERT_GE(points.size(), 50u);
        for (const auto& [px, py] : points) {
            const double d1 = Logit(y.Value(py)) - f.mu1;
            // -Logit(FPR) is logit(specificity), measured from mu2.
            const double d2 = -Logit(x.Value(px)) - f.mu2;
            // q applies the inverse of [[m11, m12], [m12, m22]] to (d1, d2) on both sides, with
            // the inverse written out over det.
            const double q = (m22 * d1 * d1 - 2 * m12 * d1 * d2 + m11 * d2 * d2) / det;
            EXPECT_NEAR(q / radius2, 1, 0.02) << px << "," << py;
        }
    }

    const auto curve = WithClass(svg, "polyline", "hsroc");
    ASSERT_EQ(curve.size(), 1u);
    const auto points = PointsOf(curve[0].at("points"));
    ASSERT_GE(points.size(), 50u);
    // Logit(fpr) + mu2 is minus the specificity's distance from mu2, so each point must satisfy d1
    // = -slope × d2, a line through the summary.
    const double slope = std::sqrt(f.tau2Se / f.tau2Sp);
    for (const auto& [px, py] : points) {
        const double fpr = x.Value(px);
        EXPECT_NEAR(Logit(y.Value(py)) - f.mu1, slope * (Logit(fpr) + f.mu2), 0.01)
            << px << "," << py;
    }
    // The curve must span the least to the greatest false positive rate with 0.5 added to each
    // cell; fp = 12 and tn = 88 give 12.5 / 101 ≈ 0.124.
    double low = 1;
    double high = 0;
    for (const StudyCounts& s : c.data) {
        low = std::min(low, (s.fp + 0.5) / (s.fp + s.tn + 1));
        high = std::max(high, (s.fp + 0.5) / (s.fp + s.tn + 1));
    }
    // The curve's points must run from low to high along x.
    EXPECT_NEAR(x.Value(points.front().first), low, 2e-5);
    EXPECT_NEAR(x.Value(points.back().first), high, 2e-5);
}

// Studies of sensitivity and specificity spread independently.
const std::vector<StudyCounts> kSpread = {
    {45, 12, 15, 88}, {30, 4, 10, 66}, {70, 30, 12, 120}, {22, 9, 18, 51},
    {51, 7, 9, 140},  {38, 20, 7, 35}, {60, 15, 25, 95},  {18, 2, 6, 44},
};

INSTANTIATE_TEST_SUITE_P(
    Fits, PoolSrocRegions,
    testing::Values(RegionCase{"telomerase_glmm", kTelomerase, PoolModel::Glmm, 0.95},
                    RegionCase{"spread_reitsma_90", kSpread, PoolModel::Reitsma, 0.9},
                    RegionCase{"spread_glmm_99", kSpread, PoolModel::Glmm, 0.99}),
    [](const testing::TestParamInfo<RegionCase>& info) { return std::string(info.param.name); });

// One study's row of the forest plot: the texts and marks of its <g>.
struct Row {
    std::vector<Label> texts;
    std::vector<Attributes> lines;
    std::vector<Attributes> rects;
};

std::vector<Row> RowsOf(const std::string& svg) {
    static const std::regex text(R"re(<text x="([-0-9.]+)" y="([-0-9.]+)"[^>]*>([^<]*)</text>)re");
    std::vector<Row> rows;
    // Only groups whose class is exactly "study", written as the first attribute, match.
    const std::string open = "<g class=\"study\">";
    for (std::size_t at = svg.find(open); at != std::string::npos; at = svg.find(open, at + 1)) {
        // The row ends at its first "</g>".
        const std::string inside = svg.substr(at, svg.find("</g>", at) - at);
        Row row;
        for (std::sregex_iterator it(inside.begin(), inside.end(), text), end; it != end; ++it) {
            row.texts.push_back({std::stod((*it)[1]), std::stod((*it)[2]), (*it)[3]});
        }
        row.lines = ElementsOf(inside, "line");
        row.rects = ElementsOf(inside, "rect");
        rows.push_back(row);
    }
    return rows;
}

TEST(PoolForestSvg, EachRowShowsItsStudyAndTheDiamondsThePooledEstimate) {
    const PoolResult r = PoolStudies(StudiesOf(kTelomerase));
    ASSERT_TRUE(r.ok) << r.error;
    const std::string svg = PoolForestSvg(r);
    const Scale se = ScaleOfLabels(LabelsIn(svg, "ticks se"));
    const Scale sp = ScaleOfLabels(LabelsIn(svg, "ticks sp"));
    // The specificity panel's 0 lies right of the sensitivity panel's 1, so the two panels do not
    // overlap.
    EXPECT_GT(sp.at0, se.at1);  // specificity right of sensitivity

    const std::vector<Row> rows = RowsOf(svg);
    ASSERT_EQ(rows.size(), kTelomerase.size());
    double largestDiseased = 0;
    double largestHealthy = 0;
    for (const StudyCounts& s : kTelomerase) {
        largestDiseased = std::max(largestDiseased, s.tp + s.fn);
        largestHealthy = std::max(largestHealthy, s.fp + s.tn);
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        const StudyCounts& s = kTelomerase[i];
        const Row& row = rows[i];
        // Seven texts: the id, the four counts, then sensitivity and specificity with their Wilson
        // intervals.
        ASSERT_EQ(row.texts.size(), 7u);
        EXPECT_EQ(row.texts[0].text, "S" + std::to_string(i + 1));
        // Counts are printed as integers, so the data must hold whole numbers.
        EXPECT_EQ(row.texts[1].text, std::to_string(static_cast<int>(s.tp)));
        EXPECT_EQ(row.texts[2].text, std::to_string(static_cast<int>(s.fp)));
        EXPECT_EQ(row.texts[3].text, std::to_string(static_cast<int>(s.fn)));
        EXPECT_EQ(row.texts[4].text, std::to_string(static_cast<int>(s.tn)));
        const auto [seLow, seHigh] = Wilson(s.tp, s.tp + s.fn, kZ95);
        const auto [spLow, spHigh] = Wilson(s.tn, s.fp + s.tn, kZ95);
        // Each proportion and its bounds are printed to two decimals with an en dash between the
        // bounds, e.g. "0.75 (0.63–0.84)" for 45 of 60.
        EXPECT_EQ(row.texts[5].text, Fixed2(s.tp / (s.tp + s.fn)) + " (" + Fixed2(seLow) +
                                         "\u2013" + Fixed2(seHigh) + ")");
        EXPECT_EQ(row.texts[6].text, Fixed2(s.tn / (s.fp + s.tn)) + " (" + Fixed2(spLow) +
                                         "\u2013" + Fixed2(spHigh) + ")");
        // The squares at the proportions, their areas by the diseased and
        // the non-diseased; the lines over the Wilson intervals.
        ASSERT_EQ(row.rects.size(), 2u);
        ASSERT_EQ(row.lines.size(), 2u);
        const double seSide = Get(row.rects[0], "width");
        const double spSide = Get(row.rects[1], "width");
        // A square's centre is its x plus half its width, and that centre must land on the
        // proportion.
        EXPECT_NEAR(se.Value(Get(row.rects[0], "x") + seSide / 2), s.tp / (s.tp + s.fn), 1e-4);
        EXPECT_NEAR(sp.Value(Get(row.rects[1], "x") + spSide / 2), s.tn / (s.fp + s.tn), 1e-4);
        // The square's middle is 4 units above the id's y, the same offset the diamonds use.
        EXPECT_NEAR(Get(row.rects[0], "y") + seSide / 2, row.texts[0].y - 4, 0.01);
        for (const auto& [side, n, largest] : {std::tuple{seSide, s.tp + s.fn, largestDiseased},
                                               {spSide, s.fp + s.tn, largestHealthy}}) {
            if (side > 3.01) {  // the smallest squares are kept visible
                // At a full side of 12, a study a quarter the largest size has side 6, since 6² /
                // 12² = 0.25.
                EXPECT_NEAR(side * side / (12.0 * 12.0), n / largest, 0.003);
            }
        }
        // Each line's ends must lie on the Wilson bounds.
        EXPECT_NEAR(se.Value(Get(row.lines[0], "x1")), seLow, 1e-4);
        EXPECT_NEAR(se.Value(Get(row.lines[0], "x2")), seHigh, 1e-4);
        EXPECT_NEAR(sp.Value(Get(row.lines[1], "x1")), spLow, 1e-4);
        EXPECT_NEAR(sp.Value(Get(row.lines[1], "x2")), spHigh, 1e-4);
    }

    // The diamonds: left corner, top, right corner, bottom.
    for (const auto& [id, scale, published] :
         {std::tuple{"pooled se", se, kMetandiSe}, {"pooled sp", sp, kMetandiSp}}) {
        SCOPED_TRACE(id);
        const auto diamond = WithClass(svg, "polygon", id);
        ASSERT_EQ(diamond.size(), 1u);
        const auto corners = PointsOf(diamond[0].at("points"));
        ASSERT_EQ(corners.size(), 4u);
        // Top and bottom corners at the published estimate, left and right at its bounds.
        EXPECT_NEAR(scale.Value(corners[1].first), published[0], kMetandiTolerance);
        EXPECT_NEAR(scale.Value(corners[3].first), published[0], kMetandiTolerance);
        EXPECT_NEAR(scale.Value(corners[0].first), published[1], kMetandiTolerance);
        EXPECT_NEAR(scale.Value(corners[2].first), published[2], kMetandiTolerance);
        // Left and right corners share a y, so the diamond lies level.
        EXPECT_NEAR(corners[0].second, corners[2].second, 1e-9);
        EXPECT_GT(corners[0].second, rows.back().texts[0].y);  // under the rows
    }
}

// Studies with every proportion between 0.5 and 0.95, from a fixed rule.
std::vector<PoolStudy> ManyStudies(int count) {
    std::vector<PoolStudy> out;
    for (int i = 0; i < count; ++i) {
        // diseased lies in 20..199 and healthy in 30..329. The true-positive share is 0.5 + 0.45
        // k/10 for k in 0..10 and the true-negative share 0.5 + 0.45 k/12 for k in 0..12, so both
        // run from 0.5 to 0.95.
        const double diseased = 20 + (i * 37) % 180;
        const double healthy = 30 + (i * 53) % 300;
        const double tp = std::round(diseased * (0.5 + 0.45 * ((i * 7) % 11) / 10.0));
        const double tn = std::round(healthy * (0.5 + 0.45 * ((i * 5) % 13) / 12.0));
        // i = 1 gives 57 diseased and 83 healthy, tp = round(57 × 0.815) = 46 and tn = round(83 ×
        // 0.6875) = 57, so "Study 2" has counts 46, 26, 11, 57.
        out.push_back(
            {i + 2, "Study " + std::to_string(i + 1), tp, healthy - tn, diseased - tp, tn});
    }
    return out;
}

TEST(PoolForestSvg, TheHeightGrowsWithTheRowsAndKeepsThemApart) {
    double previousHeight = 0;
    // First 5 studies, then 80; the 80-study drawing must be the taller.
    for (const int count : {5, 80}) {
        SCOPED_TRACE(count);
        PoolOptions options;
        options.leaveOneOut = false;
        const PoolResult r = PoolStudies(ManyStudies(count), options);
        ASSERT_TRUE(r.ok) << r.error;
        const std::string svg = PoolForestSvg(r);
        const std::vector<Row> rows = RowsOf(svg);
        ASSERT_EQ(rows.size(), static_cast<std::size_t>(count));
        const Attributes root = ElementsOf(svg, "svg").at(0);
        const double height = Get(root, "height");
        // The viewBox must match width and height, so drawing coordinates map one to one onto the
        // image.
        EXPECT_EQ(root.at("viewBox"), "0 0 " + root.at("width") + " " + root.at("height"));
        for (std::size_t i = 1; i < rows.size(); ++i) {
            // Consecutive rows must be at least a font size plus 2 apart, so their texts do not
            // overlap.
            EXPECT_GE(rows[i].texts[0].y - rows[i - 1].texts[0].y, kSvgFontSize + 2);
        }
        // Every row, then the diamonds, then the axes' labels, inside the frame.
        const double diamond =
            PointsOf(WithClass(svg, "polygon", "pooled se").at(0).at("points"))[0].second;
        const double labels = LabelsIn(svg, "ticks se").at(0).y;
        EXPECT_GT(rows.front().texts[0].y, kSvgFontSize);
        EXPECT_LT(rows.back().texts[0].y + kSvgFontSize, diamond);
        EXPECT_LT(diamond + kSvgFontSize, labels);
        EXPECT_LT(labels + kSvgFontSize, height);
        EXPECT_GT(height, previousHeight);
        previousHeight = height;
    }
}

TEST(PoolForestSvg, IdsAreEscapedCutAndKeptValid) {
    std::vector<PoolStudy> studies = StudiesOf(kTelomerase);
    // Characters with meaning in XML must come out as entities.
    studies[0].id = "A&B <1>";
    // Long ids are cut to 23 characters followed by an ellipsis.
    studies[1].id = "A study whose name is far too long for its column";
    studies[2].id = std::string("bad \xff byte \x01 and \xe2\x82");
    studies[3].id = "\xc3\xa9tude \xe2\x80\x93 \xf0\x9f\x98\x80";  // é, en dash, emoji: kept
    const PoolResult r = PoolStudies(studies);
    ASSERT_TRUE(r.ok) << r.error;
    const std::vector<Row> rows = RowsOf(PoolForestSvg(r));
    ASSERT_EQ(rows.size(), studies.size());
    EXPECT_EQ(rows[0].texts[0].text, "A&amp;B &lt;1&gt;");
    EXPECT_EQ(rows[1].texts[0].text, "A study whose name is f\u2026");
    // The expected text has one replacement character for each of the four bytes of the id that
    // are not kept.
    EXPECT_EQ(rows[2].texts[0].text, "bad \ufffd byte \ufffd and \ufffd\ufffd");
    EXPECT_EQ(rows[3].texts[0].text, studies[3].id);
}

// The awkward data sets: whatever the fit, both drawings are whole, with a
// mark per study, no number that is not finite, and the same bytes twice.
struct EdgeCase {
    const char* name;
    std::vector<StudyCounts> data;
};

class PoolSvgEdges : public testing::TestWithParam<EdgeCase> {};

TEST_P(PoolSvgEdges, DrawingsAreWholeFiniteAndRepeatable) {
    const EdgeCase& c = GetParam();
    for (const PoolModel model : {PoolModel::Glmm, PoolModel::Reitsma}) {
        SCOPED_TRACE(model == PoolModel::Glmm ? "glmm" : "reitsma");
        PoolOptions options;
        options.model = model;
        options.leaveOneOut = false;
        const PoolResult r = PoolStudies(StudiesOf(c.data), options);
        ASSERT_TRUE(r.ok) << r.error;
        const std::string forest = PoolForestSvg(r);
        const std::string sroc = PoolSrocSvg(r);
        for (const std::string* svg : {&forest, &sroc}) {
            ExpectFiniteAttributes(*svg);
            // Each drawing must be whole: it starts with the svg element, ends with its closing
            // tag and holds a title.
            EXPECT_EQ(svg->rfind("<svg ", 0), 0u);
            EXPECT_EQ(svg->substr(svg->size() - 6), "</svg>");
            EXPECT_NE(svg->find("<title id="), std::string::npos);
        }
        // Whatever the fit, every study keeps its forest row and SROC circle, and there is one
        // summary circle and one diamond pair.
        EXPECT_EQ(RowsOf(forest).size(), c.data.size());
        EXPECT_EQ(WithClass(sroc, "circle", "study").size(), c.data.size());
        EXPECT_EQ(WithClass(sroc, "circle", "summary").size(), 1u);
        EXPECT_EQ(WithClass(forest, "polygon", "pooled se").size(), 1u);
        EXPECT_EQ(WithClass(forest, "polygon", "pooled sp").size(), 1u);
        EXPECT_EQ(PoolForestSvg(r), forest);
        EXPECT_EQ(PoolSrocSvg(r), sroc);
    }
}

// Each set strains the fit: a zero cell, a rate of 1 in every study, identical studies, only two
// studies, counts in the billions, and correlations at -1 and +1.
INSTANTIATE_TEST_SUITE_P(
    Data, PoolSvgEdges,
    testing::Values(
        EdgeCase{"a_zero_cell",
                 {{10, 0, 2, 20}, {12, 2, 3, 30}, {8, 1, 4, 15}, {20, 3, 5, 40}, {15, 3, 2, 25}}},
        EdgeCase{"every_specificity_1",
                 {{22, 0, 6, 31}, {14, 0, 9, 27}, {33, 0, 4, 52}, {11, 0, 7, 44}}},
        EdgeCase{"every_sensitivity_1", {{22, 3, 0, 31}, {14, 5, 0, 27}, {33, 2, 0, 52}}},
        EdgeCase{"identical_studies",
                 {{40, 12, 9, 61}, {40, 12, 9, 61}, {40, 12, 9, 61}, {40, 12, 9, 61}}},
        EdgeCase{"two_studies", {{31, 9, 11, 48}, {19, 6, 14, 62}}},
        EdgeCase{"a_huge_count",
                 {{2e9, 3e8, 5e8, 4e9}, {30, 10, 10, 50}, {20, 5, 15, 60}, {40, 20, 4, 30}}},
        EdgeCase{"correlation_minus_1", kTelomerase},
        // Sensitivity equal to specificity in each study, rising together.
        EdgeCase{"correlation_plus_1",
                 {{110, 90, 90, 110},
                  {130, 70, 70, 130},
                  {150, 50, 50, 150},
                  {170, 30, 30, 170},
                  {184, 16, 16, 184}}}),
    [](const testing::TestParamInfo<EdgeCase>& info) { return std::string(info.param.name); });

// Confirms that the two correlation sets reach the bounds: the telomerase fit at rho = -1 and the
// rising set at rho = +1, within 1e-6.
TEST(PoolSvgEdges, TheCorrelationCasesAreOnTheirBounds) {
    const PoolResult minus = PoolStudies(StudiesOf(kTelomerase));
    const PoolResult plus = PoolStudies(StudiesOf({{110, 90, 90, 110},
                                                   {130, 70, 70, 130},
                                                   {150, 50, 50, 150},
                                                   {170, 30, 30, 170},
                                                   {184, 16, 16, 184}}));
    EXPECT_NEAR(minus.fit.rho, -1, 1e-6);
    EXPECT_NEAR(plus.fit.rho, 1, 1e-6);
}

TEST(PoolSvgEdges, NothingPooledGivesASmallDrawingThatSaysWhy) {
    // No studies, one study, and two studies each with zero cells: every one of these poolings
    // must fail with a message.
    for (const auto& studies : {std::vector<StudyCounts>{}, std::vector<StudyCounts>{{5, 1, 2, 9}},
                                std::vector<StudyCounts>{{5, 0, 2, 0}, {0, 3, 0, 8}}}) {
        const PoolResult r = PoolStudies(StudiesOf(studies));
        ASSERT_FALSE(r.ok);
        ASSERT_FALSE(r.error.empty());
        for (const std::string& svg : {PoolForestSvg(r), PoolSrocSvg(r)}) {
            ExpectFiniteAttributes(svg);
            EXPECT_NE(svg.find("<title id="), std::string::npos);
            // The message must follow "Nothing pooled: " in a text element, and no circle may be
            // drawn.
            EXPECT_NE(svg.find(">Nothing pooled: " + r.error + "</text>"), std::string::npos)
                << svg;
            EXPECT_EQ(svg.find("<circle"), std::string::npos);
        }
    }
}

}  // namespace
}  // namespace kelvara
