// Drawing the Fagan nomogram: the whole picture (scales, marks, labels, both
// lines and their bands, the key) painted into an image of the export size,
// on Qt's offscreen platform. Goal: under 10 ms.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include "kelvara/posttest.h"
#include "kelvara/ui/NomogramExport.h"
#include "kelvara/ui/NomogramPicture.h"

namespace {

kelvara::ui::NomogramContent Content() {
    const kelvara::ContingencyTable table = kelvara::BuildTable("45", "15", "20", "30");
    return kelvara::ui::NomogramContentOf(
        kelvara::ComputePostTest(table, kelvara::ComputeStatistics(table), 0.12));
}

// Painting alone, into an image made once.
void BM_PaintNomogram(benchmark::State& state) {
    const kelvara::ui::NomogramContent content = Content();
    QImage image(kelvara::ui::kNomogramPage.toSize(), QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter painter(&image);
        kelvara::ui::PaintNomogramPage(painter, image.rect(), content, QApplication::font());
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_PaintNomogram)->Unit(benchmark::kMillisecond);

// The image the PNG is written from: made, filled and painted.
void BM_NomogramImage(benchmark::State& state) {
    const kelvara::ui::NomogramContent content = Content();
    for (auto _ : state) {
        const QImage image = kelvara::ui::NomogramImage(content, QApplication::font());
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_NomogramImage)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
