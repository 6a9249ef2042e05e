// The pooling's plots by a covariate read back from their SVG: each level's
// summary point and diamonds where the covariate's fit puts them, through
// the axes that the drawing labels; each study once, under its own level
// and in its level's mark; the levels told apart by mark and dashes; the
// continuous covariate's studies in the order of its value; and on awkward
// levels a well-formed drawing with only finite numbers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "kelvara/pool_covariate.h"
#include "kelvara/pool_svg.h"
#include "pool_svg_reading.h"

namespace kelvara {
namespace {

using namespace pool_svg_reading;  // NOLINT: the drawing's reader

// One study's covariate level and its four counts; the tests read a/(a + c) as its sensitivity and
// b/(b + d) as its false positive rate.
struct LevelledStudy {
    std::string level;
    double a, b, c, d;
};

// Three settings, their studies interleaved in the file.
const std::vector<LevelledStudy> kSettings = {
    {"clinic", 45, 12, 15, 88},     {"hospital", 51, 7, 9, 140},  {"screening", 12, 20, 18, 150},
    {"clinic", 30, 4, 10, 66},      {"hospital", 38, 20, 7, 35},  {"screening", 9, 14, 11, 120},
    {"clinic", 70, 30, 12, 120},    {"hospital", 60, 15, 25, 95}, {"screening", 15, 30, 25, 200},
    {"clinic", 22, 9, 18, 51},      {"hospital", 18, 2, 6, 44},   {"screening", 7, 9, 13, 90},
    {"screening", 10, 25, 10, 160},
};

// The two parallel lists PoolWithCovariate takes: the studies, and at the same index each study's
// covariate value as text.
struct Input {
    std::vector<PoolStudy> studies;
    std::vector<std::string> values;
};

// The row at index i becomes a study numbered i + 2 with the id "S" followed by i + 1, so
// kSettings' first row is S1 and its thirteenth S13; these are the ids the forest checks map back
// to rows.
Input InputOf(const std::vector<LevelledStudy>& rows) {
    Input in;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const LevelledStudy& r = rows[i];
        in.studies.push_back(
            {static_cast<int>(i) + 2, "S" + std::to_string(i + 1), r.a, r.b, r.c, r.d});
        in.values.push_back(r.level);
    }
    return in;
}

// Pools against the covariate named "setting" with leave-one-out turned off; separate is passed to
// CovariateOptions as it stands.
CovariateResult Pooled(const Input& in, PoolModel model, bool separate = false) {
    PoolOptions options;
    options.model = model;
    options.leaveOneOut = false;
    CovariateOptions covariate("setting");
    covariate.separate = separate;
    return PoolWithCovariate(in.studies, in.values, options, covariate);
}

// The centre of a mark: a circle's, or the mean of a polygon's corners.
std::pair<double, double> CentreOf(const Attributes& mark) {
    // A circle is placed by cx and cy; any other mark is read as a polygon, and mark.at throws if
    // it has no points attribute.
    if (mark.count("cx") != 0) {
        return {Get(mark, "cx"), Get(mark, "cy")};
    }
    const auto corners = PointsOf(mark.at("points"));
    double x = 0;
    double y = 0;
    // Each corner is divided by the count before it is added, so the sums are already the mean; a
    // square with corners (0,0), (10,0), (10,10), (0,10) gives (5,5).
    for (const auto& [cx, cy] : corners) {
        x += cx / static_cast<double>(corners.size());
        y += cy / static_cast<double>(corners.size());
    }
    return {x, y};
}

// A mark's shape apart from its place and size: "circle", or its corners
// about the centre over the farthest one, rounded to a tenth.
std::string ShapeOf(const Attributes& mark) {
    // A circle has the same shape whatever its radius, so all circles compare equal.
    if (mark.count("cx") != 0) {
        return "circle";
    }
    const auto [x, y] = CentreOf(mark);
    const auto corners = PointsOf(mark.at("points"));
    // far is the distance to the farthest corner; dividing by it removes the mark's size, and
    // rounding ten times the ratio absorbs small drawing errors.
    double far = 0;
    for (const auto& [cx, cy] : corners) {
        far = std::max(far, std::hypot(cx - x, cy - y));
    }
    std::string shape;
    // For the square above: centre (5,5), far = hypot(5,5) ≈ 7.07, and corner (0,0) gives
    // lround(10 × -5 / 7.07) = -7, so the string is "-7,-7 7,-7 7,7 -7,7 ". The corners keep their
    // drawn order, so the same polygon started at another corner gives a different string.
    for (const auto& [cx, cy] : corners) {
        shape += std::to_string(std::lround(10 * (cx - x) / far)) + "," +
                 std::to_string(std::lround(10 * (cy - y) / far)) + " ";
    }
    return shape;
}

// Every mark (circle or polygon) of the class.
std::vector<Attributes> MarksOf(const std::string& svg, const std::string& className) {
    // Circles come first, then polygons; WithClass matches the whole class value, so "study
    // level-1" does not pick up "study level-10".
    std::vector<Attributes> marks = WithClass(svg, "circle", className);
    for (const Attributes& p : WithClass(svg, "polygon", className)) {
        marks.push_back(p);
    }
    return marks;
}

// The two axes of ROC space, each giving the drawing's coordinate for a rate between 0 and 1.
struct RocScales {
    Scale x;  // 1 - specificity
    Scale y;  // sensitivity
};

// The scales of ROC space: x from the labels of its axis, y from the frame.
RocScales RocScalesOf(const std::string& svg) {
    // ScaleOfLabels also checks that the tick labels are evenly spaced.
    const Scale x = ScaleOfLabels(LabelsIn(svg, "ticks x"));
    const auto frames = WithClass(svg, "rect", "frame");
    // EXPECT rather than ASSERT, because an ASSERT cannot be used in a function that returns a
    // value. With no frame, the failure is recorded and y falls back to Scale's defaults of 0 and
    // 1.
    EXPECT_EQ(frames.size(), 1u);
    if (frames.empty()) {
        return {x, {}};
    }
    // The frame's left edge must sit where the x label "0" does, which ties both axes to the one
    // frame.
    EXPECT_NEAR(Get(frames[0], "x"), x.at0, 1e-9);
    // SVG's y grows downward, so rate 0 is at the frame's bottom (y + height) and rate 1 at its
    // top; a frame at y = 40 with height 300 maps sensitivity 0.5 to 190.
    return {x, {Get(frames[0], "y") + Get(frames[0], "height"), Get(frames[0], "y")}};
}

// One instance of the SROC suite: the test name's suffix, the model and the value given to
// CovariateOptions::separate.
struct ModelCase {
    const char* name;
    PoolModel model;
    bool separate;
};

class CovariateSroc : public testing::TestWithParam<ModelCase> {};

TEST_P(CovariateSroc, EachLevelHasItsSummaryRegionsAndStudiesInItsOwnStyle) {
    const ModelCase& c = GetParam();
    const Input in = InputOf(kSettings);
    const CovariateResult r = Pooled(in, c.model, c.separate);
    ASSERT_TRUE(r.ok) << r.error;
    // kSettings has three distinct levels: clinic with 4 studies, hospital with 4 and screening
    // with 5.
    ASSERT_EQ(r.levels.size(), 3u);
    const std::string svg = CovariateSrocSvg(r);
    ExpectWellFormedXml(svg);
    ExpectFiniteAttributes(svg);
    const RocScales s = RocScalesOf(svg);
    // The squared radius is the chi-squared quantile with 2 degrees of freedom, -2 ln(1 - level);
    // a level of 0.95 gives -2 ln 0.05 ≈ 5.99.
    const double radius2 = -2 * std::log(1 - r.pooling.level);
    std::set<std::string> shapes;
    std::set<std::string> dashes;
    // Classes are numbered by index into r.levels, so "summary level-1" belongs to r.levels[1].
    for (std::size_t l = 0; l < r.levels.size(); ++l) {
        const std::string level = "level-" + std::to_string(l);
        SCOPED_TRACE(r.levels[l].level);
        const auto summary = MarksOf(svg, "summary " + level);
        ASSERT_EQ(summary.size(), 1u);
        const auto [cx, cy] = CentreOf(summary[0]);
        const PooledSummary& want = r.levels[l].pooled.summary;
        // The summary point sits at (1 - specificity, sensitivity), so x is turned back into
        // specificity before it is compared.
        EXPECT_NEAR(1 - s.x.Value(cx), want.specificity.estimate, 1e-4);
        EXPECT_NEAR(s.y.Value(cy), want.sensitivity.estimate, 1e-4);
        shapes.insert(ShapeOf(summary[0]));

        // The confidence region on the level's own ellipse of Var mu.
        const BivariateFit& f = r.levels[l].pooled.fit;
        const auto region = WithClass(svg, "polygon", "confidence " + level);
        ASSERT_EQ(region.size(), 1u);
        // A region without stroke-dasharray counts as "solid", so one solid level and two dashed
        // ones still make three distinct styles.
        dashes.insert(region[0].count("stroke-dasharray") ? region[0].at("stroke-dasharray")
                                                          : "solid");
        // det and the quadratic form below apply the inverse of [[var1, cov12], [cov12, var2]] to
        // (d1, d2), written out for a 2×2 matrix.
        const double det = f.var1 * f.var2 - f.cov12 * f.cov12;
        for (const auto& [px, py] : PointsOf(region[0].at("points"))) {
            // d1 is the point's logit sensitivity less mu1; d2 uses -logit(FPR), which is
            // logit(specificity), less mu2.
            const double d1 = std::log(s.y.Value(py) / (1 - s.y.Value(py))) - f.mu1;
            const double fpr = s.x.Value(px);
            const double d2 = -std::log(fpr / (1 - fpr)) - f.mu2;
            const double q = (f.var2 * d1 * d1 - 2 * f.cov12 * d1 * d2 + f.var1 * d2 * d2) / det;
            // A point on the ellipse has q equal to radius2; the 2% allows for the rounding of
            // drawn coordinates.
            EXPECT_NEAR(q / radius2, 1, 0.02) << px << "," << py;
        }
        EXPECT_EQ(WithClass(svg, "polygon", "prediction " + level).size(), 1u);

        // Each of the level's studies at its own rates, in the level's mark.
        std::vector<std::pair<double, double>> rates;
        // Collects the expected rates of this level's studies from kSettings by level name, as
        // (false positive rate, sensitivity).
        for (const LevelledStudy& st : kSettings) {
            if (r.levels[l].level == st.level) {
                rates.emplace_back(st.b / (st.b + st.d), st.a / (st.a + st.c));
            }
        }
        const auto marks = MarksOf(svg, "study " + level);
        ASSERT_EQ(marks.size(), rates.size());
        for (const Attributes& m : marks) {
            // Every study mark must have the same shape as its level's summary mark, which is how
            // the levels are told apart.
            EXPECT_EQ(ShapeOf(m), ShapeOf(summary[0]));
            const auto [mx, my] = CentreOf(m);
            // Exactly one expected rate may lie within 0.006 units of each mark. Since the mark
            // count equals the rate count, this pairs marks with studies one to one. Two studies
            // with equal rates would both match and fail the count.
            EXPECT_EQ(std::count_if(rates.begin(), rates.end(),
                                    [&](const auto& rate) {
                                        return std::fabs(s.x.Place(rate.first) - mx) < 0.006 &&
                                               std::fabs(s.y.Place(rate.second) - my) < 0.006;
                                    }),
                      1)
                << mx << "," << my;
        }
        // The key names each level with its study count, e.g. ">clinic (4)<" for the four clinic
        // studies.
        EXPECT_NE(svg.find(">" + r.levels[l].level + " (" + std::to_string(rates.size()) + ")<"),
                  std::string::npos);
    }
    // Three levels must give three distinct mark shapes and three distinct stroke styles.
    EXPECT_EQ(shapes.size(), 3u);
    EXPECT_EQ(dashes.size(), 3u);
    // Drawing the same result again must give identical bytes.
    EXPECT_EQ(CovariateSrocSvg(r), svg);
}

// The param name becomes the test's suffix, such as glmm_separate; gtest accepts only letters,
// digits and underscores there.
INSTANTIATE_TEST_SUITE_P(Models, CovariateSroc,
                         testing::Values(ModelCase{"glmm", PoolModel::Glmm, false},
                                         ModelCase{"reitsma", PoolModel::Reitsma, false},
                                         ModelCase{"glmm_separate", PoolModel::Glmm, true}),
                         [](const testing::TestParamInfo<ModelCase>& info) {
                             return std::string(info.param.name);
                         });

// A piece of the forest plot in the order drawn: a level's heading, a study's
// row or a level's summary row, with its texts and y.
struct Piece {
    std::string kind;  // "level", "study", "summary level-N"
    std::vector<Label> texts;
    // The element's source from its opening <g up to the first "</g>" after it; the diamond
    // searches run on this text.
    std::string inside;
};

std::vector<Piece> PiecesOf(const std::string& svg) {
    // Only groups whose class is exactly "level", "study" or "summary level-" followed by a number
    // become pieces.
    static const std::regex group(R"re(<g class="(level|study|summary level-[0-9]+)")re");
    // A text element is picked up only if x and y are its first attributes, in that order.
    static const std::regex text(R"re(<text x="([-0-9.]+)" y="([-0-9.]+)"[^>]*>([^<]*)</text>)re");
    std::vector<Piece> pieces;
    for (std::sregex_iterator it(svg.begin(), svg.end(), group), end; it != end; ++it) {
        const auto at = static_cast<std::size_t>(it->position());
        // The piece ends at the first "</g>" after its start, so a group nested inside would cut
        // it short.
        Piece p{(*it)[1], {}, svg.substr(at, svg.find("</g>", at) - at)};
        // Compared against the outer loop's end, a default sregex_iterator, which serves as the
        // end of any sequence.
        for (std::sregex_iterator t(p.inside.begin(), p.inside.end(), text); t != end; ++t) {
            p.texts.push_back({std::stod((*t)[1]), std::stod((*t)[2]), (*t)[3]});
        }
        pieces.push_back(p);
    }
    return pieces;
}

// The diamond of a summary row: its corners on the panel's scale, as
// (estimate, lower, upper), and its y.
void ExpectDiamond(const Piece& summary, const std::string& id, const Scale& scale,
                   const PoolEstimate& want) {
    // Searches only this summary row, so each level's diamonds are checked in their own row.
    const auto diamond = WithClass(summary.inside, "polygon", "pooled " + id);
    ASSERT_EQ(diamond.size(), 1u) << id;
    const auto corners = PointsOf(diamond[0].at("points"));
    ASSERT_EQ(corners.size(), 4u);
    // Corners run left, top, right, bottom: top and bottom at the estimate, left at the lower
    // bound, right at the upper.
    EXPECT_NEAR(scale.Value(corners[1].first), want.estimate, 1e-4) << id;
    EXPECT_NEAR(scale.Value(corners[3].first), want.estimate, 1e-4) << id;
    EXPECT_NEAR(scale.Value(corners[0].first), want.lower, 1e-4) << id;
    EXPECT_NEAR(scale.Value(corners[2].first), want.upper, 1e-4) << id;
    // The diamond's middle sits 4 units above the y of the row's first text, the same offset the
    // study squares use in the plain forest.
    EXPECT_NEAR(corners[0].second, summary.texts.at(0).y - 4, 0.01) << id;
}

TEST(CovariateForest, StudiesUnderTheirLevelEachLevelWithItsDiamonds) {
    const Input in = InputOf(kSettings);
    const CovariateResult r = Pooled(in, PoolModel::Glmm);
    ASSERT_TRUE(r.ok) << r.error;
    const std::string svg = CovariateForestSvg(r);
    ExpectWellFormedXml(svg);
    ExpectFiniteAttributes(svg);
    // Each panel has its own labelled axis, sensitivity's in "ticks se" and specificity's in
    // "ticks sp".
    const Scale se = ScaleOfLabels(LabelsIn(svg, "ticks se"));
    const Scale sp = ScaleOfLabels(LabelsIn(svg, "ticks sp"));

    // Walk the pieces: a heading opens a level, its studies follow, its
    // summary row closes it.
    std::map<std::string, std::string> levelOfStudy;
    // current names the open level and is empty between a summary row and the next heading;
    // levelsSeen counts the closed levels and indexes r.levels.
    std::string current;
    std::size_t levelsSeen = 0;
    double lastY = 0;
    for (const Piece& p : PiecesOf(svg)) {
        ASSERT_FALSE(p.texts.empty());
        EXPECT_GT(p.texts[0].y, lastY);  // drawn top to bottom
        lastY = p.texts[0].y;
        if (p.kind == "level") {
            ASSERT_TRUE(current.empty()) << "a level opened inside " << current;
            ASSERT_LT(levelsSeen, r.levels.size());
            // Headings must come in the order of r.levels, because the n-th heading is named from
            // r.levels[n].
            current = r.levels[levelsSeen].level;
            const auto count =
                std::count_if(kSettings.begin(), kSettings.end(),
                              [&](const LevelledStudy& s) { return current == s.level; });
            // The heading is the level with its count, e.g. "screening (5 studies)".
            EXPECT_EQ(p.texts[0].text, current + " (" + std::to_string(count) + " studies)");
        } else if (p.kind == "study") {
            ASSERT_FALSE(current.empty()) << p.texts[0].text << " outside a level";
            // An id seen twice would mean a study drawn in two places.
            EXPECT_EQ(levelOfStudy.count(p.texts[0].text), 0u) << p.texts[0].text << " twice";
            levelOfStudy[p.texts[0].text] = current;
        } else {
            // Any other piece must be the summary of the open level; once levels 0 and 1 are
            // closed it must be "summary level-2".
            ASSERT_EQ(p.kind, "summary level-" + std::to_string(levelsSeen));
            const PooledSummary& want = r.levels[levelsSeen].pooled.summary;
            ExpectDiamond(p, "se", se, want.sensitivity);
            ExpectDiamond(p, "sp", sp, want.specificity);
            current.clear();
            ++levelsSeen;
        }
    }
    EXPECT_EQ(levelsSeen, r.levels.size());
    // All 13 ids must appear, each under the level its kSettings row gives; S3, the third row,
    // must sit under screening.
    ASSERT_EQ(levelOfStudy.size(), kSettings.size());
    for (std::size_t i = 0; i < kSettings.size(); ++i) {
        EXPECT_EQ(levelOfStudy["S" + std::to_string(i + 1)], kSettings[i].level) << i;
    }
    EXPECT_EQ(CovariateForestSvg(r), svg);
}

// A continuous covariate: the studies' prevalence, as written in the file.
Input ByPrevalence() {
    // The same studies as kSettings, with the setting replaced by each study's prevalence written
    // to three decimals.
    Input in = InputOf(kSettings);
    for (std::size_t i = 0; i < in.studies.size(); ++i) {
        const PoolStudy& s = in.studies[i];
        // Prevalence is (a + c) over the total, in thousandths: the first row has 45 + 15 = 60 of
        // 160, which gives 375.
        in.values[i] = std::to_string(std::lround(1000 * (s.a + s.c) / (s.a + s.b + s.c + s.d)));
        // Pads to three digits after "0.", so 375 gives "0.375" and 42 would give "0.042".
        in.values[i] = "0." + std::string(3 - std::min<std::size_t>(3, in.values[i].size()), '0') +
                       in.values[i];
    }
    return in;
}

TEST(CovariateForest, AContinuousCovariateOrdersTheStudiesAndShowsItsValue) {
    const Input in = ByPrevalence();
    // For these numeric values the result must report the covariate as continuous.
    const CovariateResult r = Pooled(in, PoolModel::Reitsma);
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(r.kind, CovariateKind::Continuous);
    const std::string svg = CovariateForestSvg(r);
    ExpectWellFormedXml(svg);
    const Scale se = ScaleOfLabels(LabelsIn(svg, "ticks se"));
    const Scale sp = ScaleOfLabels(LabelsIn(svg, "ticks sp"));
    std::vector<std::pair<double, std::string>> shown;
    std::vector<double> summaryValues;
    for (const Piece& p : PiecesOf(svg)) {
        if (p.kind == "study") {
            // The id, then the covariate's value as written.
            ASSERT_GE(p.texts.size(), 2u);
            // The id "S7" gives index 6, the study's position in in.values.
            const std::size_t i = std::stoul(p.texts[0].text.substr(1)) - 1;
            EXPECT_EQ(p.texts[1].text, in.values.at(i));
            // Pairs the shown value, read as a number, with the id, so the order can be checked by
            // value.
            shown.emplace_back(std::stod(p.texts[1].text), p.texts[0].text);
            continue;
        }
        // In the continuous plot every piece that is not a study must be a summary row, so a level
        // heading fails here.
        ASSERT_TRUE(p.kind.starts_with("summary level-")) << p.kind;
        // Skips the 14 characters of "summary level-", so "summary level-2" gives 2.
        const std::size_t l = std::stoul(p.kind.substr(14));
        ASSERT_LT(l, r.levels.size());
        // Each summary row names its level, e.g. "At the lowest".
        EXPECT_EQ(p.texts[0].text, "At the " + r.levels[l].level);
        summaryValues.push_back(r.levels[l].value);
        ExpectDiamond(p, "se", se, r.levels[l].pooled.summary.sensitivity);
        ExpectDiamond(p, "sp", sp, r.levels[l].pooled.summary.specificity);
    }
    ASSERT_EQ(shown.size(), in.studies.size());
    // Studies must be drawn in non-decreasing order of value; studies with equal values may come
    // in either order.
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end(),
                               [](const auto& a, const auto& b) { return a.first < b.first; }));
    // Three summary rows, at values in ascending order.
    EXPECT_EQ(summaryValues.size(), 3u);
    EXPECT_TRUE(std::is_sorted(summaryValues.begin(), summaryValues.end()));
}

