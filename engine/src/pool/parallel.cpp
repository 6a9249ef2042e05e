// The pooling's independent refits (leave-one-out, the covariate's tests)
// spread over the cores. Each index is worked by exactly one call, whose
// result depends on its index alone, so the results do not depend on the
// number of threads. The WebAssembly build has no threads: it works them
// in turn.
#include <functional>

#include "pool_internal.h"

#if !defined(__wasi__)
#include <algorithm>
#include <atomic>
#include <thread>
#endif

namespace kelvara::pool_detail {

void ForEachIndex(std::size_t count, const std::function<void(std::size_t)>& work) {
#if defined(__wasi__)
    for (std::size_t i = 0; i < count; ++i) {
        work(i);
    }
#else
    const std::size_t threads =
        std::min<std::size_t>(count, std::max(1u, std::thread::hardware_concurrency()));
    if (threads <= 1) {
        for (std::size_t i = 0; i < count; ++i) {
            work(i);
        }
        return;
    }
    std::atomic<std::size_t> next{0};
    const auto worker = [&] {
        for (std::size_t i = next++; i < count; i = next++) {
            work(i);
        }
    };
    std::vector<std::thread> pool;
    for (std::size_t t = 1; t < threads; ++t) {
        pool.emplace_back(worker);
    }
    worker();
    for (std::thread& t : pool) {
        t.join();
    }
#endif
}

}  // namespace kelvara::pool_detail
