// What the covariate's files share: the studies and levels an analysis
// keeps, and the fixed effects of a fit with their covariance.
#pragma once

#include <string>
#include <vector>

#include "kelvara/pool_covariate.h"
#include "pool_internal.h"

namespace kelvara::covariate_detail {

// The studies an analysis keeps and how the covariate reads on them.
struct Plan {
    std::string error;  // with its status, when nothing can be done
    int errorStatus = 0;
    CovariateKind kind = CovariateKind::Categorical;
    std::vector<PoolStudy> kept;             // to pool (the pooling leaves out the unusable)
    std::vector<std::string> keptValues;     // their covariate texts
    std::vector<PoolExclusion> excluded;     // left out for the covariate
    std::vector<std::string> levels;         // in the order the pooled studies show them
    std::size_t baseline = 0;                // index into levels
    std::vector<std::size_t> levelOf;        // of each pooled study (categorical)
    std::vector<double> numbers;             // of each pooled study (continuous)
    std::vector<StudyCounts> counts;         // of each pooled study
    std::vector<std::string> pooledValues;   // of each pooled study
    std::vector<std::string> names;          // of each pooled study: id or "line N"
};

// Reads the covariate on the studies: left out without a value (and, for a
// direct comparison, under an id that misses a level), the kind, the levels
// and the baseline; an error with its status when the covariate cannot be
// used.
Plan MakePlan(std::span<const PoolStudy> studies, std::span<const std::string> values,
              const CovariateOptions& options);

// A study can be pooled: it has a diseased and a non-diseased.
bool Usable(const PoolStudy& s);

// The fixed effects of the fits (their estimate and covariance) and, for
// each level, the contrasts that give its logits: logit Se = c1' f, logit Sp
// = c2' f, or +/-infinity where `infinite1` (`infinite2`) says so.
struct Contrasts {
    pool_detail::Vector fixed;
    pool_detail::Matrix covariance;
    struct Logits {
        pool_detail::Vector c1;
        pool_detail::Vector c2;
        double infinite1 = 0;  // 0: finite
        double infinite2 = 0;
        std::string notDefined;  // the level has no fit of its own
    };
    std::vector<Logits> levels;
};

// The estimate and variance of c' f.
double ContrastValue(const Contrasts& k, const pool_detail::Vector& c);
double ContrastVariance(const Contrasts& k, const pool_detail::Vector& c,
                        const pool_detail::Vector& d);

// A level's fit from the shared fit and its contrasts.
BivariateFit LevelFit(const BivariateFit& shared, const Contrasts& k, std::size_t level);

// The comparisons of every level with the baseline.
std::vector<CovariateComparison> CompareLevels(const Contrasts& k, const Plan& plan,
                                               double level);

// Wald's two-sided p of z.
double NormalTwoSidedP(double z);
// The chi-squared upper tail.
double ChiSquaredUpperP(double statistic, double df);

}  // namespace kelvara::covariate_detail
