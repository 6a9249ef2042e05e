/*
 * Runs the threaded batch: a fixed set of chunk slots moves from a free queue to the reader
 * thread, then into a work queue for the formatting workers, and back to the calling thread. The
 * calling thread writes slots strictly in the order the reader numbered them, then frees them. One
 * mutex guards the queues and the per-slot flags, with one condition variable per hand-off: freed
 * wakes the reader, queued wakes the workers, finished wakes the writer.
 */
#include "batch_pipeline.h"
#include "batch.h"

#include <algorithm>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <limits>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace kelvara::cli {

namespace {

// The sequence no read chunk ever gets, marking a slot that holds no read but unwritten chunk.
constexpr std::uint64_t kNoSequence = std::numeric_limits<std::uint64_t>::max();

}  // namespace

// Clamped to at least one worker and two slots, so the reader can fill one slot while another is
// formatted or written.
BatchPipeline::BatchPipeline(std::size_t workers, std::size_t chunks)
    : workers_(workers < 1 ? 1 : workers), chunks_(chunks < 2 ? 2 : chunks) {}

bool BatchPipeline::Run(const Read& read, const Format& format, const Write& write) {
    std::vector<BatchChunk> chunks(chunks_);
    std::vector<std::uint64_t> sequence(chunks_, kNoSequence);  // kNoSequence: free
    std::vector<bool> formatted(chunks_, false);
    std::deque<std::size_t> free;
    for (std::size_t k = 0; k < chunks_; ++k) {
        free.push_back(k);
    }
    std::deque<std::size_t> work;
    std::uint64_t chunksRead = 0;
    bool readEnded = false;
    bool stop = false;  // the threads started must end without work
    std::mutex mutex;
    std::condition_variable freed;
    std::condition_variable queued;
    std::condition_variable finished;

    const auto worker = [&](std::size_t index) {
        while (true) {
            std::size_t k = 0;
            {
                std::unique_lock lock(mutex);
                // Workers return only once the queue is empty, so after the end of reading they
                // still drain every queued chunk; stop ends them only because no read has happened
                // then.
                queued.wait(lock, [&] { return !work.empty() || readEnded || stop; });
                if (work.empty()) {
                    return;
                }
                k = work.front();
                work.pop_front();
            }
            // Formatting runs outside the lock: slot k belongs to this worker until formatted[k]
            // is set, and each worker index has its own formatter.
            format(index, chunks[k]);
            {
                const std::lock_guard lock(mutex);
                formatted[k] = true;
            }
            finished.notify_one();
        }
    };
    const auto reader = [&] {
        while (true) {
            std::size_t k = 0;
            {
                std::unique_lock lock(mutex);
                // The reader blocks while every slot is read but unwritten, which caps memory at
                // chunks_ chunks.
                freed.wait(lock, [&] { return !free.empty(); });
                k = free.front();
                free.pop_front();
            }
            const bool more = read(chunks[k]);
            {
                const std::lock_guard lock(mutex);
                // An empty read returns its slot unused; chunksRead then counts exactly the chunks
                // to be written.
                if (!more) {
                    free.push_back(k);
                    readEnded = true;
                } else {
                    // Numbers count from 0 in read order, so the writer can restore that order
                    // whatever order the workers finish in.
                    sequence[k] = chunksRead++;
                    formatted[k] = false;
                    work.push_back(k);
                }
            }
            if (!more) {
                // All workers wake to see readEnded and exit, and the writer wakes to test next ==
                // chunksRead.
                queued.notify_all();
                finished.notify_one();
                return;
            }
            queued.notify_one();
        }
    };

    // The workers first: should none start, nothing has been read yet.
    std::vector<std::thread> threads;
    for (std::size_t index = 0; index < workers_; ++index) {
        try {
            threads.emplace_back(worker, index);
        } catch (const std::system_error&) {
            break;  // work with the threads there are
        }
    }
    // The reader starts only after a worker has; otherwise stop ends the started workers before
    // any read, and Run returns false so the caller can still run in order.
    bool started = !threads.empty();
    if (started) {
        try {
            threads.emplace_back(reader);
        } catch (const std::system_error&) {
            started = false;
        }
    }
    if (!started) {
        {
            const std::lock_guard lock(mutex);
            stop = true;
        }
        queued.notify_all();
        for (std::thread& thread : threads) {
            thread.join();
        }
        return false;
    }

    for (std::uint64_t next = 0;; ++next) {
        std::size_t k = 0;
        {
            std::unique_lock lock(mutex);
            bool ready = false;
            // The writer waits until the slot numbered next is formatted. It stops when no slot
            // has that number and reading has ended with next == chunksRead: after 3 chunks, next
            // reaches 3 and ready stays false.
            finished.wait(lock, [&] {
                for (k = 0; k < chunks_; ++k) {
                    if (sequence[k] == next) {
                        ready = formatted[k];
                        return ready;
                    }
                }
                return readEnded && next == chunksRead;
            });
            if (!ready) {
                break;  // every chunk is written
            }
        }
        write(chunks[k]);
        {
            const std::lock_guard lock(mutex);
            // The number is cleared before the slot is freed, so a later wait cannot match it.
            sequence[k] = kNoSequence;
            free.push_back(k);
        }
        freed.notify_one();
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    return true;
}

unsigned DefaultBatchJobs() {
    // The result can be 0 when the count is unknown; the clamp makes that 1 and caps it at
    // kMaxBatchJobs.
    const unsigned cores = std::thread::hardware_concurrency();
    return std::clamp(cores, 1u, kMaxBatchJobs);
}

}  // namespace kelvara::cli
