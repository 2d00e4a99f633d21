#include "storage/store_fixture.h"

#include <QDirIterator>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>

using namespace varnet;
using varnet::test::StoreTest;

namespace {

QSet<QString> blobFilesOnDisk(const QString& root) {
    QSet<QString> names;
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        names.insert(it.fileName());
    }
    return names;
}

} // namespace

// A child process ingests texts and images (with repeats) and is killed outright at random
// moments; after every kill the files must open and hold together.
TEST_F(StoreTest, HardKillLeavesAConsistentHistory) {
    store.reset();
    QRandomGenerator random(20261213);
    int64_t itemsSeen = 0;
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        QProcess child;
        child.start(QStringLiteral(VARNET_INGEST_CHILD), {m_dir.path(), QString::number(round)});
        ASSERT_TRUE(child.waitForReadyRead(10'000)) << qPrintable(child.readAllStandardError());
        QThread::msleep(50 + random.bounded(400));
        child.kill(); // SIGKILL
        ASSERT_TRUE(child.waitForFinished(10'000));
        ASSERT_EQ(child.exitStatus(), QProcess::CrashExit);

        reopen(); // the database opens and migrates
        DatabaseConnection db(databasePath());
        const QSet<QString> onDisk = blobFilesOnDisk(blobRoot());
        const QSet<QString> live = store->liveDigestsSync();
        for (const QString& digest : live)
            EXPECT_TRUE(onDisk.contains(digest)) << "missing blob " << qPrintable(digest);
        EXPECT_EQ(db.integer(QStringLiteral("SELECT COUNT(*) FROM itemSearch WHERE itemId NOT IN "
                                            "(SELECT id FROM item)")),
                  0);
        EXPECT_EQ(db.integer(QStringLiteral("SELECT COUNT(*) FROM item WHERE id NOT IN (SELECT "
                                            "itemId FROM itemSearch)")),
                  0);
        itemsSeen = std::max(itemsSeen, store->countSync());

        // Whatever is left over is unreferenced, and the next prune takes exactly that.
        store->pruneSync({1'000'000, 536'870'912});
        EXPECT_EQ(blobFilesOnDisk(blobRoot()), live);
        store.reset();
    }
    EXPECT_GT(itemsSeen, 0);
}
