// The bivariate normal model of the studies' observed logits, by REML.
#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "../common/portable_math.h"
#include "pool_internal.h"

namespace kelvara::pool_detail {

using Eigen::Matrix2d;
using Eigen::Vector2d;

// Turns each study's table into y = (Log(tp/fn), Log(tn/fp)), its logit Se and logit Sp. It also
// gives their within-study variances s = (1/tp + 1/fn, 1/fp + 1/tn). For example, tp 9 and fn 1
// give y(0) = Log(9) and s(0) = 1/9 + 1 ≈ 1.11.
std::vector<Observed> ObservedLogits(std::span<const StudyCounts> studies) {
    bool anyZero = false;
    for (const StudyCounts& c : studies) {
        anyZero = anyZero || c.tp == 0 || c.fp == 0 || c.fn == 0 || c.tn == 0;
    }
    // One zero cell anywhere puts 0.5 on every cell of every study, not only on the study with the
    // zero, so that no log or reciprocal meets a zero. With no zeros, the counts are used as they
    // are.
    const double add = anyZero ? 0.5 : 0.0;
    std::vector<Observed> out;
    for (const StudyCounts& c : studies) {
        const double tp = c.tp + add;
        const double fp = c.fp + add;
        const double fn = c.fn + add;
        const double tn = c.tn + add;
        Observed o;
        o.y << Log(tp / fn), Log(tn / fp);
        o.s << 1 / tp + 1 / fn, 1 / fp + 1 / tn;
        out.push_back(o);
    }
    return out;
}

Matrix2d SigmaOf(const Vector& x) {
    const double l11 = x(0);
    const double l21 = x(1);
    const double l22 = x(2);
    Matrix2d sigma;
    sigma << l11 * l11, l11 * l21, l11 * l21, l21 * l21 + l22 * l22;
    return sigma;
}

// A start from the moments: the spread of the observed logits less their
// mean within-study variance, no correlation.
Vector MomentStart(const std::vector<Observed>& data, bool holdCorrelation) {
    Vector2d mean = Vector2d::Zero();
    Vector2d within = Vector2d::Zero();
    for (const Observed& o : data) {
        mean += o.y;
        within += o.s;
    }
    const double k = static_cast<double>(data.size());
    mean /= k;
    within /= k;
    Vector2d spread = Vector2d::Zero();
    double cross = 0;
    for (const Observed& o : data) {
        spread += (o.y - mean).cwiseAbs2();
        cross += (o.y(0) - mean(0)) * (o.y(1) - mean(1));
    }
    // With a single study k - 1 would be 0, so the divisor is held at 1 or more.
    spread /= std::max(k - 1, 1.0);
    cross /= std::max(k - 1, 1.0);
    // The floor of 0.1 keeps the start positive when the within-study variance exceeds the spread:
    // a spread of 0.3 less a within-study variance of 0.5 gives 0.1, not -0.2.
    const double v1 = std::max(spread(0) - within(0), 0.1);
    const double v2 = std::max(spread(1) - within(1), 0.1);
    // The moment correlation is clamped to [-0.5, 0.5]; when the correlation is held it is 0.
    const double rho = holdCorrelation ? 0.0 : std::clamp(cross / std::sqrt(v1 * v2), -0.5, 0.5);
    const pool_detail::Cholesky l = pool_detail::CholeskyOf(v1, rho * std::sqrt(v1 * v2), v2);
    Vector x(3);
    x << l.l11, l.l21, l.l22;
    return x;
}

// The factor to start from: that of a fit given, kept off the bounds so
// that the search does not begin on a saddle, else from the moments.
Vector FactorStart(const std::vector<Observed>& data, bool holdCorrelation,
                   const BivariateFit* start) {
    // The moment start is always computed, and it is kept unless an ok fit with finite variances
    // is given.
    Vector x = MomentStart(data, holdCorrelation);
    if (start != nullptr && start->ok && std::isfinite(start->tau2Se) &&
        std::isfinite(start->tau2Sp)) {
        // Off the bounds, so that the search does not begin on a saddle.
        const double v1 = std::max(start->tau2Se, 0.05);
        const double v2 = std::max(start->tau2Sp, 0.05);
        // A correlation that is not finite counts as 0, and any other is clamped to [-0.9, 0.9],
        // so that the factor never starts at a correlation of ±1.
        const double rho =
            holdCorrelation ? 0.0
                            : std::clamp(std::isfinite(start->rho) ? start->rho : 0.0, -0.9, 0.9);
        const Cholesky l = CholeskyOf(v1, rho * std::sqrt(v1 * v2), v2);
        x << l.l11, l.l21, l.l22;
    }
    return x;
}

}  // namespace kelvara::pool_detail

