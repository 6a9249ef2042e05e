// The summary ROC plot of a pooling with a covariate: a summary point with
// its regions per level, or at the covariate's lowest, mean and highest
// values.
#include <algorithm>
#include <cmath>
#include <string_view>
#include <vector>

#include "../roc/roc_svg_parts.h"
#include "kelvara/intervals.h"
#include "kelvara/number_format.h"
#include "kelvara/pool_svg.h"
#include "kelvara/svg_writer.h"
#include "pool_svg_parts.h"
#include "pool_svg_sroc.h"

namespace kelvara {

namespace {

using pool_svg_detail::kSrocFrame;
using pool_svg_detail::kSrocKeyLine;
using pool_svg_detail::kSrocKeyX;
using pool_svg_detail::kSrocSwatch;
using pool_svg_detail::SrocPointsOf;
using roc_svg_detail::Stroke;
using roc_svg_detail::TestColour;
using roc_svg_detail::TestDashes;

// These are the radii of a level's summary mark on the plot and of its mark in the key.
constexpr double kSummaryMark = 6;
constexpr double kKeyMark = 4.5;
constexpr std::size_t kKeyCharacters = 20;  // a level's name in the key, cut to this
// This is the number of steps along the path, so the path has 41 points including both ends.
constexpr int kPathPoints = 40;
constexpr std::string_view kPathStroke =
    " stroke=\"black\" stroke-width=\"1.5\" stroke-dasharray=\"1 3\" stroke-linecap=\"round\"";

bool Continuous(const CovariateResult& result) {
    return result.kind == CovariateKind::Continuous;
}

// Each level's prediction region (thin) and confidence region (thick), in
// its colour and dashes.
void Regions(std::string& out, const CovariateResult& result) {
    // Every region is drawn at the pooling's confidence level.
    const double level = result.pooling.level;
    for (std::size_t l = 0; l < result.levels.size(); ++l) {
        const PoolResult& pooled = result.levels[l].pooled;
        // A level that failed to pool has no fit and draws no regions.
        if (!pooled.ok) {
            continue;
        }
        // The prediction region is drawn first, so the confidence region lies on top of it.
        for (const PoolRegion region : {PoolRegion::Prediction, PoolRegion::Confidence}) {
            const std::string points = SrocPointsOf(
                PoolRegionPoints(pooled.fit, region, level, pool_svg_detail::kSrocRegionPoints));
            // A region with no finite points is skipped, so no empty polygon is written.
            if (points.empty()) {
                continue;
            }
            const bool confidence = region == PoolRegion::Confidence;
            out += confidence ? "<polygon class=\"confidence level-"
                              : "<polygon class=\"prediction level-";
            out += std::to_string(l) + "\" points=\"" + points + "\" fill=\"none\"";
            // Both regions use the level's colour and dashes. The stroke width (2 for confidence,
            // 1 for prediction) is what tells them apart, and the key shows the same widths.
            out += Stroke(TestColour(l), confidence ? 2 : 1, TestDashes(l));
            out += "/>";
        }
    }
}

// The path of the summary point from the covariate's lowest value to its
// highest: straight on both logits.
std::string PathPoints(const CovariateResult& result) {
    const CovariateLevel* low = nullptr;
    const CovariateLevel* high = nullptr;
    for (const CovariateLevel& level : result.levels) {
        // The strict comparisons keep the first level among ties at either end.
        low = low == nullptr || level.value < low->value ? &level : low;
        high = high == nullptr || level.value > high->value ? &level : high;
    }
    // The path needs at least one level and a pooled fit at both ends. Otherwise it is empty, and
    // neither the path nor its key line is drawn.
    if (low == nullptr || !low->pooled.ok || !high->pooled.ok) {
        return "";
    }
    const BivariateFit& a = low->pooled.fit;
    const BivariateFit& b = high->pooled.fit;
    std::vector<RocPoint> points;
    for (int k = 0; k <= kPathPoints; ++k) {
        const double t = static_cast<double>(k) / kPathPoints;
        // mu1 and mu2 move in a straight line between the two fits, on the logit scale.
        const double mu1 = a.mu1 + t * (b.mu1 - a.mu1);
        const double mu2 = a.mu2 + t * (b.mu2 - a.mu2);
        // x is 1 − specificity = 1/(1 + e^mu2) and y is sensitivity = 1/(1 + e^−mu1). Example: mu1
        // = mu2 = 0 gives the point (0.5, 0.5).
        points.push_back({1 / (1 + std::exp(mu2)), 1 / (1 + std::exp(-mu1))});
    }
    return SrocPointsOf(points);
}

// The studies' marks, the area by the study's size: in their level's shape
// and colour, or blue circles for a continuous covariate.
void Studies(std::string& out, const CovariateResult& result) {
    const std::vector<std::size_t> levelOf = pool_svg_detail::LevelOfStudies(result);
    double largest = 0;
    for (const PoolStudyResult& s : result.pooling.studies) {
        // A mark's size depends on the study's total count a + b + c + d, measured against the
        // largest total.
        largest = std::max(largest, s.study.a + s.study.b + s.study.c + s.study.d);
    }
    out += "<g class=\"studies\" fill-opacity=\"0.3\" stroke-width=\"1\">";
    for (std::size_t i = 0; i < result.pooling.studies.size(); ++i) {
        const PoolStudy& s = result.pooling.studies[i].study;
        const double tpr = s.a / (s.a + s.c);
        const double fpr = s.b / (s.b + s.d);
        // A row with no diseased or no non-diseased subjects divides by zero, gives a rate that is
        // not finite, and has no mark.
        if (!std::isfinite(tpr) || !std::isfinite(fpr)) {
            continue;
        }
        // A continuous covariate has no level mapping, so its studies use shape 0 (a circle), the
        // plain study colour and the class "study".
        const bool byLevel = i < levelOf.size();
        const std::size_t l = byLevel ? levelOf[i] : 0;
        const std::string_view colour = byLevel ? TestColour(l) : pool_svg_detail::kStudyColour;
        const std::string paint =
            " fill=\"" + std::string(colour) + "\" stroke=\"" + std::string(colour) + "\"";
        // The radius runs from 2.5 to 12 and scales with the square root of the study's share of
        // the largest total.
        const double r = pool_svg_detail::MarkSize(s.a + s.b + s.c + s.d, largest,
                                                   pool_svg_detail::kSrocSmallestCircle,
                                                   pool_svg_detail::kSrocLargestCircle);
        pool_svg_detail::AppendLevelMark(
            out, l, kSrocFrame.X(fpr), kSrocFrame.Y(tpr), r,
            byLevel ? "study level-" + std::to_string(l) : std::string("study"), paint);
    }
    out += "</g>";
}

std::string SummaryPaint(std::size_t l) {
    // A summary mark is filled with its level's colour and outlined in black, so it stands out
    // from the study marks. The key reuses the same paint.
    return " fill=\"" + std::string(TestColour(l)) + "\" stroke=\"black\" stroke-width=\"1.5\"";
}

void SummaryPoints(std::string& out, const CovariateResult& result) {
    for (std::size_t l = 0; l < result.levels.size(); ++l) {
        const PooledSummary& s = result.levels[l].pooled.summary;
        // A level is shown only if it pooled and both of its estimates are finite.
        if (!result.levels[l].pooled.ok || !std::isfinite(s.sensitivity.estimate) ||
            !std::isfinite(s.specificity.estimate)) {
            continue;
        }
        pool_svg_detail::AppendLevelMark(out, l, kSrocFrame.X(1 - s.specificity.estimate),
                                         kSrocFrame.Y(s.sensitivity.estimate), kSummaryMark,
                                         "summary level-" + std::to_string(l), SummaryPaint(l));
    }
}

// The key: each level's line and mark with its name (as many as there is
// room for), then what the marks and lines mean.
void Key(std::string& out, const CovariateResult& result, bool path) {
    const std::string percent = LevelPercentText(result.pooling.level) + "%";
    // The key starts 10 below the frame's top. Each entry writes its text to the right of the
    // swatch, 4 below the line's y, and moves y down one key line.
    double y = kSrocFrame.top + 10;
    const auto entry = [&](std::string_view name) {
        AppendSvgText(out, kSrocKeyX + kSrocSwatch + 8, y + 4, "start", name);
        y += kSrocKeyLine;
    };
    // These are the rows kept for the general entries after the levels: study, confidence and
    // prediction, the half-line gap, and the path entry when there is one.
    const std::size_t general = path ? 5 : 4;
    const auto room = static_cast<std::size_t>((kPoolSrocHeight - y) / kSrocKeyLine) - general;
    const std::size_t count = result.levels.size();
    // When the levels don't all fit, one row is kept for the "and N more levels" line. Example:
    // room 10 and 12 levels show 9 levels, then "and 3 more levels".
    const std::size_t shown = count <= room ? count : room - 1;
    out += "<g class=\"key\">";
    for (std::size_t l = 0; l < shown; ++l) {
        AppendSvgLine(out, kSrocKeyX, y, kSrocKeyX + kSrocSwatch, y,
                      Stroke(TestColour(l), 2, TestDashes(l)));
        // The empty class name gives class="", so key marks are never matched by the plot's level
        // classes.
        pool_svg_detail::AppendLevelMark(out, l, kSrocKeyX + kSrocSwatch / 2, y, kKeyMark, "",
                                         SummaryPaint(l));
        const CovariateLevel& level = result.levels[l];
        // A continuous level shows its label and value, such as "lowest 31.5". A categorical level
        // shows its label cut to 20 characters and its study count.
        entry(Continuous(result) ? level.level + " " + FormatSignificant(level.value, 4)
                                 : pool_svg_detail::CutText(level.level, kKeyCharacters) + " (" +
                                       std::to_string(level.studies.size()) + ")");
    }
    if (shown < count) {
        entry("and " + std::to_string(count - shown) + " more levels");
    }
    // Half a key line separates the levels from the general entries.
    y += kSrocKeyLine / 2;
    out += "<circle";
    AppendSvgAttribute(out, "cx", kSrocKeyX + kSrocSwatch / 2);
    AppendSvgAttribute(out, "cy", y);
    out += " r=\"6\" fill=\"#999999\" fill-opacity=\"0.3\" stroke=\"#666666\"/>";
    entry("Study (area by size)");
    // The stroke widths match Regions: 2 for the confidence region, 1 for the prediction region.
    AppendSvgLine(out, kSrocKeyX, y, kSrocKeyX + kSrocSwatch, y, Stroke("black", 2, ""));
    entry(percent + " confidence region");
    AppendSvgLine(out, kSrocKeyX, y, kSrocKeyX + kSrocSwatch, y, Stroke("black", 1, ""));
    entry(percent + " prediction region");
    if (path) {
        AppendSvgLine(out, kSrocKeyX, y, kSrocKeyX + kSrocSwatch, y, kPathStroke);
        entry("lowest to highest");
    }
    out += "</g>";
}

}  // namespace

std::string CovariateSrocSvg(const CovariateResult& result) {
    constexpr std::string_view kTitleId = "kelvara-sroc-title";
    if (!result.ok) {
        return pool_svg_detail::NothingPooledSvg("Summary ROC plot", kTitleId, result);
    }
    // Only a continuous covariate has a path between its lowest and highest levels.
    const std::string path = Continuous(result) ? PathPoints(result) : "";
    const std::string level = LevelPercentText(result.pooling.level) + "%";
    std::string out;
    // The buffer is sized for the frame and key, plus room for each study's mark and for each
    // level's regions.
    out.reserve(16384 + 120 * result.pooling.studies.size() + 6000 * result.levels.size());
    AppendSvgPlotStart(out, kPoolSrocWidth, kPoolSrocHeight, kTitleId,
                       "Summary ROC plot " + pool_svg_detail::LevelsWords(result) +
                           "; drawn with each summary point's " + level +
                           " confidence region (thick) and " + level + " prediction region (thin)" +
                           (path.empty() ? "" : " and the path of the summary point"));
    // Later elements are drawn over earlier ones: axes, regions, path, studies, summary marks,
    // then the key. Summary marks therefore stay visible over the studies and regions.
    AppendRocSpaceAxes(out, kSrocFrame, pool_svg_detail::kSrocYTitleX);
    Regions(out, result);
    if (!path.empty()) {
        out += "<polyline class=\"path\" points=\"" + path + "\" fill=\"none\"";
        out += kPathStroke;
        out += "/>";
    }
    Studies(out, result);
    SummaryPoints(out, result);
    // The key lists the path entry only when the path was drawn.
    Key(out, result, !path.empty());
    out += "</svg>";
    return out;
}

}  // namespace kelvara
