// The GLMM with a covariate against a marginal likelihood computed here on
// its own: each study's integral over its two random effects by the
// trapezoid rule on a wide, fine grid about the integrand's mode, maximised
// here by Newton's method on numerical derivatives. The fit's logits must be
// that maximum's to 1e-4, and its likelihood-ratio statistics twice the
// differences of this computation's maximised log-likelihoods.
#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "kelvara/pool_covariate.h"

namespace kelvara {
namespace {

struct Row {
    const char* level;
    double a, b, c, d;
};

// 24 studies drawn from the model: level B has the higher sensitivity and
// the lower specificity.
const Row kRows[] = {
    {"A", 18, 3, 3, 45},    {"B", 57, 21, 15, 81},  {"A", 25, 33, 9, 131}, {"B", 61, 10, 18, 55},
    {"A", 27, 9, 8, 40},    {"B", 55, 29, 12, 167}, {"A", 40, 3, 24, 118}, {"B", 45, 85, 4, 107},
    {"A", 28, 15, 10, 115}, {"B", 23, 11, 2, 73},   {"A", 30, 3, 26, 94},  {"B", 56, 24, 12, 111},
    {"A", 44, 9, 17, 138},  {"B", 25, 21, 1, 53},   {"A", 29, 7, 24, 62},  {"B", 48, 64, 4, 60},
    {"A", 33, 13, 14, 154}, {"B", 16, 5, 2, 52},    {"A", 18, 9, 11, 51},  {"B", 13, 27, 10, 138},
    {"A", 23, 5, 17, 48},   {"B", 33, 47, 1, 49},   {"A", 23, 22, 6, 129}, {"B", 36, 9, 15, 55},
};

double LogBinomial(double y, double n, double eta) {
    // log C(n, y) + y log p + (n - y) log(1 - p), p = 1 / (1 + e^-eta).
    const double logP = -std::log1p(std::exp(-eta));
    const double logQ = -std::log1p(std::exp(eta));
    return std::lgamma(n + 1) - std::lgamma(y + 1) - std::lgamma(n - y + 1) + y * logP +
           (n - y) * logQ;
}

// theta = (mu1, mu2, b1, b2, log tau1, log tau2, atanh rho); x the study's
// dummy of level B.
double StudyLogLikelihood(const Row& r, double x, const Eigen::VectorXd& t) {
    const double eta1 = t(0) + t(2) * x;
    const double eta2 = t(1) + t(3) * x;
    const double s1 = std::exp(t(4));
    const double s2 = std::exp(t(5));
    const double rho = std::tanh(t(6));
    const double root = std::sqrt(1 - rho * rho);
    // The log integrand in z, standard normal: u = s1 z1, v = s2 (rho z1 +
    // root z2).
    const auto h = [&](double z1, double z2) {
        return LogBinomial(r.a, r.a + r.c, eta1 + s1 * z1) +
               LogBinomial(r.d, r.b + r.d, eta2 + s2 * (rho * z1 + root * z2)) -
               0.5 * (z1 * z1 + z2 * z2);
    };
    // Its mode by Newton's method on central differences.
    Eigen::Vector2d m(0, 0);
    const double e = 1e-4;
    Eigen::Matrix2d hess;
    for (int it = 0; it < 50; ++it) {
        const double f0 = h(m(0), m(1));
        const Eigen::Vector2d g((h(m(0) + e, m(1)) - h(m(0) - e, m(1))) / (2 * e),
                                (h(m(0), m(1) + e) - h(m(0), m(1) - e)) / (2 * e));
        hess(0, 0) = (h(m(0) + e, m(1)) - 2 * f0 + h(m(0) - e, m(1))) / (e * e);
        hess(1, 1) = (h(m(0), m(1) + e) - 2 * f0 + h(m(0), m(1) - e)) / (e * e);
        hess(0, 1) = hess(1, 0) = (h(m(0) + e, m(1) + e) - h(m(0) + e, m(1) - e) -
                                   h(m(0) - e, m(1) + e) + h(m(0) - e, m(1) - e)) /
                                  (4 * e * e);
        const Eigen::Vector2d step = -hess.ldlt().solve(g);
        m += step;
        if (step.norm() < 1e-10) {
            break;
        }
    }
    // The trapezoid rule in w, z = m + C w with C C' = (-H)^-1, on [-7, 7]^2:
    // for a smooth integrand this close to normal its error is far below
    // the 1e-6 asked of the log-likelihood.
    const Eigen::Matrix2d c = (-hess).inverse().llt().matrixL();
    const double step = 0.4;
    const double peak = h(m(0), m(1));
    double sum = 0;
    for (int i = -17; i <= 17; ++i) {
        for (int j = -17; j <= 17; ++j) {
            const Eigen::Vector2d z = m + c * Eigen::Vector2d(i * step, j * step);
            sum += std::exp(h(z(0), z(1)) - peak);
        }
    }
    return peak + std::log(sum * step * step * c.determinant() / (2 * std::numbers::pi));
}

double LogLikelihood(const Eigen::VectorXd& t) {
    double total = 0;
    for (const Row& r : kRows) {
        total += StudyLogLikelihood(r, std::string(r.level) == "B" ? 1 : 0, t);
    }
    return total;
}

// The maximum over the entries `free` (the others held), by Newton's method
// on central differences from `t`, each step damped until it gains.
Eigen::VectorXd Maximise(Eigen::VectorXd t, const std::vector<int>& free) {
    const double e = 1e-3;
    const auto n = static_cast<int>(free.size());
    for (int it = 0; it < 20; ++it) {
        const double f0 = LogLikelihood(t);
        Eigen::VectorXd g(n);
        Eigen::MatrixXd hess(n, n);
        const auto at = [&](int i, double di, int j, double dj) {
            Eigen::VectorXd u = t;
            u(free[static_cast<std::size_t>(i)]) += di;
            u(free[static_cast<std::size_t>(j)]) += dj;
            return LogLikelihood(u);
        };
        for (int i = 0; i < n; ++i) {
            const double fp = at(i, e, i, 0);
            const double fm = at(i, -e, i, 0);
            g(i) = (fp - fm) / (2 * e);
            hess(i, i) = (fp - 2 * f0 + fm) / (e * e);
            for (int j = 0; j < i; ++j) {
                hess(i, j) = hess(j, i) =
                    (at(i, e, j, e) - at(i, e, j, -e) - at(i, -e, j, e) + at(i, -e, j, -e)) /
                    (4 * e * e);
            }
        }
        // Levenberg's damping: (lambda I - H) step = g, lambda raised until
        // the step gains.
        Eigen::VectorXd step;
        Eigen::VectorXd next = t;
        for (double lambda = 0; lambda < 1e8; lambda = std::max(1e-3, 10 * lambda)) {
            const Eigen::MatrixXd a = lambda * Eigen::MatrixXd::Identity(n, n) - hess;
            const Eigen::LLT<Eigen::MatrixXd> llt(a);
            if (llt.info() != Eigen::Success) {
                continue;
            }
            step = llt.solve(g);
            next = t;
            for (int i = 0; i < n; ++i) {
                next(free[static_cast<std::size_t>(i)]) += step(i);
            }
            const double value = LogLikelihood(next);
            if (std::isfinite(value) && value >= f0 - 1e-9) {
                break;
            }
        }
        t = next;
        if (step.cwiseAbs().maxCoeff() < 1e-7) {
            break;
        }
    }
    return t;
}

TEST(CovariateGlmmBesideQuadrature, TwoLevelsAndTheirLikelihoodRatios) {
    std::vector<PoolStudy> studies;
    std::vector<std::string> values;
    for (const Row& r : kRows) {
        studies.push_back({0, "", r.a, r.b, r.c, r.d});
        values.emplace_back(r.level);
    }
    PoolOptions options;
    options.leaveOneOut = false;
    const CovariateResult r = PoolWithCovariate(studies, values, options, {"level"});
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(r.levels.size(), 2u);
    ASSERT_EQ(r.comparisons.size(), 1u);
    ASSERT_TRUE(r.tests);
    const BivariateFit& base = r.levels[0].pooled.fit;
    Eigen::VectorXd ours(7);
    ours << base.mu1, base.mu2, r.comparisons[0].logitSensitivityDifference.estimate,
        r.comparisons[0].logitSpecificityDifference.estimate, 0.5 * std::log(base.tau2Se),
        0.5 * std::log(base.tau2Sp), std::atanh(base.rho);
    const Eigen::VectorXd full = Maximise(ours, {0, 1, 2, 3, 4, 5, 6});
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(ours(i), full(i), 1e-4) << "fixed effect " << i;
    }
    const double top = LogLikelihood(full);
    EXPECT_NEAR(base.logLikelihood, top, 1e-6);

