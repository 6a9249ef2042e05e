/*
 * Runs a pooling of studies, with or without a covariate, and packs the result and its two plot
 * pictures into a shared, read-only PoolFit. Both functions build a fresh fit and draw the
 * pictures only when the analysis succeeded. A failed fit therefore carries its error and no
 * pictures.
 */
#include "kelvara/ui/PoolFit.h"

#include "kelvara/pool_svg.h"

namespace kelvara::ui {

namespace {

// On failure the pictures are left as the fit was built.
void DrawPlots(PoolFit& fit) {
    if (fit.result.ok) {
        fit.forestSvg = PoolForestSvg(fit.result);
        fit.srocSvg = PoolSrocSvg(fit.result);
    }
}

}  // namespace

std::shared_ptr<const PoolFit> FitPool(std::span<const PoolStudy> studies,
                                       const PoolOptions& options) {
    auto fit = std::make_shared<PoolFit>();
    fit->result = PoolStudies(studies, options);
    DrawPlots(*fit);
    return fit;
}

// On failure only ok and error are set in result, so it reads like a failed plain pooling. The
// whole covariate analysis is kept in covariate either way.
std::shared_ptr<const PoolFit> FitPoolWithCovariate(std::span<const PoolStudy> studies,
                                                    std::span<const std::string> values,
                                                    const PoolOptions& options,
                                                    const CovariateOptions& covariate) {
    auto fit = std::make_shared<PoolFit>();
    CovariateResult analysis = PoolWithCovariate(studies, values, options, covariate);
    if (analysis.ok) {
        fit->result = analysis.pooling;
    } else {
        fit->result.ok = false;
        fit->result.error = analysis.error;
    }
    if (analysis.ok) {
        // The plots by the covariate's levels (or values), as the command
        // draws them.
        fit->forestSvg = CovariateForestSvg(analysis);
        fit->srocSvg = CovariateSrocSvg(analysis);
    }
    fit->covariate = std::move(analysis);
    return fit;
}

}  // namespace kelvara::ui
