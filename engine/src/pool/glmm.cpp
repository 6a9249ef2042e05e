// The bivariate binomial GLMM by maximum likelihood, each study's integral
// over its two random effects by adaptive Gauss-Hermite quadrature.
//
// The random effects are written as (u, v) = L z with z standard normal and
// L the Cholesky factor of Sigma, so the parameters are (mu1, mu2, l11, l21,
// l22), all free on the real line. For each study the rule is centred on the
// mode of its integrand in z and scaled by the curvature there. The
// derivatives are those of the quadrature sum with its nodes held where the
// current parameters put them, which differ from those of the exact
// likelihood by no more than the quadrature error.
#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <utility>

#include "../common/portable_math.h"
#include "pool_internal.h"

namespace kelvara {

namespace {

using pool_detail::Evaluation;
using pool_detail::Matrix;
using pool_detail::Vector;

constexpr int kParameters = 5;  // mu1, mu2, l11, l21, l22
constexpr int kCholesky = 2;    // where the factor starts

// log p, log (1 - p) and p for p = expit(b), given e = exp(-|b|).
struct Logistic {
    double logP;
    double logQ;
    double p;
};
Logistic LogisticFrom(double b, double e) {
    if (b >= 0) {
        const double logP = -Log1p(e);
        return {logP, logP - b, 1.0 / (1.0 + e)};
    }
    const double logQ = -Log1p(e);
    return {logQ + b, logQ, e / (1.0 + e)};
}
Logistic LogisticOf(double b) {
    return LogisticFrom(b, Exp(-std::fabs(b)));
}

// Beyond this an exponential's factor may overflow (or underflow) while
// their product would not.
constexpr double kLargestFactor = 700;

double XLogY(double x, double y) {
    return x > 0 ? x * Log(y) : 0.0;
}

// One margin of one study: y successes of n, its log-likelihood less that of
// the saturated model (so values stay near 0 for any size of study).
struct Margin {
    double y = 0;
    double n = 0;
    double saturated = 0;

    Margin() = default;
    Margin(double successes, double total)
        : y(successes),
          n(total),
          saturated(XLogY(successes, successes / total) +
                    XLogY(total - successes, (total - successes) / total)) {}
    double Value(const Logistic& l) const { return y * l.logP + (n - y) * l.logQ - saturated; }
    double First(const Logistic& l) const { return y - n * l.p; }
    double Second(const Logistic& l) const { return -n * l.p * (1 - l.p); }
    double Constant() const {
        if (n <= 0) {
            return 0;
        }
        return LogGamma(n + 1) - LogGamma(y + 1) - LogGamma(n - y + 1) + saturated;
    }
};

struct Study {
    Margin sensitivity;  // TP of TP + FN
    Margin specificity;  // TN of FP + TN
    // The covariate's columns on each logit, (column, value), columns from 0.
    pool_detail::DesignRow x1;
    pool_detail::DesignRow x2;
    double z1 = 0;       // the mode the rule is centred on
    double z2 = 0;
    double c11 = 1;  // the rule's scale
    double c21 = 0;
    double c22 = 1;
    bool centred = false;
};

struct Params {
    double mu1, mu2, l11, l21, l22;
};

class GlmmLikelihood {
  public:
    GlmmLikelihood(std::vector<Study> studies, int nodes, int columns)
        : studies_(std::move(studies)), columns_(columns) {
        std::vector<double> x;
        std::vector<double> w;
        GaussHermiteRule(nodes, x, w);
        for (std::size_t i = 0; i < x.size(); ++i) {
            nodes_.push_back(x[i] * std::numbers::sqrt2);
            logWeights_.push_back(Log(w[i]) + x[i] * x[i]);
            largestNode_ = std::max(largestNode_, std::fabs(nodes_.back()));
        }
        down_.resize(nodes_.size());
        up_.resize(nodes_.size());
        // The pairs of nodes whose product weight is below 1e-20 of the
        // largest add nothing a double can hold for any integrand near the
        // normal shape the rule is fitted to: for each first node, the range
        // of second nodes kept.
        const double top = 2 * Log(*std::max_element(w.begin(), w.end()));
        for (std::size_t j = 0; j < w.size(); ++j) {
            std::size_t from = 0;
            while (Log(w[j]) + Log(w[from]) < top - 46 && from + 1 < w.size() / 2 + 1) {
                ++from;
            }
            ranges_.push_back({from, w.size() - from});
        }
    }

