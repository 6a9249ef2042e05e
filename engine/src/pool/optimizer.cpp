// The maximiser of the pooling's likelihoods, and the Cholesky helpers.
#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "../common/portable_math.h"
#include "pool_internal.h"

namespace kelvara::pool_detail {

namespace {

// Maximises a log-likelihood by Newton steps on a Hessian made negative definite, with a
// backtracking line search, and fits models whose 2x2 between-study covariance is held as a lower
// Cholesky factor (l11, l21, l22) at three consecutive entries from an offset in the parameter
// vector. MaximizeWithBounds runs the maximiser over the free entries only, flips the factor to
// non-negative diagonal, checks for variances or a correlation at their bounds, and refits with
// those entries pinned at 0, keeping the refit only if its log-likelihood is not appreciably
// worse. FreeCovariance then inverts the negative Hessian over the free entries, and the remaining
// helpers turn a factor into variances, correlation and notes, take finite-difference derivatives
// and give stable logistic functions.
constexpr double kMaxStep = 4.0;  // the longest step, in parameter units
// A Newton decrement g'H^-1 g below this (the quadratic model gains less than
// half a unit of log-likelihood) counts as near the maximum.
constexpr double kNewtonRegion = 1.0;

// The Newton direction -H^-1 g with H made negative definite: each
// eigenvalue replaced by minus its magnitude, floored at a small share of the
// largest.
Vector NewtonDirection(const Evaluation& e) {
    // Solving on -H makes the eigenvectors those of H; taking magnitudes turns eigenvalues such as
    // {5, -2} into {5, 2}, so the direction V diag(1/|lambda|) V'g always ascends where g is
    // nonzero.
    const Eigen::SelfAdjointEigenSolver<Matrix> solver(-e.hessian);
    Vector values = solver.eigenvalues().cwiseAbs();
    // The 1e-12 floor keeps the share below positive when H is zero; the resulting huge direction
    // is then cut back by kMaxStep.
    const double largest = std::max(values.maxCoeff(), 1e-12);
    for (Eigen::Index i = 0; i < values.size(); ++i) {
        values(i) = std::max(values(i), 1e-9 * largest);
    }
    const Matrix& v = solver.eigenvectors();
    Vector direction = v * ((v.transpose() * e.gradient).cwiseQuotient(values));
    const double length = direction.norm();
    // A direction of length 10 is scaled by 0.4 to length 4.
    if (length > kMaxStep) {
        direction *= kMaxStep / length;
    }
    return direction;
}

// NaN or infinite candidates are always rejected; slack lets a value lower by rounding still
// count.
bool Better(double candidate, double current, double slack) {
    return std::isfinite(candidate) && candidate >= current - slack;
}

}  // namespace

// Expects the objective, asked for derivatives, to give a gradient and Hessian sized like x.
MaximumResult Maximize(const Objective& objective, Vector start, int maxIterations) {
    MaximumResult result;
    result.x = std::move(start);
    result.at = objective(result.x, true);
    int polished = 0;
    for (int iteration = 0; iteration < maxIterations; ++iteration) {
        result.iterations = iteration + 1;
        // With maxIterations of 0 or less this check is never reached and the result keeps
        // iterations and converged as they were constructed.
        if (result.x.size() == 0) {
            result.converged = true;
            return result;
        }
        const Vector direction = NewtonDirection(result.at);
        // g'M^-1 g with M positive definite cannot be negative in exact arithmetic, so a negative
        // or NaN value means broken derivatives and the loop stops without setting converged.
        const double decrement = result.at.gradient.dot(direction);
        // Tolerances are relative: a log-likelihood of -200 gives scale 201, so the stopping
        // threshold below is 2.01e-10.
        const double scale = 1.0 + std::abs(result.at.value);
        if (!(decrement >= 0) || !std::isfinite(decrement)) {
            return result;
        }
        if (decrement < 1e-12 * scale) {
            // Close enough that a last full Newton step is exact to rounding.
            result.x += direction;
            result.at = objective(result.x, true);
            result.converged = true;
            return result;
        }
        double step = 1.0;
        bool moved = false;
        if (decrement < kNewtonRegion) {
            // Near the maximum the full step is all but always taken: try it
            // with its derivatives at once, which spares the evaluation of
            // its value alone.
            Evaluation at = objective(result.x + direction, true);
            // Armijo test with constant 1e-4: the value must rise by at least 1e-4 of the
            // decrement, less the rounding slack.
            if (Better(at.value, result.at.value + 1e-4 * decrement,
                       64 * std::numeric_limits<double>::epsilon() * scale)) {
                result.x += direction;
                result.at = std::move(at);
                continue;
            }
            // Not taken: back to the objective as it stood at x (an adaptive
            // rule recentred there), for the search that compares values.
            result.at = objective(result.x, true);
        }
        // Up to 50 halvings, from step 1 down to 2^-49, each evaluating only the value; the
        // required gain shrinks in proportion to the step.
        for (int halving = 0; halving < 50; ++halving, step *= 0.5) {
            const Vector trial = result.x + step * direction;
            const double value = objective(trial, false).value;
            if (Better(value, result.at.value + 1e-4 * step * decrement,
                       64 * std::numeric_limits<double>::epsilon() * scale)) {
                result.x = trial;
                moved = true;
                break;
            }
        }
        // The counter is only incremented when the decrement is already tiny, and it is never
        // reset, so at most 20 such unchecked steps are taken over the whole run.
        if (!moved) {
            // No step gains more than rounding: Newton's step alone, while
            // the gradient says little is left.
            if (decrement > 1e-7 * scale || ++polished > 20) {
                return result;
            }
            result.x += direction;
        }
        // Fresh derivatives at the new x feed the next NewtonDirection; the halving loop asked for
        // values only.
        result.at = objective(result.x, true);
    }
    // Running out of iterations leaves converged as it was, so callers see a fit that did not
    // converge.
    return result;
}

// Central differences with h = 1e-4; n parameters cost 1 + 2n + 2n(n-1) evaluations, e.g. 19 for n
// = 3.
Evaluation NumericalDerivatives(const std::function<double(const Vector&)>& value,
                                const Vector& x) {
    const Eigen::Index n = x.size();
    Evaluation e;
    e.value = value(x);
    e.gradient = Vector::Zero(n);
    e.hessian = Matrix::Zero(n, n);
    const double h = 1e-4;
    for (Eigen::Index i = 0; i < n; ++i) {
        Vector xp = x;
        Vector xm = x;
        xp(i) += h;
        xm(i) -= h;
        const double fp = value(xp);
        const double fm = value(xm);
        e.gradient(i) = (fp - fm) / (2 * h);
        // Three-point second difference reusing fp, fm and the central value.
        e.hessian(i, i) = (fp - 2 * e.value + fm) / (h * h);
        for (Eigen::Index j = 0; j < i; ++j) {
            Vector pp = xp;
            Vector pm = xp;
            Vector mp = xm;
            Vector mm = xm;
            pp(j) += h;
            pm(j) -= h;
            mp(j) += h;
            mm(j) -= h;
            // Four-point cross difference; it fills both triangles so the Hessian is exactly
            // symmetric.
            const double hij = (value(pp) - value(pm) - value(mp) + value(mm)) / (4 * h * h);
            e.hessian(i, j) = hij;
            e.hessian(j, i) = hij;
        }
    }
    return e;
}

// Factor of [[s11, s12], [s12, s22]]: s11 = 4, s12 = 2, s22 = 5 gives l11 = 2, l21 = 1, l22 = 2;
// negative pivots are clamped to 0 rather than failing.
Cholesky CholeskyOf(double s11, double s12, double s22) {
    Cholesky l;
    l.l11 = std::sqrt(std::max(s11, 0.0));
    l.l21 = l.l11 > 0 ? s12 / l.l11 : 0.0;
    l.l22 = std::sqrt(std::max(s22 - l.l21 * l.l21, 0.0));
    return l;
}

// Sigma = LL': the factor (2, 1, 2) gives tau2Se 4, tau12 2, tau2Sp 5 and rho 2/sqrt(20), about
// 0.447; the clamp absorbs rounding just past +/-1.
void SetCovariance(BivariateFit& fit, const Cholesky& l) {
    fit.tau2Se = l.l11 * l.l11;
    fit.tau12 = l.l11 * l.l21;
    fit.tau2Sp = l.l21 * l.l21 + l.l22 * l.l22;
    if (fit.tau2Se > 0 && fit.tau2Sp > 0) {
        fit.rho = std::clamp(fit.tau12 / std::sqrt(fit.tau2Se * fit.tau2Sp), -1.0, 1.0);
    } else {
        fit.rho = std::numeric_limits<double>::quiet_NaN();
    }
}

// Starts from held, so entries already pinned stay reported as reached.
Held BoundsReached(const Cholesky& l, const Held& held) {
    const double var1 = l.l11 * l.l11;
    const double var2 = l.l21 * l.l21 + l.l22 * l.l22;
    constexpr double kZeroVariance = 1e-9;
    Held reached = held;
    if (var1 < kZeroVariance) {
        reached.l11 = true;
        reached.l21 = true;  // no correlation without a variance
    }
    if (var2 < kZeroVariance) {
        reached.l21 = true;
        reached.l22 = true;
    }
    // l22^2 below 1e-10 of var2 means |rho| above sqrt(1 - 1e-10); this is only tested when
    // neither variance is at zero and l22 was not held.
    if (!reached.l11 && !reached.l21 && !held.l22 && var2 > 0 && l.l22 * l.l22 < 1e-10 * var2) {
        reached.l22 = true;  // a correlation of +/-1
    }
    return reached;
}

void AddBoundNotes(BivariateFit& fit, const Held& reached, const Held& heldByDesign) {
    // A margin left out of the fit (held by design) gets no note here.
    const bool zero1 = reached.l11 && !heldByDesign.l11;
    // zero2 requires both entries that the var2 branch sets; at most one note is added, the checks
    // running in this priority order.
    const bool zero2 = reached.l21 && reached.l22 && !heldByDesign.l22;
    if (zero1 && zero2) {
        fit.notes.emplace_back(
            "the between-study variances of logit sensitivity and logit specificity are at "
            "their bound of 0 (the studies agree beyond chance); the correlation is not defined");
    } else if (zero1) {
        fit.notes.emplace_back(
            "the between-study variance of logit sensitivity is at its bound of 0; the "
            "correlation is not defined");
    } else if (zero2) {
        fit.notes.emplace_back(
            "the between-study variance of logit specificity is at its bound of 0; the "
            "correlation is not defined");
    } else if (reached.l22 && !heldByDesign.l22) {
        // The sign is read from fit.tau12, so SetCovariance must have been applied to this fit
        // first.
        fit.notes.emplace_back(std::string("the correlation of logit sensitivity and logit "
                                           "specificity is at its bound of ") +
                               (fit.tau12 < 0 ? "-1" : "+1"));
    }
}

double LogExpit(double x) {
    // Each branch keeps the argument of Exp non-positive, so x = -800 is taken as -800 minus a
    // tiny term instead of passing 800 to Exp.
    return x >= 0 ? -Log1p(Exp(-x)) : x - Log1p(Exp(x));
}

double Expit(double x) {
    // The same split: Exp only ever sees a non-positive argument.
    if (x >= 0) {
        return 1.0 / (1.0 + Exp(-x));
    }
    const double e = Exp(x);
    return e / (1.0 + e);
}

}  // namespace kelvara::pool_detail

