// Reads, formats and writes chunks of a batch on several threads at once,
// keeping their order: one thread reads, `workers` threads format, and the
// calling thread writes each chunk when all chunks before it are written.
// A fixed number of chunks circulates, so memory does not grow with the
// input.
#pragma once

#include <cstddef>
#include <functional>

#include "batch_chunk.h"

namespace kelvara::cli {

class BatchPipeline {
  public:
    // Fills the chunk with the next lines; false when there are none left.
    using Read = std::function<bool(BatchChunk&)>;
    // Formats a chunk on worker number `worker` (0 to workers - 1).
    using Format = std::function<void(std::size_t worker, BatchChunk&)>;
    using Write = std::function<void(BatchChunk&)>;

    BatchPipeline(std::size_t workers, std::size_t chunks);

    // Runs until `read` has no more chunks and every chunk is written.
    // Returns false when not even one thread could be started, and then has
    // done nothing.
    bool Run(const Read& read, const Format& format, const Write& write);

  private:
    // Unread where there are no threads.
    [[maybe_unused]] std::size_t workers_;
    [[maybe_unused]] std::size_t chunks_;
};

}  // namespace kelvara::cli
