/*
 * Tests the store's read side: list order with pins, word-prefix search over copied text and
 * recognised text, byte totals, payload reads when a blob row or file is bad, OCR bookkeeping, and
 * re-indexing of full-text rows that hold only the preview. Items get timestamps minutes apart so
 * that recency order is known in advance. Some tests write SQL through sql() to create row states
 * the store itself does not produce.
 */
#include "storage/blob_not_found.h"
#include "storage/store_fixture.h"

#include <QFile>

using namespace varnet;
using varnet::test::StoreTest;

namespace {

// Returns a UTC time the given number of minutes before now, so a larger argument means an older
// item.
QDateTime minutesAgo(int minutes) {
    return QDateTime::currentDateTimeUtc().addSecs(-60 * minutes);
}

} // namespace

// By age alone the order would be b (10 minutes), c, d, then a (40 minutes). Pins go first,
// ordered by when they were pinned, so a comes before b.
TEST_F(StoreTest, HistoryOrderPutsPinsFirstByPinTime) {
    const int64_t a = ingestText(QStringLiteral("a"), minutesAgo(40));
    const int64_t b = ingestText(QStringLiteral("b"), minutesAgo(10));
    const int64_t d = ingestText(QStringLiteral("d"), minutesAgo(30));
    const int64_t c = ingestText(QStringLiteral("c"), minutesAgo(20));
    store->setPinnedSync(true, a);
    store->setPinnedSync(true, b);
    store->setPinnedSync(true, a); // keeps its first pin time
    EXPECT_EQ(ids(store->recentSync(10)), (std::vector<int64_t>{a, b, c, d}));
    // With a limit of 3, both pins fill the first places and only the newest unpinned item, c,
    // follows.
    EXPECT_EQ(ids(store->recentSync(3)), (std::vector<int64_t>{a, b, c}));
    EXPECT_LT(*item(a).pinnedAt, *item(b).pinnedAt);

    // Unpinned, b is still the newest by age, so it follows the still-pinned a and the order does
    // not change.
    store->setPinnedSync(false, b); // back to its place by age
    EXPECT_EQ(ids(store->recentSync(10)), (std::vector<int64_t>{a, b, c, d}));
    store->setPinnedSync(false, a);
    // With a unpinned as well, it drops to the end because it is the oldest item.
    EXPECT_EQ(ids(store->recentSync(10)), (std::vector<int64_t>{b, c, d, a}));
    EXPECT_FALSE(item(a).pinnedAt);
}

