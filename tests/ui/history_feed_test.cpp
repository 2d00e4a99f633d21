/*
 * Drives HistoryFeed, the panel's view of the clipboard history, against a real HistoryStore and
 * BlobStore in a temporary home and an in-memory pasteboard. The tests cover the debounced query,
 * selection clamping and its reset when the query changes, and totals-only reloads while nothing
 * observes the feed. They also cover the thumbnail cache with eviction and retry, bounded image
 * and text previews, activation that writes an item back to the pasteboard, and pinning and
 * deleting. Most feed calls return QFutures, which the tests finish with await or QTest::qWaitFor;
 * both keep processing events while they wait.
 */
#include "ui/panel/history_feed.h"

#include "capture/pasteboard_monitor.h"
#include "core/pasteboard_types.h"
#include "platform/headless/headless_desktop.h"
#include "platform/headless/memory_pasteboard.h"
#include "storage/blob_store.h"
#include "storage/history_store.h"
#include "storage/thumbnail_generator.h"
#include "support/bomb_image.h"
#include "support/temp_home.h"

#include <QBuffer>
#include <QDateTime>
#include <QList>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>
#include <gtest/gtest.h>

namespace varnet {
namespace {

namespace t = pasteboardType;

// Spins the event loop until the future finishes and marks a failure after 5 seconds. The if
// constexpr lets the same helper wait on QFuture<void>, which has no result to return.
template <typename T> T await(QFuture<T> future) {
    EXPECT_TRUE(QTest::qWaitFor([&] { return future.isFinished(); }, 5000));
    if constexpr (!std::is_void_v<T>)
        return future.result();
}

// Encodes a solid-colour image as PNG bytes in memory. Different colours give different bytes,
// which the thumbnail tests rely on to get distinct blob digests.
QByteArray png(int width, int height, QColor color = Qt::red) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

class HistoryFeedTest : public ::testing::Test {
protected:
    // Members are built in declaration order, so home exists before the blob folder and the
    // database are opened under it, and the feed is built last over the store, blobs and
    // pasteboard. Destruction runs in reverse, so the feed goes first.
    HistoryFeedTest()
        : blobs(home.dataHome() + "/blobs"), store(home.dataHome() + "/history.sqlite", blobs),
          feed(store, blobs, pasteboard) {}

    // Stores one plain-string snapshot synchronously and returns the new item's id.
    int64_t addText(const QString& text) {
        PasteboardSnapshot s{
            {{t::string, text.toUtf8()}}, std::nullopt, QDateTime::currentDateTimeUtc()};
        return store.ingestSync(s).itemId;
    }
    // Searches up to 1000 recent items; a miss records a failure and returns a default item
    // instead of stopping the test.
    HistoryItem itemWithId(int64_t id) {
        for (const HistoryItem& item : store.recentSync(1000))
            if (item.id == id)
                return item;
        ADD_FAILURE() << "no item " << id;
        return {};
    }

