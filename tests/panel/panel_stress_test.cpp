#include "panel/panel_fixture.h"

#include "core/future_callbacks.h"
#include "core/pasteboard_types.h"

#include <QCoreApplication>
#include <QDateTime>

namespace varnet::test {
namespace {

using futureCallbacks::onMain;
using futureCallbacks::whenFinished;

// The panel toggled and the feed refreshed thousands of times while copies are ingested, as a
// flood of shortcut presses during a burst of copies does: every refresh and every ingest
// finishes once, and the feed ends showing what the history holds.
TEST_F(PanelTest, ThousandsOfTogglesAndRefreshesWhileCopiesArrive) {
    for (int i = 0; i < 20; ++i)
        addText(QStringLiteral("before %1").arg(i));
    feed.setFetchLimit(1000);

    int started = 0;
    int finished = 0;
    const auto track = [&](QFuture<void> future) {
        ++started;
        whenFinished(std::move(future), &feed, [&](QFuture<void>) { ++finished; });
    };
    int copies = 0;
    int ingested = 0;
    const auto copy = [&](int round) {
        PasteboardSnapshot snapshot;
        snapshot.assets.push_back(
            {pasteboardType::string, QStringLiteral("copy %1").arg(round).toUtf8()});
        snapshot.capturedAt = QDateTime::currentDateTimeUtc();
        ++copies;
        // What the application does with each capture: ingest, then refresh after the change.
        onMain(
            store.ingest(snapshot), &feed,
            [&](const IngestResult&) {
                ++ingested;
                track(feed.refreshAfterChange());
            },
            [&](const QString& error) {
                ++ingested;
                ADD_FAILURE() << "ingest failed: " << error.toStdString();
            });
    };

    const int kRounds = 2000;
    for (int round = 0; round < kRounds; ++round) {
        if (round % 2 == 0)
            controller->show();
        else
            controller->hide();
        track(feed.refresh());
        track(feed.refreshAfterChange());
        if (round % 5 == 0)
            copy(round);
        if (round % 50 == 25 && feed.selectedItem())
            preview().toggle(feed.selectedItem(), feed);
        // Now and then the event loop turns, as it does between key presses.
        if (round % 3 == 0)
            QCoreApplication::processEvents();
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return ingested == copies && finished == started; }, 120000))
        << ingested << " of " << copies << " copies, " << finished << " of " << started
        << " refreshes";
    controller->hide();
    preview().hide();
    track(feed.refresh());
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished == started; }, 10000));

    EXPECT_FALSE(feed.isLoading());
    EXPECT_EQ(feed.itemCount(), 20 + kRounds / 5);
    EXPECT_EQ(feed.itemCount(), store.countSync());
    EXPECT_EQ(feed.totalBytes(), store.totalBytesSync());
    EXPECT_EQ(feed.items(), store.recentSync(1000));
}

} // namespace
} // namespace varnet::test