    double Constant() const {
        double sum = 0;
        for (const Study& s : studies_) {
            sum += s.sensitivity.Constant() + s.specificity.Constant();
        }
        return sum;
    }

    Evaluation Evaluate(const Vector& theta, bool derivatives) {
        const Params p{theta(0), theta(1), theta(2), theta(3), theta(4)};
        const Eigen::Index n = kParameters + 2 * columns_;
        Evaluation e;
        e.gradient = Vector::Zero(n);
        e.hessian = Matrix::Zero(n, n);
        for (Study& s : studies_) {
            Params at = p;
            for (const auto& [column, value] : s.x1) {
                at.mu1 += value * theta(kParameters + column);
            }
            for (const auto& [column, value] : s.x2) {
                at.mu2 += value * theta(kParameters + columns_ + column);
            }
            e.value += StudyTerm(s, at, derivatives, e);
            if (!std::isfinite(e.value)) {
                break;
            }
        }
        return e;
    }

  private:
    // h(z) = log f(y | mu + L z) - |z|^2 / 2 with its z-gradient and Hessian.
    struct Local {
        double h, g1, g2, h11, h12, h22;
    };
    static Local At(const Study& s, const Params& p, double z1, double z2) {
        const Logistic a = LogisticOf(p.mu1 + p.l11 * z1);
        const Logistic b = LogisticOf(p.mu2 + p.l21 * z1 + p.l22 * z2);
        const double d1 = s.sensitivity.First(a);
        const double d2 = s.specificity.First(b);
        const double e1 = s.sensitivity.Second(a);
        const double e2 = s.specificity.Second(b);
        Local l;
        l.h = s.sensitivity.Value(a) + s.specificity.Value(b) - 0.5 * (z1 * z1 + z2 * z2);
        l.g1 = d1 * p.l11 + d2 * p.l21 - z1;
        l.g2 = d2 * p.l22 - z2;
        l.h11 = e1 * p.l11 * p.l11 + e2 * p.l21 * p.l21 - 1;
        l.h12 = e2 * p.l21 * p.l22;
        l.h22 = e2 * p.l22 * p.l22 - 1;
        return l;
    }

    // The mode of the concave h by Newton's method with step halving.
    static Local FindMode(Study& s, const Params& p) {
        double z1 = s.z1;
        double z2 = s.z2;
        Local l = At(s, p, z1, z2);
        if (!std::isfinite(l.h)) {
            z1 = z2 = 0;
            l = At(s, p, 0, 0);
        }
        for (int iteration = 0; iteration < 100; ++iteration) {
            const double det = l.h11 * l.h22 - l.h12 * l.h12;
            const double s1 = -(l.h22 * l.g1 - l.h12 * l.g2) / det;
            const double s2 = -(-l.h12 * l.g1 + l.h11 * l.g2) / det;
            double step = 1;
            Local next = l;
            for (int halving = 0; halving < 60; ++halving, step *= 0.5) {
                next = At(s, p, z1 + step * s1, z2 + step * s2);
                if (next.h >= l.h - 1e-14 * (1 + std::abs(l.h))) {
                    break;
                }
            }
            z1 += step * s1;
            z2 += step * s2;
            l = next;
            if (std::abs(step * s1) + std::abs(step * s2) < 1e-11) {
                break;
            }
        }
        s.z1 = z1;
        s.z2 = z2;
        return l;
    }