TEST(CovariateSrocContinuous, SummaryPointsAtTheValuesAndThePathBetweenThem) {
    const CovariateResult r = Pooled(ByPrevalence(), PoolModel::Glmm);
    ASSERT_TRUE(r.ok) << r.error;
    const std::string svg = CovariateSrocSvg(r);
    ExpectWellFormedXml(svg);
    ExpectFiniteAttributes(svg);
    const RocScales s = RocScalesOf(svg);
    std::map<std::string, std::pair<double, double>> at;
    for (std::size_t l = 0; l < r.levels.size(); ++l) {
        // Level names become keys here; the path check below looks up "lowest" and "highest".
        const auto summary = MarksOf(svg, "summary level-" + std::to_string(l));
        ASSERT_EQ(summary.size(), 1u);
        at[r.levels[l].level] = CentreOf(summary[0]);
        const PooledSummary& want = r.levels[l].pooled.summary;
        EXPECT_NEAR(1 - s.x.Value(at[r.levels[l].level].first), want.specificity.estimate, 1e-4);
        EXPECT_NEAR(s.y.Value(at[r.levels[l].level].second), want.sensitivity.estimate, 1e-4);
    }
    // In this plot the study circles carry the plain class "study" rather than a per-level class,
    // and all 13 must be drawn.
    EXPECT_EQ(WithClass(svg, "circle", "study").size(), kSettings.size());
    const auto path = WithClass(svg, "polyline", "path");
    ASSERT_EQ(path.size(), 1u);
    const auto points = PointsOf(path[0].at("points"));
    ASSERT_GE(points.size(), 2u);
    // The path must start at the summary point of the lowest value and end at that of the highest,
    // within 0.01 units.
    EXPECT_NEAR(points.front().first, at["lowest"].first, 0.01);
    EXPECT_NEAR(points.front().second, at["lowest"].second, 0.01);
    EXPECT_NEAR(points.back().first, at["highest"].first, 0.01);
    EXPECT_NEAR(points.back().second, at["highest"].second, 0.01);
}

