// What a bivariate fit says: the summary point and ratios, the HSROC
// parameters and curve, the regions in ROC space; and the univariate
// DerSimonian-Laird pooling.
#include <cmath>
#include <limits>
#include <numbers>

#include "pool_internal.h"
#include "../common/portable_math.h"

namespace kelvara {

namespace {

// Marks an estimate or a limit that is not defined.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

using pool_detail::Expit;

// exp(x +/- z se) of a log ratio, or not defined.
PoolEstimate LogScale(double x, double variance, double z) {
    // The negated test also rejects a NaN variance, so a finite log ratio with a negative or NaN
    // variance keeps its point estimate but gets no limits, while a non-finite x gets no estimate
    // at all.
    if (!std::isfinite(x) || !(variance >= 0)) {
        return {std::isfinite(x) ? Exp(x) : kNaN, kNaN, kNaN};
    }
    const double se = std::sqrt(variance);
    // The limits are symmetric only on the log scale: x = ln 2, variance 0.04 (se 0.2) and z =
    // 1.96 give 2 with limits exp(0.301) = 1.35 and exp(1.085) = 2.96.
    return {Exp(x), Exp(x - z * se), Exp(x + z * se)};
}

// expit(x +/- z se) of a logit; a logit at +/-infinity gives 1 (0) without
// limits.
PoolEstimate LogitScale(double x, double variance, double z) {
    if (!std::isfinite(x)) {
        // A NaN logit is neither above nor below 0, so it falls through to NaN.
        return {x > 0 ? 1.0 : x < 0 ? 0.0 : kNaN, kNaN, kNaN};
    }
    // Reached only with a finite logit, so a bad variance still leaves the proportion itself.
    if (!(variance >= 0)) {
        return {Expit(x), kNaN, kNaN};
    }
    const double se = std::sqrt(variance);
    // Expit is increasing, so the lower logit limit gives the lower proportion limit: x = 0,
    // variance 0.25 and z = 1.96 give 0.5 with limits 0.273 and 0.727.
    return {Expit(x), Expit(x - z * se), Expit(x + z * se)};
}

}  // namespace

// Sensitivity and specificity come straight from the logit means and variances. The likelihood
// ratios and the odds ratio are built on the log scale from both means and carried back by
// LogScale, unless either mean is infinite; in that case the ratios are taken directly from the
// proportions.
PooledSummary SummarizeFit(const BivariateFit& fit, double level) {
    PooledSummary s;
    const double z = NormalPointForLevel(level);
    s.sensitivity = LogitScale(fit.mu1, fit.var1, z);
    s.specificity = LogitScale(fit.mu2, fit.var2, z);
    // These back-transformed proportions double as the gradient terms below, since d ln
    // expit(x)/dx = 1 - expit(x).
    const double se = s.sensitivity.estimate;
    const double sp = s.specificity.estimate;
    if (std::isfinite(fit.mu1) && std::isfinite(fit.mu2)) {
        // ln LR+ = ln expit(mu1) - ln expit(-mu2), ln LR- = ln expit(-mu1) -
        // ln expit(mu2), ln DOR = mu1 + mu2, and their gradients.
        const double v11 = fit.var1;
        const double v22 = fit.var2;
        const double v12 = fit.cov12;
        // Delta-method variance of g1 mu1 + g2 mu2, with the covariance counted twice.
        auto variance = [&](double g1, double g2) {
            return g1 * g1 * v11 + g2 * g2 * v22 + 2 * g1 * g2 * v12;
        };
        const double lnPos = pool_detail::LogExpit(fit.mu1) - pool_detail::LogExpit(-fit.mu2);
        const double lnNeg = pool_detail::LogExpit(-fit.mu1) - pool_detail::LogExpit(fit.mu2);
        // The gradient of ln LR+ is 1 - Se for mu1 and +Sp for mu2, because d ln expit(-mu2)/dmu2
        // = -expit(mu2).
        s.lrPositive = LogScale(lnPos, variance(1 - se, sp), z);
        s.lrNegative = LogScale(lnNeg, variance(-se, -(1 - sp)), z);
        // With the gradient (1, 1) this is var1 + var2 + 2 cov12.
        s.dor = LogScale(fit.mu1 + fit.mu2, variance(1, 1), z);
        return s;
    }
    // A summary proportion of exactly 0 or 1: the ratios that stay finite
    // follow from the other proportion's limits.
    s.lrPositive = {se / (1 - sp), kNaN, kNaN};
    s.lrNegative = {(1 - se) / sp, kNaN, kNaN};
    // The odds ratio needs both logits finite, so it is never given on this path.
    s.dor = {kNaN, kNaN, kNaN};
    if (sp == 1 && std::isfinite(fit.mu1)) {
        // 1 - x is decreasing, so the lower limit of LR- comes from the upper limit of
        // sensitivity, and the other way round.
        s.lrNegative = {1 - se, 1 - s.sensitivity.upper, 1 - s.sensitivity.lower};
    }
    if (se == 1 && std::isfinite(fit.mu2)) {
        // 1 / (1 - x) is increasing, so the limits of specificity keep their order here.
        s.lrPositive = {1 / (1 - sp), 1 / (1 - s.specificity.lower), 1 / (1 - s.specificity.upper)};
    }
    // An infinite LR+, as from sp = 1, is shown as not defined rather than as infinity.
    if (!std::isfinite(s.lrPositive.estimate)) {
        s.lrPositive.estimate = kNaN;
    }
    return s;
}

HsrocParameters HsrocFromBivariate(const BivariateFit& fit) {
    HsrocParameters h;
    // A negative tau2 gives a NaN square root here, and the two checks below turn that into NaN
    // parameters.
    const double sa = std::sqrt(fit.tau2Se);
    const double sb = std::sqrt(fit.tau2Sp);
    const double r = sb / sa;  // e^beta
    h.beta = Log(r);
    h.lambda = std::sqrt(r) * fit.mu1 + fit.mu2 / std::sqrt(r);
    h.theta = 0.5 * (std::sqrt(r) * fit.mu1 - fit.mu2 / std::sqrt(r));
    h.sigma2theta = 0.5 * (sa * sb - fit.tau12);
    h.sigma2alpha = 2 * (sa * sb + fit.tau12);
    // A zero standard deviation makes r 0 or infinite, so beta, lambda and theta are dropped; a
    // NaN sa or sb also fails this test.
    if (!(sa > 0 && sb > 0) || !std::isfinite(fit.mu1) || !std::isfinite(fit.mu2)) {
        h.beta = h.lambda = h.theta = kNaN;
    }
    // The variance parameters survive a zero sa or sb, as long as both are finite.
    if (!(std::isfinite(sa) && std::isfinite(sb))) {
        h.sigma2theta = h.sigma2alpha = kNaN;
    }
    return h;
}

// Traces an ellipse on the logit scale around (mu1, mu2). The confidence region uses the
// covariance of the means, and the prediction region adds the between-study covariance. Points on
// a circle of the chi-squared radius are mapped through a factor of that covariance and then back
// to proportions.
std::vector<RocPoint> PoolRegionPoints(const BivariateFit& fit, PoolRegion region, double level,
                                       int points) {
    std::vector<RocPoint> out;
    double c11 = fit.var1;
    double c12 = fit.cov12;
    double c22 = fit.var2;
    if (region == PoolRegion::Prediction) {
        c11 += fit.tau2Se;
        c12 += fit.tau12;
        c22 += fit.tau2Sp;
    }
    if (!std::isfinite(fit.mu1) || !std::isfinite(fit.mu2) || !std::isfinite(c11) ||
        !std::isfinite(c12) || !std::isfinite(c22) || !IsValidLevel(level) || points < 3) {
        return out;
    }
    // The chi-squared quantile with two degrees of freedom is -2 ln(1 - level).
    const double radius = std::sqrt(-2 * Log1p(-level));
    // For level 0.95 the radius is sqrt(-2 ln 0.05) = 2.448. The factor is used as lower
    // triangular, so x1 depends on e1 alone and x2 on both.
    const pool_detail::Cholesky l = pool_detail::CholeskyOf(c11, c12, c22);
    for (int i = 0; i < points; ++i) {
        // The angles stop short of 2 pi, so the first point is not repeated at the end.
        const double t = 2 * std::numbers::pi * i / points;
        const CosSin angle = CosSinOf(t);
        const double e1 = radius * angle.cos;
        const double e2 = radius * angle.sin;
        const double x1 = fit.mu1 + l.l11 * e1;
        const double x2 = fit.mu2 + l.l21 * e1 + l.l22 * e2;
        // Expit(-x2) is 1 - specificity, so each point gives the false positive rate first and the
        // sensitivity second.
        out.push_back({Expit(-x2), Expit(x1)});
    }
    return out;
}

// Spaces the points evenly in logit(FPR) between the two bounds, both included, and maps each
// through the HSROC line. With beta = ln 2 and lambda = 2.83 from the example above, logit FPR =
// -2 gives logitSe = 2.83 x 0.707 + 0.5 x (-2) = 1, the summary point.
std::vector<RocPoint> HsrocCurvePoints(const BivariateFit& fit, double fprLow, double fprHigh,
                                       int points) {
    std::vector<RocPoint> out;
    const HsrocParameters h = HsrocFromBivariate(fit);
    // Both bounds must lie strictly inside (0, 1) so that their logits are finite; equal bounds
    // give repeated points.
    if (!std::isfinite(h.lambda) || !std::isfinite(h.beta) || !(fprLow > 0) || !(fprHigh < 1) ||
        !(fprLow <= fprHigh) || points < 2) {
        return out;
    }
    const double from = Log(fprLow / (1 - fprLow));
    const double to = Log(fprHigh / (1 - fprHigh));
    for (int i = 0; i < points; ++i) {
        const double logitFpr = from + (to - from) * i / (points - 1);
        const double logitSe = h.lambda * Exp(-h.beta / 2) + Exp(-h.beta) * logitFpr;
        out.push_back({Expit(logitFpr), Expit(logitSe)});
    }
    return out;
}

// Weights each study by 1/variance, takes the fixed-effect mean and Cochran's Q, and estimates
// tau2 by moments. It then pools again with weights 1/(variance + tau2). Log ratios 0 and 2 with
// variances 1 and 1 give a fixed mean of 1, Q = 2, tau2 = (2 - 1)/(2 - 1) = 1, I2 = 50, and a
// pooled log ratio of 1 with variance 1.
UnivariatePool DerSimonianLaird(std::span<const double> logRatios,
                                std::span<const double> variances, double level) {
    UnivariatePool u;
    const std::size_t k = logRatios.size();
    // Fewer than two studies leave no degrees of freedom for Q; lengths that do not match are
    // refused the same way.
    if (k < 2 || variances.size() != k) {
        u.ratio = {kNaN, kNaN, kNaN};
        u.tau2 = u.q = u.qP = u.i2 = kNaN;
        return u;
    }
    double sw = 0;
    double sw2 = 0;
    double swy = 0;
    for (std::size_t i = 0; i < k; ++i) {
        const double w = 1 / variances[i];
        sw += w;
        sw2 += w * w;
        swy += w * logRatios[i];
    }
    const double fixed = swy / sw;
    for (std::size_t i = 0; i < k; ++i) {
        const double d = logRatios[i] - fixed;
        u.q += d * d / variances[i];
    }
    const double df = static_cast<double>(k - 1);
    // A negative moment estimate, when Q < df, is set to 0, which makes the second pooling equal
    // to the fixed-effect one.
    u.tau2 = std::max(0.0, (u.q - df) / (sw - sw2 / sw));
    // The upper tail of the chi-squared distribution with k - 1 degrees of freedom, taken at Q.
    u.qP = GammaQ(df / 2, u.q / 2);
    // I2 is a percentage and is 0 whenever Q does not exceed df.
    u.i2 = u.q > df ? 100 * (u.q - df) / u.q : 0.0;
    double sws = 0;
    double swsy = 0;
    for (std::size_t i = 0; i < k; ++i) {
        const double w = 1 / (variances[i] + u.tau2);
        sws += w;
        swsy += w * logRatios[i];
    }
    // The variance of the random-effects mean is 1 over the sum of its weights.
    u.ratio = LogScale(swsy / sws, 1 / sws, NormalPointForLevel(level));
    return u;
}

}  // namespace kelvara