    // Centres the study's rule on the mode of its integrand at p and scales
    // it by the curvature there: the factor C of (-H)^-1.
    static void Recentre(Study& s, const Params& p) {
        const Local mode = FindMode(s, p);
        const double a11 = -mode.h11;
        const double a12 = -mode.h12;
        const double a22 = -mode.h22;
        const double det = a11 * a22 - a12 * a12;
        s.c11 = std::sqrt(a22 / det);
        s.c21 = -a12 / det / s.c11;
        s.c22 = std::sqrt(std::max(a11 / det - s.c21 * s.c21, 0.0));
        s.centred = true;
    }

    // The study's log-likelihood by its rule: recentred at p when
    // derivatives are asked for, else as it stands (so that the values a
    // line search compares belong to one rule, the one whose derivatives
    // gave the direction).
    double StudyTerm(Study& s, const Params& p, bool derivatives, Evaluation& e) {
        if (derivatives || !s.centred) {
            Recentre(s, p);
        }
        terms_.clear();
        // The specificity's logit at node (j, k) is base_j + slope x_k, so
        // its exponential is the product of a factor for j and one for k:
        // 2 (n + n) exponentials in place of n^2, where no factor can
        // overflow.
        const double slope = p.l22 * s.c22;
        bool separable = std::fabs(slope) * largestNode_ <= kLargestFactor;
        for (std::size_t k = 0; separable && k < nodes_.size(); ++k) {
            down_[k] = Exp(-slope * nodes_[k]);
            up_[k] = 1 / down_[k];
        }
        double largest = -std::numeric_limits<double>::infinity();
        for (std::size_t j = 0; j < nodes_.size(); ++j) {
            const double z1 = s.z1 + s.c11 * nodes_[j];
            const Logistic a = LogisticOf(p.mu1 + p.l11 * z1);
            const double first = logWeights_[j] + s.sensitivity.Value(a) - 0.5 * z1 * z1;
            const double base = p.mu2 + p.l21 * z1 + p.l22 * (s.z2 + s.c21 * nodes_[j]);
            const bool split = separable && std::fabs(base) <= kLargestFactor;
            const double baseDown = split ? Exp(-base) : 0.0;
            const double baseUp = split ? 1 / baseDown : 0.0;
            for (std::size_t k = ranges_[j].first; k < ranges_[j].second; ++k) {
                const double z2 = s.z2 + s.c21 * nodes_[j] + s.c22 * nodes_[k];
                const double logit = p.mu2 + p.l21 * z1 + p.l22 * z2;
                const Logistic b =
                    split ? LogisticFrom(logit, logit >= 0 ? baseDown * down_[k] : baseUp * up_[k])
                          : LogisticOf(logit);
                const double t = first + logWeights_[k] + s.specificity.Value(b) - 0.5 * z2 * z2;
                terms_.push_back({t, z1, z2, a, b});
                largest = std::max(largest, t);
            }
        }
        double sum = 0;
        for (Term& t : terms_) {
            t.weight = Exp(t.log - largest);
            sum += t.weight;
        }
        const double value =
            Log(s.c11 * s.c22) + largest + Log(sum) - Log(std::numbers::pi);
        if (derivatives && std::isfinite(value)) {
            AddDerivatives(s, sum, e);
        }
        return value;
    }

