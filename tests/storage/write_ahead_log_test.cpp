#include "storage/store_fixture.h"

#include <QFileInfo>
#include <QRandomGenerator>
#include <atomic>
#include <chrono>
#include <thread>

namespace varnet::test {
namespace {

class WriteAheadLogTest : public StoreTest {
protected:
    qint64 logSize() const { return QFileInfo(databasePath() + QStringLiteral("-wal")).size(); }
};

// Texts of a few kilobytes with enough variety to make every copy a new item.
QString copiedText(QRandomGenerator& random, int n) {
    QString text = QStringLiteral("copy %1:").arg(n);
    const int words = 200 + int(random.bounded(400));
    for (int i = 0; i < words; ++i)
        text += QStringLiteral(" w%1").arg(random.bounded(5000));
    return text;
}

TEST_F(WriteAheadLogTest, StaysSmallUnderIngestsWithConcurrentReadsAndIsGoneAfterClose) {
    std::atomic<bool> stop = false;
    std::atomic<int> reads = 0;
    // Two readers that always keep one read going, as list and search refreshes would.
    auto reader = [&](int which) {
        while (!stop) {
            if (which == 0)
                store->recentSync(2000);
            else
                store->searchSync(QStringLiteral("w1"), 500);
            ++reads;
        }
    };
    std::thread first(reader, 0);
    std::thread second(reader, 1);

    QRandomGenerator random(3);
    qint64 largest = 0;
    // About 25 MB of text through the log, several times the bound.
    for (int i = 0; i < 1500; ++i) {
        store->ingestSync(text(copiedText(random, i)));
        largest = std::max(largest, logSize());
    }
    stop = true;
    first.join();
    second.join();
    EXPECT_GT(reads, 100);
    // Unchecked, the log grows by tens of kilobytes a copy (about 100 MB here); the bound leaves
    // room for a checkpointer that a loaded machine runs late.
    EXPECT_LT(largest, 40 * 1024 * 1024) << "the log grew without bound";

    // Once the writer is idle the log is emptied.
    const bool emptied = [&] {
        for (int waited = 0; waited < 20'000; waited += 50) {
            if (logSize() == 0)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }();
    EXPECT_TRUE(emptied) << "an idle writer left " << logSize() << " bytes of log";

    store->ingestSync(text(QStringLiteral("one more")));
    store.reset();
    EXPECT_FALSE(QFileInfo::exists(databasePath() + QStringLiteral("-wal")))
        << "closing the store left its log behind";
    EXPECT_FALSE(QFileInfo::exists(databasePath() + QStringLiteral("-shm")));

    reopen();
    EXPECT_EQ(store->countSync(), 1501);
}

} // namespace
} // namespace varnet::test
