// History storage figures: ingest of texts and large images, search, recent, prune and the
// migration of an old file. Every history lives in a real SQLite file with a real blob folder.
#include "core/pasteboard_types.h"
#include "core/stored_date.h"
#include "storage/blob_store.h"
#include "storage/database_connection.h"
#include "storage/first_version_schema.h"
#include "storage/history_store.h"
#include "storage/test_images.h"
#include "storage/thumbnail_generator.h"
#include "support/bench_main.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

using namespace varnet;

namespace {

// Equals 512 MiB (512 × 1024 × 1024) and is passed with the item count 1900 as the limit to
// pruneSync, against a history made only of short sentences.
constexpr int64_t kBudget = 536'870'912;

// Sentences from a fixed vocabulary of 600 pseudo-words, the frequent ones used more often, so
// that prefixes of real words find a realistic share of the history.
const QStringList& vocabulary() {
    // The lambda runs once, on the first call, so every benchmark shares one list. The fixed seed
    // 1 gives the same words on every run.
    static const QStringList words = [] {
        QRandomGenerator random(1);
        QStringList list;
        // Words are appended without a check for repeats, so the 600 entries may hold fewer
        // distinct words.
        while (list.size() < 600) {
            QString text;
            // bounded(8) yields 0 to 7, so each word has 3 to 10 letters.
            const int length = 3 + int(random.bounded(8));
            for (int i = 0; i < length; ++i)
                text += QChar(char16_t('a' + random.bounded(26)));
            list.append(text);
        }
        return list;
    }();
    return words;
}

QString sentence(QRandomGenerator& random) {
    QStringList words;
    // bounded(11) yields 0 to 10, so a sentence has 5 to 15 words.
    const int count = 5 + int(random.bounded(11));
    for (int i = 0; i < count; ++i) {
        // Squaring a uniform value in [0, 1) pulls the index towards the front. For example, skew
        // 0.5 gives 0.25 × 600 = index 150, so half of all picks fall among the first 150 words.
        // The index stays at most 599 because generateDouble stays below 1.
        const double skew = random.generateDouble();
        words.append(vocabulary()[int(skew * skew * vocabulary().size())]);
    }
    return words.join(QLatin1Char(' '));
}

// A history of count text items, written straight into the file in one transaction.
struct History {
    // Members are destroyed in reverse order: store, then blobs, then this folder. So the store,
    // which was given a reference to *blobs, is gone before the blob store, and both are gone
    // before the folder is deleted.
    QTemporaryDir dir;
    std::unique_ptr<BlobStore> blobs;
    std::unique_ptr<HistoryStore> store;

    // The store is opened on the file before fill, whose raw inserts need the item, asset and
    // itemSearch tables to exist.
    explicit History(int count) {
        blobs = std::make_unique<BlobStore>(dir.filePath(QStringLiteral("blobs")));
        store = std::make_unique<HistoryStore>(path(), *blobs);
        fill(count);
    }
    QString path() const { return dir.filePath(QStringLiteral("history.sqlite")); }

    // All rows go through a second connection inside one transaction, with seed 7, so every
    // History of the same count holds the same sentences. The contentHash mixes in the index, so
    // repeated sentences still get distinct item hashes. The blob digest comes from the text
    // alone, so repeated sentences share one blob. createdAt climbs one second per item from 30
    // days ago.
    void fill(int count) {
        QRandomGenerator random(7);
        DatabaseConnection db(path());
        db.execute(QStringLiteral("BEGIN"));
        const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-30);
        for (int i = 0; i < count; ++i) {
            const QByteArray text = sentence(random).toUtf8();
            const BlobDigest digest = blobs->store(text);
            db.execute(QStringLiteral(
                           "INSERT INTO item (contentHash, createdAt, primaryType, kind, "
                           "previewText, totalBytes, ocrState) VALUES (?, ?, ?, 'text', ?, ?, 2)"),
                       {BlobDigest::hashing(text + QByteArray::number(i)).hex, start.addSecs(i),
                        pasteboardType::string, QString::fromUtf8(text), int64_t(text.size())});
            // The new item's id links its asset row, and it serves as both the rowid and the
            // itemId of its search row.
            const int64_t id = db.lastInsertRowId();
            db.execute(
                QStringLiteral("INSERT INTO asset (itemId, ordinal, type, digest, byteCount) "
                               "VALUES (?, 0, ?, ?, ?)"),
                {id, pasteboardType::string, digest.hex, int64_t(text.size())});
            db.execute(
                QStringLiteral("INSERT INTO itemSearch (rowid, previewText, ocrText, itemId) "
                               "VALUES (?, ?, NULL, ?)"),
                {id, QString::fromUtf8(text), id});
        }
        db.execute(QStringLiteral("COMMIT"));
    }
};

// Builds a snapshot with a single asset, captured now.
PasteboardSnapshot snapshotOf(const QString& type, const QByteArray& bytes) {
    PasteboardSnapshot snapshot;
    snapshot.assets.push_back({type, bytes});
    snapshot.capturedAt = QDateTime::currentDateTimeUtc();
    return snapshot;
}

