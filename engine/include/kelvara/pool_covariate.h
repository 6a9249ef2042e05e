// A covariate in the pooling: why do the studies disagree? Plain C++, no Qt.
//
// Both models of the pooling (kelvara/pool.h) with the covariate on both
// logits: logit Se_i = mu1 + beta1' x_i + u_i, logit Sp_i = mu2 + beta2' x_i
// + v_i, with one between-study covariance Sigma shared by all studies. A
// categorical covariate (subgroups) enters as dummies of its levels against a
// baseline level; a continuous one (meta-regression) as its value centred on
// the mean of the studies pooled. With `separate` each level is instead
// pooled on its own, with its own Sigma.
//
// Comparing index tests across studies: the covariate is the test, the file
// has one row per study and test with the study's id in each of its rows.
// `comparative` keeps only the ids that report every level (a direct
// comparison); otherwise every row is used (an indirect comparison). The
// pairing of the tests within a study is not modelled.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "kelvara/pool.h"
#include "kelvara/result_table.h"

namespace kelvara {

enum class CovariateKind : std::uint8_t { Categorical, Continuous };

struct CovariateOptions {
    CovariateOptions() = default;
    CovariateOptions(std::string column) : name(std::move(column)) {}  // NOLINT: {"name"}

    std::string name;          // the column's name, as messages show it
    bool categorical = false;  // read numbers as labels too
    std::optional<std::string> baseline;  // default: the first pooled study's level
    bool separate = false;
    bool comparative = false;
};

// A difference of logits with its standard error, Wald's z and its p.
struct LogitDifference {
    double estimate = 0;
    double se = 0;
    double z = 0;
    double p = 0;
};

// A slope per unit of the covariate, with its limits and Wald's p.
struct CovariateSlope {
    double estimate = 0;
    double se = 0;
    double lower = 0;
    double upper = 0;
    double p = 0;
};

// The summary of one level (categorical), or of the covariate's mean,
// lowest or highest value (continuous): `pooled` holds its fit and summary
// as the pooling gives them (with `separate`, the level's whole pooling).
struct CovariateLevel {
    std::string level;  // the label; "mean", "lowest", "highest"
    double value = 0;   // continuous: the covariate's value there
    std::vector<std::string> studies;  // the studies' ids ("line N" without)
    PoolResult pooled;
};

// One level against the baseline. A part that is not defined has NaN
// numbers and its reason.
struct CovariateComparison {
    std::string level;
    PoolEstimate relativeSensitivity;  // Se(level) / Se(baseline)
    PoolEstimate relativeSpecificity;
    LogitDifference logitSensitivityDifference;  // logit Se(level) - logit Se(baseline)
    LogitDifference logitSpecificityDifference;
    std::string sensitivityNotDefined;
    std::string specificityNotDefined;
};

enum class CovariateTestKind : std::uint8_t { LikelihoodRatio, Wald };

struct CovariateTest {
    double statistic = 0;  // chi-squared
    double df = 0;
    double p = 0;
    std::string notDefined;  // why, when it is not
};

struct CovariateTests {
    CovariateTestKind kind = CovariateTestKind::LikelihoodRatio;
    CovariateTest both;         // the covariate on both logits
    CovariateTest sensitivity;  // on logit sensitivity, kept on the other
    CovariateTest specificity;
};

struct CovariateResult {
    bool ok = false;
    std::string error;
    // The exit status of an error: 2 options that do not fit the covariate,
    // 3 a name that names nothing in the file, 5 data that cannot be modelled.
    int errorStatus = 0;
    std::string name;
    CovariateKind kind = CovariateKind::Categorical;
    std::string baseline;  // categorical
    bool separate = false;
    bool comparative = false;
    // The studies kept, pooled without the covariate: its studies' table,
    // the studies left out (the covariate's exclusions among them) and the
    // fit without the covariate.
    PoolResult pooling;
    std::vector<std::string> values;  // the covariate of each study pooled
    std::vector<CovariateLevel> levels;
    std::vector<CovariateComparison> comparisons;  // categorical
    std::optional<CovariateSlope> slopeSensitivity;  // continuous
    std::optional<CovariateSlope> slopeSpecificity;
    std::optional<CovariateTests> tests;  // none with `separate`
    BivariateFit withCovariate;           // the shared model's fit (not `separate`)
    std::vector<std::string> notes;
};

// Pools `studies` with `values[i]` the covariate text of studies[i] (an empty
// one leaves the study out). The pooling's options apply to every fit;
// leave-one-out is done for the pooling without the covariate only.
CovariateResult PoolWithCovariate(std::span<const PoolStudy> studies,
                                  std::span<const std::string> values,
                                  const PoolOptions& options, const CovariateOptions& covariate);

// The pooling's JSON object with the member "covariate" added; or
// {"error": ...} when nothing was pooled.
std::string CovariateJson(const CovariateResult& result);

// The result tables: "covariateLevels" (each level's summary, or the
// slopes and the summary at the mean, lowest and highest values),
// "covariateComparisons" (each level against the baseline) and
// "covariateTests" (the tests and the heterogeneity with and without).
std::vector<ResultTable> CovariateTables(const CovariateResult& result);

// The studies' table with the covariate's column.
ResultTable CovariateStudiesTable(const CovariateResult& result);

}  // namespace kelvara
