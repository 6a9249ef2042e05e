// Batch evaluation speed and memory: rows per second through the whole
// --batch path (read the CSV file, check, compute, format, write to
// /dev/null), on one thread and on one per core, and the process's peak
// resident memory after each run. The peak after a million rows should equal
// the peak after a hundred thousand: the batch holds a fixed number of
// chunks of lines, whatever the input's length.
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

namespace {

// A CSV file of `rows` tables with an id column and a header line: counts
// from 0 to 4999 from a fixed pseudo-random sequence, so some cells are 0.
// Written in pieces; never held whole.
std::string GeneratedFile(long rows) {
    const std::string path = "/tmp/kelvara_batch_bench_" + std::to_string(getpid()) + "_" +
                             std::to_string(rows) + ".csv";
    std::ofstream file(path, std::ios::binary);
    file << "id,a,b,c,d\n";
    unsigned state = 20260101u;
    std::string chunk;
    for (long row = 0; row < rows; ++row) {
        chunk += "t";
        chunk += std::to_string(row);
        for (int cell = 0; cell < 4; ++cell) {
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

void BM_Batch(benchmark::State& state) {
    const long rows = state.range(0);
    const bool ci = state.range(1) != 0;
    kelvara::cli::BatchSettings settings;
    settings.ci = ci;
    settings.jobs = static_cast<unsigned>(state.range(2));
    settings.intervals.method = static_cast<kelvara::ProportionMethod>(state.range(3));
    const std::string path = GeneratedFile(rows);
    for (auto _ : state) {
        const int fd = ::open(path.c_str(), O_RDONLY);
        kelvara::cli::FdSource in(fd);
        std::ofstream out("/dev/null", std::ios::binary);
        std::ostringstream err;
        const int status = kelvara::cli::RunBatch(in, path, out, err, settings);
        ::close(fd);
        if (status != 0) {
            state.SkipWithError("a generated row was bad");
            break;
        }
    }
    std::remove(path.c_str());
    state.counters["rows_per_second"] =
        benchmark::Counter(static_cast<double>(rows) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
    state.counters["peak_rss_MiB"] = PeakRssMiB();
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

}  // namespace

BENCHMARK_MAIN();
