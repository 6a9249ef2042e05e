// Comparing five tests on 1,000,000 patients (goal: every pairwise
// comparison and the global test in at most three times what the five
// areas alone take). One sort per test gives its placement values; each of
// the ten covariances is then a sum over the patients, never a sort per pair
// nor a sum over the n1 * n0 pairs of patients.
//
// BM_FiveAreas: each test's area and DeLong variance on its own;
// BM_FiveAnalyses: the ROC analysis of each test (area, intervals, curve,
// optimal cut-offs); BM_CompareFive: the whole comparison. BM_Ratio times
// the three in the same iteration and reports compare / areas and
// compare / analyses.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "kelvara/roc.h"
#include "kelvara/roc_compare.h"

namespace {

constexpr std::size_t kPatients = 1'000'000;
constexpr std::size_t kTests = 5;

struct Data {
    std::vector<std::uint8_t> diseased;
    std::vector<std::vector<double>> values;
    std::vector<kelvara::RocComparedTest> tests;
};

// Half the patients with the disorder; five markers sharing a latent
// severity, on continuous and on rounded (tied) scales.
const Data& Patients() {
    static const Data data = [] {
        Data d;
        std::mt19937_64 random(2026);
        std::normal_distribution<double> normal;
        d.diseased.resize(kPatients);
        d.values.assign(kTests, std::vector<double>(kPatients));
        for (std::size_t i = 0; i < kPatients; ++i) {
            d.diseased[i] = static_cast<std::uint8_t>(i % 2);
            const double severity = normal(random) + (d.diseased[i] ? 1.0 : 0.0);
            for (std::size_t t = 0; t < kTests; ++t) {
                const double v = severity * (0.5 + 0.2 * static_cast<double>(t)) + normal(random);
                d.values[t][i] = t % 2 == 0 ? v : std::round(v * 10) / 10;
            }
        }
        for (std::size_t t = 0; t < kTests; ++t) {
            d.tests.push_back({"m" + std::to_string(t + 1), d.values[t], kelvara::RocDirection::Higher});
        }
        return d;
    }();
    return data;
}

void FiveAreas(const Data& d) {
    for (const kelvara::RocComparedTest& test : d.tests) {
        benchmark::DoNotOptimize(kelvara::RocAreasCovariance(std::span(&test, 1), d.diseased));
    }
}

void FiveAnalyses(const Data& d) {
    const kelvara::RocOptions options;
    for (std::size_t t = 0; t < kTests; ++t) {
        std::string error;
        benchmark::DoNotOptimize(kelvara::AnalyseRocTest(d.tests[t].name, d.values[t], d.diseased,
                                                         {}, options, error));
    }
}

void CompareFive(const Data& d) {
    benchmark::DoNotOptimize(kelvara::CompareRocAreas(d.tests, d.diseased, 0.95));
}

void BM_FiveAreas(benchmark::State& bench) {
    const Data& d = Patients();
    for (auto _ : bench) FiveAreas(d);
}
BENCHMARK(BM_FiveAreas)->Unit(benchmark::kMillisecond);

void BM_FiveAnalyses(benchmark::State& bench) {
    const Data& d = Patients();
    for (auto _ : bench) FiveAnalyses(d);
}
BENCHMARK(BM_FiveAnalyses)->Unit(benchmark::kMillisecond);

void BM_CompareFive(benchmark::State& bench) {
    const Data& d = Patients();
    for (auto _ : bench) CompareFive(d);
}
BENCHMARK(BM_CompareFive)->Unit(benchmark::kMillisecond);

template <typename F>
double Seconds(F f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_Ratio(benchmark::State& bench) {
    const Data& d = Patients();
    double areas = 0;
    double analyses = 0;
    double compare = 0;
    for (auto _ : bench) {
        areas += Seconds([&] { FiveAreas(d); });
        analyses += Seconds([&] { FiveAnalyses(d); });
        compare += Seconds([&] { CompareFive(d); });
    }
    bench.counters["compare_over_areas"] = compare / areas;  // goal: <= 3
    bench.counters["compare_over_analyses"] = compare / analyses;
}
BENCHMARK(BM_Ratio)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
