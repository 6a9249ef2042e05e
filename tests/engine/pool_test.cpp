// Pooling studies: the GLMM and the bivariate normal model against published
// fits, against R metafor, and against a brute-force quadrature of the
// marginal likelihood written here; the summaries against second formulas;
// the awkward data sets.
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <numbers>
#include <string>
#include <vector>

#include "kelvara/pool.h"
#include "pool_data.h"

namespace {

using kelvara::BivariateFit;
using kelvara::StudyCounts;
using kelvara::reference::kTelomerase;
using kelvara::reference::StudiesOf;

double Expit(double x) {
    return 1 / (1 + std::exp(-x));
}

// log C(n, y) + y log p + (n - y) log(1 - p).
double BinomialLog(double y, double n, double b) {
    const double logP = -std::log1p(std::exp(-b));
    const double logQ = -std::log1p(std::exp(b));
    return std::lgamma(n + 1) - std::lgamma(y + 1) - std::lgamma(n - y + 1) + y * logP +
           (n - y) * logQ;
}

// The marginal log-likelihood of the GLMM by brute force: for each study the
// integral over z ~ N(0, I2), (u, v) = L z, by the trapezoidal rule on a
// fine grid over [-9, 9]^2 (no adaptation, no Gauss-Hermite).
double BruteForceLogLikelihood(const std::vector<StudyCounts>& studies, double mu1, double mu2,
                               double l11, double l21, double l22) {
    constexpr int kSteps = 360;
    constexpr double kHalf = 9.0;
    const double h = 2 * kHalf / kSteps;
    double total = 0;
    for (const StudyCounts& s : studies) {
        // The binomial coefficients apart, outside the sum.
        const double constant = BinomialLog(s.tp, s.tp + s.fn, 0) +
                                BinomialLog(s.tn, s.tn + s.fp, 0) +
                                (s.tp + s.fn + s.tn + s.fp) * std::log(2.0);
        double sum = 0;
        for (int i = 0; i <= kSteps; ++i) {
            const double z1 = -kHalf + i * h;
            const double b1 = mu1 + l11 * z1;
            const double a =
                -s.tp * std::log1p(std::exp(-b1)) - s.fn * std::log1p(std::exp(b1)) - 0.5 * z1 * z1;
            for (int j = 0; j <= kSteps; ++j) {
                const double z2 = -kHalf + j * h;
                const double b2 = mu2 + l21 * z1 + l22 * z2;
                const double b =
                    -s.tn * std::log1p(std::exp(-b2)) - s.fp * std::log1p(std::exp(b2));
                sum += std::exp(a + b - 0.5 * z2 * z2);
            }
        }
        total += constant + std::log(sum * h * h / (2 * std::numbers::pi));
    }
    return total;
}

struct Cholesky {
    double l11, l21, l22;
};
Cholesky CholeskyOf(const BivariateFit& f) {
    const double l11 = std::sqrt(f.tau2Se);
    const double l21 = l11 > 0 ? f.tau12 / l11 : 0;
    return {l11, l21, std::sqrt(std::max(f.tau2Sp - l21 * l21, 0.0))};
}

// ---------------------------------------------------------------------------
// The GLMM on the telomerase data.

// Stata metandi (Harbord & Whiting 2009) on the telomerase data, as
// published: 5 nodes, so agreement to its rounding of the optimum.
TEST(PoolGlmm, TelomeraseMatchesMetandi) {
    const BivariateFit f = kelvara::FitGlmm(kTelomerase);
    ASSERT_TRUE(f.ok);
    EXPECT_TRUE(f.converged);
    EXPECT_NEAR(f.mu1, 1.19234, 1e-3);
    EXPECT_NEAR(std::sqrt(f.var1), 0.18030, 1e-3);
    EXPECT_NEAR(f.mu2, 2.34072, 1e-3);
    EXPECT_NEAR(std::sqrt(f.var2), 0.63436, 1e-3);
    EXPECT_NEAR(f.tau2Se, 0.18298, 1e-3);
    EXPECT_NEAR(f.tau2Sp / 3.31329, 1.0, 1e-3);
    EXPECT_NEAR(f.rho, -1.0, 1e-9);
    ASSERT_FALSE(f.notes.empty());
    EXPECT_EQ(f.notes.front(),
              "the correlation of logit sensitivity and logit specificity is at its bound of -1");

    const kelvara::PooledSummary s = kelvara::SummarizeFit(f, 0.95);
    struct Published {
        const char* name;
        kelvara::PoolEstimate ours;
        double estimate, lower, upper;
    } published[] = {
        {"Se", s.sensitivity, 0.7672, 0.6982, 0.8243},
        {"Sp", s.specificity, 0.9122, 0.7498, 0.9730},
        {"DOR", s.dor, 34.23, 12.14, 96.51},
        {"LR+", s.lrPositive, 8.74, 2.97, 25.73},
        {"LR-", s.lrNegative, 0.2553, 0.2063, 0.3158},
    };
    for (const Published& p : published) {
        SCOPED_TRACE(p.name);
        EXPECT_NEAR(p.ours.estimate / p.estimate, 1.0, 1.5e-3);
        EXPECT_NEAR(p.ours.lower / p.lower, 1.0, 1.5e-3);
        EXPECT_NEAR(p.ours.upper / p.upper, 1.0, 1.5e-3);
    }
}

// The fitted log-likelihood equals the brute-force quadrature of the
// marginal likelihood at the estimates, and moving any parameter lowers it.
TEST(PoolGlmm, LikelihoodIsTheMarginalAndTheFitIsAMaximum) {
    const BivariateFit f = kelvara::FitGlmm(kTelomerase);
    ASSERT_TRUE(f.ok);
    const Cholesky l = CholeskyOf(f);
    const double at = BruteForceLogLikelihood(kTelomerase, f.mu1, f.mu2, l.l11, l.l21, l.l22);
    EXPECT_NEAR(f.logLikelihood, at, 1e-6);
    const double step = 1e-3;
    for (int parameter = 0; parameter < 5; ++parameter) {
        for (const double sign : {-1.0, 1.0}) {
            double p[5] = {f.mu1, f.mu2, l.l11, l.l21, l.l22};
            p[parameter] += sign * step;
            SCOPED_TRACE(testing::Message() << "parameter " << parameter << " sign " << sign);
            EXPECT_LT(BruteForceLogLikelihood(kTelomerase, p[0], p[1], p[2], p[3], p[4]), at);
        }
    }
}

// With an interior optimum (correlation off its bounds) the score of the
// brute-force likelihood vanishes at the estimates: central differences of
// it are near 0 while the curvature is not.
TEST(PoolGlmm, ScoreOfTheMarginalVanishesAtAnInteriorOptimum) {
    const std::vector<StudyCounts> data = {
        {45, 12, 5, 88}, {30, 18, 10, 60}, {52, 30, 8, 50}, {20, 3, 16, 81},  {66, 15, 14, 105},
        {12, 15, 4, 30}, {38, 4, 17, 92},  {25, 21, 9, 37}, {70, 10, 30, 95}, {15, 2, 2, 60},
    };
    const BivariateFit f = kelvara::FitGlmm(data);
    ASSERT_TRUE(f.ok);
    EXPECT_TRUE(f.converged);
    EXPECT_GT(f.rho, -0.99);
    EXPECT_LT(f.rho, 0.99);
    const Cholesky l = CholeskyOf(f);
    const double h = 1e-3;
    for (int parameter = 0; parameter < 5; ++parameter) {
        double up[5] = {f.mu1, f.mu2, l.l11, l.l21, l.l22};
        double down[5] = {f.mu1, f.mu2, l.l11, l.l21, l.l22};
        up[parameter] += h;
        down[parameter] -= h;
        const double score =
            (BruteForceLogLikelihood(data, up[0], up[1], up[2], up[3], up[4]) -
             BruteForceLogLikelihood(data, down[0], down[1], down[2], down[3], down[4])) /
            (2 * h);
        SCOPED_TRACE(testing::Message() << "parameter " << parameter);
        EXPECT_NEAR(score, 0.0, 1e-4);
    }
    EXPECT_NEAR(f.logLikelihood, BruteForceLogLikelihood(data, f.mu1, f.mu2, l.l11, l.l21, l.l22),
                1e-6);
}

// The standard errors come from the observed information of all free
// parameters, so each is at least the one with the variances known: minus
// the inverse of the brute-force likelihood's curvature in that mu alone.
TEST(PoolGlmm, StandardErrorsAreAtLeastThoseWithKnownVariances) {
    const BivariateFit f = kelvara::FitGlmm(kTelomerase);
    const Cholesky l = CholeskyOf(f);
    const double h = 1e-3;
    auto ll = [&](double m1, double m2) {
        return BruteForceLogLikelihood(kTelomerase, m1, m2, l.l11, l.l21, l.l22);
    };
    const double at = ll(f.mu1, f.mu2);
    const double d11 = (ll(f.mu1 + h, f.mu2) - 2 * at + ll(f.mu1 - h, f.mu2)) / (h * h);
    const double d22 = (ll(f.mu1, f.mu2 + h) - 2 * at + ll(f.mu1, f.mu2 - h)) / (h * h);
    EXPECT_GE(f.var1, -1 / d11 * (1 - 1e-4));
    EXPECT_GE(f.var2, -1 / d22 * (1 - 1e-4));
}

// ---------------------------------------------------------------------------
// The bivariate normal model.

// R mada's reitsma() on the telomerase data, as published (two decimals):
// Se 0.76 (0.69-0.82), Sp 0.88 (0.72-0.95), variances 0.19 and 2.37 of logit
// Se and logit FPR, correlation +1 with logit FPR, so -1 with logit Sp.
TEST(PoolReitsma, TelomeraseMatchesMada) {
    const BivariateFit f = kelvara::FitReitsma(kTelomerase);
    ASSERT_TRUE(f.ok);
    EXPECT_TRUE(f.converged);
    const kelvara::PooledSummary s = kelvara::SummarizeFit(f, 0.95);
    auto two = [](double v) { return std::round(v * 100) / 100; };
    EXPECT_DOUBLE_EQ(two(s.sensitivity.estimate), 0.76);
    EXPECT_DOUBLE_EQ(two(s.sensitivity.lower), 0.69);
    EXPECT_DOUBLE_EQ(two(s.sensitivity.upper), 0.82);
    EXPECT_DOUBLE_EQ(two(s.specificity.estimate), 0.88);
    EXPECT_DOUBLE_EQ(two(s.specificity.lower), 0.72);
    EXPECT_DOUBLE_EQ(two(s.specificity.upper), 0.95);
    EXPECT_DOUBLE_EQ(two(f.tau2Se), 0.19);
    EXPECT_DOUBLE_EQ(two(f.tau2Sp), 2.37);
    EXPECT_NEAR(f.rho, -1.0, 1e-9);

    // R metafor 3.8 on the same data, 0.5 added to every cell:
    //   t <- data.frame(tp=c(25,17,88,16,40,38,23,27,14,37), fp=c(1,3,16,3,1,6,0,2,3,22),
    //                   fn=c(8,4,16,10,17,9,19,6,3,7), tn=c(25,11,31,80,137,24,12,18,29,7)) + 0.5
    //   (long, as in MatchesMetaforRmaMv below, from t)
    //   f <- rma.mv(yi, vi, mods=~outcome-1, random=~outcome|study, struct="UN",
    //               data=long, method="REML")
    //   print(c(f$beta, f$tau2, f$rho), digits=8)
    EXPECT_NEAR(f.mu1, 1.13708211, 1e-7);
    EXPECT_NEAR(f.mu2, 1.96165837, 1e-7);
    EXPECT_NEAR(f.tau2Se, 0.18802116, 1e-6);
    EXPECT_NEAR(f.tau2Sp, 2.37264244, 1e-6);
}

// R metafor 3.8 on a data set with an interior optimum:
//   library(metafor)
//   d <- data.frame(tp=c(45,30,52,20,66,12,38,25,70,15), fp=c(12,18,30,3,15,15,4,21,10,2),
//                   fn=c(5,10,8,16,14,4,17,9,30,2), tn=c(88,60,50,81,105,30,92,37,95,60))
//   k <- nrow(d)
//   long <- data.frame(study=rep(1:k, each=2), outcome=factor(rep(c("se","sp"), k)),
//                      yi=as.vector(rbind(log(d$tp/d$fn), log(d$tn/d$fp))),
//                      vi=as.vector(rbind(1/d$tp+1/d$fn, 1/d$tn+1/d$fp)))
//   fit <- rma.mv(yi, vi, mods=~outcome-1, random=~outcome|study, struct="UN", data=long,
//                 method="REML", control=list(optimizer="optim", optmethod="Nelder-Mead",
//                                             reltol=1e-15, maxit=100000))
// (metafor's default optimiser stops short here; the figures below have a
// restricted likelihood higher than its.)
//   print(fit$beta, digits=12); print(fit$vb, digits=12); print(fit$tau2, digits=12)
//   print(fit$rho, digits=12); print(logLik(fit), digits=12)
TEST(PoolReitsma, MatchesMetaforRmaMv) {
    const std::vector<StudyCounts> data = {
        {45, 12, 5, 88}, {30, 18, 10, 60}, {52, 30, 8, 50}, {20, 3, 16, 81},  {66, 15, 14, 105},
        {12, 15, 4, 30}, {38, 4, 17, 92},  {25, 21, 9, 37}, {70, 10, 30, 95}, {15, 2, 2, 60},
    };
    const BivariateFit f = kelvara::FitReitsma(data);
    ASSERT_TRUE(f.ok);
    EXPECT_TRUE(f.converged);
    EXPECT_NEAR(f.mu1, 1.18056267050, 1e-7);
    EXPECT_NEAR(f.mu2, 1.80865671738, 1e-7);
    EXPECT_NEAR(f.var1, 0.0315107435897, 1e-8);
    EXPECT_NEAR(f.var2, 0.1175382468780, 1e-8);
    EXPECT_NEAR(f.cov12, -0.0284830016333, 1e-8);
    EXPECT_NEAR(f.tau2Se, 0.17305885042, 1e-6);
    EXPECT_NEAR(f.tau2Sp, 1.02302135131, 1e-6);
    EXPECT_NEAR(f.rho, -0.669398608199, 1e-6);
    EXPECT_NEAR(f.logLikelihood, -21.2145670774, 1e-9);
    EXPECT_TRUE(f.notes.empty());
}

// When any cell of the data is 0, 0.5 is added to every cell of every study:
// the fit equals that of the data so corrected by hand (which has no zero).
TEST(PoolReitsma, ContinuityCorrectionAppliesToEveryCell) {
    std::vector<StudyCounts> corrected;
    for (const StudyCounts& c : kTelomerase) {
        corrected.push_back({c.tp + 0.5, c.fp + 0.5, c.fn + 0.5, c.tn + 0.5});
    }
    const BivariateFit a = kelvara::FitReitsma(kTelomerase);
    const BivariateFit b = kelvara::FitReitsma(corrected);
    EXPECT_NEAR(a.mu1, b.mu1, 1e-9);
    EXPECT_NEAR(a.mu2, b.mu2, 1e-9);
    EXPECT_NEAR(a.tau2Sp, b.tau2Sp, 1e-7);
}

// ---------------------------------------------------------------------------
// Summaries.

// R metafor's DerSimonian-Laird pooling of the ln DOR of the telomerase data
// (0.5 added to the study with a zero cell):
//   t <- data.frame(tp=c(25,17,88,16,40,38,23,27,14,37), fp=c(1,3,16,3,1,6,0,2,3,22),
//                   fn=c(8,4,16,10,17,9,19,6,3,7), tn=c(25,11,31,80,137,24,12,18,29,7))
//   e <- escalc(measure="OR", ai=tp, bi=fn, ci=fp, di=tn, data=t)
//   r <- rma(yi, vi, data=e, method="DL")
//   print(c(exp(r$b), exp(r$ci.lb), exp(r$ci.ub), r$tau2, r$QE, r$QEp, r$I2), digits=12)
TEST(PoolUnivariate, DorMatchesMetaforDerSimonianLaird) {
    const kelvara::PoolResult r = kelvara::PoolStudies(StudiesOf(kTelomerase));
    ASSERT_TRUE(r.ok);
    const kelvara::UnivariatePool& u = r.univariateDor;
    EXPECT_NEAR(u.ratio.estimate, 23.5494520987, 1e-8);
    EXPECT_NEAR(u.ratio.lower, 9.87775834602, 1e-8);
    EXPECT_NEAR(u.ratio.upper, 56.1439827461, 1e-8);
    EXPECT_NEAR(u.tau2, 1.27035875627, 1e-9);
    EXPECT_NEAR(u.q, 30.1080804864, 1e-8);
    EXPECT_NEAR(u.qP, 4.20524492656e-04, 1e-12);
    EXPECT_NEAR(u.i2, 70.1076925045, 1e-8);
}

// The delta-method limits of the ratios against the variance of the log
// ratio from a numerical gradient in mu.
TEST(PoolSummary, DeltaMethodAgainstNumericalGradient) {
    const BivariateFit f = kelvara::FitGlmm(kTelomerase);
    const kelvara::PooledSummary s = kelvara::SummarizeFit(f, 0.9);
    const double z = 1.6448536269514722;
    auto lnLrPos = [](double m1, double m2) { return std::log(Expit(m1) / (1 - Expit(m2))); };
    auto lnLrNeg = [](double m1, double m2) { return std::log((1 - Expit(m1)) / Expit(m2)); };
    struct Case {
        double (*ratio)(double, double);
        kelvara::PoolEstimate ours;
    } cases[] = {{+lnLrPos, s.lrPositive}, {+lnLrNeg, s.lrNegative}};
    const double h = 1e-6;
    for (const Case& c : cases) {
        const double g1 = (c.ratio(f.mu1 + h, f.mu2) - c.ratio(f.mu1 - h, f.mu2)) / (2 * h);
        const double g2 = (c.ratio(f.mu1, f.mu2 + h) - c.ratio(f.mu1, f.mu2 - h)) / (2 * h);
        const double se = std::sqrt(g1 * g1 * f.var1 + g2 * g2 * f.var2 + 2 * g1 * g2 * f.cov12);
        const double center = c.ratio(f.mu1, f.mu2);
        EXPECT_NEAR(std::log(c.ours.estimate), center, 1e-12);
        EXPECT_NEAR(std::log(c.ours.lower), center - z * se, 1e-7);
        EXPECT_NEAR(std::log(c.ours.upper), center + z * se, 1e-7);
    }
    EXPECT_NEAR(std::log(s.dor.upper), f.mu1 + f.mu2 + z * std::sqrt(f.var1 + f.var2 + 2 * f.cov12),
                1e-9);
}

// The HSROC parameters reproduce the bivariate model: the summary point lies
// on the curve at alpha = Lambda, theta = Theta, and the variances of logit
// Se and logit FPR are (sigma2theta + sigma2alpha / 4) e^(-/+ beta).
TEST(PoolSummary, HsrocReproducesTheBivariateModel) {
    const std::vector<StudyCounts> data = {
        {45, 12, 5, 88}, {30, 18, 10, 60}, {52, 30, 8, 50}, {20, 3, 16, 81},  {66, 15, 14, 105},
        {12, 15, 4, 30}, {38, 4, 17, 92},  {25, 21, 9, 37}, {70, 10, 30, 95}, {15, 2, 2, 60},
    };
    const BivariateFit f = kelvara::FitGlmm(data);
    const kelvara::HsrocParameters h = kelvara::HsrocFromBivariate(f);
    const double half = h.sigma2theta + h.sigma2alpha / 4;
    EXPECT_NEAR(half * std::exp(-h.beta), f.tau2Se, 1e-12);
    EXPECT_NEAR(half * std::exp(h.beta), f.tau2Sp, 1e-12);
    // Cov(logit Se, logit FPR) = (sigma2theta - sigma2alpha / 4).
    EXPECT_NEAR(h.sigma2theta - h.sigma2alpha / 4, -f.tau12, 1e-12);
    EXPECT_NEAR((h.theta + h.lambda / 2) * std::exp(-h.beta / 2), f.mu1, 1e-12);
    EXPECT_NEAR((h.theta - h.lambda / 2) * std::exp(h.beta / 2), -f.mu2, 1e-12);
    const std::vector<kelvara::RocPoint> curve =
        kelvara::HsrocCurvePoints(f, 1 - Expit(f.mu2), 1 - Expit(f.mu2), 2);
    ASSERT_EQ(curve.size(), 2u);
    EXPECT_NEAR(curve[0].tpr, Expit(f.mu1), 1e-12);
}

// Every point of a region lies on the ellipse of its covariance at the
// chi-squared (2 df) quantile: 5.991464547107979 at 95%.
TEST(PoolSummary, RegionsLieOnTheirEllipses) {
    const BivariateFit f = kelvara::FitReitsma(kTelomerase);
    for (const auto region : {kelvara::PoolRegion::Confidence, kelvara::PoolRegion::Prediction}) {
        double c11 = f.var1;
        double c12 = f.cov12;
        double c22 = f.var2;
        if (region == kelvara::PoolRegion::Prediction) {
            c11 += f.tau2Se;
            c12 += f.tau12;
            c22 += f.tau2Sp;
        }
        const double det = c11 * c22 - c12 * c12;
        const auto points = kelvara::PoolRegionPoints(f, region, 0.95, 36);
        ASSERT_EQ(points.size(), 36u);
        for (const kelvara::RocPoint& p : points) {
            const double d1 = std::log(p.tpr / (1 - p.tpr)) - f.mu1;
            const double d2 = std::log((1 - p.fpr) / p.fpr) - f.mu2;
            const double q = (c22 * d1 * d1 - 2 * c12 * d1 * d2 + c11 * d2 * d2) / det;
            EXPECT_NEAR(q, 5.991464547107979, 1e-8);
        }
    }
}

}  // namespace
