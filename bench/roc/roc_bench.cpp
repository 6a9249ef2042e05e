// One test of 1,000,000 patients, half with the disorder: the whole
// analysis (the groups sorted, the area, DeLong's interval, the curve and
// the optimal cut-offs) against std::sort of the same values, measured in
// the same run. Goal: the analysis in at most 1.5 times std::sort's time.
// After the benchmarks the ratio of the best times is printed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "kelvara/roc.h"

namespace {

constexpr std::size_t kPatients = 1000000;

struct Data {
    std::vector<double> values;
    std::vector<std::uint8_t> diseased;
};

// Binormal values rounded to three decimals (ties, as a laboratory reports
// them), the diseased shifted by one.
Data MakePatients() {
    Data d;
    std::mt19937_64 random(29);
    std::normal_distribution<double> normal;
    for (std::size_t i = 0; i < kPatients; ++i) {
        const bool sick = i % 2 == 0;
        d.values.push_back(std::round((normal(random) + (sick ? 1 : 0)) * 1000) / 1000);
        d.diseased.push_back(sick ? 1 : 0);
    }
    return d;
}

void SortValues(const Data& data) {
    std::vector<double> copy = data.values;
    std::sort(copy.begin(), copy.end());
    benchmark::DoNotOptimize(copy.data());
}

void Analyse(const Data& data) {
    kelvara::RocOptions options;
    kelvara::RocTestChoice choice;
    std::string error;
    const kelvara::RocTestResult test =
        kelvara::AnalyseRocTest("x", data.values, data.diseased, choice, options, error);
    const std::vector<kelvara::RocCurvePoint> curve = kelvara::RocCurve(test);
    benchmark::DoNotOptimize(test.auc.lower);
    benchmark::DoNotOptimize(curve.data());
}

template <typename F>
double BestSeconds(F f) {
    double best = 1e300;
    for (int i = 0; i < 7; ++i) {
        const auto start = std::chrono::steady_clock::now();
        f();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() -
                                                            start)
                                  .count());
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    const Data data = MakePatients();
    benchmark::RegisterBenchmark("BM_StdSort", [&](benchmark::State& state) {
        for (auto _ : state) {
            SortValues(data);
        }
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_RocAnalysis", [&](benchmark::State& state) {
        for (auto _ : state) {
            Analyse(data);
        }
    })->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const double sort = BestSeconds([&] { SortValues(data); });
    const double analysis = BestSeconds([&] { Analyse(data); });
    std::printf("best of 7: std::sort %.1f ms, ROC analysis %.1f ms, ratio %.2f (goal <= 1.5)\n",
                sort * 1e3, analysis * 1e3, analysis / sort);
    return 0;
}
