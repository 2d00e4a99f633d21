/*
 * Tests the ingest path of the history store. It covers the content hash over a copy's
 * representations, deduplication that moves an existing item to the top, stamps that stay ahead of
 * the newest item when the clock moves backward, character-based limits for previews and full
 * text, and what each kind of copy records. It also checks that a blob write failure leaves no
 * rows, that asynchronous calls deliver results and typed errors on the caller's thread, and that
 * concurrent or queued requests leave one item and a predictable order. Most tests build copies
 * through the fixture's snapshot and ingestText helpers and inspect rows through item, searchText
 * and sql.
 */
#include "core/stored_date.h"
#include "storage/blob_not_found.h"
#include "storage/content_hash.h"
#include "storage/store_fixture.h"
#include "storage/test_images.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <ctime>
#include <thread>

using namespace varnet;
using varnet::test::StoreTest;
namespace images = varnet::test::images;

namespace {

const QString kPlain = pasteboardType::string;
const QString kHtml = pasteboardType::html;

// Each repeat adds two code units, so graphemes(200) is 400 code units but 200 characters.
QString graphemes(int count) {
    // "e" with a combining acute accent: two code units, one character.
    QString text;
    for (int i = 0; i < count; ++i)
        text += QStringLiteral("e\u0301");
    return text;
}

} // namespace

// The result must be the same for both argument orders, so of() sorts the lines itself. Empty
// input hashes empty bytes.
TEST(ContentHash, IsTheSortedLinesDigest) {
    // SHA-256 of "public.html|<d2>\0public.utf8-plain-text|<d1>\0" computed independently.
    const QString d1 = BlobDigest::hashing("hello").hex;
    const QString d2 = BlobDigest::hashing("<b>hello</b>").hex;
    const QByteArray input =
        "public.html|" + d2.toUtf8() + '\0' + "public.utf8-plain-text|" + d1.toUtf8() + '\0';
    const QString expected = BlobDigest::hashing(input).hex;
    EXPECT_EQ(contentHash::of({kPlain, kHtml}, {d1, d2}), expected);
    EXPECT_EQ(contentHash::of({kHtml, kPlain}, {d2, d1}), expected);
    EXPECT_EQ(contentHash::of({}, {}), BlobDigest::hashing({}).hex);
}

// The first copy is three days old, and "newer" is stamped a minute later.
TEST_F(StoreTest, SameContentDeduplicatesAndMovesToTop) {
    const QDateTime old = QDateTime::currentDateTimeUtc().addDays(-3);
    const auto first =
        store->ingestSync(snapshot({{kPlain, "hello"}, {kHtml, "<b>hello</b>"}}, old));
    ASSERT_EQ(first.kind, IngestResult::Kind::inserted);
    const int64_t newer = ingestText(QStringLiteral("newer"), old.addSecs(60));

    // Reordered representations from another application are the same content.
    PasteboardSnapshot again = snapshot({{kHtml, "<b>hello</b>"}, {kPlain, "hello"}});
    again.sourceBundleID = QStringLiteral("org.example.Other");
    const QDateTime before = QDateTime::currentDateTimeUtc();
    // The same content with its representations in another order and from another source
    // deduplicates to the first item.
    EXPECT_EQ(store->ingestSync(again), IngestResult::deduplicated(first.itemId));

    const HistoryItem moved = item(first.itemId);
    // The source recorded with the first copy is kept; the re-copy does not replace it.
    EXPECT_EQ(moved.sourceBundleID, QStringLiteral("org.example.Editor"));
    // The bumped item takes a fresh stamp; the one-millisecond slack allows for rounding to stored
    // milliseconds.
    EXPECT_GE(moved.createdAt, before.addMSecs(-1));
    EXPECT_EQ(ids(store->recentSync(10)), (std::vector<int64_t>{first.itemId, newer}));
    EXPECT_EQ(store->countSync(), 2);
}

