// One full calculation per iteration, beside a floor: the bare cost of
// formatting 38 doubles with four decimals into 40 labelled lines.
#include <benchmark/benchmark.h>

#include <array>
#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#include "kelvara/report.h"

namespace {

// The four cells as the text a user types, so blank fields can be written as empty strings and
// BuildTable's work on text is timed too.
struct Cells {
    std::string a, b, c, d;
};

// A spread of tables: the worked example, small and large counts, zero cells
// and rows, and counts at the six-digit limit.
std::vector<Cells> Tables() {
    std::vector<Cells> tables = {
        {"45", "15", "20", "30"}, {"10", "0", "5", "5"},   {"5", "", "", ""},
        {"1", "100", "20", "1"},  {"5", "5", "5", "5"},    {"100", "1", "1", "10"},
        {"999999", "1", "2", "999999"}, {"123456", "65432", "7777", "888888"},
    };
    // A fixed multiply-and-add sequence, so every run draws the same 56 tables and timings compare
    // across runs.
    unsigned state = 12345;
    for (int i = 0; i < 56; ++i) {
        std::array<std::string, 4> cells;
        for (auto& cell : cells) {
            state = state * 1103515245u + 12345u;
            // Drops the low eight bits, then reduces to 0..4999, so a drawn cell can be 0.
            cell = std::to_string((state >> 8) % 5000);
        }
        tables.push_back({cells[0], cells[1], cells[2], cells[3]});
    }
    // Eight fixed tables and 56 drawn ones: 64 in all.
    return tables;
}

void BM_FullCalculation(benchmark::State& bench) {
    const std::vector<Cells> tables = Tables();
    kelvara::CalculationState state;
    std::size_t i = 0;
    for (auto _ : bench) {
        // Wraps round the 64 tables in turn, one table per iteration.
        const Cells& t = tables[i++ % tables.size()];
        // Reset before each table, because the same state object is reused across iterations.
        state.Z = 0;
        state.table = kelvara::BuildTable(t.a, t.b, t.c, t.d);
        const kelvara::TableCheck check = kelvara::CheckTable(state.table);
        benchmark::DoNotOptimize(check);
        // When the check stops, the iteration times only the build and the check, with no report.
        if (!check.stop) {
            const kelvara::ResultsReport report = kelvara::BuildReport(state);
            benchmark::DoNotOptimize(report.Text().data());
        }
    }
}
BENCHMARK(BM_FullCalculation);

void BM_FormattingFloor(benchmark::State& bench) {
    // The same doubles the report shows for the same spread of tables, each
    // formatted plainly with four decimals after one label.
    constexpr std::string_view kLabel = "Sensitivity (true positive rate) .................  ";
    // Built before the timed loop: each report's numeric values in order, with infinite or NaN
    // values written as 0 so that to_chars gives plain digits, and unused slots left at 0.
    std::vector<std::array<double, 38>> rows;
    for (const Cells& t : Tables()) {
        kelvara::CalculationState state;
        state.table = kelvara::BuildTable(t.a, t.b, t.c, t.d);
        // Skipped tables add no row, so the loop below cycles over fewer than 64 rows when some
        // checks stop.
        if (kelvara::CheckTable(state.table).stop) {
            continue;
        }
        const kelvara::ResultsReport report = kelvara::BuildReport(state);
        std::array<double, 38> values{};
        std::size_t k = 0;
        for (int i = 0; i < report.size(); ++i) {
            if (const auto value = report.Value(i)) {
                values[k++] = std::isfinite(*value) ? *value : 0.0;
            }
        }
        rows.push_back(values);
    }
    std::size_t i = 0;
    for (auto _ : bench) {
        const std::array<double, 38>& values = rows[i++ % rows.size()];
        std::string text;
        text.reserve(4096);
        // Large enough for any finite double in fixed notation with four decimals, about 315
        // characters at most.
        std::array<char, 400> buffer;
        for (int line = 0; line < 40; ++line) {
            text += kLabel;
            // The last two of the 40 lines get the label and line end only: 38 values fill 40
            // lines.
            if (line < 38) {
                const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(),
                                                  values[line], std::chars_format::fixed, 4);
                text.append(buffer.data(), result.ptr);
            }
            text += "\r\n";
        }
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(BM_FormattingFloor);

// The parts, to see where the time goes.
void BM_StatisticsOnly(benchmark::State& bench) {
    // One fixed table, the worked example, so these two parts time a single case rather than the
    // spread.
    const auto table = kelvara::BuildTable("45", "15", "20", "30");
    for (auto _ : bench) {
        auto s = kelvara::ComputeStatistics(table);
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(BM_StatisticsOnly);

// The report for the same table, with no table building and no check, to set beside
// BM_StatisticsOnly.
void BM_ExampleReport(benchmark::State& bench) {
    kelvara::CalculationState state;
    state.table = kelvara::BuildTable("45", "15", "20", "30");
    for (auto _ : bench) {
        auto r = kelvara::BuildReport(state);
        benchmark::DoNotOptimize(r.Text().data());
    }
}
BENCHMARK(BM_ExampleReport);

}  // namespace

BENCHMARK_MAIN();
