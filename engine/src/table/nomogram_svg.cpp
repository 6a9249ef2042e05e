/*
 * Writes the Fagan nomogram as one SVG string. NomogramSvg derives the content and the geometry,
 * then appends in painting order: the spoken title, a clip path and hatch patterns in defs, a
 * white background, the bands, the scale titles and scales, the result lines, the pre-test dot,
 * the result labels and the key. Later elements paint over earlier ones, so bands lie beneath
 * scales and lines. Side bundles each result's line with its name, id, colour, hatch and dash, so
 * Band, Line, the labels and the key style positive and negative alike. The ids "kelvara-plot" and
 * "kelvara-hatch-" plus a side's id, defined in defs, are what the bands, lines and key refer to.
 */
#include "kelvara/nomogram_svg.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <utility>
#include <vector>

#include "kelvara/nomogram_content.h"
#include "kelvara/nomogram_geometry.h"
#include "kelvara/svg_writer.h"

namespace kelvara {

namespace {

constexpr double kLine = 15;           // height of a line of text
constexpr double kTick = 5;            // length of a scale's marks
constexpr double kLineWidth = 2;       // the results' lines
constexpr double kBandOpacity = 0.19;  // the tint under a band's hatching

constexpr std::string_view kPositiveColour = "#b2182b";
constexpr std::string_view kNegativeColour = "#2166ac";
// Half way to white, for the hatching.
constexpr std::string_view kPositiveHatch = "#d88b95";
constexpr std::string_view kNegativeHatch = "#90b2d5";

// The width comes from the longest label's character count, passed to SvgTextWidth.
double WidestLabel(const std::vector<NomogramTick>& ticks) {
    std::size_t widest = 0;
    for (const NomogramTick& tick : ticks) {
        widest = std::max(widest, tick.label.size());
    }
    return SvgTextWidth(widest);
}

// A scale: its line, its marks on one side, and the labels of as many marks
// as fit without overlapping, the major marks' first.
void Scale(std::string& out, std::string_view name, double x,
           const std::vector<NomogramTick>& ticks, double (NomogramGeometry::*place)(double) const,
           const NomogramGeometry& g, bool marksLeft) {
    out += "<g class=\"scale ";
    out += name;
    out += "\"><g stroke=\"black\" stroke-width=\"1\">";
    // The axis runs from the first mark's position to the last's, so it spans exactly the tick
    // table's range.
    AppendSvgLine(out, x, (g.*place)(ticks.front().value), x, (g.*place)(ticks.back().value), "");
    // The marks, one path.
    const double side = marksLeft ? -1 : 1;
    std::vector<double> positions;
    out += "<path d=\"";
    for (const NomogramTick& tick : ticks) {
        positions.push_back((g.*place)(tick.value));
        // positions is filled in tick order, which is the index pairing MarksToLabel relies on.
        AppendSvgMoveStep(out, x, positions.back(), 'h', side * kTick);
    }
    out += "\"/></g>";
    for (const std::size_t i : MarksToLabel(ticks, positions, kLine)) {
        // Labels start 2 units beyond the tip of a mark.
        const double gap = kTick + 2;
        AppendSvgText(out, x + side * gap, positions[i], marksLeft ? "end" : "start",
                      ticks[i].label, " dominant-baseline=\"central\"");
    }
    out += "</g>";
}

void Title(std::string& out, double x, const std::string_view (&lines)[2],
           std::string_view anchor = "middle") {
    // A "start" title begins at x = 2. Centring it on the pre-test scale, which sits only a
    // label's width from the left edge, would push its text past the edge. The two lines sit at y
    // = 19.5 and 34.5.
    const double at = anchor == "start" ? 2 : x;
    AppendSvgText(out, at, 1.5 * kLine - 3, anchor, lines[0]);
    AppendSvgText(out, at, 2.5 * kLine - 3, anchor, lines[1]);
}

struct Side {
    // A reference into the NomogramContent, so a Side must not outlive the content it was built
    // from.
    const NomogramLine& line;
    std::string_view name;  // "Positive"
    std::string_view id;    // "positive"
    std::string_view colour;
    std::string_view hatch;
    std::string_view dash;  // stroke-dasharray, or ""
};

// The dash attribute is added only when dash is non-empty, so the positive line is solid and the
// negative one uses "8 4".
std::string StrokeOf(const Side& side) {
    std::string attributes = " stroke=\"";
    attributes += side.colour;
    attributes += "\" stroke-width=\"" + SvgNumber(kLineWidth) + "\"";
    if (!side.dash.empty()) {
        attributes += " stroke-dasharray=\"";
        attributes += side.dash;
        attributes += '"';
    }
    return attributes;
}

// A triangle from the pre-test point to the post-test points at the ratio's two limits. It is
// painted twice, first as a translucent tint, then with the side's hatch pattern over it.
void Band(std::string& out, const NomogramGeometry& g, double pretest, const Side& side) {
    if (!side.line.drawn || !side.line.band) {
        return;
    }
    const NomogramPoint from = g.PreTestPoint(pretest);
    const NomogramPoint low = g.PostTestPoint(pretest, side.line.ratioLower);
    const NomogramPoint high = g.PostTestPoint(pretest, side.line.ratioUpper);
    const std::string points = SvgNumber(from.x) + "," + SvgNumber(from.y) + " " +
                               SvgNumber(low.x) + "," + SvgNumber(low.y) + " " + SvgNumber(high.x) +
                               "," + SvgNumber(high.y);
    out += "<g class=\"band ";
    out += side.id;
    // Clipped to the plot rectangle, so limits beyond the scales' ends do not spill outside the
    // post-test scale.
    out += "\" clip-path=\"url(#kelvara-plot)\" stroke=\"none\">";
    out += "<polygon points=\"" + points + "\" fill=\"";
    out += side.colour;
    out += "\" fill-opacity=\"" + SvgNumber(kBandOpacity) + "\"/>";
    out += "<polygon points=\"" + points + "\" fill=\"url(#kelvara-hatch-";
    out += side.id;
    out += ")\"/></g>";
}

void Line(std::string& out, const NomogramGeometry& g, double pretest, const Side& side) {
    if (!side.line.drawn) {
        return;
    }
    const NomogramPoint from = g.PreTestPoint(pretest);
    const NomogramPoint to = g.PostTestPoint(pretest, side.line.ratio);
    std::string attributes = " class=\"result ";
    attributes += side.id;
    attributes += "\" clip-path=\"url(#kelvara-plot)\"" + StrokeOf(side);
    AppendSvgLine(out, from.x, from.y, to.x, to.y, attributes);
}

}  // namespace

std::string NomogramSvg(const PostTest& post) {
    const NomogramContent content = NomogramContentOf(post);
    // The tick tables are constant, so the ticks are built once on the first call and kept for
    // later calls.
    static const auto probabilityTicks = NomogramGeometry::ProbabilityTicks();
    static const auto ratioTicks = NomogramGeometry::RatioTicks();
    const double probabilityLabels = WidestLabel(probabilityTicks);
    // Room for the widest result value text, counted by the characters of a sample with
    // two-decimal percentages.
    const double resultLabels = SvgTextWidth(std::string_view("99.99% (99.99-99.99%)").size());

    // Room above the scales for their titles, left of the pre-test scale and
    // right of the post-test scale for their labels, and right of those for
    // the results' labels; below them for the key.
    const double left = kTick + 6 + probabilityLabels;
    // The right side mirrors the left's room for marks and labels, then adds an 8-unit gap and the
    // result labels.
    const double right = kNomogramSvgWidth - (kTick + 6 + probabilityLabels + 8 + resultLabels);
    // With kLine 15, top is 45, just below the two title lines ending near 34.5; bottom leaves
    // 37.5 units for the key.
    const double top = 2.5 * kLine + kLine / 2;
    const double bottom = kNomogramSvgHeight - 2 * kLine - kLine / 2;
    const NomogramGeometry g(left, top, right, bottom);
    // The plot spans the post-test scale from its highest probability at top to its lowest at
    // bottom; lines, bands, the dot and the labels are kept within it.
    const double plotTop = g.PostTestY(kNomogramHighestProbability);
    const double plotBottom = g.PostTestY(kNomogramLowestProbability);

    const Side positive{content.positive, kNomogramPositiveName, "positive",
                        kPositiveColour,  kPositiveHatch,        ""};
    const Side negative{content.negative, kNomogramNegativeName, "negative",
                        kNegativeColour,  kNegativeHatch,        "8 4"};

    std::string out;
    out.reserve(16384);
    AppendSvgStart(out, kNomogramSvgWidth, kNomogramSvgHeight, "kelvara-nomogram-title");
    // What a reader hears: the whole result in one sentence.
    out += "<title id=\"kelvara-nomogram-title\">Fagan nomogram: pre-test probability ";
    out += NomogramPercentText(content.pretest);
    // The name goes through AppendSvgEscaped; the no-line reasons are fixed texts from
    // NomogramNoLineReason and are appended as they are.
    for (const Side* side : {&positive, &negative}) {
        out += "; ";
        AppendSvgEscaped(out, NomogramResultHead(side->name, side->line));
        out += ' ';
        if (side->line.drawn) {
            AppendSvgEscaped(out, NomogramResultValue(side->line));
        } else {
            out += "no line, ";
            out += NomogramNoLineReason(side->line);
        }
    }
    out += "</title>";
    // The clip rectangle covers the area between the pre-test and post-test scales, from plotTop
    // to plotBottom.
    out += "<defs><clipPath id=\"kelvara-plot\"><rect x=\"" + SvgNumber(g.PreTestX()) + "\" y=\"" +
           SvgNumber(plotTop) + "\" width=\"" + SvgNumber(g.PostTestX() - g.PreTestX()) +
           "\" height=\"" + SvgNumber(plotBottom - plotTop) + "\"/></clipPath>";
    // Hatching one way for the positive band and the other way for the
    // negative one, so that the two stay apart in greyscale too.
    for (const Side* side : {&positive, &negative}) {
        out += "<pattern id=\"kelvara-hatch-";
        out += side->id;
        out += "\" patternUnits=\"userSpaceOnUse\" width=\"6\" height=\"6\"><path d=\"";
        // Positive tiles rise to the right and negative ones fall. The short corner strokes fill
        // in where a diagonal crosses a tile edge, so the hatching stays continuous across 6×6
        // tiles.
        out += side == &positive ? "M0,6 L6,0 M-1,1 L1,-1 M5,7 L7,5"
                                 : "M0,0 L6,6 M-1,5 L1,7 M5,-1 L7,1";
        out += "\" stroke=\"";
        out += side->hatch;
        out += "\" stroke-width=\"1\"/></pattern>";
    }
    out += "</defs>";
    out += "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>";

    // Bands come before the scales and lines, so both paint over the tint.
    Band(out, g, content.pretest, positive);
    Band(out, g, content.pretest, negative);

    out += "<g fill=\"black\">";
    out += "<g class=\"titles\">";
    Title(out, g.PreTestX(), kNomogramPreTestTitle, "start");
    Title(out, g.RatioX(), kNomogramRatioTitle);
    Title(out, g.PostTestX(), kNomogramPostTestTitle);
    out += "</g>";
    Scale(out, "pretest", g.PreTestX(), probabilityTicks, &NomogramGeometry::PreTestY, g, true);
    Scale(out, "ratio", g.RatioX(), ratioTicks, &NomogramGeometry::RatioY, g, false);
    Scale(out, "posttest", g.PostTestX(), probabilityTicks, &NomogramGeometry::PostTestY, g, false);
    out += "</g>";

    Line(out, g, content.pretest, positive);
    Line(out, g, content.pretest, negative);

    // The pre-test probability: a dot on its scale and its value.
    const NomogramPoint pre = g.PreTestPoint(content.pretest);
    // The dot and its value are drawn only when the pre-test point lies within the plot, with 1
    // unit of slack.
    if (pre.y >= plotTop - 1 && pre.y <= plotBottom + 1) {
        out += "<circle class=\"pretest\" cx=\"" + SvgNumber(pre.x) + "\" cy=\"" +
               SvgNumber(pre.y) + "\" r=\"3.5\" fill=\"black\"/>";
        AppendSvgText(out, pre.x + 6, pre.y - 4, "start", NomogramPercentText(content.pretest));
    }

    // The results, right of the post-test scale's labels, at their lines'
    // ends, two lines each, kept apart when they would overlap.
    const double labelX = g.PostTestX() + kTick + 6 + probabilityLabels + 8;
    std::vector<std::pair<double, const Side*>> results;
    for (const Side* side : {&positive, &negative}) {
        if (side->line.drawn) {
            // Lines beyond the plot are clipped, so their labels are pinned to the plot's top or
            // bottom edge.
            const double y = std::clamp(g.PostTestPoint(content.pretest, side->line.ratio).y,
                                        plotTop, plotBottom);
            results.emplace_back(y, side);
        }
    }
    std::sort(results.begin(), results.end(),
              [](const auto& l, const auto& r) { return l.first < r.first; });
    // Two labels closer than 2.2 lines are spread about their midpoint to exactly 2.2 lines apart.
    // For example, 100 and 110 have their middle at 105 and move to 88.5 and 121.5.
    if (results.size() == 2 && results[1].first - results[0].first < 2.2 * kLine) {
        const double middle = (results[0].first + results[1].first) / 2;
        results[0].first = middle - 1.1 * kLine;
        results[1].first = middle + 1.1 * kLine;
    }
    for (const auto& [y, side] : results) {
        std::string fill = " class=\"label ";
        fill += side->id;
        fill += "\" fill=\"";
        fill += side->colour;
        fill += "\"";
        // Each result takes two lines: the head 4 units above its y and the value one line below
        // that.
        AppendSvgText(out, labelX, y - 4, "start", NomogramResultHead(side->name, side->line),
                      fill);
        AppendSvgText(out, labelX, y + kLine - 4, "start", NomogramResultValue(side->line), fill);
    }

    // The key: a piece of each line and band, and what it stands for, one
    // in each half of the width.
    const double keyY = kNomogramSvgHeight - kLine;
    // The first key entry starts at x = 4 and the second half the picture's width further right.
    double x = 4;
    for (const Side* side : {&positive, &negative}) {
        const double swatch = 2 * kLine;
        const std::string box = "x=\"" + SvgNumber(x) + "\" y=\"" + SvgNumber(keyY - kLine / 2) +
                                "\" width=\"" + SvgNumber(swatch) + "\" height=\"" +
                                SvgNumber(kLine) + "\"";
        out += "<rect " + box + " fill=\"";
        out += side->colour;
        out += "\" fill-opacity=\"" + SvgNumber(kBandOpacity) + "\"/>";
        out += "<rect " + box + " fill=\"url(#kelvara-hatch-";
        out += side->id;
        out += ")\"/>";
        // The line sample runs through the middle of the swatch, over the tint and hatching, as
        // the result line does over its band.
        AppendSvgLine(out, x, keyY, x + swatch, keyY, StrokeOf(*side));
        AppendSvgText(out, x + swatch + 6, keyY, "start", NomogramKeyText(side->name),
                      " dominant-baseline=\"central\"");
        x += kNomogramSvgWidth / 2;
    }
    out += "</svg>";
    return out;
}

}  // namespace kelvara