// When the newest stamp lies ahead of now, a bump goes 1 ms past that stamp rather than to now.
// Re-copying "older" gives future + 1 ms, and touching "ahead" afterwards gives future + 2 ms.
TEST_F(StoreTest, BumpStaysNewestWhenTheClockStepsBack) {
    // The newest item carries a stamp from the future (the clock was later set back).
    const QDateTime future = QDateTime::currentDateTimeUtc().addSecs(3600);
    const int64_t older = ingestText(QStringLiteral("older"));
    const int64_t ahead = ingestText(QStringLiteral("ahead"), future);
    ingestText(QStringLiteral("older"));
    EXPECT_EQ(storedDate::encode(item(older).createdAt), storedDate::encode(future.addMSecs(1)));
    EXPECT_EQ(ids(store->recentSync(10)), (std::vector<int64_t>{older, ahead}));
    store->touchItemSync(ahead);
    EXPECT_EQ(storedDate::encode(item(ahead).createdAt), storedDate::encode(future.addMSecs(2)));
}

TEST_F(StoreTest, BumpReadsTheNewestStampAsUtcWhateverTheLocalZone) {
    // Stamps are UTC; read as local time, 02:30 on the day New York springs forward would not
    // exist. The day lies a few years ahead, so the stamp is in the future.
    const QByteArray savedZone = qgetenv("TZ");
    // tzset makes the C library reread TZ, so local-time conversions during the ingests use New
    // York rules.
    qputenv("TZ", "America/New_York");
    tzset();
    // The first Sunday on or after 1 March, plus seven days, is the second Sunday of March; local
    // clocks there jump past 02:30 that morning.
    QDate day(QDate::currentDate().year() + 3, 3, 1);
    while (day.dayOfWeek() != Qt::Sunday)
        day = day.addDays(1);
    const QDateTime gap(day.addDays(7), QTime(2, 30), Qt::UTC);
    const int64_t older = ingestText(QStringLiteral("older"));
    const int64_t ahead = ingestText(QStringLiteral("ahead"), gap);
    ingestText(QStringLiteral("older"));
    // TZ is restored before any assertion, so a failure cannot leave the zone changed for later
    // tests.
    if (savedZone.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", savedZone);
    tzset();
    // The bump must land 1 ms after the stamp read as UTC.
    EXPECT_EQ(storedDate::encode(item(older).createdAt), storedDate::encode(gap.addMSecs(1)));
    EXPECT_EQ(ids(store->recentSync(10)), (std::vector<int64_t>{older, ahead}));
}

// The preview is limited to 200 characters and the full-text column to 500,000. Both are trimmed,
// and a blank text stores empty strings rather than no value.
TEST_F(StoreTest, PreviewAndFullTextLimitsCountCharacters) {
    struct Case {
        const char* name;
        QString text;
        std::optional<QString> preview;
        std::optional<QString> full;
    };
    const QString longText = QString(250, QLatin1Char('a'));
    const QString huge = QString(600'000, QLatin1Char('b'));
    const Case cases[] = {
        {"short", QStringLiteral("hello"), QStringLiteral("hello"), QStringLiteral("hello")},
        {"trimmed", QStringLiteral("   spaced out\n"), QStringLiteral("spaced out"),
         QStringLiteral("spaced out")},
        {"250 characters", longText, longText.left(200), longText},
        {"combining marks", graphemes(250), graphemes(200), graphemes(250)},
        {"600,000 characters", huge, huge.left(200), huge.left(500'000)},
        {"only white space", QStringLiteral(" \n\t "), QString(), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int64_t id = ingestText(c.text);
        EXPECT_EQ(item(id).previewText, c.preview);
        EXPECT_EQ(searchText(id, "previewText"), c.full);
    }
}

TEST_F(StoreTest, RecordsEachKindOfCopy) {
    const QByteArray png = images::png(800, 600);
    struct Case {
        const char* name;
        std::vector<PasteboardSnapshot::Asset> assets;
        QString primaryType;
        ItemKind kind;
        OCRState ocr;
        bool thumbnail;
        std::optional<QString> preview;
    };
    // The primary type is always the first representation. A TIFF that is not really TIFF gives no
    // thumbnail, even though a valid PNG follows it. A file URL makes a file item previewed by its
    // last path part, with no OCR. A truncated PNG is still queued for OCR but gets no thumbnail.
    // Invalid UTF-8 gives no preview. An empty string gives an empty preview, not one from the
    // RTF. No representations at all give public.data and the kind other.
    const Case cases[] = {
        {"png only",
         {{pasteboardType::png, png}},
         pasteboardType::png,
         ItemKind::image,
         OCRState::pending,
         true,
         std::nullopt},
        {"image after a text type",
         {{pasteboardType::tiff, "not really tiff"}, {pasteboardType::png, png}},
         pasteboardType::tiff,
         ItemKind::image,
         OCRState::pending,
         false,
         std::nullopt},
        {"file url with an image",
         {{pasteboardType::fileURL, "file:///tmp/a.png"}, {pasteboardType::png, png}},
         pasteboardType::fileURL,
         ItemKind::file,
         OCRState::none,
         false,
         QStringLiteral("a.png")},
        {"truncated png",
         {{pasteboardType::png, png.left(png.size() / 3)}},
         pasteboardType::png,
         ItemKind::image,
         OCRState::pending,
         false,
         std::nullopt},
        {"invalid utf-8",
         {{kPlain, QByteArray("ab\xff\xfe cd")}},
         kPlain,
         ItemKind::text,
         OCRState::none,
         false,
         std::nullopt},
        {"zero bytes",
         {{kPlain, QByteArray()}, {pasteboardType::rtf, "{\\rtf1}"}},
         kPlain,
         ItemKind::text,
         OCRState::none,
         false,
         QString()},
        {"nothing",
         {},
         QStringLiteral("public.data"),
         ItemKind::other,
         OCRState::none,
         false,
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PasteboardSnapshot copy = snapshot(c.assets);
        const auto result = store->ingestSync(copy);
        ASSERT_EQ(result.kind, IngestResult::Kind::inserted);
        const HistoryItem stored = item(result.itemId);
        EXPECT_EQ(stored.primaryType, c.primaryType);
        EXPECT_EQ(stored.kind, c.kind);
        EXPECT_EQ(stored.ocrState, c.ocr);
        EXPECT_EQ(stored.previewText, c.preview);
        EXPECT_EQ(stored.totalBytes, copy.totalBytes());
        EXPECT_EQ(stored.thumbnailDigest.has_value(), c.thumbnail);
        EXPECT_EQ(stored.pixelWidth.has_value(), c.thumbnail);
        // Only a decoded image records a thumbnail blob and the 800×600 pixel size.
        if (c.thumbnail) {
            EXPECT_EQ(stored.pixelWidth, 800);
            EXPECT_EQ(stored.pixelHeight, 600);
            EXPECT_TRUE(blobs->exists(*BlobDigest::fromHex(*stored.thumbnailDigest)));
        }
        // Every representation comes back byte for byte, in order.
        const auto payload = store->payloadSync(result.itemId);
        ASSERT_EQ(payload.size(), c.assets.size());
        for (size_t i = 0; i < payload.size(); ++i)
            EXPECT_EQ(payload[i], c.assets[i]);
        const auto rows = store->assetsSync(result.itemId);
        for (size_t i = 0; i < rows.size(); ++i) {
            // Ordinals run 0, 1, 2… in the order of the snapshot's representations.
            EXPECT_EQ(rows[i].ordinal, int64_t(i));
            EXPECT_EQ(rows[i].byteCount, c.assets[i].data.size());
        }
        EXPECT_TRUE(
            sql().integer(QStringLiteral("SELECT COUNT(*) FROM itemSearch WHERE itemId = ?"),
                          {result.itemId}) == 1);
    }
}

TEST_F(StoreTest, UnwritableBlobFolderFailsWithoutARow) {
    const QByteArray bytes = "cannot be stored";
    const BlobDigest digest = BlobDigest::hashing(bytes);
    // Running as root ignores permission bits: put a file where the shard folder must go.
    QFile blocker(blobRoot() + QLatin1Char('/') + digest.hex.left(2));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    EXPECT_THROW(store->ingestSync(snapshot({{kPlain, bytes}})), Error);
    // The failure must roll back the whole ingest, leaving no item row and no asset row.
    EXPECT_EQ(store->countSync(), 0);
    EXPECT_EQ(sql().integer(QStringLiteral("SELECT COUNT(*) FROM asset")), 0);
}

TEST_F(StoreTest, AsyncFormsContinueOnTheCallersThreadWithTheirErrors) {
    QObject context;
    QEventLoop loop;
    // If no continuation runs, the timer ends the loop after 10 seconds, so the test fails at
    // ASSERT_TRUE instead of hanging.
    QTimer::singleShot(10'000, &loop, &QEventLoop::quit);
    std::optional<int64_t> id;
    // Passing a context makes the continuation run on the context's thread, which is checked
    // inside it.
    store->ingest(text(QStringLiteral("async"))).then(&context, [&](IngestResult result) {
        EXPECT_EQ(QThread::currentThread(), context.thread());
        id = result.itemId;
        loop.quit();
    });
    loop.exec();
    ASSERT_TRUE(id);
    EXPECT_EQ(item(*id).previewText, QStringLiteral("async"));

    // The store's own error type reaches onFailed unwrapped.
    const BlobDigest digest = BlobDigest::hashing("async");
    // With the blob removed, the payload future fails, and only the typed onFailed handler should
    // run.
    ASSERT_TRUE(QFile::remove(blobs->url(digest)));
    QString missing;
    store->payload(*id)
        .then(&context, [&](const std::vector<PasteboardSnapshot::Asset>&) { loop.quit(); })
        .onFailed(&context, [&](const BlobNotFound& error) {
            missing = error.digest().hex;
            loop.quit();
        });
    loop.exec();
    EXPECT_EQ(missing, digest.hex);
}

// Each round uses new content, and four threads ingest it at once; exactly one must insert it. The
// totals then show 20 items, two assets each and one search row each, with no partial leftovers.
TEST_F(StoreTest, SimultaneousCopiesOfNewContentLeaveOneWholeItem) {
    constexpr int kRounds = 20;
    for (int round = 0; round < kRounds; ++round) {
        const PasteboardSnapshot copy =
            snapshot({{kPlain, QByteArray("same ") + QByteArray::number(round)},
                      {kHtml, QByteArray("<i>same</i> ") + QByteArray::number(round)}});
        // inserted is atomic because all four threads may increment it.
        std::atomic<int> inserted = 0;
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([&] {
                try {
                    if (store->ingestSync(copy).kind == IngestResult::Kind::inserted)
                        ++inserted;
                } catch (const Error&) {
                    // The loser of the race on the unique content hash; its unit rolled back.
                }
            });
        for (auto& thread : threads)
            thread.join();
        EXPECT_EQ(inserted, 1) << "round " << round;
    }
    EXPECT_EQ(store->countSync(), kRounds);
    EXPECT_EQ(sql().integer(QStringLiteral("SELECT COUNT(*) FROM asset")), 2 * kRounds);
    EXPECT_EQ(sql().integer(QStringLiteral("SELECT COUNT(*) FROM itemSearch")), kRounds);
}

TEST_F(StoreTest, ChangesAskedForInARowLandInThatOrder) {
    // Re-copies of existing items and picks, sent without waiting for one another: the item
    // asked for last must end up on top, and the rest in the order of their last request.
    std::vector<int64_t> items;
    for (int i = 0; i < 6; ++i)
        items.push_back(ingestText(QStringLiteral("item %1").arg(i)));
    std::vector<int64_t> requests;
    std::vector<QFuture<void>> pending;
    for (int round = 0; round < 60; ++round) {
        // (round × 7 + round / 6) % 6 picks the item for each request. For example, round 0 gives
        // item 0, round 1 gives 7 % 6 = 1, and round 6 gives 43 % 6 = 1.
        const int64_t id = items[(round * 7 + round / 6) % items.size()];
        requests.push_back(id);
        // Even rounds touch the item, and odd rounds re-copy its exact text, which deduplicates
        // and bumps it. The find computes the item's index so the text matches.
        if (round % 2 == 0)
            pending.push_back(store->touchItem(id));
        else
            pending.push_back(store
                                  ->ingest(text(QStringLiteral("item %1").arg(
                                      std::find(items.begin(), items.end(), id) - items.begin())))
                                  .then([](IngestResult) {}));
    }
    for (QFuture<void>& future : pending)
        future.waitForFinished();

    std::vector<int64_t> expected;
    // Walking the requests backwards and keeping each id's first appearance gives the most
    // recently requested id first.
    for (auto it = requests.rbegin(); it != requests.rend(); ++it)
        if (std::find(expected.begin(), expected.end(), *it) == expected.end())
            expected.push_back(*it);
    std::vector<int64_t> top = ids(store->recentSync(static_cast<int64_t>(expected.size())));
    EXPECT_EQ(top, expected);
}
