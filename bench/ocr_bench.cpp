#include "support/bench_main.h"
// Recognition time and memory: a full-HD screenshot with ten lines of text, a 4000×3000 photo
// with a small sign, loading the engine, and resident memory around one drain's engine.
#include "ocr/text_image.h"
#include "ocr/text_recognizer.h"
#include "platform/linux/tesseract_engine.h"

#include <QFile>
#include <QGuiApplication>
#include <benchmark/benchmark.h>

namespace {

using namespace varnet;

double statusMegabytes(const char* field) {
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').first().toDouble() / 1024;
    return 0;
}
double residentMegabytes() {
    return statusMegabytes("VmRSS:");
}
double peakMegabytes() {
    return statusMegabytes("VmHWM:");
}
// Restarts the peak at the present resident size.
void resetPeak() {
    QFile clear("/proc/self/clear_refs");
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

QByteArray screenshot() {
    std::vector<test::TextRow> rows = {{"Release checklist for the spring update", 40}};
    for (int line = 1; line < 10; ++line)
        rows.push_back(
            {QStringLiteral("Step %1: verify the settings sync and the export folder").arg(line),
             22});
    return test::encode(test::renderText({1920, 1080}, rows), "PNG");
}

QByteArray photo() {
    return test::encode(test::renderPhoto({4000, 3000}, QStringLiteral("Harbour Road")), "JPEG");
}

void recognize(benchmark::State& state, const QByteArray& image) {
    TesseractEngine engine;
    // Loaded before timing: a drain pays this once (BM_LoadEngine).
    textRecognizer::recognizeLinesSync(engine, image);
    resetPeak();
    std::size_t lines = 0;
    for (auto _ : state)
        lines = textRecognizer::recognizeLinesSync(engine, image).size();
    state.counters["lines"] = double(lines);
    state.counters["peak_MB"] = peakMegabytes();
}

void BM_RecognizeScreenshot(benchmark::State& state) {
    recognize(state, screenshot());
}
BENCHMARK(BM_RecognizeScreenshot)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_RecognizePhoto(benchmark::State& state) {
    recognize(state, photo());
}
BENCHMARK(BM_RecognizePhoto)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LoadEngine(benchmark::State& state) {
    QImage dot(1, 1, QImage::Format_RGB32);
    dot.fill(Qt::white);
    const QByteArray tiny = test::encode(dot, "PNG");
    for (auto _ : state) {
        TesseractEngine engine;
        textRecognizer::recognizeLinesSync(engine, tiny);
    }
}
BENCHMARK(BM_LoadEngine)->Unit(benchmark::kMillisecond)->Iterations(5);

// What one drain adds to the process: before the engine exists, at the peak while it reads a
// screenshot and a photo, and after it is released.
void BM_DrainResidentMemory(benchmark::State& state) {
    const QByteArray shot = screenshot();
    const QByteArray picture = photo();
    for (auto _ : state) {
        const double before = residentMegabytes();
        resetPeak();
        {
            TesseractEngine engine;
            textRecognizer::recognizeLinesSync(engine, shot);
            textRecognizer::recognizeLinesSync(engine, picture);
        }
        state.counters["during_peak_MB"] = peakMegabytes();
        state.counters["before_MB"] = before;
        state.counters["after_MB"] = residentMegabytes();
    }
}
BENCHMARK(BM_DrainResidentMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    return varnet::bench::run(argc, argv, varnet::bench::Display::offscreen);
}
