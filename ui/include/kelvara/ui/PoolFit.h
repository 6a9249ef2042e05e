// A pooling as the pool window shows it: the engine's result and its two
// plots, drawn as SVG together, so that all of it can be made away from the
// interface thread.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>

#include "kelvara/pool.h"
#include "kelvara/pool_covariate.h"

namespace kelvara::ui {

struct PoolFit {
    PoolResult result;  // with a covariate: the studies kept, pooled without it
    std::string forestSvg;  // empty when nothing was pooled
    std::string srocSvg;
    // With a covariate: its analysis (`result` is its pooling when it is ok).
    std::optional<CovariateResult> covariate;
};

// Pools the studies and draws the forest and SROC plots of the result.
std::shared_ptr<const PoolFit> FitPool(std::span<const PoolStudy> studies,
                                       const PoolOptions& options);

// Pools the studies with `values[i]` the covariate of studies[i]; the plots
// are drawn by the covariate's levels (or values). `result` holds the error when the
// covariate could not be used.
std::shared_ptr<const PoolFit> FitPoolWithCovariate(std::span<const PoolStudy> studies,
                                                    std::span<const std::string> values,
                                                    const PoolOptions& options,
                                                    const CovariateOptions& covariate);

}  // namespace kelvara::ui
