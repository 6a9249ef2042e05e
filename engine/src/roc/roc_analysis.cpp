// The numbers of an ROC analysis: the groups' sorted values, the area with
// DeLong's and Hanley and McNeil's standard errors, the optimal cut-offs,
// the partial area and the bands.
//
// Everything is computed on the "oriented" values: the values themselves
// for the higher direction, their negatives for the lower one, so that a
// criterion is always "oriented value >= v". One merged walk over the two
// sorted groups visits each distinct value once with how many patients of
// each group lie below it and at it; the area, the placement values
// (DeLong), the curve and the cut-offs all come from that walk in O(n).
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "../common/portable_math.h"
#include "kelvara/plan.h"
#include "kelvara/roc.h"
#include "roc_internal.h"

namespace kelvara {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Plural(3, "cut-off", "cut-offs") gives "3 cut-offs"; only n == 1 takes the singular, so 0 is
// plural.
std::string Plural(std::int64_t n, std::string_view one, std::string_view many) {
    return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

// The two placement-value variances (DeLong's S10 and S01) about the area.
void PlacementVariances(const RocWalk& walk, double area, RocAuc& auc) {
    const double n1 = static_cast<double>(walk.N1());
    const double n0 = static_cast<double>(walk.N0());
    double s10 = 0;
    double s01 = 0;
    walk.Visit([&](const RocTies& t) {
        const double v10 = (static_cast<double>(t.below0) + 0.5 * static_cast<double>(t.at0)) / n0;
        const double above1 = static_cast<double>(walk.N1() - t.below1 - t.at1);
        const double v01 = (above1 + 0.5 * static_cast<double>(t.at1)) / n1;
        s10 += static_cast<double>(t.at1) * (v10 - area) * (v10 - area);
        s01 += static_cast<double>(t.at0) * (v01 - area) * (v01 - area);
    });
    // The sample variance of the placements divided by the group size needs at least two patients;
    // otherwise it is NaN, which AreaIntervals reports.
    auc.varianceDiseased = walk.N1() > 1 ? s10 / (n1 - 1) / n1 : kNaN;
    auc.varianceNonDiseased = walk.N0() > 1 ? s01 / (n0 - 1) / n0 : kNaN;
}

double Clip01(double v) {
    return std::clamp(v, 0.0, 1.0);
}

// Hanley and McNeil's limits are always filled, clipped to [0, 1]. The DeLong standard error is
// the root of the two placement variances and is NaN if either is. The z test is two-sided,
// against an area of 0.5, and the chosen method then sets lower and upper.
void AreaIntervals(const RocTestResult& test, const RocOptions& options, RocAuc& auc,
                   std::vector<std::string>& notes) {
    const double a = auc.estimate;
    const double n1 = static_cast<double>(test.diseased);
    const double n0 = static_cast<double>(test.nonDiseased);
    const double z = ZForLevel(options.intervals.level);
    auc.hanleyMcNeilSe = HanleyMcNeilStandardError(a, n1, n0);
    auc.hanleyMcNeilLower = Clip01(a - z * auc.hanleyMcNeilSe);
    auc.hanleyMcNeilUpper = Clip01(a + z * auc.hanleyMcNeilSe);
    auc.method = options.aucInterval;
    auc.se = std::sqrt(auc.varianceDiseased + auc.varianceNonDiseased);
    auc.z = kNaN;
    auc.p = kNaN;
    if (std::isnan(auc.se)) {
        notes.push_back(std::string("With fewer than two patients ") +
                        (test.diseased < 2 ? "with" : "without") +
                        " the disorder, DeLong's standard error is not defined.");
    } else if (auc.se == 0) {
        notes.push_back("The standard error is 0: the interval is the area itself, and z and p "
                        "are not defined.");
    } else {
        auc.z = (a - 0.5) / auc.se;
        // erfc(|z| / sqrt 2) is the two-sided normal tail, 0.05 at |z| = 1.96.
        auc.p = Erfc(std::abs(auc.z) / std::sqrt(2.0));
    }
    switch (options.aucInterval) {
        case RocAucInterval::HanleyMcNeil:
            auc.lower = auc.hanleyMcNeilLower;
            auc.upper = auc.hanleyMcNeilUpper;
            break;
        case RocAucInterval::Logit:
            // At an area of 0 or 1 the logit is infinite, so the interval collapses to the area;
            // without a standard error both limits are NaN.
            if (a <= 0 || a >= 1 || std::isnan(auc.se)) {
                auc.lower = std::isnan(auc.se) ? kNaN : a;
                auc.upper = auc.lower;
            } else {
                const double logit = Log(a / (1 - a));
                // By the delta method, d logit(a)/da = 1 / (a(1 - a)). a = 0.8, se = 0.05 and z =
                // 1.96 give logit 1.386, a half-width of 0.6125, and limits 0.684 and 0.881, which
                // are not symmetric about 0.8.
                const double half = z * auc.se / (a * (1 - a));
                auc.lower = 1 / (1 + Exp(-(logit - half)));
                auc.upper = 1 / (1 + Exp(-(logit + half)));
            }
            break;
        case RocAucInterval::DeLong:
            auc.lower = Clip01(a - z * auc.se);
            auc.upper = Clip01(a + z * auc.se);
            break;
    }
}

// Youden's cut-offs (every exact tie), the closest to (0, 1) and the
// cost-optimal point, from one walk.
void OptimalCutoffs(const RocWalk& walk, const RocOptions& options, RocTestResult& test) {
    // Each visited value v is the criterion "oriented value >= v", with a true positives and b
    // false positives.
    RocBest<std::int64_t> youden;
    RocBest<RocClosenessKey> closest;
    RocBest<double> cost;
    const std::int64_t n1 = walk.N1();
    const std::int64_t n0 = walk.N0();
    // m is the cost ratio times the odds of no disorder, the weight a false positive carries
    // against a true positive; with no prevalence it is unused.
    const double m = options.prevalence
                         ? options.costRatio * (1 - *options.prevalence) / *options.prevalence
                         : 0;
    walk.Visit([&](const RocTies& t) {
        const std::int64_t a = n1 - t.below1;
        const std::int64_t b = n0 - t.below0;
        const RocCurvePoint point{t.value, a, b};
        // The integer key is n1 n0 (Se + Sp), so ties compare exactly: n1 = 10, n0 = 20, a = 8 and
        // below0 = 15 give 160 + 150 = 310 = 200 x (0.8 + 0.75).
        youden.OfferLargest(point, a * n0 + t.below0 * n1);
        // These are 1 - Se and 1 - Sp, each scaled by n1 n0 and kept in integers.
        closest.OfferSmallest(point, ClosenessKey(t.below1 * n0, b * n1));
        if (options.prevalence) {
            // This is proportional to Se - m (1 - Sp), scaled by n1 n0.
            const double gain = static_cast<double>(a * n0) - m * static_cast<double>(b * n1);
            cost.OfferLargest(point, gain);
        }
    });
    for (const RocCurvePoint& p : youden.points) {
        test.youden.push_back(MakeCutoff(p, n1, n0));
    }
    test.closest = MakeChoice(closest.points, n1, n0);
    if (options.prevalence) {
        test.costOptimal = MakeChoice(cost.points, n1, n0);
    }
}

// Integrates the empirical curve with trapezoids, clipping each segment to [lo, hi]. The input and
// output may be the same object, since only the curve and counts are read and only partial and
// notes are written.
void PartialArea(const RocTestResult& test, const RocPartialRange& range, RocTestResult& out) {
    const std::vector<RocCurvePoint> curve = RocCurve(test);
    const double n1 = static_cast<double>(test.diseased);
    const double n0 = static_cast<double>(test.nonDiseased);
    // The curve from (0, 0) up, as (x, y): (1 - Sp, Se) for a range of
    // specificity, (Se, Sp) for one of sensitivity.
    const bool spec = range.focus == RocPartialFocus::Specificity;
    std::vector<std::pair<double, double>> points;
    points.reserve(curve.size() + 1);
    // The start point is (0, 0) for a specificity range, or Se 0 with Sp 1 for a sensitivity
    // range; the curve is then walked from its last point to its first.
    points.emplace_back(0.0, spec ? 0.0 : 1.0);
    for (auto it = curve.rbegin(); it != curve.rend(); ++it) {
        const double fpr = static_cast<double>(it->fp) / n0;
        const double tpr = static_cast<double>(it->tp) / n1;
        points.emplace_back(spec ? fpr : tpr, spec ? tpr : 1 - fpr);
    }
    // A specificity band [from, to] is the FPR band [1 - to, 1 - from], so Sp 0.8 to 1 integrates
    // FPR from 0 to 0.2.
    const double lo = spec ? 1 - range.to : range.from;
    const double hi = spec ? 1 - range.from : range.to;
    double area = 0;
    for (std::size_t i = 1; i < points.size(); ++i) {
        const double x0 = points[i - 1].first;
        const double y0 = points[i - 1].second;
        const double x1 = points[i].first;
        const double y1 = points[i].second;
        const double from = std::max(x0, lo);
        const double to = std::min(x1, hi);
        // Vertical steps have zero width and would divide by zero in at.
        if (x1 <= x0 || to <= from) {
            continue;
        }
        const auto at = [&](double x) { return y0 + (y1 - y0) * (x - x0) / (x1 - x0); };
        area += (to - from) * (at(from) + at(to)) / 2;
    }
    const double width = range.to - range.from;
    // The diagonal has this area in both orientations: Sp 0.8 to 1 gives 0.2 x (1 - 0.9) = 0.02.
    // McClish's value then maps an area of 0.02 to 0.5 and an area of 0.2 to 1.
    const double least = width * (1 - (range.from + range.to) / 2);  // under the diagonal
    // McClish's value maps the diagonal's area to 0.5 and the whole band to
    // 1; below the diagonal it is not defined.
    out.partial = RocPartialAuc{range, area,
                                area < least ? kNaN : (1 + (area - least) / (width - least)) / 2};
    if (area < least) {
        out.notes.push_back("The partial area is below the diagonal's: its standardized value "
                            "is not defined.");
    }
}

// Makes one band per gap between the cut points, with infinite outer ends, so there are
// cuts.size() + 1 bands. Each band gets the share of diseased over the share of non-diseased as
// its likelihood ratio and, given a pretest probability, a post-test probability.
void Bands(const RocTestResult& test, const std::vector<double>& cuts,
           const RocOptions& options, std::vector<RocBand>& bands) {
    const double inf = std::numeric_limits<double>::infinity();
    const double n1 = static_cast<double>(test.diseased);
    const double n0 = static_cast<double>(test.nonDiseased);
    const double z = ZForLevel(options.intervals.level);
    for (std::size_t i = 0; i <= cuts.size(); ++i) {
        RocBand band;
        band.from = i == 0 ? -inf : cuts[i - 1];
        band.to = i == cuts.size() ? inf : cuts[i];
        band.diseased = CountInRange(test.diseasedValues, band.from, band.to);
        band.nonDiseased = CountInRange(test.nonDiseasedValues, band.from, band.to);
        const double x1 = static_cast<double>(band.diseased);
        const double x0 = static_cast<double>(band.nonDiseased);
        band.lr = {kNaN, kNaN, kNaN};
        if (x0 > 0) {
            // n1 = 50, n0 = 100, x1 = 20 and x0 = 10 give LR = 0.4 / 0.1 = 4.
            band.lr.estimate = (x1 / n1) / (x0 / n0);
            if (x1 > 0) {
                // The variance of ln LR for two independent proportions, 0.05 - 0.02 + 0.1 - 0.01
                // = 0.12 in the example above. A band with no diseased patient has LR 0 and gets
                // no limits.
                const Limits l =
                    LogScaleInterval(band.lr.estimate, 1 / x1 - 1 / n1 + 1 / x0 - 1 / n0, z);
                band.lr.lower = l.lower;
                band.lr.upper = l.upper;
            }
        } else if (x1 > 0) {
            // A band with no non-diseased patient has an infinite ratio with no limits; an empty
            // band stays NaN.
            band.lr.estimate = inf;
        }
        band.postTest = kNaN;
        if (options.pretest && !std::isnan(band.lr.estimate)) {
            // Pretest odds times the LR: pretest 0.2 and LR 4 give odds 1 and a post-test
            // probability of 0.5; an infinite LR gives 1.
            const double odds = *options.pretest / (1 - *options.pretest) * band.lr.estimate;
            band.postTest = std::isinf(odds) ? 1.0 : odds / (1 + odds);
        }
        bands.push_back(band);
    }
}

void AddNotes(RocTestResult& test) {
    // The hint names the direction opposite to the one used.
    if (test.auc.estimate < 0.5) {
        test.notes.push_back(
            std::string("The area is below 0.5: ") +
            (test.direction == RocDirection::Higher ? "lower" : "higher") +
            " values may point to the disorder (the other direction may be meant).");
    }
    if (test.youden.size() > 1) {
        test.notes.push_back(Plural(static_cast<std::int64_t>(test.youden.size()), "cut-off",
                                    "cut-offs") +
                             " share the largest Youden index.");
    }
}

}  // namespace

// Splits the values by disorder status and stops if either group is empty. Otherwise it fills the
// result in order: the area, the placement variances (which need the area), the intervals (which
// need the variances), the cut-offs, then the optional parts, and the notes last so that the
// Youden ties are known.
RocTestResult AnalyseRocTest(std::string_view name, std::span<const double> values,
                             std::span<const std::uint8_t> diseased, const RocTestChoice& choice,
                             const RocOptions& options, std::string& error) {
    RocTestResult test;
    test.name = std::string(name);
    // A direction chosen for this test overrides the one in the options.
    test.direction = choice.direction.value_or(options.direction);
    SplitGroups(values, diseased, test);
    if (test.diseased == 0 || test.nonDiseased == 0) {
        error = "The test \"" + test.name + "\" has no patients " +
                (test.diseased == 0 ? "with" : "without") + " the disorder.";
        // The result is returned partly filled; AnalyseRoc discards it once error is set.
        return test;
    }
    const RocWalk walk(test);
    test.auc.estimate = walk.Area();
    PlacementVariances(walk, test.auc.estimate, test.auc);
    AreaIntervals(test, options, test.auc, test.notes);
    OptimalCutoffs(walk, options, test);
    if (options.partial) {
        PartialArea(test, *options.partial, test);
    }
    if (choice.cutoff) {
        test.cutoff = choice.cutoff;
        test.cutoffCounts = RocCountsAt(test, *choice.cutoff);
    }
    if (choice.bands) {
        Bands(test, *choice.bands, options, test.bands);
    }
    if (options.criteria) {
        test.criteria = RocCriteria(test, options.intervals);
    }
    AddNotes(test);
    return test;
}

// Validates the options against the data, then analyses each test column in turn. The first error
// discards every result so far, and ok is not set; comparisons are added only after every test
// succeeds.
RocResult AnalyseRoc(const RocData& data, const RocOptions& options) {
    RocResult result;
    result.options = options;
    result.error = RocOptionsError(options, data);
    if (!result.error.empty()) {
        return result;
    }
    for (const RocColumn& column : data.tests) {
        RocTestResult test = AnalyseRocTest(column.name, column.values, data.diseased,
                                            RocChoiceFor(options, column.name), options,
                                            result.error);
        if (!result.error.empty()) {
            result.tests.clear();
            return result;
        }
        result.tests.push_back(std::move(test));
    }
    result.ok = true;
    AddRocComparisons(data, result);
    return result;
}

}  // namespace kelvara
