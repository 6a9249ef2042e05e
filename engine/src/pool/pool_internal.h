// What the pooling's files share: the maximiser and the parametrisation of
// the between-study covariance by its Cholesky factor.
#pragma once

#include <Eigen/Dense>
#include <functional>
#include <span>
#include <utility>
#include <vector>

#include "kelvara/pool.h"

namespace kelvara::pool_detail {

using Vector = Eigen::VectorXd;
using Matrix = Eigen::MatrixXd;

// The value of an objective with, when asked, its gradient and Hessian.
struct Evaluation {
    double value = 0;
    Vector gradient;
    Matrix hessian;
};

// The objective to maximise: at x, with derivatives when `derivatives`.
// A value that is not finite counts as worse than any finite one.
using Objective = std::function<Evaluation(const Vector& x, bool derivatives)>;

struct MaximumResult {
    Vector x;
    Evaluation at;  // with derivatives
    int iterations = 0;
    bool converged = false;
};

// Newton's method with a Hessian made negative definite by its eigenvalues,
// a step of bounded length and a backtracking line search.
MaximumResult Maximize(const Objective& objective, Vector start, int maxIterations = 200);

// The derivatives of `value` by central differences, for objectives without
// analytic ones.
Evaluation NumericalDerivatives(const std::function<double(const Vector&)>& value, const Vector& x);

// Sigma from the Cholesky factor (l11, l21, l22): [[l11^2, l11 l21],
// [l11 l21, l21^2 + l22^2]].
struct Cholesky {
    double l11 = 0;
    double l21 = 0;
    double l22 = 0;
};
Cholesky CholeskyOf(double s11, double s12, double s22);
void SetCovariance(BivariateFit& fit, const Cholesky& l);

// Which of the Cholesky factor's entries are held at 0: the correlation is
// held (l21), or a fit lies on a bound (a variance of 0, a correlation of
// +/-1).
struct Held {
    bool l11 = false;
    bool l21 = false;
    bool l22 = false;
};
// The bounds a fit has reached, from its factor, given what was held.
Held BoundsReached(const Cholesky& l, const Held& held);
// The notes for a fit on its bounds.
void AddBoundNotes(BivariateFit& fit, const Held& reached, const Held& heldByDesign);

// A fit over a full parameter vector of which some entries are held at
// their values in `start`: the Cholesky factor sits at `offset` (l11, l21,
// l22). The factor is brought to l11 >= 0, l22 >= 0; when the fit reaches a
// bound it is refitted with the bound held, and kept when the likelihood
// stays the same.
struct BoundedFit {
    Vector x;       // the full vector
    Evaluation at;  // full gradient and Hessian (held entries included)
    std::vector<bool> free;
    Held reached;
    int iterations = 0;
    bool converged = false;
};
BoundedFit MaximizeWithBounds(const Objective& full, Vector start, int offset, const Held& held,
                              const std::vector<bool>& alsoHeld);
Cholesky CholeskyAt(const Vector& x, int offset);

// The covariance of the free entries' estimates, the inverse of minus the
// Hessian over them, spread into a full matrix (0 for held entries); NaN
// throughout when that Hessian is not negative definite.
Matrix FreeCovariance(const BoundedFit& fit);

// ---------------------------------------------------------------------------
// Fits with a covariate on both logits: logit Se_i = mu1 + beta1' x1_i + u_i,
// logit Sp_i = mu2 + beta2' x2_i + v_i, with p columns in each of x1, x2.

// A study's entries of one design matrix row: (column from 0, value); a
// column not named is 0.
using DesignRow = std::vector<std::pair<int, double>>;

struct RegressionDesign {
    int columns = 0;                     // p
    std::vector<DesignRow> sensitivity;  // x1 of each study (none: all 0)
    std::vector<DesignRow> specificity;  // x2
};

struct RegressionOptions {
    int nodes = 21;  // the GLMM's quadrature nodes per dimension
    bool holdCorrelation = false;
    // Of (beta1, beta2), 2p entries: held at 0.
    std::vector<bool> heldBeta;
    // Per study: its margin left out of the likelihood (a coefficient at
    // infinity makes it certain).
    std::vector<bool> dropSensitivity;
    std::vector<bool> dropSpecificity;
    const BivariateFit* start = nullptr;  // mu1, mu2 and Sigma to start from
    const Vector* startBeta = nullptr;    // (beta1, beta2) to start from
};

struct RegressionFit {
    BivariateFit fit;   // mu1, mu2: the intercepts; Sigma; the log-likelihood
    Vector beta;        // (beta1, beta2)
    Matrix covariance;  // of (mu1, mu2, beta1, beta2); 0 for held entries,
                        // NaN throughout when not defined
};

// Every study with sensitivity 1 (0) puts the estimate of logit
// sensitivity at +infinity (-infinity), and likewise for specificity: that
// limit, or 0 when the margin can be fitted. Such a margin is left out of
// the GLMM's likelihood.
double MarginLimit(std::span<const StudyCounts> studies, bool sensitivity);

// The bivariate binomial GLMM with the covariate, by maximum likelihood.
RegressionFit FitGlmmRegression(std::span<const StudyCounts> studies,
                                const RegressionDesign& design, const RegressionOptions& options);

// The bivariate normal model with the covariate, by REML, 0.5 added to every
// cell of every study when any cell is 0.
RegressionFit FitReitsmaRegression(std::span<const StudyCounts> studies,
                                   const RegressionDesign& design, bool holdCorrelation,
                                   const BivariateFit* start = nullptr);

// Each study's observed (logit Se, logit Sp) and their within-study
// variances, 0.5 added to every cell of every study when any cell is 0.
struct Observed {
    Eigen::Vector2d y;
    Eigen::Vector2d s;
};
std::vector<Observed> ObservedLogits(std::span<const StudyCounts> studies);
// Sigma from the factor (l11, l21, l22) in x.
Eigen::Matrix2d SigmaOf(const Vector& x);
// A start for the factor from the moments: the spread of the observed
// logits less their mean within-study variance.
Vector MomentStart(const std::vector<Observed>& data, bool holdCorrelation);
// The factor to start from: that of `start` (off its bounds) when given, else
// MomentStart's.
Vector FactorStart(const std::vector<Observed>& data, bool holdCorrelation,
                   const BivariateFit* start);

// Runs work(0), ..., work(count - 1), on every core where there are threads;
// each call must touch only what its index owns.
void ForEachIndex(std::size_t count, const std::function<void(std::size_t)>& work);

// Logistic helpers, stable for large |x|.
double LogExpit(double x);
double Expit(double x);

}  // namespace kelvara::pool_detail
