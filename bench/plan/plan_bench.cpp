// The exact study plan: the whole plan (both answers, searched to four times
// the normal approximation's n) as the expected and the minimal sensitivity
// draw closer and the search grows from hundreds to millions of patients,
// the cost of the power at one n along the walk, and the plans' plots.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "kelvara/plan.h"
#include "kelvara/plan_svg.h"

namespace {

// The minimal sensitivity, in thousandths, against an expected 0.9.
kelvara::ExactPlanInput Input(std::int64_t minimumThousandths) {
    return {kelvara::PlanProportion::Sensitivity, 0.9,
            static_cast<double>(minimumThousandths) / 1000, 0.8, 0.95};
}

void BM_ExactPlan(benchmark::State& bench) {
    const kelvara::ExactPlanInput input = Input(bench.range(0));
    std::int64_t searched = 0;
    for (auto _ : bench) {
        const auto plan = kelvara::PlanExact(input);
        benchmark::DoNotOptimize(plan->stable);
        searched = plan->searchedTo;
    }
    bench.counters["searchedTo"] = static_cast<double>(searched);
    bench.counters["perN"] = benchmark::Counter(
        static_cast<double>(searched),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ExactPlan)
    ->Arg(800)
    ->Arg(850)
    ->Arg(880)
    ->Arg(890)
    ->Arg(895)
    ->Arg(899)
    ->Unit(benchmark::kMillisecond);

// The powers of a plot: 2,000 consecutive n from a start far along.
void BM_ExactPlanPowers(benchmark::State& bench) {
    const kelvara::ExactPlanInput input = Input(890);
    const std::int64_t first = bench.range(0);
    for (auto _ : bench) {
        const auto powers = kelvara::ExactPlanPowers(input, first, first + 1999);
        benchmark::DoNotOptimize(powers.data());
    }
    bench.SetItemsProcessed(bench.iterations() * 2000);
}
BENCHMARK(BM_ExactPlanPowers)->Arg(1)->Arg(6000)->Unit(benchmark::kMicrosecond);

void BM_PrecisionAndPairedPlans(benchmark::State& bench) {
    for (auto _ : bench) {
        const auto precision = kelvara::PlanPrecision({0.9, 0.85, 0.1, 0.05, 0.95});
        const auto paired = kelvara::PlanPaired(
            {kelvara::PlanProportion::Sensitivity, 0.8, 0.9, std::nullopt, 0.8, 0.3, 0.95});
        benchmark::DoNotOptimize(precision->total + paired->total);
    }
}
BENCHMARK(BM_PrecisionAndPairedPlans);

// The exact plan's plot, with the search before it, as the planning window
// makes them on a change of a field: on the interface thread up to a search
// of ExactPlanPage::kSearchHere numbers, away from it beyond. The argument
// is the minimal sensitivity in thousandths against an expected 0.9, as above.
void BM_ExactPlanWithPlot(benchmark::State& bench) {
    const kelvara::ExactPlanInput input = Input(bench.range(0));
    std::int64_t searched = 0;
    for (auto _ : bench) {
        const auto plan = kelvara::PlanExact(input);
        const std::string svg = kelvara::ExactPlanSvg(*plan);
        benchmark::DoNotOptimize(svg.data());
        searched = plan->searchedTo;
    }
    bench.counters["searchedTo"] = static_cast<double>(searched);
}
BENCHMARK(BM_ExactPlanWithPlot)
    ->Arg(800)
    ->Arg(880)
    ->Arg(895)
    ->Arg(899)
    ->Unit(benchmark::kMillisecond);

// The other two plots, each a curve of some hundred plans.
void BM_PrecisionAndPairedPlots(benchmark::State& bench) {
    const auto precision = kelvara::PlanPrecision({0.9, 0.85, 0.1, 0.05, 0.95});
    const auto paired = kelvara::PlanPaired(
        {kelvara::PlanProportion::Sensitivity, 0.8, 0.9, std::nullopt, 0.8, 0.3, 0.95});
    for (auto _ : bench) {
        const std::string a = kelvara::PrecisionPlanSvg(*precision);
        const std::string b = kelvara::PairedPlanSvg(*paired);
        benchmark::DoNotOptimize(a.size() + b.size());
    }
}
BENCHMARK(BM_PrecisionAndPairedPlots)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
