#include "storage/blob_not_found.h"
#include "storage/store_fixture.h"

#include <atomic>
#include <mutex>
#include <thread>

using namespace varnet;
using varnet::test::StoreTest;

// Deletions and sweeps run against ingests that reuse the blobs of items being deleted at that
// moment. An ingest that finds a blob present and skips writing it must still find it there
// once its rows are committed.
TEST_F(StoreTest, RemovalsNeverTakeBlobsOfUnfinishedIngests) {
    constexpr int kRounds = 120;
    constexpr int kIngesters = 2;
    std::atomic<int> published = -1;
    std::atomic<bool> stop = false;
    std::mutex failuresLock;
    QStringList failures;
    auto fail = [&](const QString& what) {
        std::lock_guard lock(failuresLock);
        failures.append(what);
    };
    auto sharedBytes = [](int round) { return QStringLiteral("shared %1").arg(round).toUtf8(); };

    // Stores a victim holding the round's shared blob, publishes the round, and deletes the
    // victim at once, so the blob's last reference goes while the ingesters reuse it.
    std::thread deleter([&] {
        for (int round = 0; round < kRounds; ++round) {
            const int64_t victim =
                store->ingestSync(snapshot({{pasteboardType::rtf, sharedBytes(round)}})).itemId;
            published = round;
            std::this_thread::yield();
            store->deleteItemSync(victim);
        }
        stop = true;
    });
    std::thread sweeper([&] {
        while (!stop)
            store->pruneSync({1'000'000, 536'870'912});
    });
    std::vector<std::thread> ingesters;
    for (int n = 0; n < kIngesters; ++n) {
        ingesters.emplace_back([&, n] {
            int last = -1;
            while (!stop) {
                const int round = published;
                if (round == last) {
                    std::this_thread::yield();
                    continue;
                }
                last = round;
                const QByteArray own = QStringLiteral("own %1 %2").arg(n).arg(round).toUtf8();
                const auto result = store->ingestSync(snapshot(
                    {{pasteboardType::string, own}, {pasteboardType::rtf, sharedBytes(round)}}));
                // Nothing deletes the ingesters' items: their blobs must all be there.
                try {
                    if (store->payloadSync(result.itemId).size() != 2)
                        fail(QStringLiteral("rows of item %1 missing").arg(result.itemId));
                } catch (const BlobNotFound& error) {
                    fail(
                        QStringLiteral("round %1 lost blob %2").arg(round).arg(error.digest().hex));
                }
            }
        });
    }
    deleter.join();
    sweeper.join();
    for (auto& ingester : ingesters)
        ingester.join();
    EXPECT_TRUE(failures.isEmpty()) << qPrintable(failures.join(QLatin1Char('\n')));
    EXPECT_GT(store->countSync(), kRounds / 2); // the ingesters really ran alongside
}
