// What the pooling's files share: the maximiser and the parametrisation of
// the between-study covariance by its Cholesky factor.
#pragma once

#include <Eigen/Dense>
#include <functional>
#include <span>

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

// Logistic helpers, stable for large |x|.
double LogExpit(double x);
double Expit(double x);

}  // namespace kelvara::pool_detail
