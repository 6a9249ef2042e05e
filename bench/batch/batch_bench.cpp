// Batch evaluation speed and memory: rows per second through the whole
// --batch path (read the CSV file, check, compute, format, write to
// /dev/null), on one thread and on one per core, and the process's peak
// resident memory after each run. The peak after a million rows should equal
// the peak after a hundred thousand: the batch holds a fixed number of
// chunks of lines, whatever the input's length. Beside it --paired --batch,
// one comparison of two tests per row, whose goal is the time per row of
// the single-table batch with --ci.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "batch.h"
#include "fd_source.h"
#include "paired_batch.h"

namespace {

// A CSV file of `rows` rows of `cells` counts with an id column and the
// header line `header`: counts from 0 to 4999 from a fixed pseudo-random
// sequence, so some cells are 0. Written in pieces; never held whole.
std::string GeneratedFile(long rows, const std::string& header = "id,a,b,c,d", int cells = 4) {
    const std::string path = "/tmp/kelvara_batch_bench_" + std::to_string(getpid()) + "_" +
                             std::to_string(cells) + "_" + std::to_string(rows) + ".csv";
    std::ofstream file(path, std::ios::binary);
    file << header << '\n';
    unsigned state = 20260101u;
    std::string chunk;
    for (long row = 0; row < rows; ++row) {
        chunk += "t";
        chunk += std::to_string(row);
        for (int cell = 0; cell < cells; ++cell) {
            state = state * 1103515245u + 12345u;
            chunk += ',';
            chunk += std::to_string((state >> 8) % 5000);
        }
        chunk += '\n';
        if (chunk.size() > (1 << 16)) {
            file << chunk;
            chunk.clear();
        }
    }
    file << chunk;
    return path;
}

double PeakRssMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB on Linux
}

// Runs `run(in, path, out, err)` on the file at `path` each iteration, into
// /dev/null, and sets the counters: rows per second, the time per row and
// the peak memory. Removes the file at the end.
template <typename Run>
void RunOnFile(benchmark::State& state, long rows, const std::string& path, Run run) {
    for (auto _ : state) {
        const int fd = ::open(path.c_str(), O_RDONLY);
        kelvara::cli::FdSource in(fd);
        std::ofstream out("/dev/null", std::ios::binary);
        std::ostringstream err;
        const int status = run(in, path, out, err);
        ::close(fd);
        if (status != 0) {
            state.SkipWithError("a generated row was bad");
            break;
        }
    }
    std::remove(path.c_str());
    const double total = static_cast<double>(rows) * static_cast<double>(state.iterations());
    state.counters["rows_per_second"] = benchmark::Counter(total, benchmark::Counter::kIsRate);
    state.counters["us_per_row"] =
        benchmark::Counter(total * 1e-6, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["peak_rss_MiB"] = PeakRssMiB();
}

void BM_Batch(benchmark::State& state) {
    const long rows = state.range(0);
    const bool ci = state.range(1) != 0;
    kelvara::cli::BatchSettings settings;
    settings.ci = ci;
    settings.jobs = static_cast<unsigned>(state.range(2));
    settings.intervals.method = static_cast<kelvara::ProportionMethod>(state.range(3));
    RunOnFile(
        state, rows, GeneratedFile(rows),
        [&](kelvara::cli::FdSource& in, const std::string& path, std::ostream& out,
            std::ostream& err) { return kelvara::cli::RunBatch(in, path, out, err, settings); });
}

// The paired batch: eight counts a row.
void BM_PairedBatch(benchmark::State& state) {
    const long rows = state.range(0);
    kelvara::cli::PairedBatchSettings settings;
    settings.jobs = static_cast<unsigned>(state.range(1));
    settings.intervals.method = static_cast<kelvara::ProportionMethod>(state.range(2));
    RunOnFile(state, rows, GeneratedFile(rows, "id,s11,s10,s01,s00,r11,r10,r01,r00", 8),
              [&](kelvara::cli::FdSource& in, const std::string& path, std::ostream& out,
                  std::ostream& err) {
                  return kelvara::cli::RunPairedBatch(in, path, out, err, settings);
              });
}

constexpr long kWilson = static_cast<long>(kelvara::ProportionMethod::Wilson);
constexpr long kExact = static_cast<long>(kelvara::ProportionMethod::Exact);

// Without and with the intervals, on one thread and on one per core (as the
// command runs when no --jobs is given); a tenth of the rows first, so that
// the peak memory of the larger runs can be compared with it. The intervals
// with Wilson's proportion intervals and with the exact (Clopper-Pearson)
// ones, the costliest method.
void BatchArguments(benchmark::internal::Benchmark* benchmark) {
    const long all = kelvara::cli::DefaultBatchJobs();
    benchmark->ArgNames({"rows", "ci", "jobs", "method"});
    for (const long jobs : {1L, all}) {
        benchmark->Args({100000, 0, jobs, kWilson});
        benchmark->Args({1000000, 0, jobs, kWilson});
        benchmark->Args({1000000, 1, jobs, kWilson});
        benchmark->Args({1000000, 1, jobs, kExact});
    }
}

BENCHMARK(BM_Batch)->Apply(BatchArguments)->Unit(benchmark::kSecond)->Iterations(3)->UseRealTime();

// A million rows, on one thread and on one per core, with Wilson's and the
// exact intervals of each test's sensitivity and specificity.
void PairedBatchArguments(benchmark::internal::Benchmark* benchmark) {
    const long all = kelvara::cli::DefaultBatchJobs();
    benchmark->ArgNames({"rows", "jobs", "method"});
    for (const long jobs : {1L, all}) {
        benchmark->Args({1000000, jobs, kWilson});
        benchmark->Args({1000000, jobs, kExact});
    }
}

BENCHMARK(BM_PairedBatch)
    ->Apply(PairedBatchArguments)
    ->Unit(benchmark::kSecond)
    ->Iterations(3)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
