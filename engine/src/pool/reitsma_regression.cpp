// The bivariate normal model with a covariate on both logits, by REML: the
// fixed effects (mu1, mu2, beta1, beta2) by generalised least squares at
// each Sigma, Sigma by maximising the restricted likelihood.
#include <Eigen/Dense>
#include <cmath>
#include <limits>
#include <numbers>

#include "../common/portable_math.h"
#include "pool_internal.h"

namespace kelvara::pool_detail {

namespace {

// Each study's 2 x q design: row 0 for logit Se (1 at mu1, x1 at the beta1
// columns), row 1 for logit Sp.
std::vector<Matrix> Designs(std::size_t studies, const RegressionDesign& design) {
    // q = 2 + 2 * columns: the two intercepts, then the covariate's columns for logit Se, then
    // those for logit Sp. With one column, a study with values 3 and 5 gets the rows (1, 0, 3, 0)
    // and (0, 1, 0, 5).
    const Eigen::Index q = 2 + 2 * design.columns;
    std::vector<Matrix> out;
    for (std::size_t i = 0; i < studies; ++i) {
        Matrix x = Matrix::Zero(2, q);
        x(0, 0) = 1;
        x(1, 1) = 1;
        // A study past the end of a design's rows keeps zeros in the covariate columns.
        if (i < design.sensitivity.size()) {
            for (const auto& [column, value] : design.sensitivity[i]) {
                x(0, 2 + column) = value;
            }
        }
        if (i < design.specificity.size()) {
            for (const auto& [column, value] : design.specificity[i]) {
                x(1, 2 + design.columns + column) = value;
            }
        }
        out.push_back(std::move(x));
    }
    return out;
}

// When value is minus infinity, fixed and covariance are left empty.
struct Restricted {
    double value = -std::numeric_limits<double>::infinity();
    Vector fixed;
    Matrix covariance;
};

// The restricted log-likelihood at Sigma, -1/2 (sum log |V_i| + log |X'V^-1 X|
// + r'V^-1 r + (2k - q) log 2 pi - log |X'X|), with the GLS estimate and its
// covariance (X'V^-1 X)^-1.
Restricted RestrictedAt(const std::vector<Observed>& data, const std::vector<Matrix>& designs,
                        const Eigen::Matrix2d& sigma, double logCrossDet) {
    Restricted r;
    // front() needs at least one study, which the caller's check for two studies ensures.
    const Eigen::Index q = designs.front().cols();
    Matrix information = Matrix::Zero(q, q);
    Vector weighted = Vector::Zero(q);
    double logDets = 0;
    std::vector<Eigen::Matrix2d> inverses;
    inverses.reserve(data.size());
    for (std::size_t i = 0; i < data.size(); ++i) {
        Eigen::Matrix2d v = sigma;
        v(0, 0) += data[i].s(0);
        v(1, 1) += data[i].s(1);
        const double det = v.determinant();
        if (!(det > 0)) {
            return r;
        }
        logDets += Log(det);
        inverses.push_back(v.inverse());
        const Matrix xtw = designs[i].transpose() * inverses.back();
        information += xtw * designs[i];
        weighted += xtw * data[i].y;
    }
    // The Cholesky factor tests that X'V^-1 X is positive definite. It also gives the log
    // determinant as twice the sum of the logs of L's diagonal, without forming the determinant
    // itself.
    const Eigen::LLT<Matrix> llt(information);
    if (llt.info() != Eigen::Success) {
        return r;
    }
    const double logInfoDet = 2 * llt.matrixL().toDenseMatrix().diagonal().array().log().sum();
    // Solving against the identity gives (X'V^-1 X)^-1, the covariance of the fixed effects.
    r.covariance = llt.solve(Matrix::Identity(q, q));
    r.fixed = llt.solve(weighted);
    double quadratic = 0;
    for (std::size_t i = 0; i < data.size(); ++i) {
        // Each residual uses that study's own design: y_i - X_i b.
        const Eigen::Vector2d residual = data[i].y - designs[i] * r.fixed;
        quadratic += residual.dot(inverses[i] * residual);
    }
    const double k = static_cast<double>(data.size());
    r.value = -0.5 * (logDets + logInfoDet + quadratic +
                      (2 * k - static_cast<double>(q)) * Log(2 * std::numbers::pi) -
                      logCrossDet);
    return r;
}

}  // namespace

RegressionFit FitReitsmaRegression(std::span<const StudyCounts> studies,
                                   const RegressionDesign& design, bool holdCorrelation,
                                   const BivariateFit* start) {
    RegressionFit out;
    BivariateFit& fit = out.fit;
    if (studies.size() < 2) {
        return out;
    }
    for (const StudyCounts& c : studies) {
        if (c.tp + c.fn <= 0 || c.fp + c.tn <= 0) {
            return out;
        }
    }
    const std::vector<Observed> data = ObservedLogits(studies);
    const std::vector<Matrix> designs = Designs(studies.size(), design);
    // cross = sum X_i'X_i. For example, a covariate equal to 1 in every study repeats the
    // intercept column, and then this factorisation fails.
    Matrix cross = Matrix::Zero(designs.front().cols(), designs.front().cols());
    for (const Matrix& x : designs) {
        cross += x.transpose() * x;
    }
    const Eigen::LLT<Matrix> crossLlt(cross);
    if (crossLlt.info() != Eigen::Success) {
        return out;  // the covariate's columns are not independent
    }
    // log |X'X| does not depend on Sigma, so it is computed once and shared by every evaluation.
    const double logCrossDet =
        2 * crossLlt.matrixL().toDenseMatrix().diagonal().array().log().sum();
    const auto value = [&](const Vector& x) {
        return RestrictedAt(data, designs, SigmaOf(x), logCrossDet).value;
    };
    const Objective objective = [&value](const Vector& x, bool derivatives) {
        if (derivatives) {
            return NumericalDerivatives(value, x);
        }
        Evaluation e;
        e.value = value(x);
        return e;
    };
    // The starting factor and the holding of l21 follow the same steps as in FitReitsma.
    Vector x = FactorStart(data, holdCorrelation, start);
    Held held;
    held.l21 = holdCorrelation;
    if (holdCorrelation) {
        x(1) = 0;
    }
    const BoundedFit best = MaximizeWithBounds(objective, x, 0, held, std::vector<bool>(3, false));
    const Restricted at = RestrictedAt(data, designs, SigmaOf(best.x), logCrossDet);
    fit.ok = std::isfinite(at.value);
    // A value that is not finite returns with ok false and every other field as constructed.
    if (!fit.ok) {
        return out;
    }
    fit.mu1 = at.fixed(0);
    fit.mu2 = at.fixed(1);
    fit.var1 = at.covariance(0, 0);
    fit.var2 = at.covariance(1, 1);
    fit.cov12 = at.covariance(0, 1);
    SetCovariance(fit, CholeskyAt(best.x, 0));
    fit.rhoHeld = holdCorrelation;
    fit.logLikelihood = at.value;
    fit.iterations = best.iterations;
    fit.converged = best.converged;
    AddBoundNotes(fit, best.reached, held);
    // beta is the last 2 * columns fixed effects, with Se's slopes before Sp's; covariance is the
    // full q x q matrix, intercepts included.
    out.beta = at.fixed.tail(2 * design.columns);
    out.covariance = at.covariance;
    return out;
}

}  // namespace kelvara::pool_detail
