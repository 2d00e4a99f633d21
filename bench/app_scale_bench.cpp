// The real varnet binary on a virtual X display with a history of 2,000, 20,000 or 100,000 items
// (and the item limit raised to match): time to "launch finished" and resident memory with the
// panel closed; a stream of 1,000 copies 10 ms apart (copies kept, CPU per copy, the largest
// write-ahead log); copy-to-committed latency; and what is left of the log after a clean quit.
#include "support/bench_main.h"
#include "support/history_fixture.h"
#include "support/varnet_app.h"

#include <QFileInfo>
#include <QRandomGenerator>
#include <algorithm>
#include <benchmark/benchmark.h>

namespace {

using namespace varnet::bench;

double ms(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

VarnetApp::Options withHistory(int items) {
    if (items == 0)
        return {};
    return {historyFixture(items), items};
}

// A line to a few paragraphs, as people copy them.
QByteArray copiedText(QRandomGenerator& random, int n) {
    QString text = QStringLiteral("stream copy %1:").arg(n);
    const int words = 5 + int(random.bounded(random.bounded(4) == 0 ? 200 : 30));
    for (int i = 0; i < words; ++i)
        text += QStringLiteral(" word%1").arg(random.bounded(3000));
    return text.toUtf8();
}

void BM_LargeHistory(benchmark::State& state) {
    const int items = int(state.range(0));
    const VarnetApp::Options options = withHistory(items);
    for (auto _ : state) {
        VarnetApp app(options);
        if (auto launched = app.waitFor("launch finished", 0))
            state.counters["launch_ms"] = ms(app.started(), *launched);
        spin(3000); // what launch started in the background settles
        state.counters["rss_MiB"] = app.residentMiB();
        const QString log = app.supportDirectory() + "/history.sqlite-wal";
        QRandomGenerator random(9);
        const int before = app.count("inserted item");
        const double cpuBefore = app.cpuSeconds();
        qint64 largestLog = 0;
        for (int i = 0; i < 1000; ++i) {
            own(QStringLiteral("text/plain"), copiedText(random, i));
            spin(10);
            largestLog = std::max(largestLog, QFileInfo(log).size());
        }
        // Until the last copy is in: no new item for three seconds.
        for (int kept = -1; kept != app.count("inserted item");) {
            kept = app.count("inserted item");
            for (int waited = 0; waited < 3000; waited += 100) {
                spin(100);
                largestLog = std::max(largestLog, QFileInfo(log).size());
            }
        }
        const int kept = app.count("inserted item") - before;
        state.counters["kept_of_1000"] = kept;
        state.counters["cpu_ms_per_copy"] =
            (app.cpuSeconds() - cpuBefore) * 1000.0 / std::max(kept, 1);
        state.counters["largest_wal_MB"] = double(largestLog) / 1e6;

        // One copy at a time, each waiting for its commit.
        std::vector<double> latencies;
        size_t seen = app.lineCount();
        for (int i = 0; i < 60; ++i) {
            const auto start = Clock::now();
            own(QStringLiteral("text/plain"), copiedText(random, 5000 + i));
            if (auto committed = app.waitFor("inserted item", 10000, &seen))
                latencies.push_back(ms(start, *committed));
            spin(150);
        }
        std::sort(latencies.begin(), latencies.end());
        if (!latencies.empty()) {
            state.counters["commit_median_ms"] = latencies[latencies.size() / 2];
            state.counters["commit_p95_ms"] =
                latencies[std::min(latencies.size() - 1, size_t(latencies.size() * 0.95))];
        }
        state.counters["rss_after_MiB"] = app.residentMiB();

        app.quit();
        state.counters["wal_after_quit_MB"] =
            QFileInfo::exists(log) ? double(QFileInfo(log).size()) / 1e6 : -1.0;
    }
}
BENCHMARK(BM_LargeHistory)
    ->Arg(0)
    ->Arg(2000)
    ->Arg(20000)
    ->Arg(100000)
    ->ArgName("items")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return varnet::bench::run(argc, argv, varnet::bench::Display::virtualX11);
}
