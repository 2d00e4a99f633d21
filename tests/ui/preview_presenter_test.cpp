/*
 * Tests for PreviewPresenter, covering its pure sizing and caption helpers and its asynchronous
 * loading of an item's full text through a HistoryFeed. The sizing cases run against a fixed 1440
 * × 875 screen. PreviewLoadTest puts real items into a HistoryStore under a temporary home, then
 * shows them. When loads overlap, only the newest load may land, and a hidden preview must stay
 * empty. Texts of millions of combining marks must reach the layout as a bounded start that ends
 * with a truncation notice.
 */
#include "ui/panel/preview_presenter.h"

#include "core/pasteboard_types.h"
#include "platform/headless/memory_pasteboard.h"
#include "storage/blob_store.h"
#include "storage/history_store.h"
#include "support/temp_home.h"
#include "ui/panel/history_feed.h"

#include <QDateTime>
#include <QList>
#include <QTest>
#include <gtest/gtest.h>

namespace varnet {
namespace {

HistoryItem image(int64_t width, int64_t height) {
    HistoryItem item;
    item.kind = ItemKind::image;
    item.pixelWidth = width;
    item.pixelHeight = height;
    item.primaryType = QStringLiteral("public.png");
    return item;
}

HistoryItem text(const QString& preview) {
    HistoryItem item;
    item.kind = ItemKind::text;
    item.previewText = preview;
    item.primaryType = QStringLiteral("public.utf8-plain-text");
    return item;
}

TEST(PreviewPresenter, WindowSizeFitsImagesAndTextsToTheScreen) {
    const QSizeF screen(1440, 875);
    struct Case {
        const char* name;
        HistoryItem item;
        QSize expected;
    };
    const Case images[] = {
        {"a large photo is scaled into 90 % of the screen", image(4000, 3000), QSize(1008, 788)},
        {"a tiny image gets the smallest window", image(10, 10), QSize(320, 200)},
        {"a tall image is bound by the height", image(500, 5000), QSize(320, 788)},
    };
    for (const Case& c : images)
        EXPECT_EQ(PreviewPresenter::windowSize(c.item, std::nullopt, screen), c.expected) << c.name;

    // Texts: at least 320 × 110, at most 752 × 676, whatever their length.
    const QSize oneLine =
        PreviewPresenter::windowSize(text("hello"), QStringLiteral("hello"), screen);
    EXPECT_EQ(oneLine.width(), 320);
    EXPECT_GE(oneLine.height(), 110);
    EXPECT_LT(oneLine.height(), 140) << "one line of 13-point text";
    const QString longText = QString(QStringLiteral("lorem ipsum dolor sit amet ")).repeated(2000);
    EXPECT_EQ(PreviewPresenter::windowSize(text("lorem"), longText, screen), QSize(752, 676));
    // An image without its size is measured as text, by its type.
    HistoryItem unsized = image(0, 0);
    unsized.pixelWidth.reset();
    // Resetting the width alone marks the image as unsized, so it is measured like a text item
    // whose body is its type name.
    EXPECT_EQ(PreviewPresenter::windowSize(unsized, std::nullopt, screen),
              PreviewPresenter::windowSize(text("x"), QStringLiteral("public.png"), screen));
}

TEST(PreviewPresenter, CaptionsGiveSizeAndBytes) {
    HistoryItem photo = image(1920, 1080);
    photo.totalBytes = 2'100'000;
    // 2,100,000 bytes is shown in SI units with one decimal as 2.1 MB, after the pixel size.
    EXPECT_EQ(PreviewPresenter::caption(photo, std::nullopt),
              QStringLiteral("1920\u00d71080 \u00b7 2.1 MB"));
    HistoryItem note = text("note");
    note.totalBytes = 4000;
    // A known text byte count (12) takes the place of the item's total of 4000 bytes, and a text
    // caption has no pixel size.
    EXPECT_EQ(PreviewPresenter::caption(note, 12), QStringLiteral("12 bytes"));
    EXPECT_EQ(PreviewPresenter::caption(note, std::nullopt), QStringLiteral("4.0 kB"));
}

class PreviewLoadTest : public ::testing::Test {
protected:
    // Members are built in declaration order, not init-list order, so home exists before the blobs
    // folder is derived from it. The store gets the blobs, and the feed gets the store and the
    // pasteboard, only after each is built.
    PreviewLoadTest()
        : blobs(home.dataHome() + "/blobs"), store(home.dataHome() + "/history.sqlite", blobs),
          feed(store, blobs, pasteboard) {}
    HistoryItem add(const QString& content) {
        const int64_t id = store
                               .ingestSync({{{pasteboardType::string, content.toUtf8()}},
                                            std::nullopt,
                                            QDateTime::currentDateTimeUtc()})
                               .itemId;
        // The new id is looked up among the ten most recent items, and a default HistoryItem comes
        // back if it is not there.
        for (const HistoryItem& item : store.recentSync(10))
            if (item.id == id)
                return item;
        return {};
    }

