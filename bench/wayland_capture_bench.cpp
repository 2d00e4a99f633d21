#include "platform/wayland/data_control_clipboard.h"
#include "platform/wayland/wayland_connection.h"
#include "support/bench_main.h"
#include "support/headless_sway.h"
#include "support/varnet_app.h"
// Capture in a Wayland session (headless sway), measured against the real varnet binary:
// copy-to-committed latency for text and 2 MB images, copies kept from fast bursts and idle
// CPU. This process copies through data-control on its own connection; a copy is the moment
// it hands its source over, and an item counts as committed when varnet logs "inserted item".
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

using namespace varnet;
using namespace varnet::bench;

std::unique_ptr<test::HeadlessSway> sway;
std::shared_ptr<WaylandConnection> connection;
std::unique_ptr<DataControlClipboard> clipboard;

void copy(const QString& type, const QByteArray& bytes) {
    clipboard->setSelection({{type, bytes}});
}

void measureLatency(benchmark::State& state, int copies, int pauseMs,
                    const std::function<std::pair<QString, QByteArray>(int)>& content) {
    VarnetApp app;
    app.waitFor("launch finished", 20000);
    std::vector<double> ms;
    size_t seen = app.lineCount();
    for (auto _ : state) {
        for (int i = 0; i < copies; ++i) {
            const auto [type, bytes] = content(i);
            const auto start = Clock::now();
            copy(type, bytes);
            if (auto committed = app.waitFor("inserted item", 10000, &seen))
                ms.push_back(std::chrono::duration<double, std::milli>(*committed - start).count());
            spin(pauseMs);
        }
    }
    std::sort(ms.begin(), ms.end());
    if (ms.empty())
        return;
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["p95_ms"] = ms[std::min(ms.size() - 1, size_t(double(ms.size()) * 0.95))];
    state.counters["samples"] = double(ms.size());
}

void BM_WaylandTextCopyToCommitted(benchmark::State& state) {
    measureLatency(state, 50, 150, [](int i) {
        return std::make_pair(QStringLiteral("text/plain;charset=utf-8"),
                              QStringLiteral("wayland text number %1").arg(i).toUtf8());
    });
}

void BM_WaylandImageCopyToCommitted(benchmark::State& state) {
    std::vector<QByteArray> images;
    for (int i = 0; i < 20; ++i)
        images.push_back(screenshotPng(i));
    state.counters["png_MB"] = double(images[0].size()) / 1e6;
    measureLatency(state, 20, 2500, [&](int i) {
        return std::make_pair(QStringLiteral("image/png"), images[size_t(i)]);
    });
}

void BM_WaylandBurstCopiesKept(benchmark::State& state) {
    const int intervalMs = int(state.range(0));
    VarnetApp app;
    app.waitFor("launch finished", 20000);
    for (auto _ : state) {
        for (int i = 0; i < 20; ++i) {
            copy(QStringLiteral("text/plain;charset=utf-8"),
                 QStringLiteral("wayland burst %1 copy %2").arg(intervalMs).arg(i).toUtf8());
            spin(intervalMs);
        }
        spin(3000);
    }
    state.counters["kept_of_20"] = app.count("inserted item");
}

void BM_WaylandIdleCpu(benchmark::State& state) {
    VarnetApp app;
    app.waitFor("launch finished", 20000);
    for (auto _ : state) {
        spin(5000);
        const double before = app.cpuSeconds();
        spin(60000);
        state.counters["idle_cpu_s_per_60s"] = app.cpuSeconds() - before;
    }
}

} // namespace

BENCHMARK(BM_WaylandTextCopyToCommitted)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WaylandImageCopyToCommitted)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WaylandBurstCopiesKept)->Arg(20)->Arg(5)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WaylandIdleCpu)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    sway = std::make_unique<test::HeadlessSway>();
    QString error;
    if (!sway->start(&error)) {
        std::fprintf(stderr, "headless sway did not start: %s\n", qPrintable(error));
        return 1;
    }
    // varnet inherits the session: it finds data-control there and uses it.
    qputenv("WAYLAND_DISPLAY", sway->socket().toUtf8());
    connection = WaylandConnection::open(sway->socket().toUtf8());
    clipboard = std::make_unique<DataControlClipboard>(connection, [](auto) {});
    connection->start();
    const int status = varnet::bench::run(argc, argv, varnet::bench::Display::virtualX11);
    clipboard.reset();
    connection.reset();
    sway.reset();
    return status;
}