// Makes a 4000 × 3000 image of flat colour areas: a dark top bar, a grey side panel and dark
// text-like bars every 48 pixels. Each bar's width is 400 + (y × 7919) mod 2600. At y = 200 that
// is 400 + 400 = 800. The widest bar ends at 700 + 2999, inside the image.
QByteArray screenshotPng() {
    QImage image(4000, 3000, QImage::Format_RGB32);
    image.fill(QColor(246, 246, 246));
    QPainter painter(&image);
    painter.fillRect(0, 0, 4000, 120, QColor(40, 44, 52));
    painter.fillRect(0, 120, 600, 2880, QColor(230, 232, 236));
    for (int y = 200; y < 3000; y += 48)
        painter.fillRect(700, y, 400 + (y * 7919) % 2600, 18, QColor(50, 50, 50));
    painter.end();
    return test::images::encode(image, "PNG");
}

// Every pixel gets a gradient plus its own noise of 0 to 23 from seed 3, so the image differs from
// pixel to pixel, unlike the flat screenshot.
QByteArray photoJpeg() {
    QImage image(4000, 3000, QImage::Format_RGB32);
    QRandomGenerator random(3);
    for (int y = 0; y < 3000; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < 4000; ++x) {
            const int noise = int(random.bounded(24));
            line[x] =
                qRgb((x / 16 + noise) % 256, (y / 12 + noise) % 256, ((x + y) / 28 + noise) % 256);
        }
    }
    return test::images::encode(image, "JPEG", 88);
}

// Each iteration's text carries the next number, so no two ingested snapshots carry the same
// bytes.
void BM_IngestDistinctText(benchmark::State& state) {
    History history(2000);
    int64_t n = 0;
    for (auto _ : state)
        history.store->ingestSync(snapshotOf(
            pasteboardType::string, QStringLiteral("distinct copy number %1").arg(++n).toUtf8()));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_IngestDistinctText)->Unit(benchmark::kMicrosecond)->MinTime(2.0)->UseRealTime();

// Only ingestSync is timed. The thumbnail check reads the newest item, which is taken to be the
// one just stored. The delete keeps the history at 2000 items between rounds.
void ingestImage(benchmark::State& state, const QString& type, const QByteArray& bytes) {
    History history(2000);
    for (auto _ : state) {
        const auto result = history.store->ingestSync(snapshotOf(type, bytes));
        state.PauseTiming();
        if (!history.store->recentSync(1).front().thumbnailDigest)
            state.SkipWithError("no thumbnail");
        // Next round stores the image again, as a new screenshot would be.
        history.store->deleteItemSync(result.itemId);
        state.ResumeTiming();
    }
}

void BM_IngestScreenshotPng(benchmark::State& state) {
    // Static, so the image is drawn and encoded once per process. The bytes counter reports the
    // encoded size.
    static const QByteArray png = screenshotPng();
    state.counters["bytes"] = double(png.size());
    ingestImage(state, pasteboardType::png, png);
}
BENCHMARK(BM_IngestScreenshotPng)->Unit(benchmark::kMillisecond)->Iterations(15)->UseRealTime();

void BM_IngestPhotoJpeg(benchmark::State& state) {
    static const QByteArray jpeg = photoJpeg();
    state.counters["bytes"] = double(jpeg.size());
    ingestImage(state, pasteboardType::jpeg, jpeg);
}
BENCHMARK(BM_IngestPhotoJpeg)->Unit(benchmark::kMillisecond)->Iterations(15)->UseRealTime();