namespace kelvara {

namespace {

using Eigen::Matrix2d;
using Eigen::Vector2d;
using pool_detail::Evaluation;
using pool_detail::MomentStart;
using pool_detail::Observed;
using pool_detail::ObservedLogits;
using pool_detail::SigmaOf;
using pool_detail::Vector;

// The restricted log-likelihood at Sigma, with the GLS estimate of mu and
// its covariance.
struct Restricted {
    // Minus infinity marks a Sigma at which some V_i or the information matrix has a determinant
    // that is not positive; mu and covariance then stay at zero.
    double value = -std::numeric_limits<double>::infinity();
    Vector2d mu = Vector2d::Zero();
    Matrix2d covariance = Matrix2d::Zero();
};

// Each study's V_i is Sigma + diag(s_i). The GLS mean is mu = (sum V_i^-1)^-1 sum V_i^-1 y_i, and
// the inverse of the information sum V_i^-1 is its covariance.
Restricted RestrictedLikelihood(const std::vector<Observed>& data, const Matrix2d& sigma) {
    Restricted r;
    Matrix2d information = Matrix2d::Zero();
    Vector2d weighted = Vector2d::Zero();
    double logDets = 0;
    std::vector<Matrix2d> inverses;
    inverses.reserve(data.size());
    for (const Observed& o : data) {
        Matrix2d v = sigma;
        v(0, 0) += o.s(0);
        v(1, 1) += o.s(1);
        const double det = v.determinant();
        // Written as !(det > 0) so that a NaN determinant also ends the evaluation.
        if (!(det > 0)) {
            return r;
        }
        logDets += Log(det);
        inverses.push_back(v.inverse());
        information += inverses.back();
        weighted += inverses.back() * o.y;
    }
    const double infoDet = information.determinant();
    if (!(infoDet > 0)) {
        return r;
    }
    r.covariance = information.inverse();
    r.mu = r.covariance * weighted;
    double quadratic = 0;
    for (std::size_t i = 0; i < data.size(); ++i) {
        const Vector2d residual = data[i].y - r.mu;
        quadratic += residual.dot(inverses[i] * residual);
    }
    // With the design of two indicators, log |X'X| = 2 log k.
    const double k = static_cast<double>(data.size());
    // The 2k observations less the 2 fixed effects give (2k - 2) log 2 pi. With k = 3 that is 4
    // log 2 pi, and 2 log 3 is taken off.
    r.value = -0.5 * (logDets + Log(infoDet) + quadratic +
                      (2 * k - 2) * Log(2 * std::numbers::pi) - 2 * Log(k));
    return r;
}

}  // namespace

BivariateFit FitReitsma(std::span<const StudyCounts> studies, bool holdCorrelation,
                        const BivariateFit* start) {
    BivariateFit fit;
    // Fewer than two studies, or any study with no diseased or no non-diseased, returns the fit as
    // default-constructed.
    if (studies.size() < 2) {
        return fit;
    }
    for (const StudyCounts& c : studies) {
        if (c.tp + c.fn <= 0 || c.fp + c.tn <= 0) {
            return fit;
        }
    }
    const std::vector<Observed> data = ObservedLogits(studies);
    const auto value = [&data](const Vector& x) {
        return RestrictedLikelihood(data, SigmaOf(x)).value;
    };
    const pool_detail::Objective objective = [&value](const Vector& x, bool derivatives) {
        if (derivatives) {
            return pool_detail::NumericalDerivatives(value, x);
        }
        Evaluation e;
        e.value = value(x);
        return e;
    };
    Vector x = pool_detail::FactorStart(data, holdCorrelation, start);
    pool_detail::Held held;
    held.l21 = holdCorrelation;
    // Holding l21 at 0 keeps Sigma's off-diagonal, l11 * l21, at zero throughout the search.
    if (holdCorrelation) {
        x(1) = 0;
    }
    const pool_detail::BoundedFit best =
        pool_detail::MaximizeWithBounds(objective, x, 0, held, std::vector<bool>(3, false));
    // The search returns only the factor, so the likelihood is evaluated once more at it to
    // recover mu and its covariance.
    const Restricted at = RestrictedLikelihood(data, SigmaOf(best.x));
    fit.ok = std::isfinite(at.value);
    fit.mu1 = at.mu(0);
    fit.mu2 = at.mu(1);
    fit.var1 = at.covariance(0, 0);
    fit.var2 = at.covariance(1, 1);
    fit.cov12 = at.covariance(0, 1);
    pool_detail::SetCovariance(fit, pool_detail::CholeskyAt(best.x, 0));
    fit.rhoHeld = holdCorrelation;
    fit.logLikelihood = at.value;
    fit.iterations = best.iterations;
    fit.converged = best.converged;
    pool_detail::AddBoundNotes(fit, best.reached, held);
    return fit;
}

}  // namespace kelvara