namespace kelvara::pool_detail {

namespace {

// The objective on the free entries of a full vector; each evaluation with
// derivatives is also kept whole in `*last`.
Objective Restricted(const Objective& full, const Vector& base, const std::vector<bool>& free,
                     Evaluation* last) {
    // index maps each position of the reduced vector to its full position: free {1, 0, 1} gives
    // {0, 2}.
    std::vector<Eigen::Index> index;
    for (std::size_t i = 0; i < free.size(); ++i) {
        if (free[i]) {
            index.push_back(static_cast<Eigen::Index>(i));
        }
    }
    // last is captured as a pointer, so the Evaluation it points to must outlive every use of the
    // returned objective; base and index are copies.
    return [full, base, index, last](const Vector& x, bool derivatives) {
        // Held entries keep their values from base.
        Vector y = base;
        for (std::size_t i = 0; i < index.size(); ++i) {
            y(index[i]) = x(static_cast<Eigen::Index>(i));
        }
        const Evaluation e = full(y, derivatives);
        // The full-sized evaluation is kept so callers get the gradient and Hessian over all
        // entries, not just the free ones.
        if (derivatives) {
            *last = e;
        }
        Evaluation r;
        r.value = e.value;
        if (derivatives) {
            const auto n = static_cast<Eigen::Index>(index.size());
            r.gradient.resize(n);
            r.hessian.resize(n, n);
            for (Eigen::Index i = 0; i < n; ++i) {
                r.gradient(i) = e.gradient(index[i]);
                for (Eigen::Index j = 0; j < n; ++j) {
                    r.hessian(i, j) = e.hessian(index[i], index[j]);
                }
            }
        }
        return r;
    };
}

// offset + 2 must lie within alsoHeld; an entry is free only if neither alsoHeld nor the factor's
// held flags pin it.
std::vector<bool> FreeEntries(const Held& held, int offset, const std::vector<bool>& alsoHeld) {
    std::vector<bool> free(alsoHeld.size());
    for (std::size_t i = 0; i < free.size(); ++i) {
        free[i] = !alsoHeld[i];
    }
    const auto at = static_cast<std::size_t>(offset);
    free[at] = free[at] && !held.l11;
    free[at + 1] = free[at + 1] && !held.l21;
    free[at + 2] = free[at + 2] && !held.l22;
    return free;
}

struct Run {
    Vector x;
    MaximumResult max;
    Evaluation at;  // the full evaluation at x, with derivatives
};

// Maximize evaluates with derivatives at its start, so run.at is always filled.
Run MaximizeFree(const Objective& full, const Vector& start, const std::vector<bool>& free) {
    Vector sub(std::count(free.begin(), free.end(), true));
    Eigen::Index k = 0;
    for (std::size_t i = 0; i < free.size(); ++i) {
        if (free[i]) {
            sub(k++) = start(static_cast<Eigen::Index>(i));
        }
    }
    Run run;
    // The maximiser's last evaluation with derivatives is the one at its
    // result.
    run.max = Maximize(Restricted(full, start, free, &run.at), sub);
    run.x = start;
    k = 0;
    for (std::size_t i = 0; i < free.size(); ++i) {
        if (free[i]) {
            run.x(static_cast<Eigen::Index>(i)) = run.max.x(k++);
        }
    }
    return run;
}

// The factor with l11 >= 0 and l22 >= 0 (the same Sigma); false when x
// was so already.
bool Normalize(Vector& x, int offset) {
    // Negating the first column (l11 and l21 together) or l22 alone leaves LL' unchanged: (-2, -1,
    // 2) becomes (2, 1, 2).
    bool changed = false;
    if (x(offset) < 0) {
        x(offset) = -x(offset);
        x(offset + 1) = -x(offset + 1);
        changed = true;
    }
    if (x(offset + 2) < 0) {
        x(offset + 2) = -x(offset + 2);
        changed = true;
    }
    return changed;
}

}  // namespace

// Entries are read in the order l11, l21, l22.
Cholesky CholeskyAt(const Vector& x, int offset) {
    return {x(offset), x(offset + 1), x(offset + 2)};
}

BoundedFit MaximizeWithBounds(const Objective& full, Vector start, int offset, const Held& held,
                              const std::vector<bool>& alsoHeld) {
    std::vector<bool> free = FreeEntries(held, offset, alsoHeld);
    Run run = MaximizeFree(full, start, free);
    bool moved = Normalize(run.x, offset);
    BoundedFit fit;
    fit.iterations = run.max.iterations;
    fit.converged = run.max.converged;
    // Bounds are judged on the normalised factor.
    fit.reached = BoundsReached(CholeskyAt(run.x, offset), held);
    const Held& r = fit.reached;
    // A refit happens only when a bound not already held is found.
    if (r.l11 != held.l11 || r.l21 != held.l21 || r.l22 != held.l22) {
        Vector bounded = run.x;
        Cholesky l = CholeskyAt(bounded, offset);
        // When l21 is pinned but l22 is not, the whole second variance moves into l22: (1e-6, 0.6,
        // 0.8) starts the refit at (0, 0, 1), keeping var2 = 1.
        if (r.l21 && !r.l22) {
            l.l22 = std::sqrt(l.l21 * l.l21 + l.l22 * l.l22);  // keep the variance
        }
        bounded(offset) = r.l11 ? 0.0 : l.l11;
        bounded(offset + 1) = r.l21 ? 0.0 : l.l21;
        bounded(offset + 2) = r.l22 ? 0.0 : l.l22;
        const std::vector<bool> boundFree = FreeEntries(r, offset, alsoHeld);
        Run again = MaximizeFree(full, bounded, boundFree);
        const bool againMoved = Normalize(again.x, offset);
        const double before = run.max.at.value;
        // The pinned fit is kept if it loses at most 1e-6 relative log-likelihood: for before =
        // -100 the allowance is 1.01e-4; otherwise the bound is reported as not reached and the
        // free fit stays.
        if (again.max.at.value >= before - 1e-6 * (1 + std::abs(before))) {
            fit.iterations += again.max.iterations;
            fit.converged = again.max.converged;
            run = std::move(again);
            free = boundFree;
            moved = againMoved;
        } else {
            fit.reached = held;
        }
    }
    fit.x = run.x;
    fit.free = free;
    // Where the factor's signs were changed, its derivatives are evaluated
    // anew; elsewhere the last evaluation is the one at x.
    fit.at = moved || run.at.gradient.size() != fit.x.size() ? full(fit.x, true)
                                                             : std::move(run.at);
    return fit;
}

// Inverts the negative Hessian restricted to the free entries and places it back at full size,
// with zero rows and columns for held entries.
Matrix FreeCovariance(const BoundedFit& fit) {
    const auto n = static_cast<Eigen::Index>(fit.free.size());
    std::vector<Eigen::Index> index;
    for (Eigen::Index i = 0; i < n; ++i) {
        if (fit.free[static_cast<std::size_t>(i)]) {
            index.push_back(i);
        }
    }
    const auto m = static_cast<Eigen::Index>(index.size());
    Matrix information(m, m);
    for (Eigen::Index i = 0; i < m; ++i) {
        for (Eigen::Index j = 0; j < m; ++j) {
            information(i, j) = -fit.at.hessian(index[i], index[j]);
        }
    }
    Matrix full = Matrix::Zero(n, n);
    const Eigen::LLT<Matrix> llt(information);
    // A negative Hessian that is not positive definite yields an all-NaN matrix instead of a
    // covariance.
    if (llt.info() != Eigen::Success) {
        full.setConstant(std::numeric_limits<double>::quiet_NaN());
        return full;
    }
    const Matrix inverse = llt.solve(Matrix::Identity(m, m));
    // With free {1, 0, 1}, the 2x2 inverse lands at (0,0), (0,2), (2,0) and (2,2).
    for (Eigen::Index i = 0; i < m; ++i) {
        for (Eigen::Index j = 0; j < m; ++j) {
            full(index[i], index[j]) = inverse(i, j);
        }
    }
    return full;
}

}  // namespace kelvara::pool_detail