// Awkward levels: both drawings whole, well-formed, finite and the same
// twice, with a summary mark and a diamond pair for each level.
struct LevelEdge {
    // One awkward data set: its name, its rows in InputOf's form, and the separate flag.
    const char* name;
    std::vector<LevelledStudy> rows;
    bool separate;
};

std::vector<LevelledStudy> FiftyLevels() {
    std::vector<LevelledStudy> rows;
    // Makes 100 rows over 50 levels, L0 to L49, two rows each (i and i + 50). i = 0 gives L0 with
    // 20, 3, 4, 40, and i = 50 gives L0 with 40, 8, 12, 44. No count is below 3.
    for (int i = 0; i < 100; ++i) {
        rows.push_back({"L" + std::to_string(i % 50), static_cast<double>(20 + (i * 7) % 30),
                        static_cast<double>(3 + i % 9), static_cast<double>(4 + (i * 5) % 11),
                        static_cast<double>(40 + i % 23)});
    }
    return rows;
}

class CovariateSvgEdges : public testing::TestWithParam<LevelEdge> {};

TEST_P(CovariateSvgEdges, DrawingsAreWholeFiniteAndRepeatable) {
    const LevelEdge& c = GetParam();
    // Each data set is drawn from both models.
    for (const PoolModel model : {PoolModel::Glmm, PoolModel::Reitsma}) {
        SCOPED_TRACE(model == PoolModel::Glmm ? "glmm" : "reitsma");
        const CovariateResult r = Pooled(InputOf(c.rows), model, c.separate);
        ASSERT_TRUE(r.ok) << r.error;
        const std::string forest = CovariateForestSvg(r);
        const std::string sroc = CovariateSrocSvg(r);
        // Takes pointers so both strings go through one loop without being copied.
        for (const std::string* svg : {&forest, &sroc}) {
            ExpectWellFormedXml(*svg);
            ExpectFiniteAttributes(*svg);
        }
        EXPECT_EQ(CovariateForestSvg(r), forest);
        EXPECT_EQ(CovariateSrocSvg(r), sroc);
        const auto pieces = PiecesOf(forest);
        // The forest must have one study row per input row, whatever the levels.
        EXPECT_EQ(std::count_if(pieces.begin(), pieces.end(),
                                [](const Piece& p) { return p.kind == "study"; }),
                  static_cast<long>(c.rows.size()));
        for (std::size_t l = 0; l < r.levels.size(); ++l) {
            const std::string level = "level-" + std::to_string(l);
            EXPECT_EQ(MarksOf(sroc, "summary " + level).size(), 1u) << level;
            // Each level's SROC study marks must number as many as the studies the result lists
            // for that level.
            EXPECT_EQ(MarksOf(sroc, "study " + level).size(), r.levels[l].studies.size());
        }
    }
}

