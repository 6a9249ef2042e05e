// Pooling the 2 x 2 tables of several studies of one test: the summary
// sensitivity and specificity with their confidence and prediction regions,
// the summary likelihood ratios and diagnostic odds ratio, the HSROC curve,
// univariate random-effects pooling and leave-one-out. Plain C++, no Qt.
//
// Two bivariate models:
// - the bivariate binomial GLMM (Chu & Cole 2006), the default: the true
//   positives of study i are Bin(TP + FN, expit(mu1 + u_i)), its true
//   negatives Bin(FP + TN, expit(mu2 + v_i)), (u_i, v_i) ~ N(0, Sigma);
//   maximum likelihood, each study's integral by adaptive Gauss-Hermite
//   quadrature about the study's mode, no continuity correction;
// - the bivariate normal model (Reitsma et al. 2005): the observed (logit Se,
//   logit Sp) of study i ~ N(mu, Sigma + S_i) with S_i the within-study
//   variances, by REML, 0.5 added to every cell when any cell is 0.
// Sigma is parametrised by its Cholesky factor, so a correlation of +/-1 and
// a variance of 0 are reachable; a fit on such a bound is a result with a
// note. mu1 is always logit sensitivity and mu2 logit specificity, and the
// correlation is that of these two.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "kelvara/intervals.h"
#include "kelvara/result_table.h"

