#include "storage/history_salvage.h"
#include "storage/store_fixture.h"

#include <QDir>
#include <QFile>

using namespace varnet;
using varnet::test::StoreTest;
using State = historySalvage::Outcome::State;

namespace {

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

class HistorySalvageTest : public StoreTest {
protected:
    // A history of a few hundred pages, closed so that everything is in the main file.
    void fillAndClose(int items) {
        for (int i = 0; i < items; ++i)
            ingestText(QStringLiteral("note %1 ").arg(i) + QString(300, QLatin1Char('a' + i % 26)),
                       QDateTime::currentDateTimeUtc().addSecs(i - items));
        store.reset();
        ASSERT_FALSE(QFile::exists(databasePath() + QStringLiteral("-wal")));
    }
};

TEST_F(HistorySalvageTest, SoundHistoryIsLeftAsItIs) {
    fillAndClose(20);
    const auto outcome = historySalvage::prepare(databasePath());
    EXPECT_EQ(outcome.state, State::healthy);
    reopen();
    EXPECT_EQ(store->countSync(), 20);
    EXPECT_EQ(historySalvage::prepare(path(QStringLiteral("missing.sqlite"))).state,
              State::healthy);
}

TEST_F(HistorySalvageTest, DamagedHistoryIsSetAsideUntouchedAndWhatCanBeReadIsKept) {
    fillAndClose(400);
    // Pages in the middle of the file overwritten, as a failing disk or a stray write would.
    QByteArray bytes = readAll(databasePath());
    const qsizetype page = 4096;
    const qsizetype pages = bytes.size() / page;
    ASSERT_GT(pages, 40);
    for (qsizetype at = (pages / 2) * page; at < (pages / 2 + 3) * page; ++at)
        bytes[at] = char(0x5a ^ (at & 0x3f));
    writeAll(databasePath(), bytes);

    const auto outcome = historySalvage::prepare(databasePath());
    ASSERT_EQ(outcome.state, State::recovered) << outcome.reason.toStdString();
    EXPECT_FALSE(outcome.reason.isEmpty());
    EXPECT_EQ(QFileInfo(outcome.damagedCopy).dir(), QFileInfo(databasePath()).dir());
    EXPECT_EQ(readAll(outcome.damagedCopy), bytes) << "the damaged file was changed";
    EXPECT_GT(outcome.itemsRecovered, 0);
    EXPECT_LE(outcome.itemsRecovered, 400);

    // The fresh history holds what was recovered, is sound, and takes new copies.
    reopen();
    EXPECT_EQ(store->countSync(), outcome.itemsRecovered);
    const int64_t fresh = ingestText(QStringLiteral("after the damage"));
    EXPECT_EQ(ids(store->searchSync(QStringLiteral("after the"), 10)), std::vector<int64_t>{fresh});
    EXPECT_EQ(sql().text(QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
    store.reset();
    EXPECT_EQ(historySalvage::prepare(databasePath()).state, State::healthy);
}

TEST_F(HistorySalvageTest, HistoryThatCannotBeWrittenIsReportedAndLeftInPlace) {
    fillAndClose(5);
    const QByteArray before = readAll(databasePath());
    // The log cannot be created where it belongs: no write can be committed.
    ASSERT_TRUE(QDir().mkpath(databasePath() + QStringLiteral("-wal")));

    const auto outcome = historySalvage::prepare(databasePath());
    EXPECT_EQ(outcome.state, State::unwritable);
    EXPECT_FALSE(outcome.reason.isEmpty());
    EXPECT_EQ(readAll(databasePath()), before);
}

} // namespace
