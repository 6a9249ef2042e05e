// The Calculate command in the real Control window, on Qt's offscreen
// platform, for the worked example 45 / 15 / 20 / 30 (no message boxes).
//
//   BM_Calculate/handler:0     one Calculate into an empty results area: the
//                              handler alone (read, check, totals, report,
//                              forty appends, selection size)
//   BM_Calculate/drawn:1       the same, then the events it leaves (layout and
//                              repaint of the window) processed
//   BM_ThousandCalculations    1000 Calculates in a row without clearing, each
//                              timed, in several rounds; counters give the
//                              1st and the 1000th (medians over the rounds)
//                              and their ratio, handler alone and drawn
//
// Goals: one Calculate <= 5 ms; the 1000th <= 2 x the 1st.
#include <QCoreApplication>
#include <QLabel>
#include <QTextEdit>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "Startup.h"
#include "kelvara/ui/AboutWnd.h"
#include "kelvara/ui/CellField.h"
#include "kelvara/ui/ControlWnd.h"
#include "kelvara/ui/UserSeams.h"
#include "kelvara/ui/WindowAccessors.h"

namespace {

using Clock = std::chrono::steady_clock;

// No box may wait for a person during a benchmark.
class SilentMessageBox : public kelvara::ui::MessageBoxSeam {
  public:
    void ShowMessage(QWidget*, const QString&) override {}
};

kelvara::ui::ControlWnd* PreparedWindow(const kelvara::ui::WindowServices& services) {
    kelvara::AboutWindow(services)->Timer1()->stop();
    kelvara::AboutWindow(services)->hide();
    kelvara::ui::ControlWnd* window = kelvara::ControlWindow(services);
    kelvara::ShowInFront(window);
    window->EditFlda()->setText(QStringLiteral("45"));
    window->EditFldb()->setText(QStringLiteral("15"));
    window->EditFldc()->setText(QStringLiteral("20"));
    window->EditFldd()->setText(QStringLiteral("30"));
    QCoreApplication::processEvents();
    return window;
}

void EmptyResults(kelvara::ui::ControlWnd* window) {
    window->ResultsFld()->clear();
    QCoreApplication::processEvents();
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void BM_Calculate(benchmark::State& bench, const kelvara::ui::WindowServices& services) {
    const bool drawn = bench.range(0) != 0;
    kelvara::ui::ControlWnd* window = PreparedWindow(services);
    for (auto _ : bench) {
        bench.PauseTiming();
        EmptyResults(window);
        bench.ResumeTiming();
        window->CalculateBtn_Action();
        if (drawn) {
            QCoreApplication::processEvents();
        }
    }
    if (window->Total1()->text() != QStringLiteral("110")) {
        bench.SkipWithError("the totals are not the worked example's");
    }
}

void BM_ThousandCalculations(benchmark::State& bench, const kelvara::ui::WindowServices& services) {
    constexpr int kRuns = 1000;
    kelvara::ui::ControlWnd* window = PreparedWindow(services);
    std::vector<double> firstHandler, lastHandler, firstDrawn, lastDrawn;
    std::vector<double> first10Drawn, last10Drawn;
    for (auto _ : bench) {
        EmptyResults(window);
        std::vector<double> handler(kRuns), drawn(kRuns);
        for (int run = 0; run < kRuns; ++run) {
            const auto start = Clock::now();
            window->CalculateBtn_Action();
            const auto handled = Clock::now();
            QCoreApplication::processEvents();
            const auto done = Clock::now();
            handler[run] = std::chrono::duration<double, std::milli>(handled - start).count();
            drawn[run] = std::chrono::duration<double, std::milli>(done - start).count();
        }
        firstHandler.push_back(handler.front());
        lastHandler.push_back(handler.back());
        firstDrawn.push_back(drawn.front());
        lastDrawn.push_back(drawn.back());
        first10Drawn.push_back(Median(std::vector<double>(drawn.begin(), drawn.begin() + 10)));
        last10Drawn.push_back(Median(std::vector<double>(drawn.end() - 10, drawn.end())));
    }
    const int lines = window->ResultsFld()->document()->blockCount();
    if (lines != kRuns * 40 + 1) {
        bench.SkipWithError("the results area does not hold 1000 reports");
    }
    bench.counters["handler_1st_ms"] = Median(firstHandler);
    bench.counters["handler_1000th_ms"] = Median(lastHandler);
    bench.counters["handler_ratio"] = Median(lastHandler) / Median(firstHandler);
    bench.counters["drawn_1st_ms"] = Median(firstDrawn);
    bench.counters["drawn_1000th_ms"] = Median(lastDrawn);
    bench.counters["drawn_ratio"] = Median(lastDrawn) / Median(firstDrawn);
    // Steadier: the median of runs 1-10 and of runs 991-1000.
    bench.counters["drawn_ratio_10"] = Median(last10Drawn) / Median(first10Drawn);
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    kelvara::Startup startup(argc, argv);
    startup.EarlyStartup();
    const kelvara::ui::WindowServices services = startup.Services();
    services.seams.SetMessageBox(std::make_unique<SilentMessageBox>());
    // Registered here, with the services start-up made.
    benchmark::RegisterBenchmark("BM_Calculate", BM_Calculate, services)
        ->ArgName("drawn")
        ->Arg(0)
        ->Arg(1)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_ThousandCalculations", BM_ThousandCalculations, services)
        ->Iterations(5)
        ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
