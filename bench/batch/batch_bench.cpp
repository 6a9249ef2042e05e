// Batch evaluation speed and memory: rows per second through the whole
// --batch path (read the CSV file, check, compute, format, write to
// /dev/null), and the process's peak resident memory after each run. The
// peak after a million rows should equal the peak after a hundred thousand:
// the batch holds one line at a time.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "batch.h"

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
    const std::string path = GeneratedFile(rows);
    for (auto _ : state) {
        std::ifstream in(path, std::ios::binary);
        std::ofstream out("/dev/null", std::ios::binary);
        std::ostringstream err;
        const int status = kelvara::cli::RunBatch(in, out, err, {ci, false});
        if (status != 0) {
            state.SkipWithError("a generated row was bad");
            break;
        }
    }
    std::remove(path.c_str());
    state.counters["rows_per_second"] = benchmark::Counter(
        static_cast<double>(rows) * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate);
    state.counters["peak_rss_MiB"] = PeakRssMiB();
}

// Without and with the intervals; a tenth of the rows first, so that the
// peak memory of the larger run can be compared with it.
BENCHMARK(BM_Batch)
    ->ArgNames({"rows", "ci"})
    ->Args({100000, 0})
    ->Args({1000000, 0})
    ->Args({1000000, 1})
    ->Unit(benchmark::kSecond)
    ->Iterations(3)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
