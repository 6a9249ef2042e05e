// The batch where no threads exist (WebAssembly under WASI): every batch
// runs in the calling thread, one row after another.
#include "batch.h"
#include "batch_pipeline.h"

namespace kelvara::cli {

BatchPipeline::BatchPipeline(std::size_t workers, std::size_t chunks)
    : workers_(workers), chunks_(chunks) {}

bool BatchPipeline::Run(const Read&, const Format&, const Write&) {
    return false;
}

unsigned DefaultBatchJobs() {
    return 1;
}

}  // namespace kelvara::cli