    test::TempHome home;
    BlobStore blobs;
    HistoryStore store;
    MemoryPasteboard pasteboard;
    HistoryFeed feed;
};

// Two queries 50 ms apart must collapse into one search: 100 ms after the second, nothing has
// loaded yet. One load then runs, seen as two isLoadingChanged signals, on and then off. Setting
// the same text again changes nothing, so neither a second load nor a third queryChanged follows.
TEST_F(HistoryFeedTest, SearchIsDebouncedToOneRefreshForTheLastText) {
    addText("apple pie");
    addText("banana bread");
    QSignalSpy loads(&feed, &HistoryFeed::isLoadingChanged);
    QSignalSpy queries(&feed, &HistoryFeed::queryChanged);
    feed.setQuery("b");
    QTest::qWait(50);
    feed.setQuery("banana");
    QTest::qWait(100);
    EXPECT_EQ(loads.count(), 0) << "searched before the pause";
    ASSERT_TRUE(QTest::qWaitFor([&] { return loads.count() == 2; }, 2000));
    ASSERT_EQ(feed.items().size(), 1u);
    EXPECT_EQ(feed.items()[0].previewText, QStringLiteral("banana bread"));

    feed.setQuery("banana");
    QTest::qWait(250);
    EXPECT_EQ(loads.count(), 2) << "the same text searched again";
    EXPECT_EQ(queries.count(), 2);
}

// Items come newest first, so with three items index 7 clamps to 2, the oldest item "one".
// totalBytes 11 is 3 + 3 + 5, the UTF-8 lengths of the three texts.
TEST_F(HistoryFeedTest, RefreshClampsTheSelectionFromAboveAndCountsTheHistory) {
    for (const char* text : {"one", "two", "three"})
        addText(text);
    feed.setSelectionIndex(7);
    await(feed.refresh());
    EXPECT_EQ(feed.selectionIndex(), 2);
    EXPECT_EQ(feed.itemCount(), 3);
    EXPECT_EQ(feed.totalBytes(), 11);
    EXPECT_FALSE(feed.isLoading());
    EXPECT_EQ(feed.selectedItem()->previewText, QStringLiteral("one"));

    // moveSelection clamps at both ends instead of wrapping: +1 from the last row stays at 2, and
    // -5 from 2 stops at 0.
    feed.moveSelection(1);
    EXPECT_EQ(feed.selectionIndex(), 2);
    feed.moveSelection(-5);
    EXPECT_EQ(feed.selectionIndex(), 0);
    feed.moveSelection(-1);
    EXPECT_EQ(feed.selectionIndex(), 0);
    feed.select(feed.items()[1]);
    EXPECT_EQ(feed.selectionIndex(), 1);

    // A smaller fetch limit lists fewer items but still counts all of them.
    feed.setFetchLimit(2);
    await(feed.refresh());
    EXPECT_EQ(feed.items().size(), 2u);
    EXPECT_EQ(feed.itemCount(), 3);

    // With the history emptied, the selection falls back to 0 with no selected item, and moving it
    // leaves it at 0.
    store.deleteAllSync(true);
    await(feed.refresh());
    EXPECT_EQ(feed.selectionIndex(), 0);
    EXPECT_FALSE(feed.selectedItem().has_value());
    feed.moveSelection(1);
    EXPECT_EQ(feed.selectionIndex(), 0);
}

// On an unobserved feed, refreshAfterChange updates only itemCount and totalBytes. No itemsChanged
// or loading signal fires, and the list keeps its single item while the count becomes 3.
TEST_F(HistoryFeedTest, ChangesReloadOnlyTheTotalsWhileNobodyObserves) {
    addText("one");
    await(feed.refresh());
    QSignalSpy lists(&feed, &HistoryFeed::itemsChanged);
    QSignalSpy loads(&feed, &HistoryFeed::isLoadingChanged);

    addText("two");
    addText("three");
    await(feed.refreshAfterChange());
    EXPECT_FALSE(feed.isObserved());
    EXPECT_EQ(lists.count(), 0) << "the list was reloaded for nobody";
    EXPECT_EQ(loads.count(), 0);
    ASSERT_EQ(feed.items().size(), 1u);
    EXPECT_EQ(feed.itemCount(), 3) << "the menu would show an old count";
    EXPECT_EQ(feed.totalBytes(), 11);

    // The observer's own refresh when it opens brings the list up to date.
    feed.beginObserving();
    await(feed.refresh());
    ASSERT_EQ(feed.items().size(), 3u);
    EXPECT_EQ(feed.items()[0].previewText, QStringLiteral("three"));

    // While observed, and while any of several nested observers remains, a change reloads all.
    feed.beginObserving();
    feed.endObserving();
    EXPECT_TRUE(feed.isObserved());
    addText("four");
    await(feed.refreshAfterChange());
    ASSERT_EQ(feed.items().size(), 4u);
    EXPECT_EQ(feed.items()[0].previewText, QStringLiteral("four"));
    EXPECT_EQ(feed.itemCount(), 4);

    // An unmatched end does not leave the count below zero.
    feed.endObserving();
    feed.endObserving();
    EXPECT_FALSE(feed.isObserved());
    // Had the extra end driven the count to -1, this begin would only bring it back to 0 and leave
    // the feed unobserved.
    feed.beginObserving();
    EXPECT_TRUE(feed.isObserved());
    feed.endObserving();

    // The feed is unobserved again, so emptying the store zeroes the totals while the four loaded
    // items stay listed.
    store.deleteAllSync(true);
    await(feed.refreshAfterChange());
    EXPECT_EQ(feed.itemCount(), 0);
    EXPECT_EQ(feed.totalBytes(), 0);
    EXPECT_EQ(feed.items().size(), 4u);
}

// kThumbnailCacheLimit + 1 distinct images are loaded in turn, each colour giving its own digest,
// so exactly one eviction happens: the first key is gone and the second now heads the order.
TEST_F(HistoryFeedTest, ThumbnailCacheKeepsTheNewest200AndRetriesMissingFiles) {
    std::vector<QString> keys;
    for (int i = 0; i < HistoryFeed::kThumbnailCacheLimit + 1; ++i)
        keys.push_back(blobs.store(png(2, 2, QColor::fromRgb(i, 0, 0))).hex);
    for (const QString& key : keys) {
        HistoryItem item;
        item.thumbnailDigest = key;
        await(feed.loadThumbnailIfNeeded(item));
    }
    EXPECT_EQ(feed.thumbnailOrder().size(), size_t(HistoryFeed::kThumbnailCacheLimit));
    EXPECT_FALSE(feed.thumbnail(keys.front()).has_value()) << "the oldest was not evicted";
    EXPECT_EQ(feed.thumbnailOrder().front(), keys[1]);
    EXPECT_EQ(feed.thumbnail(keys.back())->size(), QSize(2, 2));

    // Stored in upper case: found under the lower-case file, cached under the text as stored.
    HistoryItem upper;
    upper.thumbnailDigest = keys.front().toUpper();
    await(feed.loadThumbnailIfNeeded(upper));
    EXPECT_TRUE(feed.thumbnail(keys.front().toUpper()).has_value());

    // A digest that is not valid hex is not reported as loading even right after the call, though
    // its future still has to be awaited.
    HistoryItem invalid;
    invalid.thumbnailDigest = QStringLiteral("not-a-digest");
    auto pending = feed.loadThumbnailIfNeeded(invalid);
    EXPECT_FALSE(feed.isThumbnailLoading("not-a-digest"));
    await(pending);

    // The digest is computed before the blob is stored, so the first load finds no file. Nothing
    // is cached and nothing is left marked as loading, which lets the second load, made after
    // storing, return the 3 × 3 image.
    const QByteArray later = png(3, 3);
    HistoryItem missing;
    missing.thumbnailDigest = BlobDigest::hashing(later).hex;
    await(feed.loadThumbnailIfNeeded(missing));
    EXPECT_FALSE(feed.thumbnail(*missing.thumbnailDigest).has_value());
    EXPECT_FALSE(feed.isThumbnailLoading(*missing.thumbnailDigest));
    blobs.store(later);
    await(feed.loadThumbnailIfNeeded(missing));
    EXPECT_EQ(feed.thumbnail(*missing.thumbnailDigest)->size(), QSize(3, 3));
}

// Given 30, the generator turns 90 × 60 into 30 × 20 and keeps the shape. Bytes 4 to 11 are
// checked for the ftyp box that opens a HEIC container.
TEST_F(HistoryFeedTest, StoredThumbnailsAndHeicImagesAreShown) {
    // Stored thumbnails are HEIC, which Qt's own readers do not decode.
    const auto thumbnail = thumbnailGenerator::generate(png(90, 60, Qt::blue), 30);
    ASSERT_TRUE(thumbnail.has_value());
    ASSERT_TRUE(thumbnail->data.mid(4, 8).startsWith("ftyp")) << "not a HEIC thumbnail";
    HistoryItem item;
    item.thumbnailDigest = blobs.store(thumbnail->data).hex;
    await(feed.loadThumbnailIfNeeded(item));
    ASSERT_TRUE(feed.thumbnail(*item.thumbnailDigest).has_value());
    EXPECT_EQ(feed.thumbnail(*item.thumbnailDigest)->size(), QSize(30, 20));

    // The same HEIC bytes, stored as an item's full image, decode to the blue source. The centre
    // pixel is strongly blue and barely red, so the colours survived as well as the size.
    const int64_t heic =
        store
            .ingestSync(
                {{{t::heic, thumbnail->data}}, std::nullopt, QDateTime::currentDateTimeUtc()})
            .itemId;
    const std::optional<QImage> full = await(feed.fullImage(itemWithId(heic), QSize(800, 600)));
    ASSERT_TRUE(full.has_value());
    EXPECT_EQ(full->size(), QSize(30, 20));
    const QColor centre = full->pixelColor(15, 10);
    EXPECT_GT(centre.blue(), 200);
    EXPECT_LT(centre.red(), 60);

    // HEIC-typed bytes that do not decode yield no image rather than an error.
    EXPECT_FALSE(await(feed.fullImage(itemWithId(store
                                                     .ingestSync({{{t::heic, "not an image"}},
                                                                  std::nullopt,
                                                                  QDateTime::currentDateTimeUtc()})
                                                     .itemId),
                                      QSize(800, 600)))
                     .has_value());
}

// 3000 × 2000 inside a 600 × 600 bound scales by 0.2 to 600 × 400. A bound larger than the image
// returns it at its own size, without enlarging it.
TEST_F(HistoryFeedTest, FullImageIsDecodedNoLargerThanTheBoundAndABombNotAtAll) {
    const auto ingestPng = [&](const QByteArray& bytes) {
        return store.ingestSync({{{t::png, bytes}}, std::nullopt, QDateTime::currentDateTimeUtc()})
            .itemId;
    };
    const HistoryItem large = itemWithId(ingestPng(png(3000, 2000)));
    const std::optional<QImage> fitted = await(feed.fullImage(large, QSize(600, 600)));
    ASSERT_TRUE(fitted.has_value());
    EXPECT_EQ(fitted->size(), QSize(600, 400));
    EXPECT_EQ(await(feed.fullImage(large, QSize(4000, 4000)))->size(), QSize(3000, 2000));

    // A PNG declaring 50000 × 50000 pixels is refused outright instead of being decoded down to
    // the bound.
    const HistoryItem bomb = itemWithId(ingestPng(test::bombPng(50000, 50000)));
    EXPECT_FALSE(await(feed.fullImage(bomb, QSize(1200, 900))).has_value());
}

// Three hundred loads start without being awaited, then the feed and its blob store are destroyed
// while reads may still be running. Draining the global pool and processing events lets any late
// completion run. The store is then reopened, and the last blob, colour (299 % 256, 299 / 256, 7)
// = (43, 1, 7), must read back byte for byte.
TEST_F(HistoryFeedTest, ThumbnailReadsInFlightEndBeforeTheFeedIsGone) {
    // As at quit: the feed goes with loads still running, and the blob store right after it.
    const QString folder = home.dataHome() + "/quitting-blobs";
    auto shortLived = std::make_unique<BlobStore>(folder);
    auto quittingFeed = std::make_unique<HistoryFeed>(store, *shortLived, pasteboard);
    std::vector<QString> keys;
    for (int i = 0; i < 300; ++i)
        keys.push_back(shortLived->store(png(64, 64, QColor::fromRgb(i % 256, i / 256, 7))).hex);
    for (const QString& key : keys) {
        HistoryItem item;
        item.thumbnailDigest = key;
        quittingFeed->loadThumbnailIfNeeded(item);
    }
    quittingFeed.reset();
    shortLived.reset();
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();

    BlobStore reopened(folder);
    EXPECT_EQ(reopened.read(*BlobDigest::fromHex(keys.back())),
              png(64, 64, QColor::fromRgb(43, 1, 7)));
}

// Each e with its combining accent is two UTF-16 units but one character toward the limit, and
// three UTF-8 bytes, so 100000 pairs (300000 bytes) come back whole. One more pair is cut back to
// 100000 and gets the 25-byte suffix, while byteCount still reports the whole 300003.
TEST_F(HistoryFeedTest, FullTextIsCutAt100000CharactersWithTheWholeByteCount) {
    // "é" as e + combining accent: one character, three bytes.
    const QString accent = QStringLiteral("e\u0301");
    const QString exact = accent.repeated(100000);
    const QString longer = accent.repeated(100001);
    const auto whole = await(feed.fullText(itemWithId(addText(exact))));
    ASSERT_TRUE(whole.has_value());
    EXPECT_EQ(whole->text, exact);
    EXPECT_EQ(whole->byteCount, 300000);

    const auto cut = await(feed.fullText(itemWithId(addText(longer))));
    ASSERT_TRUE(cut.has_value());
    EXPECT_EQ(cut->text, exact + QStringLiteral("\n\n\u2026 (preview truncated)"));
    EXPECT_EQ(cut->text.toUtf8().size(), 300000 + 25);
    EXPECT_EQ(cut->byteCount, 300003);

    // Text and image previews exclude each other: an image item has no full text but decodes at
    // its 4 × 3 size, and a text item has no full image.
    const QByteArray image = png(4, 3);
    const int64_t imageId =
        store.ingestSync({{{t::png, image}}, std::nullopt, QDateTime::currentDateTimeUtc()}).itemId;
    const HistoryItem imageItem = itemWithId(imageId);
    EXPECT_FALSE(await(feed.fullText(imageItem)).has_value());
    EXPECT_EQ(await(feed.fullImage(imageItem, QSize(800, 600)))->size(), QSize(4, 3));
    EXPECT_FALSE(await(feed.fullImage(itemWithId(addText("words")), QSize(800, 600))).has_value());
}

// Here the code-point and byte limits cut before the character limit does. Each result ends in the
// suffix, keeps a prefix of the original, stays within both limits and still keeps more than half
// the byte limit.
TEST_F(HistoryFeedTest, FullTextIsAlsoCutByCodePointsAndBytes) {
    const QString suffix = QStringLiteral("\n\n\u2026 (preview truncated)");
    QString marked; // 100,000 letters with 60 marks each: over six million code points
    for (int i = 0; i < 100000; ++i) {
        marked += QChar(u'a' + i % 26);
        // Marks cycle from 0x0300 to 0x032F, each two UTF-8 bytes, so every letter carries 60 code
        // points of marks.
        for (int m = 0; m < 60; ++m)
            marked += QChar(char16_t(0x0300 + m % 0x30));
    }
    struct Case {
        const char* name;
        QString text;
    };
    const std::vector<Case> cases = {
        {"letters laden with marks", marked},
        {"emoji of eight bytes each", QStringLiteral("\U0001F44D\U0001F3FD").repeated(100000)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto cut = await(feed.fullText(itemWithId(addText(c.text))));
        ASSERT_TRUE(cut.has_value());
        ASSERT_TRUE(cut->text.endsWith(suffix));
        const QString head = cut->text.chopped(suffix.size());
        EXPECT_TRUE(c.text.startsWith(head));
        EXPECT_LE(head.toUcs4().size(), HistoryFeed::kFullTextCodePointLimit);
        EXPECT_LE(head.toUtf8().size(), HistoryFeed::kFullTextByteLimit);
        EXPECT_GT(head.toUtf8().size(), HistoryFeed::kFullTextByteLimit / 2)
            << "no more was cut than the limits ask";
        // byteCount is the full text's UTF-8 length, however much of the text was cut.
        EXPECT_EQ(cut->byteCount, c.text.toUtf8().size());
    }
}

// The rich item holds HTML and a plain string. Pasting it as plain text writes only the string
// type, calls onActivate with its id and moves it above the newer item. The monitor passed in then
// captures nothing on its next poll.
TEST_F(HistoryFeedTest, ActivateWritesTheItemAdoptsTheWriteAndMovesItToTheTop) {
    HeadlessWorkspace workspace;
    PasteboardMonitor monitor(pasteboard, workspace, CaptureFilter::defaultFilter());
    std::vector<PasteboardSnapshot> captured;
    monitor.onCapture = [&](const PasteboardSnapshot& s) { captured.push_back(s); };
    const int64_t rich = store
                             .ingestSync({{{t::html, "<b>old</b>"}, {t::string, "old"}},
                                          std::nullopt,
                                          QDateTime::currentDateTimeUtc()})
                             .itemId;
    addText("newer");
    std::vector<int64_t> activated;
    feed.onActivate = [&](const HistoryItem& item) { activated.push_back(*item.id); };

    await(feed.activate(itemWithId(rich), &monitor, PasteMode::plainText));
    EXPECT_EQ(pasteboard.types(), QStringList{t::string});
    EXPECT_EQ(pasteboard.data(t::string), QByteArray("old"));
    EXPECT_EQ(activated, std::vector<int64_t>{rich});
    EXPECT_EQ(store.recentSync(1)[0].id, rich);
    monitor.poll();
    EXPECT_TRUE(captured.empty()) << "the application's own write was recorded";

    // preserveFormatting writes every stored type, in the stored order.
    await(feed.activate(itemWithId(rich), &monitor, PasteMode::preserveFormatting));
    EXPECT_EQ(pasteboard.types(), (QStringList{t::html, t::string}));

    // An item with no id is ignored: the pasteboard's change count stays put, and onActivate is
    // not called a third time.
    const long long before = pasteboard.changeCount();
    await(feed.activate(HistoryItem{}, &monitor, PasteMode::plainText));
    EXPECT_EQ(pasteboard.changeCount(), before);
    EXPECT_EQ(activated.size(), 2u);
}

// Newest first, the oldest item sits at index 2. Pinning moves it to the top, and the selection
// follows it to index 0 instead of staying on index 2; unpinning returns both to index 2.
TEST_F(HistoryFeedTest, PinningKeepsTheItemSelectedAtItsNewPlace) {
    addText("oldest");
    addText("middle");
    addText("newest");
    await(feed.refresh());
    feed.setSelectionIndex(2);
    const HistoryItem oldest = *feed.selectedItem();
    await(feed.togglePin(oldest));
    EXPECT_EQ(feed.selectionIndex(), 0);
    EXPECT_EQ(feed.selectedItem()->id, oldest.id);
    EXPECT_TRUE(feed.selectedItem()->pinnedAt.has_value());

    await(feed.togglePin(*feed.selectedItem()));
    EXPECT_EQ(feed.selectionIndex(), 2);

    // Deleting the selected last item leaves the selection on the new last one.
    await(feed.deleteItem(*feed.selectedItem()));
    EXPECT_EQ(feed.items().size(), 2u);
    EXPECT_EQ(feed.selectionIndex(), 1);
}

// Newest first, the history reads cherry, banana, note three, note two, apple, note one, so "note"
// finds three items with note three at the top.
TEST_F(HistoryFeedTest, AChangedQuerySelectsTheFirstResult) {
    for (const char* text : {"note one", "apple", "note two", "note three", "banana", "cherry"})
        addText(text);
    feed.beginObserving();
    await(feed.refresh());
    // setQuery puts the selection on 0 at once, before results arrive; two isLoadingChanged
    // signals then mark one finished load.
    const auto searched = [&](const QString& query) {
        QSignalSpy loads(&feed, &HistoryFeed::isLoadingChanged);
        feed.setQuery(query);
        // The selection is on the first row at once, and on the first result once they are in.
        EXPECT_EQ(feed.selectionIndex(), 0) << query.toStdString();
        EXPECT_TRUE(QTest::qWaitFor([&] { return loads.count() >= 2; }, 5000));
    };

    feed.moveSelection(1);
    feed.moveSelection(1);
    feed.moveSelection(1);
    ASSERT_EQ(feed.selectionIndex(), 3);
    searched(QStringLiteral("note"));
    ASSERT_EQ(feed.items().size(), 3u);
    EXPECT_EQ(feed.selectionIndex(), 0);
    EXPECT_EQ(feed.selectedItem()->previewText, QStringLiteral("note three"));

    // Moving within the results, then narrowing them, starts again at the top.
    feed.moveSelection(2);
    searched(QStringLiteral("note t"));
    EXPECT_EQ(feed.selectedItem()->previewText, QStringLiteral("note three"));

    // A search whose results arrive after the selection moved again still starts at the top.
    feed.setQuery(QStringLiteral("note"));
    feed.moveSelection(1);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return feed.items().size() == 3u && !feed.isLoading(); }, 5000));
    EXPECT_EQ(feed.selectionIndex(), 0);

    // A new copy reloads the same query: the selection keeps its place, as before.
    feed.moveSelection(2);
    addText("note four");
    await(feed.refreshAfterChange());
    ASSERT_EQ(feed.items().size(), 4u);
    EXPECT_EQ(feed.selectionIndex(), 2);

    // Clearing the search is a change of query too.
    searched(QString());
    EXPECT_EQ(feed.selectionIndex(), 0);
    EXPECT_EQ(feed.items().size(), 7u);
    feed.endObserving();
}

} // namespace
} // namespace varnet
