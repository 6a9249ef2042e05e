// What the "Post-test Probability" section adds to a report: the report
// alone against the report and the post-test numbers (goal: a ratio under
// 1.2), and against the report, the numbers and the section's text, over the
// same spread of tables.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "kelvara/posttest.h"
#include "kelvara/report.h"
#include "kelvara/result_table.h"
#include "kelvara/table_analysis.h"

namespace {

// Small and large counts, zero cells (an infinite LR(+), an LR(-) of 0) and
// tables drawn from a fixed sequence.
std::vector<kelvara::ContingencyTable> Tables() {
    std::vector<std::array<std::string, 4>> cells = {
        {"45", "15", "20", "30"},       {"10", "0", "5", "5"},
        {"1", "100", "20", "1"},        {"100", "1", "1", "10"},
        {"999999", "1", "2", "999999"}, {"123456", "65432", "7777", "888888"},
    };
    unsigned state = 12345;
    for (int i = 0; i < 58; ++i) {
        std::array<std::string, 4> drawn;
        for (auto& cell : drawn) {
            state = state * 1103515245u + 12345u;
            cell = std::to_string(1 + (state >> 8) % 5000);
        }
        cells.push_back(drawn);
    }
    std::vector<kelvara::ContingencyTable> tables;
    for (const auto& c : cells) {
        tables.push_back(kelvara::BuildTable(c[0], c[1], c[2], c[3]));
    }
    return tables;
}

// The report of each table in turn, followed by `more` of that table.
template <typename More>
void ReportsAnd(benchmark::State& bench, More more) {
    const auto tables = Tables();
    kelvara::CalculationState state;
    std::size_t i = 0;
    for (auto _ : bench) {
        state.table = tables[i++ % tables.size()];
        state.Z = 0;
        const kelvara::ResultsReport report = kelvara::BuildReport(state);
        benchmark::DoNotOptimize(report.Text().data());
        more(state.table);
    }
}

kelvara::PostTest PostTestAt12(const kelvara::ContingencyTable& table) {
    return kelvara::ComputePostTest(table, kelvara::ComputeStatistics(table), 0.12);
}

void BM_Report(benchmark::State& bench) {
    ReportsAnd(bench, [](const kelvara::ContingencyTable&) {});
}
BENCHMARK(BM_Report);

// The report and the section's numbers: the statistics, the two likelihood
// ratios' intervals and the post-test probabilities. Goal: under 1.2 times
// BM_Report.
void BM_ReportAndPostTest(benchmark::State& bench) {
    ReportsAnd(bench, [](const kelvara::ContingencyTable& table) {
        const kelvara::PostTest post = PostTestAt12(table);
        benchmark::DoNotOptimize(post);
    });
}
BENCHMARK(BM_ReportAndPostTest);

// The same and the section's text as the command line prints it.
void BM_ReportAndPostTestText(benchmark::State& bench) {
    ReportsAnd(bench, [](const kelvara::ContingencyTable& table) {
        const std::string section =
            kelvara::ResultTableText(kelvara::PostTestTable(PostTestAt12(table)), kelvara::kLineEnd);
        benchmark::DoNotOptimize(section.data());
    });
}
BENCHMARK(BM_ReportAndPostTestText);

}  // namespace

BENCHMARK_MAIN();
