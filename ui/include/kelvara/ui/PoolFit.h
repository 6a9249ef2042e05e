// A pooling as the pool window shows it: the engine's result and its two
// plots, drawn as SVG together, so that all of it can be made away from the
// interface thread.
#pragma once

#include <memory>
#include <span>
#include <string>

#include "kelvara/pool.h"

namespace kelvara::ui {

struct PoolFit {
    PoolResult result;
    std::string forestSvg;  // empty when nothing was pooled
    std::string srocSvg;
};

// Pools the studies and draws the forest and SROC plots of the result.
std::shared_ptr<const PoolFit> FitPool(std::span<const PoolStudy> studies,
                                       const PoolOptions& options);

}  // namespace kelvara::ui
