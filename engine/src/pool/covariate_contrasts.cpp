// The levels' logits as contrasts of a fit's fixed effects, and each level
// against the baseline: the difference of logits (Wald) and the ratio of
// proportions (delta method on the log scale).
#include <cmath>
#include <limits>
#include <numbers>

#include "../common/portable_math.h"
#include "covariate_internal.h"
#include "kelvara/interval_methods.h"

namespace kelvara::covariate_detail {

namespace {

// Turns a fit's fixed effects into per-level logits and compares each non-baseline level with the
// baseline. A level's logit is a contrast c' f with variance c' S c. LevelFit builds a level's fit
// this way, and CompareLevels gives, per margin, the logit difference with a Wald test and the
// ratio of proportions with a delta-method interval. Infinite logits and levels without a fit are
// reported as text instead of numbers.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

using pool_detail::Vector;

std::string MarginName(bool sensitivity) {
    return sensitivity ? "sensitivity" : "specificity";
}

// Why a level's logit is infinite, or "".
std::string InfiniteReason(double infinite, const std::string& level, bool sensitivity) {
    if (infinite == 0) {
        return "";
    }
    return "every study of level \"" + level + "\" has " + MarginName(sensitivity) + " " +
           (infinite > 0 ? "1" : "0") + ": its logit " + MarginName(sensitivity) +
           " is infinite";
}

struct Margin {
    LogitDifference difference{kNaN, kNaN, kNaN, kNaN};
    PoolEstimate ratio{kNaN, kNaN, kNaN};
    std::string notDefined;
};

// The first reason found wins: the level's own notDefined, then the baseline's, then an infinite
// logit of the level, then one of the baseline. Any reason leaves all the numbers as NaN.
Margin CompareMargin(const Contrasts& k, std::size_t level, std::size_t baseline, bool sensitivity,
                     const Plan& plan, double z) {
    Margin m;
    const Contrasts::Logits& a = k.levels[level];
    const Contrasts::Logits& b = k.levels[baseline];
    const double infA = sensitivity ? a.infinite1 : a.infinite2;
    const double infB = sensitivity ? b.infinite1 : b.infinite2;
    m.notDefined = !a.notDefined.empty() ? a.notDefined : b.notDefined;
    if (m.notDefined.empty()) {
        m.notDefined = InfiniteReason(infA, plan.levels[level], sensitivity);
    }
    if (m.notDefined.empty()) {
        m.notDefined = InfiniteReason(infB, plan.levels[baseline], sensitivity);
    }
    if (!m.notDefined.empty()) {
        return m;
    }
    const Vector& ca = sensitivity ? a.c1 : a.c2;
    const Vector& cb = sensitivity ? b.c1 : b.c2;
    // The difference's contrast is ca - cb, so its variance includes any covariance between the
    // two levels' logits.
    const Vector diff = ca - cb;
    const double d = ContrastValue(k, diff);
    const double se = std::sqrt(ContrastVariance(k, diff, diff));
    m.difference = {d, se, d / se, NormalTwoSidedP(d / se)};
    // log(expit(x_a) / expit(x_b)), its gradient (1 - p_a) c_a - (1 - p_b) c_b.
    const double xa = ContrastValue(k, ca);
    const double xb = ContrastValue(k, cb);
    const double logRatio = pool_detail::LogExpit(xa) - pool_detail::LogExpit(xb);
    // The derivative of log expit(x) is 1 - expit(x), which equals expit(-x). With xa = 1 and xb =
    // 0, the ratio is about 0.731 / 0.5, roughly 1.46.
    const Vector g = pool_detail::Expit(-xa) * ca - pool_detail::Expit(-xb) * cb;
    const double seRatio = std::sqrt(ContrastVariance(k, g, g));
    // The interval is built on the log scale and then exponentiated, so it stays positive and is
    // not symmetric about the ratio.
    m.ratio = {Exp(logRatio), Exp(logRatio - z * seRatio),
               Exp(logRatio + z * seRatio)};
    return m;
}

}  // namespace

double ContrastValue(const Contrasts& k, const Vector& c) {
    return c.dot(k.fixed);
}

double ContrastVariance(const Contrasts& k, const Vector& c, const Vector& d) {
    return c.dot(k.covariance * d);
}

BivariateFit LevelFit(const BivariateFit& shared, const Contrasts& k, std::size_t level) {
    // Starts from the shared fit, keeping its other fields, and replaces only the means and their
    // (co)variances. An infinite logit gets NaN for its variance and for the covariance.
    BivariateFit fit = shared;
    const Contrasts::Logits& l = k.levels[level];
    fit.mu1 = l.infinite1 != 0 ? l.infinite1 : ContrastValue(k, l.c1);
    fit.mu2 = l.infinite2 != 0 ? l.infinite2 : ContrastValue(k, l.c2);
    fit.var1 = l.infinite1 != 0 ? kNaN : ContrastVariance(k, l.c1, l.c1);
    fit.var2 = l.infinite2 != 0 ? kNaN : ContrastVariance(k, l.c2, l.c2);
    fit.cov12 = l.infinite1 != 0 || l.infinite2 != 0 ? kNaN : ContrastVariance(k, l.c1, l.c2);
    return fit;
}

std::vector<CovariateComparison> CompareLevels(const Contrasts& k, const Plan& plan,
                                               double level) {
    std::vector<CovariateComparison> out;
    const double z = NormalPointForLevel(level);
    for (std::size_t i = 0; i < plan.levels.size(); ++i) {
        if (i == plan.baseline) {
            continue;
        }
        const Margin se = CompareMargin(k, i, plan.baseline, true, plan, z);
        const Margin sp = CompareMargin(k, i, plan.baseline, false, plan, z);
        out.push_back({plan.levels[i], se.ratio, sp.ratio, se.difference, sp.difference,
                       se.notDefined, sp.notDefined});
    }
    return out;
}

double NormalTwoSidedP(double z) {
    if (!std::isfinite(z)) {
        // An infinite z gives p = 0 and a NaN z gives NaN. Otherwise p is erfc(|z|/sqrt 2); for
        // example, z = 1.96 gives about 0.05.
        return std::isnan(z) ? kNaN : 0.0;
    }
    return Erfc(std::abs(z) / std::numbers::sqrt2);
}

double ChiSquaredUpperP(double statistic, double df) {
    // The negated comparisons also reject NaN, so a negative or NaN statistic, or a df not above
    // 0, gives NaN. The chi-squared upper tail equals the regularized upper gamma Q(df/2,
    // statistic/2).
    if (!(statistic >= 0) || !(df > 0)) {
        return kNaN;
    }
    return GammaQ(df / 2, statistic / 2);
}

}  // namespace kelvara::covariate_detail
