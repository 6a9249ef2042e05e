// One comparison of two tests on the same patients (goal: under 20 us), over
// a spread of tables: the numbers alone, with the result tables, and with the
// text the command line prints or the JSON of --json.
#include <benchmark/benchmark.h>

#include <array>
#include <string>
#include <vector>

#include "kelvara/paired.h"

namespace {

// The CASS data, edges (no discordant pairs, a zero marginal, huge counts)
// and tables drawn from a fixed sequence.
std::vector<kelvara::PairedTable> Tables() {
    std::vector<kelvara::PairedTable> tables = {
        {473, 29, 81, 25, 22, 46, 44, 151},
        {30, 0, 0, 10, 4, 0, 0, 50},
        {0, 0, 6, 4, 3, 2, 1, 20},
        {1e9, 2e8, 3e8, 5e8, 1e8, 4e8, 2e8, 1e9},
    };
    unsigned state = 12345;
    for (int i = 0; i < 60; ++i) {
        std::array<double, kelvara::kPairedCellCount> cells{};
        for (double& cell : cells) {
            state = state * 1103515245u + 12345u;
            cell = 1 + (state >> 8) % 2000;
        }
        tables.push_back(kelvara::PairedTableFromCells(cells));
    }
    return tables;
}

template <typename Then>
void Compare(benchmark::State& bench, const kelvara::IntervalOptions& options, Then then) {
    const auto tables = Tables();
    std::size_t i = 0;
    for (auto _ : bench) {
        const kelvara::PairedComparison c =
            kelvara::ComparePairedTests(tables[i++ % tables.size()], options);
        then(c);
    }
}

void BM_Comparison(benchmark::State& bench) {
    Compare(bench, {}, [](const kelvara::PairedComparison& c) { benchmark::DoNotOptimize(c); });
}
BENCHMARK(BM_Comparison);

void BM_ComparisonAt99(benchmark::State& bench) {
    kelvara::IntervalOptions options;
    options.level = 0.99;
    Compare(bench, options,
            [](const kelvara::PairedComparison& c) { benchmark::DoNotOptimize(c); });
}
BENCHMARK(BM_ComparisonAt99);

void BM_ComparisonExactProportions(benchmark::State& bench) {
    kelvara::IntervalOptions options;
    options.method = kelvara::ProportionMethod::Exact;
    Compare(bench, options,
            [](const kelvara::PairedComparison& c) { benchmark::DoNotOptimize(c); });
}
BENCHMARK(BM_ComparisonExactProportions);

void BM_ComparisonAndText(benchmark::State& bench) {
    std::string text;
    Compare(bench, {}, [&text](const kelvara::PairedComparison& c) {
        text.clear();
        for (const kelvara::ResultTable& table : kelvara::PairedResultTables(c)) {
            kelvara::AppendResultTableText(text, table, "\r\n");
        }
        benchmark::DoNotOptimize(text.data());
    });
}
BENCHMARK(BM_ComparisonAndText);

void BM_ComparisonAndJson(benchmark::State& bench) {
    std::string json;
    Compare(bench, {}, [&json](const kelvara::PairedComparison& c) {
        json.clear();
        kelvara::AppendPairedComparisonJson(json, c);
        benchmark::DoNotOptimize(json.data());
    });
}
BENCHMARK(BM_ComparisonAndJson);

// McNemar's test alone, over the discordant pairs of the same tables.
void BM_McNemar(benchmark::State& bench) {
    std::vector<std::array<double, 2>> pairs;
    for (const kelvara::PairedTable& t : Tables()) {
        pairs.push_back({t.s10, t.s01});
        pairs.push_back({t.r10, t.r01});
    }
    std::size_t i = 0;
    for (auto _ : bench) {
        const auto& [only1, only2] = pairs[i++ % pairs.size()];
        benchmark::DoNotOptimize(kelvara::McNemar(only1, only2));
    }
}
BENCHMARK(BM_McNemar);

}  // namespace

BENCHMARK_MAIN();