// a_level_with_one_study puts a single row under b. The specificity cases give every b row a zero
// second count, so d/(b + d) is 1 throughout b. one_level has three studies in a single level.
INSTANTIATE_TEST_SUITE_P(
    Levels, CovariateSvgEdges,
    testing::Values(LevelEdge{"a_level_with_one_study",
                              {{"a", 45, 12, 15, 88},
                               {"b", 30, 4, 10, 66},
                               {"a", 70, 30, 12, 120},
                               {"a", 22, 9, 18, 51},
                               {"a", 51, 7, 9, 140}},
                              false},
                    LevelEdge{"every_specificity_1_in_a_level",
                              {{"a", 45, 12, 15, 88},
                               {"b", 30, 0, 10, 66},
                               {"a", 70, 30, 12, 120},
                               {"b", 22, 0, 18, 51},
                               {"a", 51, 7, 9, 140},
                               {"b", 38, 0, 7, 35}},
                              false},
                    LevelEdge{"every_specificity_1_separate",
                              {{"a", 45, 12, 15, 88},
                               {"b", 30, 0, 10, 66},
                               {"a", 70, 30, 12, 120},
                               {"b", 22, 0, 18, 51},
                               {"a", 51, 7, 9, 140},
                               {"b", 38, 0, 7, 35}},
                              true},
                    LevelEdge{"one_level",
                              {{"a", 45, 12, 15, 88}, {"a", 30, 4, 10, 66}, {"a", 22, 9, 18, 51}},
                              false}),
    [](const testing::TestParamInfo<LevelEdge>& info) { return std::string(info.param.name); });