    // Gradient and Hessian of log sum_k w_k exp(g_k) with g_k = log f(y |
    // mu + L z_k) and the nodes z_k held: sum pi_k (H_k + g_k g_k') minus
    // the outer product of sum pi_k g_k. With d, e the first and second
    // derivatives of each margin's log-likelihood, g_k = (d1, d2, d1 z1,
    // d2 z1, d2 z2), and the entries of H_k + g_k g_k' are A = d1^2 + e1,
    // B = d2^2 + e2 or C = d1 d2 times a monomial in z1, z2 of degree <= 2.
    void AddDerivatives(const Study& s, double sum, Evaluation& e) const {
        double g[kParameters] = {};
        double a = 0, az1 = 0, az11 = 0;
        double b = 0, bz1 = 0, bz2 = 0, bz11 = 0, bz12 = 0, bz22 = 0;
        double c = 0, cz1 = 0, cz2 = 0, cz11 = 0, cz12 = 0;
        for (const Term& t : terms_) {
            const double pi = t.weight / sum;
            if (pi < 1e-300) {
                continue;
            }
            const double d1 = s.sensitivity.First(t.a);
            const double d2 = s.specificity.First(t.b);
            const double pa = pi * (d1 * d1 + s.sensitivity.Second(t.a));
            const double pb = pi * (d2 * d2 + s.specificity.Second(t.b));
            const double pc = pi * d1 * d2;
            g[0] += pi * d1;
            g[1] += pi * d2;
            g[2] += pi * d1 * t.z1;
            g[3] += pi * d2 * t.z1;
            g[4] += pi * d2 * t.z2;
            a += pa;
            az1 += pa * t.z1;
            az11 += pa * t.z1 * t.z1;
            b += pb;
            bz1 += pb * t.z1;
            bz2 += pb * t.z2;
            bz11 += pb * t.z1 * t.z1;
            bz12 += pb * t.z1 * t.z2;
            bz22 += pb * t.z2 * t.z2;
            c += pc;
            cz1 += pc * t.z1;
            cz2 += pc * t.z2;
            cz11 += pc * t.z1 * t.z1;
            cz12 += pc * t.z1 * t.z2;
        }
        const double second[kParameters][kParameters] = {
            {a, c, az1, cz1, cz2},        {c, b, cz1, bz1, bz2},
            {az1, cz1, az11, cz11, cz12}, {cz1, bz1, cz11, bz11, bz12},
            {cz2, bz2, cz12, bz12, bz22},
        };
        for (int i = 0; i < kParameters; ++i) {
            e.gradient(i) += g[i];
            for (int j = 0; j < kParameters; ++j) {
                e.hessian(i, j) += second[i][j] - g[i] * g[j];
            }
        }
        if (!s.x1.empty() || !s.x2.empty()) {
            AddCovariateDerivatives(s, g, second, e);
        }
    }

    // The covariate's coefficients enter as mu1 (mu2) does, times the
    // study's value: the chain rule on the local derivatives.
    void AddCovariateDerivatives(const Study& s, const double (&g)[kParameters],
                                 const double (&second)[kParameters][kParameters],
                                 Evaluation& e) const {
        struct Entry {
            Eigen::Index full;
            int local;
            double value;
        };
        std::vector<Entry> entries;
        for (const auto& [column, value] : s.x1) {
            entries.push_back({kParameters + column, 0, value});
        }
        for (const auto& [column, value] : s.x2) {
            entries.push_back({kParameters + columns_ + column, 1, value});
        }
        const auto local = [&](int i, int j) { return second[i][j] - g[i] * g[j]; };
        for (const Entry& a : entries) {
            e.gradient(a.full) += a.value * g[a.local];
            for (int j = 0; j < kParameters; ++j) {
                const double h = a.value * local(a.local, j);
                e.hessian(a.full, j) += h;
                e.hessian(j, a.full) += h;
            }
            for (const Entry& b : entries) {
                e.hessian(a.full, b.full) += a.value * b.value * local(a.local, b.local);
            }
        }
    }

    struct Term {
        double log;
        double z1;
        double z2;
        Logistic a;
        Logistic b;
        double weight = 0;
    };

