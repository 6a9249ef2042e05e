#include "kelvara/ui/PoolFit.h"

#include "kelvara/pool_svg.h"

namespace kelvara::ui {

std::shared_ptr<const PoolFit> FitPool(std::span<const PoolStudy> studies,
                                       const PoolOptions& options) {
    auto fit = std::make_shared<PoolFit>();
    fit->result = PoolStudies(studies, options);
    if (fit->result.ok) {
        fit->forestSvg = PoolForestSvg(fit->result);
        fit->srocSvg = PoolSrocSvg(fit->result);
    }
    return fit;
}

}  // namespace kelvara::ui
