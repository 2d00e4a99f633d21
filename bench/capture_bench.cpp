#include "support/bench_main.h"
#include "support/varnet_app.h"
// Capture on a virtual X display, measured against the real varnet binary: copy-to-committed
// latency for text and 2 MB images, copies kept from fast bursts, idle CPU and resident memory.
//
// This process is the clipboard owner: a copy is the moment it takes the selection, and an
// item counts as committed when varnet logs "inserted item" (written right after the commit).
#include <QProcess>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>

namespace {

using namespace varnet::bench;
using App = VarnetApp;

void report(benchmark::State& state, std::vector<double> ms, const std::string& prefix = "") {
    std::sort(ms.begin(), ms.end());
    if (ms.empty())
        return;
    state.counters[prefix + "median_ms"] = ms[ms.size() / 2];
    state.counters[prefix + "p95_ms"] =
        ms[std::min(ms.size() - 1, size_t(double(ms.size()) * 0.95))];
    state.counters[prefix + "max_ms"] = ms.back();
    if (prefix.empty())
        state.counters["samples"] = double(ms.size());
}

// Copies one at a time, each waiting for its commit; latency from taking the selection.
void measureLatency(benchmark::State& state, int copies, int pauseMs,
                    const std::function<std::pair<QString, QByteArray>(int)>& content) {
    App app;
    std::vector<double> latencies;
    std::vector<double> captures; // until the monitor has the finished set
    size_t seen = app.lineCount();
    size_t seenCaptures = seen;
    auto ms = [](Clock::time_point from, Clock::time_point to) {
        return std::chrono::duration<double, std::milli>(to - from).count();
    };
    for (auto _ : state) {
        for (int i = 0; i < copies; ++i) {
            const auto [target, bytes] = content(i);
            const auto start = Clock::now();
            own(target, bytes);
            if (auto committed = app.waitFor("inserted item", 10000, &seen))
                latencies.push_back(ms(start, *committed));
            if (auto captured = app.waitFor("captured", 0, &seenCaptures))
                captures.push_back(ms(start, *captured));
            spin(pauseMs);
        }
    }
    report(state, latencies);
    report(state, captures, "captured_");
}

void BM_TextCopyToCommitted(benchmark::State& state) {
    measureLatency(state, 60, 150, [](int i) {
        return std::make_pair(QStringLiteral("text/plain"),
                              QStringLiteral("copied text number %1").arg(i).toUtf8());
    });
}

void BM_ImageCopyToCommitted(benchmark::State& state) {
    std::vector<QByteArray> images;
    for (int i = 0; i < 20; ++i)
        images.push_back(screenshotPng(i));
    state.counters["png_MB"] = double(images[0].size()) / 1e6;
    // The pause decides whether text recognition of the previous image still runs.
    measureLatency(state, 20, int(state.range(0)), [&](int i) {
        return std::make_pair(QStringLiteral("image/png"), images[size_t(i)]);
    });
}

// Twenty distinct copies made a fixed interval apart: how many become items.
void BM_BurstCopiesKept(benchmark::State& state) {
    const int intervalMs = int(state.range(0));
    App app;
    for (auto _ : state) {
        for (int i = 0; i < 20; ++i) {
            own(QStringLiteral("text/plain"),
                QStringLiteral("burst %1 copy %2").arg(intervalMs).arg(i).toUtf8());
            spin(intervalMs);
        }
        spin(3000);
    }
    state.counters["kept_of_20"] = app.count("inserted item");
}

// The same with a separate owner process per copy (xclip), each one leaving as the next takes
// the clipboard: what a user's copies in other applications look like.
void BM_BurstCopiesKeptXclip(benchmark::State& state) {
    const int intervalMs = int(state.range(0));
    App app;
    std::vector<std::unique_ptr<QProcess>> owners;
    for (auto _ : state) {
        for (int i = 0; i < 20; ++i) {
            auto xclip = std::make_unique<QProcess>();
            xclip->start("xclip", {"-selection", "clipboard", "-i"});
            xclip->write(QStringLiteral("xclip burst %1 copy %2").arg(intervalMs).arg(i).toUtf8());
            xclip->closeWriteChannel();
            owners.push_back(std::move(xclip));
            spin(intervalMs);
        }
        spin(3000);
    }
    state.counters["kept_of_20"] = app.count("inserted item");
}

void BM_IdleCpuAndMemory(benchmark::State& state) {
    App app;
    for (auto _ : state) {
        spin(5000); // launch work settles
        state.counters["rss_empty_MiB"] = app.residentMiB();
        const double before = app.cpuSeconds();
        spin(60000);
        state.counters["idle_cpu_s_per_60s"] = app.cpuSeconds() - before;
        size_t seen = app.lineCount();
        for (int i = 0; i < 20; ++i) {
            own(QStringLiteral("image/png"), screenshotPng(100 + i));
            app.waitFor("inserted item", 10000, &seen);
            spin(200);
        }
        spin(2000);
        state.counters["rss_after_20_images_MiB"] = app.residentMiB();
    }
}

} // namespace

BENCHMARK(BM_TextCopyToCommitted)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImageCopyToCommitted)
    ->Arg(300)
    ->Arg(2500)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BurstCopiesKept)->Arg(20)->Arg(5)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BurstCopiesKeptXclip)->Arg(20)->Arg(5)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IdleCpuAndMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    return varnet::bench::run(argc, argv, varnet::bench::Display::virtualX11);
}