    std::vector<Study> studies_;
    Eigen::Index columns_ = 0;
    std::vector<double> nodes_;                                // sqrt(2) x_k
    double largestNode_ = 0;                                   // the largest |node|
    std::vector<double> down_;                                 // exp(-slope node_k)
    std::vector<double> up_;                                   // exp(slope node_k)
    std::vector<double> logWeights_;                           // log w_k + x_k^2
    std::vector<std::pair<std::size_t, std::size_t>> ranges_;  // of k for each j
    std::vector<Term> terms_;
};

// The starting point: a bivariate normal fit, its correlation kept off its
// bounds and its variances off 0, so that the search starts away from the
// saddles of the factor; the covariate's coefficients from the start given,
// else 0.
Vector StartingPoint(std::span<const StudyCounts> studies,
                     const pool_detail::RegressionOptions& options, Eigen::Index size) {
    BivariateFit start;
    if (options.start != nullptr && options.start->ok) {
        start = *options.start;
    } else {
        start = FitReitsma(studies, options.holdCorrelation);
    }
    auto finite = [](double v, double otherwise) { return std::isfinite(v) ? v : otherwise; };
    const double var1 = std::clamp(finite(start.tau2Se, 0.5), 0.05, 25.0);
    const double var2 = std::clamp(finite(start.tau2Sp, 0.5), 0.05, 25.0);
    const double rho =
        options.holdCorrelation ? 0.0 : std::clamp(finite(start.rho, 0.0), -0.9, 0.9);
    const pool_detail::Cholesky l =
        pool_detail::CholeskyOf(var1, rho * std::sqrt(var1 * var2), var2);
    Vector x = Vector::Zero(size);
    x.head(kParameters) << std::clamp(finite(start.mu1, 0.0), -15.0, 15.0),
        std::clamp(finite(start.mu2, 0.0), -15.0, 15.0), l.l11, l.l21, l.l22;
    if (options.startBeta != nullptr && options.startBeta->size() == size - kParameters) {
        for (Eigen::Index i = kParameters; i < size; ++i) {
            x(i) = std::clamp(finite((*options.startBeta)(i - kParameters), 0.0), -15.0, 15.0);
        }
    }
    return x;
}

// The studies' margins as the likelihood takes them: a margin at infinity
// (of every study, or of the studies the options name) left out.
std::vector<Study> LikelihoodData(std::span<const StudyCounts> studies,
                                  const pool_detail::RegressionDesign& design,
                                  const pool_detail::RegressionOptions& options, bool fit1,
                                  bool fit2) {
    const auto dropped = [](const std::vector<bool>& drop, std::size_t i) {
        return i < drop.size() && drop[i];
    };
    std::vector<Study> data;
    for (std::size_t i = 0; i < studies.size(); ++i) {
        const StudyCounts& s = studies[i];
        Study study;
        if (fit1 && !dropped(options.dropSensitivity, i)) {
            study.sensitivity = Margin(s.tp, s.tp + s.fn);
        }
        if (fit2 && !dropped(options.dropSpecificity, i)) {
            study.specificity = Margin(s.tn, s.fp + s.tn);
        }
        if (i < design.sensitivity.size()) {
            study.x1 = design.sensitivity[i];
        }
        if (i < design.specificity.size()) {
            study.x2 = design.specificity[i];
        }
        data.push_back(std::move(study));
    }
    return data;
}

}  // namespace

namespace pool_detail {

double MarginLimit(std::span<const StudyCounts> studies, bool sensitivity) {
    bool allOne = true;
    bool allZero = true;
    for (const StudyCounts& s : studies) {
        const double y = sensitivity ? s.tp : s.tn;
        const double n = sensitivity ? s.tp + s.fn : s.tn + s.fp;
        allOne = allOne && y == n;
        allZero = allZero && y == 0;
    }
    constexpr double kInf = std::numeric_limits<double>::infinity();
    return allOne ? kInf : allZero ? -kInf : 0.0;
}

RegressionFit FitGlmmRegression(std::span<const StudyCounts> studies,
                                const RegressionDesign& design, const RegressionOptions& options) {
    RegressionFit out;
    BivariateFit& fit = out.fit;
    if (studies.size() < 2 || options.nodes < 1) {
        return out;
    }
    for (const StudyCounts& s : studies) {
        if (s.tp + s.fn <= 0 || s.fp + s.tn <= 0) {
            return out;
        }
    }
    const double limit1 = MarginLimit(studies, true);
    const double limit2 = MarginLimit(studies, false);
    const int columns = design.columns;
    const Eigen::Index size = kParameters + 2 * columns;
    GlmmLikelihood likelihood(LikelihoodData(studies, design, options, limit1 == 0, limit2 == 0),
                              options.nodes, columns);
    const pool_detail::Objective objective = [&likelihood](const Vector& x, bool derivatives) {
        return likelihood.Evaluate(x, derivatives);
    };
    Vector start = StartingPoint(studies, options, size);
    pool_detail::Held held;
    held.l21 = options.holdCorrelation || limit1 != 0 || limit2 != 0;
    held.l11 = limit1 != 0;
    held.l22 = limit2 != 0;
    std::vector<bool> alsoHeld(static_cast<std::size_t>(size), false);
    alsoHeld[0] = limit1 != 0;
    alsoHeld[1] = limit2 != 0;
    for (int c = 0; c < 2 * columns; ++c) {
        const auto at = static_cast<std::size_t>(c);
        const bool margin = c < columns ? limit1 != 0 : limit2 != 0;
        alsoHeld[kParameters + at] = margin || (at < options.heldBeta.size() && options.heldBeta[at]);
    }
    for (Eigen::Index i = 0; i < size; ++i) {
        const bool isHeld = alsoHeld[static_cast<std::size_t>(i)] || (i == 2 && held.l11) ||
                            (i == 3 && held.l21) || (i == 4 && held.l22);
        if (isHeld) {
            start(i) = 0;
        }
    }
    const pool_detail::BoundedFit best =
        pool_detail::MaximizeWithBounds(objective, start, kCholesky, held, alsoHeld);
    const Matrix covariance = pool_detail::FreeCovariance(best);
    fit.ok = true;
    fit.mu1 = limit1 != 0 ? limit1 : best.x(0);
    fit.mu2 = limit2 != 0 ? limit2 : best.x(1);
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    fit.var1 = limit1 != 0 ? kNaN : covariance(0, 0);
    fit.var2 = limit2 != 0 ? kNaN : covariance(1, 1);
    fit.cov12 = limit1 != 0 || limit2 != 0 ? kNaN : covariance(0, 1);
    pool_detail::SetCovariance(fit, pool_detail::CholeskyAt(best.x, kCholesky));
    fit.rhoHeld = options.holdCorrelation;
    if (fit.rhoHeld && fit.tau2Se > 0 && fit.tau2Sp > 0) {
        fit.rho = 0;
    }
    fit.logLikelihood = best.at.value + likelihood.Constant();
    fit.iterations = best.iterations;
    fit.converged = best.converged;
    pool_detail::AddBoundNotes(fit, best.reached, held);
    // The fixed effects (mu1, mu2, beta) and their covariance.
    std::vector<Eigen::Index> fixed = {0, 1};
    for (Eigen::Index i = kParameters; i < size; ++i) {
        fixed.push_back(i);
    }
    const auto m = static_cast<Eigen::Index>(fixed.size());
    out.beta = best.x.tail(2 * columns);
    out.covariance.resize(m, m);
    for (Eigen::Index i = 0; i < m; ++i) {
        for (Eigen::Index j = 0; j < m; ++j) {
            out.covariance(i, j) = covariance(fixed[static_cast<std::size_t>(i)],
                                              fixed[static_cast<std::size_t>(j)]);
        }
    }
    return out;
}

}  // namespace pool_detail

BivariateFit FitGlmm(std::span<const StudyCounts> studies, const GlmmOptions& options) {
    pool_detail::RegressionOptions settings;
    settings.nodes = options.nodes;
    settings.holdCorrelation = options.holdCorrelation;
    settings.start = options.start;
    return pool_detail::FitGlmmRegression(studies, {}, settings).fit;
}

}  // namespace kelvara