    // The models without the covariate on one logit, and on both, each
    // started from the full maximum with the covariate removed.
    Eigen::VectorXd start = full;
    start(2) = 0;
    const Eigen::VectorXd noSensitivity = Maximise(start, {0, 1, 3, 4, 5, 6});
    start = full;
    start(3) = 0;
    const Eigen::VectorXd noSpecificity = Maximise(start, {0, 1, 2, 4, 5, 6});
    start(2) = 0;
    const Eigen::VectorXd neither = Maximise(start, {0, 1, 4, 5, 6});
    EXPECT_NEAR(r.tests->sensitivity.statistic, 2 * (top - LogLikelihood(noSensitivity)), 1e-4);
    EXPECT_NEAR(r.tests->specificity.statistic, 2 * (top - LogLikelihood(noSpecificity)), 1e-4);
    EXPECT_NEAR(r.tests->both.statistic, 2 * (top - LogLikelihood(neither)), 1e-4);
    EXPECT_EQ(r.tests->kind, CovariateTestKind::LikelihoodRatio);
    EXPECT_EQ(r.tests->both.df, 2);
    EXPECT_EQ(r.tests->sensitivity.df, 1);
    // Without the covariate: the pooling's fit is the maximum of the model
    // without it.
    EXPECT_NEAR(r.pooling.fit.mu1, neither(0), 1e-4);
    EXPECT_NEAR(r.pooling.fit.mu2, neither(1), 1e-4);
    EXPECT_NEAR(r.pooling.fit.tau2Se, std::exp(2 * neither(4)), 1e-3);
}

}  // namespace
}  // namespace kelvara
