// The web page's Fagan nomogram: its lines against the nomogram's defining
// property, computed here from the cells (a line from p on the left scale
// through LR meets the right scale at q, logit q = logit p + ln LR), read
// back from the SVG's own scales; its labels' texts; and that nothing that
// cannot be drawn reaches the drawing.
#include "kelvara/nomogram_svg.h"

#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <string>

#include "bayes.h"
#include "kelvara/contingency_table.h"
#include "kelvara/nomogram_content.h"
#include "kelvara/statistics.h"

namespace kelvara {
namespace {

// Reads the four cell texts into a table, computes its statistics and then the post-test result at
// `pretest`; every drawing and text below is made from this result.
PostTest PostTestOf(const char* a, const char* b, const char* c, const char* d, double pretest) {
    const ContingencyTable table = BuildTable(a, b, c, d);
    return ComputePostTest(table, ComputeStatistics(table), pretest);
}

// Log odds of p, for 0 < p < 1: 0.5 gives 0 and 0.999 gives ln 999, about 6.907.
double LogitOf(double p) {
    return std::log(p / (1 - p));
}

// A default-constructed Segment has found false, which is how both readers below report that
// nothing matched.
struct Segment {
    bool found = false;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

// The first <line> after `marker` in the drawing.
Segment LineAfter(const std::string& svg, const std::string& marker) {
    const std::size_t at = svg.find(marker);
    if (at == std::string::npos) {
        return {};
    }
    // The numbers may hold only digits, a minus sign and a point, and the attributes must come in
    // the order x1, y1, x2, y2; a line written any other way is not found.
    static const std::regex line(R"re(<line x1="([-0-9.]+)" y1="([-0-9.]+)" x2="([-0-9.]+)" y2="([-0-9.]+)")re");
    std::smatch match;
    const std::string rest = svg.substr(at);
    if (!std::regex_search(rest, match, line)) {
        return {};
    }
    return {true, std::stod(match[1]), std::stod(match[2]), std::stod(match[3]),
            std::stod(match[4])};
}

// The result line of one side: <line ... class="result positive" ...>.
Segment ResultLine(const std::string& svg, const std::string& side) {
    // Group 5 is the word after "result " in the class, and the loop returns the first line whose
    // word equals `side` exactly.
    static const std::regex line(R"re(<line x1="([-0-9.]+)" y1="([-0-9.]+)" x2="([-0-9.]+)" y2="([-0-9.]+)" class="result (\w+)")re");
    for (std::sregex_iterator it(svg.begin(), svg.end(), line), end; it != end; ++it) {
        if ((*it)[5] == side) {
            return {true, std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]),
                    std::stod((*it)[4])};
        }
    }
    return {};
}

std::size_t Count(const std::string& text, const std::string& piece) {
    std::size_t count = 0;
    // Each search starts one past the last hit, so overlapping hits all count: "aa" occurs twice
    // in "aaa".
    for (std::size_t at = text.find(piece); at != std::string::npos;
         at = text.find(piece, at + 1)) {
        ++count;
    }
    return count;
}

// The expected crossing is worked out from the cells alone. For 45, 15, 20, 30: sensitivity 45/65
// = 0.692 and specificity 30/45 = 0.667, so LR+ = 2.08 and LR- = 0.462; at pretest 0.5 the
// positive line should meet the right scale near 0.675.
TEST(NomogramSvg, LinesMeetThePostTestScaleAtTheBayesProbability) {
    struct Case {
        const char *a, *b, *c, *d;
        double pretest;
    };
    const Case cases[] = {{"45", "15", "20", "30", 0.5},
                          {"45", "15", "20", "30", 0.12},
                          {"90", "10", "5", "95", 0.02},
                          {"3", "40", "7", "60", 0.7}};
    for (const Case& c : cases) {
        const std::string svg = NomogramSvg(PostTestOf(c.a, c.b, c.c, c.d, c.pretest));
        const std::string what = std::string(c.a) + " " + c.b + " " + c.c + " " + c.d;
        // The scales' axes run from their first mark to their last, 0.1% to
        // 99.9%: downwards on the left, upwards on the right.
        const Segment left = LineAfter(svg, "class=\"scale pretest\"");
        const Segment right = LineAfter(svg, "class=\"scale posttest\"");
        ASSERT_TRUE(left.found && right.found) << what;
        // The axis spans logit 0.001 to logit 0.999, about -6.907 to 6.907, and leftY and rightY
        // place a probability at its logit's fraction of that span, so 0.5 lands at each axis's
        // midpoint.
        const double span = LogitOf(0.999) - LogitOf(0.001);
        const auto leftY = [&](double p) {
            return left.y1 + (left.y2 - left.y1) * (LogitOf(p) - LogitOf(0.001)) / span;
        };
        const auto rightY = [&](double q) {
            return right.y1 + (right.y2 - right.y1) * (LogitOf(q) - LogitOf(0.001)) / span;
        };
        const double sens = std::stod(c.a) / (std::stod(c.a) + std::stod(c.c));
        const double spec = std::stod(c.d) / (std::stod(c.b) + std::stod(c.d));
        const std::pair<std::string, double> sides[] = {{"positive", sens / (1 - spec)},
                                                        {"negative", (1 - sens) / spec}};
        for (const auto& [side, ratio] : sides) {
            // q comes from reference::WithRatio using the ratio computed here, not from the
            // PostTest that the drawing was made from.
            const double q = reference::WithRatio(c.pretest, ratio);
            const Segment line = ResultLine(svg, side);
            ASSERT_TRUE(line.found) << what << " " << side;
            // Coordinates are written to two decimals.
            EXPECT_NEAR(line.x1, left.x1, 0.006) << what << " " << side;
            EXPECT_NEAR(line.y1, leftY(c.pretest), 0.02) << what << " " << side;
            EXPECT_NEAR(line.x2, right.x1, 0.006) << what << " " << side;
            EXPECT_NEAR(line.y2, rightY(q), 0.02) << what << " " << side;
        }
    }
}

TEST(NomogramSvg, ResultsWithoutALineOrABandLeaveThemOut) {
    // c = 0: LR- is 0, no negative line; its limits are not defined either.
    const std::string zero = NomogramSvg(PostTestOf("45", "15", "0", "30", 0.3));
    EXPECT_TRUE(ResultLine(zero, "positive").found);
    EXPECT_FALSE(ResultLine(zero, "negative").found);
    EXPECT_EQ(Count(zero, "class=\"band negative\""), 0u);
    EXPECT_NE(zero.find("Negative, LR 0: no line, the likelihood ratio is 0"), std::string::npos);
    EXPECT_EQ(NomogramNotes(NomogramContentOf(PostTestOf("45", "15", "0", "30", 0.3))),
              "No line for a negative result: the likelihood ratio is 0.");
    // b = 0: LR+ is infinite.
    const PostTest infinite = PostTestOf("45", "0", "20", "30", 0.3);
    // With b = 0 the specificity is 1, so LR+ = sens / 0 is infinite and the positive line is left
    // out.
    EXPECT_FALSE(ResultLine(NomogramSvg(infinite), "positive").found);
    EXPECT_EQ(NomogramNotes(NomogramContentOf(infinite)),
              "No line for a positive result: the likelihood ratio is infinite.");
}

TEST(NomogramSvg, EveryNumberIsFiniteAndEveryElementClosed) {
    const char* tables[][4] = {{"45", "15", "20", "30"}, {"45", "0", "20", "30"},
                               {"45", "15", "0", "30"},  {"0", "15", "20", "30"},
                               {"1", "999999", "0", "1"}, {"999999", "1", "1", "999999"}};
    for (const auto& t : tables) {
        // Zeros in a, b or c, counts up to 999999, and pretests within 1e-12 of 0 and 1, where the
        // logit reaches about ±27.6, give 30 drawings to check.
        for (const double pretest : {1e-12, 0.0005, 0.5, 0.9995, 1 - 1e-12}) {
            const std::string svg = NomogramSvg(PostTestOf(t[0], t[1], t[2], t[3], pretest));
            const std::string what = std::string(t[0]) + " " + t[1] + " " + t[2] + " " + t[3] +
                                     " at " + std::to_string(pretest);
            // No attribute holds "nan" or "inf" (the title may say "infinite").
            static const std::regex notFinite(R"re(="[^"]*(nan|inf))re");
            EXPECT_FALSE(std::regex_search(svg, notFinite)) << what;
            EXPECT_EQ(svg.rfind("<svg ", 0), 0u) << what;
            EXPECT_TRUE(svg.ends_with("</svg>")) << what;
            // Tags are balanced by count only; "<g" cannot match "</g>" because the slash comes
            // before the g.
            EXPECT_EQ(Count(svg, "<g"), Count(svg, "</g>")) << what;
            EXPECT_EQ(Count(svg, "<text"), Count(svg, "</text>")) << what;
        }
    }
}

TEST(NomogramTexts, PercentAndRatioLabels) {
    // The number of decimals depends on the value: 22.1% has one, 0.35% has two, and 99.950% and
    // 0.012% have three.
    const std::pair<double, const char*> percents[] = {
        {0.221, "22.1%"}, {0.5, "50.0%"},      {0.0035, "0.35%"}, {0.9995, "99.950%"},
        {0.995, "99.50%"}, {0.0005, "0.05%"}, {0.000123, "0.012%"}, {1.0, "100.00%"}};
    for (const auto& [p, text] : percents) {
        EXPECT_EQ(NomogramPercentText(p), text) << p;
    }
    // 45/65 divided by 15/45 is 0.692 / 0.333 = 2.077, written as 2.08; in these cases each ratio
    // has three significant digits, and 1000 is written in exponent form.
    EXPECT_EQ(NomogramRatioText(45.0 / 65 / (15.0 / 45)), "2.08");
    EXPECT_EQ(NomogramRatioText(0.46153846), "0.462");
    EXPECT_EQ(NomogramRatioText(1000), "1e+03");
    NomogramLine line;
    line.ratio = 2.0769;
    line.probability = 0.675;
    line.lower = 0.5713;
    line.upper = 0.764;
    line.band = true;
    EXPECT_EQ(NomogramResultHead("Positive", line), "Positive, LR 2.08:");
    // The limits follow the percent in brackets, joined by an en dash, and only while band is
    // true.
    EXPECT_EQ(NomogramResultValue(line), "67.5% (57.1%\u201376.4%)");
    line.band = false;
    EXPECT_EQ(NomogramResultValue(line), "67.5%");
    EXPECT_EQ(NomogramKeyText("Negative"), "negative result (band: limits of the LR)");
}

}  // namespace
}  // namespace kelvara
