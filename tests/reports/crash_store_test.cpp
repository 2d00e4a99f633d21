/*
 * Checks CrashStore, which saves crash payloads as files named by the FNV-1a hash of their JSON,
 * skips duplicates and keeps only recent, newest entries. Each save that adds something calls
 * onFound once, with the newest added date; the fixture collects these dates in found. all() lists
 * stored entries newest first. Deliveries from other threads are moved to the store's own thread
 * before they are stored.
 */
#include "reports/crash_store.h"
#include "reports/crypto_digest.h"
#include "reports_fixture.h"

#include <QFile>
#include <QFileInfo>

namespace varnet {
namespace {

using test::ReportsFixture;

class CrashStoreTest : public ReportsFixture {
protected:
    CrashStoreTest() {
        store.onFound = [this](const QDateTime& date) { found << date; };
    }
    // The payload is dated daysAgo days and minutes minutes before now.
    static CrashPayload crash(const char* json, int daysAgo, int minutes = 0) {
        return {QByteArray(json),
                QDateTime::currentDateTimeUtc().addDays(-daysAgo).addSecs(-60 * minutes)};
    }
    QStringList storedNames() const {
        QStringList names;
        for (const auto& stored : store.all())
            names << QFileInfo(stored.file).fileName();
        return names;
    }

    CrashStore store{folder()};
    QList<QDateTime> found;
};

TEST(CrashNameTest, IsTheFnv1aHashInSixteenHexDigits) {
    // The published FNV-1a 64-bit test vectors.
    EXPECT_EQ(cryptoDigest::fnv1a64(""), 0xcbf29ce484222325ULL);
    EXPECT_EQ(cryptoDigest::fnv1a64("a"), 0xaf63dc4c8601ec8cULL);
    EXPECT_EQ(cryptoDigest::fnv1a64("foobar"), 0x85944171f73967e8ULL);
    EXPECT_EQ(CrashStore::fileName("a"), QStringLiteral("af63dc4c8601ec8c.json"));
    // The hash is written as 16 hex digits plus ".json", which makes 21 characters.
    EXPECT_EQ(CrashStore::fileName(QByteArray("\x01", 1)).size(), 21);
}

TEST_F(CrashStoreTest, StoresEachCrashOnceAndReportsTheLatestDateOnce) {
    const CrashPayload older = crash(R"({"n":1})", 2);
    const CrashPayload newer = crash(R"({"n":2})", 1);
    // Two new payloads in one save produce one onFound call, carrying the later date.
    store.save({older, newer});
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found.front(), newer.date);

    const auto stored = store.all();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(QFileInfo(stored[0].file).fileName(), CrashStore::fileName(newer.json));
    // Only seconds are compared, as the stored date may not keep sub-second precision.
    EXPECT_EQ(stored[0].date.toSecsSinceEpoch(), newer.date.toSecsSinceEpoch());
    QFile file(stored[1].file);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), older.json);

    // Delivered again: nothing new stored, nobody told.
    store.save({older, newer});
    EXPECT_EQ(found.size(), 1);
    EXPECT_EQ(store.all().size(), 2u);
}

// The seven payloads are 0 to 6 days old. Only the five newest (0 to 4 days) remain, in
// newest-first order.
TEST_F(CrashStoreTest, KeepsTheFiveNewestWithinThirtyDays) {
    std::vector<CrashPayload> week;
    for (int i = 0; i < 7; ++i)
        week.push_back(crash(QByteArray("{\"n\":" + QByteArray::number(i) + "}").constData(), i));
    store.save(week);
    QStringList expected;
    for (int i = 0; i < 5; ++i)
        expected << CrashStore::fileName(week[size_t(i)].json);
    EXPECT_EQ(storedNames(), expected);

    for (const auto& stored : store.all())
        store.remove(stored);
    // A payload 31 days old falls outside the thirty days and is never stored.
    store.save({crash(R"({"old":true})", 31)});
    EXPECT_TRUE(store.all().empty());
}

TEST_F(CrashStoreTest, LaterDeliveriesArriveOnTheStoresThread) {
    // didReceive is called on a foreign thread, so found stays empty until the fixture's wait lets
    // the store's thread handle the delivery.
    std::thread deliverer([this] { store.didReceive({crash(R"({"late":1})", 0)}); });
    deliverer.join();
    EXPECT_TRUE(found.isEmpty()) << "not stored on the delivering thread";
    ASSERT_TRUE(waitUntil([this] { return !found.isEmpty(); }, 5000));
    EXPECT_EQ(store.all().size(), 1u);
}

TEST_F(CrashStoreTest, AFolderThatCannotBeWrittenOffersNothing) {
    // A plain file named "crashes" occupies the store's folder name, so saving fails without
    // calling onFound.
    test::TempHome::writeFile(QDir(folder()).filePath(QStringLiteral("crashes")), "a file");
    CrashStore blocked(folder());
    bool told = false;
    blocked.onFound = [&](const QDateTime&) { told = true; };
    blocked.save({crash("{}", 0)});
    EXPECT_FALSE(told);
    EXPECT_TRUE(blocked.all().empty());
}

} // namespace
} // namespace varnet