    test::TempHome home;
    BlobStore blobs;
    HistoryStore store;
    MemoryPasteboard pasteboard;
    HistoryFeed feed;
    PreviewPresenter preview{nullptr};
};

TEST_F(PreviewLoadTest, ALateResultForAnEarlierItemIsDropped) {
    // The first item's full text is long, so its load is the slower one.
    const HistoryItem first = add(QString(QStringLiteral("first ")).repeated(100000));
    const HistoryItem second = add(QStringLiteral("second item"));
    preview.show(first, feed);
    preview.show(second, feed);
    QStringList bodies;
    // Connected after both show calls, so only bodies set later, as loads come back, are recorded.
    QObject::connect(&preview, &PreviewPresenter::bodyChanged,
                     [&] { bodies << preview.body().left(20); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return preview.text().has_value(); }, 5000));
    QTest::qWait(300); // room for the first load to come back late
    EXPECT_EQ(preview.text(), QStringLiteral("second item"));
    // 11 is the UTF-8 length of "second item".
    EXPECT_EQ(preview.textBytes(), 11);
    for (const QString& body : bodies)
        EXPECT_FALSE(body.startsWith(QStringLiteral("first first"))) << "the first text showed";

    // Hidden before its text arrives: nothing comes back.
    preview.hide();
    // Shown and hidden again at once, so the slow load of the first item is still pending when the
    // preview closes.
    preview.show(first, feed);
    preview.hide();
    QTest::qWait(300);
    EXPECT_FALSE(preview.showing());
    EXPECT_FALSE(preview.text().has_value());
    preview.toggle(std::nullopt, feed);
    EXPECT_FALSE(preview.showing()) << "nothing selected: nothing to show";
}

TEST_F(PreviewLoadTest, LayoutGetsABoundedStartOfATextOfMillionsOfMarks) {
    const auto marked = [](int letters, int marks) {
        QString text;
        for (int i = 0; i < letters; ++i) {
            text += QChar(u'a' + i % 26);
            // Each letter is followed by combining marks from U+0300 on, cycling through 48 of
            // them.
            for (int m = 0; m < marks; ++m)
                text += QChar(char16_t(0x0300 + m % 0x30));
        }
        return text;
    };
    struct Case {
        const char* name;
        QString text;
    };
    const std::vector<Case> cases = {
        {"100,000 letters with 60 marks each", marked(100000, 60)},
        // Its preview text, one character long, is as long as the text.
        {"one letter with 300,000 marks", marked(1, 300000)},
    };
    // The slack above each limit fits the appended notice "… (preview truncated)", which is 21
    // code points and 23 UTF-8 bytes.
    const auto bounded = [&](const QString& text, const QString& body) {
        EXPECT_LE(body.toUcs4().size(), HistoryFeed::kFullTextCodePointLimit + 23);
        EXPECT_LE(body.toUtf8().size(), HistoryFeed::kFullTextByteLimit + 25);
        EXPECT_TRUE(body.startsWith(text.left(1000))) << "the start of the text is shown";
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HistoryItem item = add(c.text);
        preview.show(item, feed);
        bounded(c.text, preview.body()); // the preview text, before the full text is in
        ASSERT_TRUE(QTest::qWaitFor([&] { return preview.text().has_value(); }, 10000));
        // Checked again once the full text has arrived, because that text replaces the preview
        // text as the body.
        bounded(c.text, preview.body());
        EXPECT_TRUE(preview.body().endsWith(QStringLiteral("\u2026 (preview truncated)")))
            << "the preview says the text is cut";
        EXPECT_EQ(preview.body(), *preview.text());
        // The byte count is the whole original text's, even though the body is cut.
        EXPECT_EQ(preview.textBytes(), c.text.toUtf8().size());
        preview.hide();
    }
}

} // namespace
} // namespace varnet