TEST(CovariateSvgEdges, ManyLevelsAreCountedInTheKey) {
    const CovariateResult r = Pooled(InputOf(FiftyLevels()), PoolModel::Reitsma);
    ASSERT_TRUE(r.ok) << r.error;
    const std::string sroc = CovariateSrocSvg(r);
    const std::string forest = CovariateForestSvg(r);
    for (const std::string* svg : {&forest, &sroc}) {
        ExpectWellFormedXml(*svg);
        ExpectFiniteAttributes(*svg);
    }
    for (std::size_t l = 0; l < r.levels.size(); ++l) {
        EXPECT_EQ(MarksOf(sroc, "summary level-" + std::to_string(l)).size(), 1u) << l;
        EXPECT_EQ(WithClass(forest, "polygon", "pooled se").size(), r.levels.size());
    }
    // A key label that begins with "L" names a level; one that begins "and " gives, in its leading
    // digits, how many levels go unnamed.
    const auto key = LabelsIn(sroc, "key");
    ASSERT_FALSE(key.empty());
    std::size_t named = 0;
    std::size_t more = 0;
    for (const Label& l : key) {
        named += l.text.starts_with("L") ? 1 : 0;
        if (l.text.starts_with("and ")) {
            // stoul reads the digits after "and " and stops at the first non-digit.
            more = std::stoul(l.text.substr(4));
        }
        // Every key label must lie above the drawing's bottom, kPoolSrocHeight.
        EXPECT_LT(l.y, kPoolSrocHeight);
    }
    EXPECT_GT(named, 5u);
    // Named and counted levels together must account for all 50, and more than five must be named.
    EXPECT_EQ(named + more, 50u);
}

TEST(CovariateSvgEdges, AFailedResultGivesASmallDrawingThatSaysWhy) {
    Input in = InputOf(kSettings);
    std::fill(in.values.begin(), in.values.end(), "3");  // constant: nothing to regress on
    const CovariateResult r = Pooled(in, PoolModel::Glmm);
    // With no variation to regress on the pooling must fail, yet each drawing must still be well
    // formed and give the reason.
    ASSERT_FALSE(r.ok);
    for (const std::string& svg : {CovariateForestSvg(r), CovariateSrocSvg(r)}) {
        ExpectWellFormedXml(svg);
        std::string escaped;
        // Builds the expected text with each double quote as &quot;, the form searched for in the
        // drawing.
        for (const char ch : r.error) {
            escaped += ch == '"' ? std::string("&quot;") : std::string(1, ch);
        }
        EXPECT_NE(svg.find(">Nothing pooled: " + escaped + "</text>"), std::string::npos) << svg;
    }
}

}  // namespace
}  // namespace kelvara