// Every query word must be a prefix of some word in the item, in any order and regardless of case.
// Matches come newest first, so "reversed", at 4 minutes old, precedes "both", at 5 minutes.
TEST_F(StoreTest, SearchMatchesWordPrefixesInTextAndRecognisedText) {
    const int64_t both = ingestText(QStringLiteral("foolish barnacles"), minutesAgo(5));
    const int64_t reversed = ingestText(QStringLiteral("Bar none, FOOTBALL"), minutesAgo(4));
    const int64_t onlyFoo = ingestText(QStringLiteral("food court"), minutesAgo(3));
    const int64_t image =
        store->ingestSync(snapshot({{pasteboardType::png, "no pixels"}}, minutesAgo(2))).itemId;
    store->setOCRTextSync(QStringLiteral("Invoice 4711\nTotal due"), std::nullopt, image);
    const int64_t late = ingestText(QStringLiteral("x-ray 42 km/h"), minutesAgo(1));

    struct Case {
        QString query;
        std::vector<int64_t> expected;
    };
    // "ray-42" splits at the hyphen into "ray" and "42", which match words of "x-ray 42 km/h". A
    // query made only of punctuation matches nothing, while a query made only of white space lists
    // every item newest first.
    const Case cases[] = {
        {QStringLiteral("foo bar"), {reversed, both}},
        {QStringLiteral("bar foo"), {reversed, both}},
        {QStringLiteral("fo"), {onlyFoo, reversed, both}},
        {QStringLiteral("f"), {onlyFoo, reversed, both}},
        {QStringLiteral("invoice"), {image}},
        {QStringLiteral("4711 tot"), {image}},
        {QStringLiteral("ray-42"), {late}},
        {QStringLiteral("  ?!…  "), {}},
        {QStringLiteral("!!"), {}},
        {QStringLiteral("nothing-here"), {}},
        {QStringLiteral("  \n "), {late, image, onlyFoo, reversed, both}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ids(store->searchSync(c.query, 500)), c.expected) << qPrintable(c.query);
    // Three items match "foo", and a limit of 1 keeps only the newest of them.
    EXPECT_EQ(ids(store->searchSync(QStringLiteral("foo"), 1)), std::vector<int64_t>{onlyFoo});
}

TEST_F(StoreTest, TotalsAndPayloadOfMissingBlobs) {
    EXPECT_EQ(store->totalBytesSync(), 0);
    EXPECT_EQ(store->countSync(), 0);
    const int64_t id = store
                           ->ingestSync(snapshot({{pasteboardType::string, "text"},
                                                  {pasteboardType::html, "<p>text</p>"}}))
                           .itemId;
    ingestText(QStringLiteral("other"));
    // The total counts the bytes of every asset: "text" (4), "<p>text</p>" (11) and "other" (5),
    // making 20.
    EXPECT_EQ(store->totalBytesSync(), 4 + 11 + 5);
    EXPECT_EQ(store->countSync(), 2);

    // A malformed digest in a row is skipped; a missing file fails with its digest.
    sql().execute(QStringLiteral("UPDATE asset SET digest = 'zz' WHERE itemId = ? AND ordinal = 0"),
                  {id});
    // Ordinal 0, the string asset, now has an unparsable digest, so the payload skips it and
    // returns only the HTML asset.
    const auto payload = store->payloadSync(id);
    ASSERT_EQ(payload.size(), 1u);
    EXPECT_EQ(payload[0].type, pasteboardType::html);
    const BlobDigest html = BlobDigest::hashing("<p>text</p>");
    ASSERT_TRUE(QFile::remove(blobs->url(html)));
    try {
        store->payloadSync(id);
        FAIL() << "read a payload whose blob is gone";
    } catch (const BlobNotFound& error) {
        EXPECT_EQ(error.digest(), html);
    }
    // assetsSync reads rows only, so it still lists both assets even though one digest is bad and
    // one file is gone.
    EXPECT_EQ(store->assetsSync(id).size(), 2u);
    EXPECT_TRUE(blobs->exists(BlobDigest::hashing("other")));
}

// Both PNG items start pending, and the newer one, at 8 minutes old, is handed out first. Each
// case then overwrites the newer item's recognised text in turn.
TEST_F(StoreTest, RecognitionBookkeeping) {
    const int64_t older =
        store->ingestSync(snapshot({{pasteboardType::png, "1"}}, minutesAgo(9))).itemId;
    const int64_t newer =
        store->ingestSync(snapshot({{pasteboardType::png, "2"}}, minutesAgo(8))).itemId;
    ingestText(QStringLiteral("text is never pending"));
    EXPECT_EQ(store->nextPendingOCRSync()->id, newer);

    struct Case {
        std::optional<QString> text;
        std::optional<QString> title;
        std::optional<QString> preview;
        std::optional<QString> ocr;
    };
    // Case 1 trims the outer white space; its preview joins the CRLF, U+2028 and LF breaks into
    // single spaces, while the stored OCR text keeps them. A given title becomes the preview. A
    // blank text leaves no preview and an empty OCR string, while a missing text leaves both
    // absent, and in both cases the title is ignored. 300 characters give a 200-character preview
    // but full OCR text.
    const Case cases[] = {
        {QStringLiteral("  First line\r\nsecond\u2028third\n\n"), std::nullopt,
         QStringLiteral("First line second third"),
         QStringLiteral("First line\r\nsecond\u2028third")},
        {QStringLiteral("body text"), QStringLiteral("A Title"), QStringLiteral("A Title"),
         QStringLiteral("body text")},
        {QStringLiteral(" \n "), QStringLiteral("ignored"), std::nullopt, QString()},
        {std::nullopt, QStringLiteral("ignored"), std::nullopt, std::nullopt},
        {QString(300, QLatin1Char('w')), std::nullopt, QString(200, QLatin1Char('w')),
         QString(300, QLatin1Char('w'))},
    };
    for (const Case& c : cases) {
        store->setOCRTextSync(c.text, c.title, newer);
        const HistoryItem stored = item(newer);
        EXPECT_EQ(stored.ocrState, OCRState::done);
        EXPECT_EQ(stored.previewText, c.preview);
        EXPECT_EQ(searchText(newer, "ocrText"), c.ocr);
    }
    // Once the newer item is done, the older one is next. Marking it failed sets it to none, so
    // nothing remains pending.
    EXPECT_EQ(store->nextPendingOCRSync()->id, older);
    store->markOCRFailedSync(older);
    EXPECT_EQ(item(older).ocrState, OCRState::none);
    EXPECT_FALSE(store->nextPendingOCRSync());
}

// longText is 6 + 300 + 9 = 315 characters, so its 200-character preview loses "tailword". exact
// is exactly 200 characters, so its preview equals its full text.
TEST_F(StoreTest, RepairRestoresFullTextCutToThePreview) {
    const QString longText =
        QStringLiteral("start ") + QString(300, QLatin1Char('y')) + QStringLiteral(" tailword");
    const QString exact = QString(200, QLatin1Char('z'));
    const int64_t cut = ingestText(longText);
    const int64_t exactId = ingestText(exact);
    const int64_t fine = ingestText(QStringLiteral("short"));
    // Rows as an earlier release wrote them: the full-text column held only the preview.
    for (const int64_t id : {cut, exactId})
        sql().execute(QStringLiteral("UPDATE itemSearch SET previewText = (SELECT previewText FROM "
                                     "item WHERE id = ?) WHERE itemId = ?"),
                      {id, id});
    // Searching for "tailword" confirms that the overwritten search rows now hold only the cut
    // text.
    EXPECT_TRUE(store->searchSync(QStringLiteral("tailword"), 10).empty());

    // Only one row is rewritten: the exact-length item's preview already equals its full text, so
    // it does not count as cut.
    EXPECT_EQ(store->reindexTruncatedTextSync(), 1);
    EXPECT_EQ(searchText(cut, "previewText"), longText);
    EXPECT_EQ(searchText(exactId, "previewText"), exact);
    EXPECT_EQ(searchText(fine, "previewText"), QStringLiteral("short"));
    EXPECT_EQ(ids(store->searchSync(QStringLiteral("tailword"), 10)), std::vector<int64_t>{cut});
    // A second pass finds nothing left to repair.
    EXPECT_EQ(store->reindexTruncatedTextSync(), 0);
}