namespace kelvara {

// One study as read: its line in the input (0 when none), its id and its
// counts, a = true positives, b = false positives, c = false negatives,
// d = true negatives. Counts are finite and not negative.
struct PoolStudy {
    int line = 0;
    std::string id;
    double a = 0;
    double b = 0;
    double c = 0;
    double d = 0;
};

enum class PoolModel : std::uint8_t { Glmm, Reitsma };

// "glmm", "reitsma".
std::string_view PoolModelName(PoolModel model);

struct PoolOptions {
    PoolModel model = PoolModel::Glmm;
    // The level of every interval and region, and the proportion method of
    // each study's own intervals.
    IntervalOptions intervals;
    // Nodes per dimension of the GLMM's quadrature (at least 1). With 21 the
    // estimates of the telomerase data equal the exact maximum likelihood to
    // 1e-8; with 11 logit specificity is off by 2e-5, with 5 by 1e-2.
    int quadratureNodes = 21;
    bool leaveOneOut = true;
};

// An estimate and its limits; a number that is not defined is not-a-number.
struct PoolEstimate {
    double estimate = 0;
    double lower = 0;
    double upper = 0;
};

// ---------------------------------------------------------------------------
// The model fits on counts alone.

struct StudyCounts {
    double tp = 0;
    double fp = 0;
    double fn = 0;
    double tn = 0;
};

// A bivariate fit: mu = (logit Se, logit Sp), the covariance of its estimate,
// and Sigma = [[tau2Se, tau12], [tau12, tau2Sp]].
struct BivariateFit {
    bool ok = false;  // false: too few studies, nothing fitted
    double mu1 = 0;   // logit sensitivity; +/-infinity when every study has
    double mu2 = 0;   // sensitivity 1 (0); likewise logit specificity
    double var1 = 0;  // variance of the estimate of mu1 (NaN when infinite)
    double var2 = 0;
    double cov12 = 0;   // their covariance
    double tau2Se = 0;  // between-study variance of logit sensitivity
    double tau2Sp = 0;
    double tau12 = 0;          // between-study covariance
    double rho = 0;            // correlation; NaN when a variance is 0
    bool rhoHeld = false;      // held at 0 (two or three studies)
    double logLikelihood = 0;  // ML (GLMM, with the binomial coefficients) or REML
    int iterations = 0;
    bool converged = false;
    std::vector<std::string> notes;
};

struct GlmmOptions {
    int nodes = 21;                       // per dimension
    bool holdCorrelation = false;         // hold the correlation at 0
    const BivariateFit* start = nullptr;  // a fit to start from, if any
};

// The bivariate binomial GLMM. Needs two studies, each with a diseased and a
// non-diseased.
BivariateFit FitGlmm(std::span<const StudyCounts> studies, const GlmmOptions& options = {});

// The bivariate normal model by REML, with the continuity correction above.
BivariateFit FitReitsma(std::span<const StudyCounts> studies, bool holdCorrelation = false,
                        const BivariateFit* start = nullptr);

// The nodes and weights of the n-point Gauss-Hermite rule for the weight
// exp(-x^2), nodes ascending.
void GaussHermiteRule(int n, std::vector<double>& nodes, std::vector<double>& weights);

// ---------------------------------------------------------------------------
// Summaries of a fit.

// The HSROC parameters of a bivariate fit (Harbord et al. 2007).
struct HsrocParameters {
    double lambda = 0;
    double theta = 0;
    double beta = 0;
    double sigma2theta = 0;
    double sigma2alpha = 0;
};
HsrocParameters HsrocFromBivariate(const BivariateFit& fit);

struct PooledSummary {
    PoolEstimate sensitivity;
    PoolEstimate specificity;
    PoolEstimate lrPositive;
    PoolEstimate lrNegative;
    PoolEstimate dor;
};
// Se and Sp from mu +/- z SE on the logit scale; LR+, LR- and the DOR by the
// delta method from mu and its covariance.
PooledSummary SummarizeFit(const BivariateFit& fit, double level);

// A point of ROC space.
struct RocPoint {
    double fpr = 0;  // 1 - specificity
    double tpr = 0;  // sensitivity
};
// The confidence region of mu (Prediction: of a new study's true logits,
// Sigma + Var mu-hat) at the level: an ellipse on the logit scale of radius
// sqrt(chi-squared 2 df), `points` points, mapped to ROC space. Empty when
// the fit has an infinite or undefined part.
enum class PoolRegion : std::uint8_t { Confidence, Prediction };
std::vector<RocPoint> PoolRegionPoints(const BivariateFit& fit, PoolRegion region, double level,
                                       int points = 100);
// The HSROC curve logit Se = Lambda e^(-beta/2) + e^(-beta) logit FPR from
// fprLow to fprHigh (0 < fprLow <= fprHigh < 1), `points` points. Empty when
// not defined (a variance of 0 or an infinite mu).
std::vector<RocPoint> HsrocCurvePoints(const BivariateFit& fit, double fprLow, double fprHigh,
                                       int points = 100);

// DerSimonian-Laird pooling of one log ratio: the pooled ratio and its
// limits, tau^2, Cochran's Q, its p, and I^2 in percent.
struct UnivariatePool {
    PoolEstimate ratio;
    double tau2 = 0;
    double q = 0;
    double qP = 0;
    double i2 = 0;
};
// From the study's log ratios and their variances (all finite, variance > 0).
UnivariatePool DerSimonianLaird(std::span<const double> logRatios,
                                std::span<const double> variances, double level);

// ---------------------------------------------------------------------------
// The whole analysis, as front ends show it.

struct PoolStudyResult {
    PoolStudy study;
    PoolEstimate sensitivity;  // a / (a + c) with the options' proportion interval
    PoolEstimate specificity;  // d / (b + d)
};

struct PoolExclusion {
    int line = 0;
    std::string id;
    std::string reason;
};

struct LeaveOneOut {
    std::string id;  // the study left out
    PoolEstimate sensitivity;
    PoolEstimate specificity;
};

struct PoolResult {
    bool ok = false;  // false: nothing pooled, `error` says why
    std::string error;
    PoolModel model = PoolModel::Glmm;
    double level = 0.95;
    ProportionMethod method = ProportionMethod::Wilson;  // of the studies' intervals
    std::vector<PoolStudyResult> studies;                // the studies pooled
    std::vector<PoolExclusion> excluded;
    std::vector<std::string> notes;
    BivariateFit fit;
    PooledSummary summary;
    HsrocParameters hsroc;
    UnivariatePool univariateDor;
    UnivariatePool univariateLrPositive;
    UnivariatePool univariateLrNegative;
    std::vector<LeaveOneOut> leaveOneOut;  // empty when not asked for
};

// Pools the studies. Studies without a diseased or without a non-diseased
// are left out with the reason; fewer than two left is an error, as is a
// count that is negative or not finite, or options that are not valid.
PoolResult PoolStudies(std::span<const PoolStudy> studies, const PoolOptions& options = {});

// The result tables: "Pooled Estimates" (key "pooled") and the studies'
// table (key "studies": each study's sensitivity and specificity with limits
// and counts, and the studies left out with the reason).
ResultTable PooledEstimatesTable(const PoolResult& result);
ResultTable PoolStudiesTable(const PoolResult& result);

// The JSON object of the analysis: "model", "level", "studies", "excluded",
// "notes", "pooled", "univariate", "leaveOneOut"; or {"error": ...} when
// nothing was pooled.
void AppendPoolJson(std::string& out, const PoolResult& result);
std::string PoolJson(const PoolResult& result);

}  // namespace kelvara
