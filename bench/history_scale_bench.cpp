// The history store at 2,000, 20,000 and 100,000 items: the first page of each kind of search,
// the newest items, the totals, and one copy's ingest. Each history is a prepared fixture copied
// into a temporary folder (blobs linked, not copied).
#include "core/pasteboard_types.h"
#include "storage/blob_store.h"
#include "storage/history_store.h"
#include "support/bench_main.h"
#include "support/history_fixture.h"

#include <QDateTime>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <map>
#include <memory>

using namespace varnet;

namespace {

constexpr int64_t kPage = 50;

// A private copy of a fixture, open.
struct OpenHistory {
    QTemporaryDir dir;
    std::unique_ptr<BlobStore> blobs;
    std::unique_ptr<HistoryStore> store;

    explicit OpenHistory(int items) {
        const QString source = bench::historyFixture(items);
        QProcess::execute("cp", {"-al", source + "/blobs", dir.path()});
        QFile::copy(source + "/history.sqlite", dir.filePath("history.sqlite"));
        blobs = std::make_unique<BlobStore>(dir.filePath("blobs"));
        store = std::make_unique<HistoryStore>(dir.filePath("history.sqlite"), *blobs);
    }
};

// Each benchmark runs at the three sizes, for at least half a second.
void atEverySize(benchmark::internal::Benchmark* b) {
    b->Arg(2000)->Arg(20000)->Arg(100000)->ArgName("items")->Unit(benchmark::kMillisecond);
    b->UseRealTime();
}

OpenHistory& history(int items) {
    static std::map<int, std::unique_ptr<OpenHistory>> open;
    auto& slot = open[items];
    if (!slot)
        slot = std::make_unique<OpenHistory>(items);
    return *slot;
}

void BM_SearchFirstPage(benchmark::State& state) {
    HistoryStore& store = *history(int(state.range(0))).store;
    const bench::FixtureQueries& q = bench::fixtureQueries();
    const QString queries[] = {q.oneLetter, q.twoLetters, q.word, q.twoTokens, q.noMatch};
    const QString& query = queries[state.range(1)];
    size_t found = 0;
    for (auto _ : state)
        found = store.searchSync(query, kPage).size();
    state.counters["results"] = double(found);
    state.SetLabel(query.toStdString());
}
BENCHMARK(BM_SearchFirstPage)
    ->ArgsProduct({{2000, 20000, 100000}, {0, 1, 2, 3, 4}})
    ->ArgNames({"items", "query"})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5)
    ->UseRealTime();

void BM_RecentFirstPage(benchmark::State& state) {
    HistoryStore& store = *history(int(state.range(0))).store;
    for (auto _ : state)
        benchmark::DoNotOptimize(store.recentSync(kPage));
}
BENCHMARK(BM_RecentFirstPage)->Apply(atEverySize)->MinTime(0.5);

void BM_Totals(benchmark::State& state) {
    HistoryStore& store = *history(int(state.range(0))).store;
    for (auto _ : state) {
        benchmark::DoNotOptimize(store.countSync());
        benchmark::DoNotOptimize(store.totalBytesSync());
    }
}
BENCHMARK(BM_Totals)->Apply(atEverySize)->MinTime(0.5);

// One new text copy through ingest, with the prune that every 25th copy runs (its share).
void BM_IngestTextWithPruneShare(benchmark::State& state) {
    const int items = int(state.range(0));
    HistoryStore& store = *history(items).store;
    int64_t n = 0;
    for (auto _ : state) {
        PasteboardSnapshot snapshot;
        snapshot.assets.push_back(
            {pasteboardType::string,
             QStringLiteral("a fresh copy number %1 with a few words").arg(++n).toUtf8()});
        snapshot.capturedAt = QDateTime::currentDateTimeUtc();
        store.ingestSync(snapshot);
        if (n % 25 == 0)
            store.pruneSync({items, 536'870'912});
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_IngestTextWithPruneShare)
    ->Apply(atEverySize)
    ->Iterations(200)
    ->MeasureProcessCPUTime();

} // namespace

int main(int argc, char** argv) {
    return bench::run(argc, argv, bench::Display::none);
}