void BM_Thumbnail(benchmark::State& state) {
    static const QByteArray png = screenshotPng();
    static const QByteArray jpeg = photoJpeg();
    // Argument 0 selects the PNG and 1 the JPEG. Because ArgNames labels the argument "jpeg", the
    // run shown as jpeg:0 measures the PNG.
    const QByteArray& bytes = state.range(0) == 0 ? png : jpeg;
    for (auto _ : state)
        if (!thumbnailGenerator::generate(bytes, 256))
            state.SkipWithError("no thumbnail");
}
BENCHMARK(BM_Thumbnail)
    ->Arg(0)
    ->Arg(1)
    ->ArgNames({"jpeg"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(15)
    ->UseRealTime();

void BM_Search(benchmark::State& state) {
    // Histories are kept per item count for the whole process. So the 20000-item file is filled
    // once and reused by the four query runs for that count, rather than rebuilt for each.
    static std::map<int64_t, std::unique_ptr<History>> histories;
    auto& history = histories[state.range(0)];
    if (!history)
        history = std::make_unique<History>(int(state.range(0)));
    // One, two and four letters of a frequent word, and two tokens.
    const QString& common = vocabulary()[3];
    const QString& other = vocabulary()[40];
    const QString queries[] = {common.left(1), common.left(2), common.left(4),
                               common.left(3) + QLatin1Char(' ') + other.left(3)};
    const QString& query = queries[state.range(1)];
    // Only the result count of the last iteration is reported, capped by the limit of 500.
    size_t found = 0;
    for (auto _ : state)
        found = history->store->searchSync(query, 500).size();
    state.counters["results"] = double(found);
}
BENCHMARK(BM_Search)
    ->ArgsProduct({{2000, 20000}, {0, 1, 2, 3}})
    ->ArgNames({"items", "query"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Asks for 2000 items, as many as the history holds.
void BM_Recent(benchmark::State& state) {
    History history(2000);
    for (auto _ : state)
        benchmark::DoNotOptimize(history.store->recentSync(2000));
}
BENCHMARK(BM_Recent)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PruneDeleting100(benchmark::State& state) {
    // Starts 100 below the count limit, so each round's 100 ingested items bring it back to 2000
    // before the prune.
    History history(1900);
    QRandomGenerator random(11);
    for (auto _ : state) {
        state.PauseTiming();
        // 100 older items over the limit, each with its own blob.
        const QDateTime old = QDateTime::currentDateTimeUtc().addYears(-1);
        for (int i = 0; i < 100; ++i) {
            auto snapshot = snapshotOf(pasteboardType::string, sentence(random).toUtf8());
            snapshot.capturedAt = old.addSecs(i);
            history.store->ingestSync(snapshot);
        }
        state.ResumeTiming();
        const PruneResult result = history.store->pruneSync({1900, kBudget});
        if (result.itemsDeleted != 100)
            state.SkipWithError("prune deleted the wrong number of items");
    }
}
BENCHMARK(BM_PruneDeleting100)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

void BM_SweepNothingToRemove(benchmark::State& state) {
    History history(2000);
    // Computed once, outside the timing, so every sweep finds all blobs live and the figure
    // measures the scan alone.
    const QSet<QString> live = history.store->liveDigestsSync();
    for (auto _ : state)
        history.blobs->sweep(live);
}
BENCHMARK(BM_SweepNothingToRemove)->Unit(benchmark::kMillisecond)->UseRealTime();

// A file of 2000 items as the first schema wrote it, with only "v1-history" applied.
QByteArray firstVersionFile() {
    // One item in four (500 of 2000) is an image, and only those get ocrText. createdAt falls one
    // second per item back from now. No blob is written for the asset digests. Every asset records
    // 100 bytes.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("v1.sqlite"));
    {
        DatabaseConnection db(path);
        test::createFirstVersionSchema(db);
        db.execute(QStringLiteral("BEGIN"));
        QRandomGenerator random(5);
        for (int i = 0; i < 2000; ++i) {
            const bool image = i % 4 == 0;
            const QString text = sentence(random);
            db.execute(
                QStringLiteral("INSERT INTO item (contentHash, createdAt, primaryType, kind, "
                               "previewText, totalBytes) VALUES (?, ?, ?, ?, ?, ?)"),
                {BlobDigest::hashing(QByteArray::number(i)).hex,
                 QDateTime::currentDateTimeUtc().addSecs(-i),
                 image ? pasteboardType::png : pasteboardType::string,
                 image ? QStringLiteral("image") : QStringLiteral("text"), text, int64_t(100)});
            const int64_t id = db.lastInsertRowId();
            db.execute(
                QStringLiteral("INSERT INTO asset (itemId, ordinal, type, digest, byteCount) "
                               "VALUES (?, 0, 'public.utf8-plain-text', ?, 100)"),
                {id, BlobDigest::hashing(text.toUtf8()).hex});
            db.execute(
                QStringLiteral(
                    "INSERT INTO itemSearch (previewText, ocrText, itemId) VALUES (?, ?, ?)"),
                {text, image ? SqlValue(text) : SqlValue(nullptr), id});
        }
        db.execute(QStringLiteral("COMMIT"));
        // The checkpoint copies the write-ahead log into the main file and empties it. The block's
        // end closes the connection. Both happen before the main file alone is read back below.
        db.execute(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    }
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

void BM_OpenAndMigrateFirstVersion(benchmark::State& state) {
    // Each round copies the stored bytes to a new file, h1, h2 and so on, so every timed open
    // migrates an unmigrated file. The blob folder is shared by all rounds.
    static const QByteArray original = firstVersionFile();
    QTemporaryDir dir;
    BlobStore blobs(dir.filePath(QStringLiteral("blobs")));
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString path = dir.filePath(QStringLiteral("h%1.sqlite").arg(++round));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(original);
        file.close();
        state.ResumeTiming();
        // Construction and, at the end of the iteration, destruction of the store are both inside
        // the timed part.
        HistoryStore store(path, blobs);
        benchmark::DoNotOptimize(&store);
    }
}
BENCHMARK(BM_OpenAndMigrateFirstVersion)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    // These benchmarks need no windows, so a core application is enough.
    return varnet::bench::run(argc, argv, varnet::bench::Display::none);
}
