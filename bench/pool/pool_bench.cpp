// The fits of the pooling on 10, 100 and 1,000 generated studies (goals:
// the GLMM on 100 studies under 50 ms, on 1,000 under 1 s), the model fit
// alone and the whole analysis with leave-one-out; and drawing its forest
// and SROC plots of 80 studies (goal: each under 10 ms); the JSON of 60
// studies with leave-one-out, and the GLMM with a covariate and its tests.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "kelvara/pool.h"
#include "kelvara/pool_covariate.h"
#include "kelvara/pool_svg.h"

namespace {

// Studies drawn from the model itself: logit Se ~ N(1.2, 0.4), logit Sp ~
// N(2.0, 1.0) with correlation -0.5, 20 to 300 diseased and 40 to 600
// non-diseased per study, from a fixed seed.
std::vector<kelvara::StudyCounts> Generate(int count) {
    std::mt19937_64 engine(20260101u + static_cast<unsigned>(count));
    std::normal_distribution<double> normal;
    std::uniform_int_distribution<int> diseased(20, 300);
    std::uniform_int_distribution<int> healthy(40, 600);
    std::vector<kelvara::StudyCounts> out;
    for (int i = 0; i < count; ++i) {
        const double z1 = normal(engine);
        const double z2 = -0.5 * z1 + std::sqrt(0.75) * normal(engine);
        const double se = 1 / (1 + std::exp(-(1.2 + std::sqrt(0.4) * z1)));
        const double sp = 1 / (1 + std::exp(-(2.0 + 1.0 * z2)));
        const int n1 = diseased(engine);
        const int n2 = healthy(engine);
        const double tp = std::binomial_distribution<int>(n1, se)(engine);
        const double tn = std::binomial_distribution<int>(n2, sp)(engine);
        out.push_back({tp, n2 - tn, n1 - tp, tn});
    }
    return out;
}

void BM_Glmm(benchmark::State& state) {
    const auto studies = Generate(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(kelvara::FitGlmm(studies));
    }
}
BENCHMARK(BM_Glmm)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_Reitsma(benchmark::State& state) {
    const auto studies = Generate(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(kelvara::FitReitsma(studies));
    }
}
BENCHMARK(BM_Reitsma)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

// PoolStudies with every summary, with and without leave-one-out.
void BM_PoolStudies(benchmark::State& state) {
    std::vector<kelvara::PoolStudy> studies;
    for (const auto& c : Generate(static_cast<int>(state.range(0)))) {
        studies.push_back({0, "", c.tp, c.fp, c.fn, c.tn});
    }
    kelvara::PoolOptions options;
    options.model = state.range(1) == 0 ? kelvara::PoolModel::Glmm : kelvara::PoolModel::Reitsma;
    options.leaveOneOut = state.range(2) != 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(kelvara::PoolStudies(studies, options));
    }
}
BENCHMARK(BM_PoolStudies)
    ->ArgNames({"studies", "reitsma", "loo"})
    ->Args({10, 0, 0})
    ->Args({100, 0, 0})
    ->Args({10, 0, 1})
    ->Args({100, 0, 1})
    ->Args({100, 1, 1})
    ->Unit(benchmark::kMillisecond);

// The whole JSON answer of --json --pool on 60 studies with its 60
// leave-one-out refits (goal: under 0.1 s, one glmer fit of the same data).
void BM_PoolJsonWithLeaveOneOut(benchmark::State& state) {
    std::vector<kelvara::PoolStudy> studies;
    for (const auto& c : Generate(static_cast<int>(state.range(0)))) {
        studies.push_back({0, "S" + std::to_string(studies.size()), c.tp, c.fp, c.fn, c.tn});
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(kelvara::PoolJson(kelvara::PoolStudies(studies)));
    }
}
BENCHMARK(BM_PoolJsonWithLeaveOneOut)->Arg(60)->Unit(benchmark::kMillisecond);

// The GLMM with a two-level covariate on 100 studies, end to end with its
// three likelihood-ratio tests (the fits with and without the covariate and
// without it on each logit; goal: under 200 ms). Every other study is in
// level "b", with up to six more true positives and false positives.
void BM_GlmmCovariate(benchmark::State& state) {
    std::vector<kelvara::PoolStudy> studies;
    std::vector<std::string> values;
    std::mt19937_64 engine(7u);
    std::uniform_int_distribution<int> extra(0, 6);
    for (const auto& c : Generate(static_cast<int>(state.range(0)))) {
        const bool b = studies.size() % 2 == 1;
        const double moved = b ? std::min(c.fn, static_cast<double>(extra(engine))) : 0;
        const double fpMoved = b ? std::min(c.tn, static_cast<double>(extra(engine))) : 0;
        studies.push_back({0, "", c.tp + moved, c.fp + fpMoved, c.fn - moved, c.tn - fpMoved});
        values.emplace_back(b ? "b" : "a");
    }
    kelvara::PoolOptions options;
    options.leaveOneOut = false;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            kelvara::PoolWithCovariate(studies, values, options, {"group"}));
    }
}
BENCHMARK(BM_GlmmCovariate)->Arg(100)->Unit(benchmark::kMillisecond);

// Drawing the forest and the SROC plot of a pooling of 80 studies (goal:
// each under 10 ms); the pooling itself is done once, outside the loop.
kelvara::PoolResult PooledForDrawing(int count) {
    std::vector<kelvara::PoolStudy> studies;
    for (const auto& c : Generate(count)) {
        studies.push_back(
            {0, "Study " + std::to_string(studies.size() + 1), c.tp, c.fp, c.fn, c.tn});
    }
    kelvara::PoolOptions options;
    options.leaveOneOut = false;
    return kelvara::PoolStudies(studies, options);
}

void BM_PoolForestSvg(benchmark::State& state) {
    const kelvara::PoolResult result = PooledForDrawing(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(kelvara::PoolForestSvg(result));
    }
}
BENCHMARK(BM_PoolForestSvg)->Arg(80)->Unit(benchmark::kMillisecond);

void BM_PoolSrocSvg(benchmark::State& state) {
    const kelvara::PoolResult result = PooledForDrawing(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(kelvara::PoolSrocSvg(result));
    }
}
BENCHMARK(BM_PoolSrocSvg)->Arg(80)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
