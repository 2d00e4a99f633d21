#include "core/byte_count.h"
#include "core/grid_card.h"
#include "core/item_texts.h"
#include "core/relative_age.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace varnet {
namespace {

// Texts are written in English whatever the machine's locale.
class ItemTextsTest : public ::testing::Test {
protected:
    ItemTextsTest() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    ~ItemTextsTest() override { QLocale::setDefault(QLocale::system()); }

    static HistoryItem item(ItemKind kind, std::optional<QString> preview,
                            std::optional<int64_t> width = std::nullopt,
                            std::optional<int64_t> height = std::nullopt) {
        HistoryItem i;
        i.kind = kind;
        i.previewText = std::move(preview);
        i.pixelWidth = width;
        i.pixelHeight = height;
        i.primaryType = QStringLiteral("public.utf8-plain-text");
        i.totalBytes = 2'100'000;
        i.createdAt = kNow.addSecs(-300);
        return i;
    }

    static inline const QDateTime kNow = QDateTime(QDate(2026, 3, 10), QTime(12, 0));
};

TEST_F(ItemTextsTest, RowTitlesAndDetails) {
    const struct {
        HistoryItem item;
        const char* title;
        const char* detail;
    } cases[] = {
        {item(ItemKind::image, std::nullopt, 1920, 1080), "Image · 1920×1080",
         "1920×1080 · 2.1 MB · 5 minutes ago"},
        {item(ItemKind::image, "", 1920, 1080), "Image · 1920×1080",
         "1920×1080 · 2.1 MB · 5 minutes ago"},
        {item(ItemKind::image, "Quarterly report", 800, 600), "Quarterly report",
         "800×600 · 2.1 MB · 5 minutes ago"},
        {item(ItemKind::image, std::nullopt, 800), "Image", "2.1 MB · 5 minutes ago"},
        {item(ItemKind::text, "first\nsecond\n"), "first second ", "2.1 MB · 5 minutes ago"},
        // Only line feeds become spaces.
        {item(ItemKind::text, "a\r\nb\tc"), "a\r b\tc", "2.1 MB · 5 minutes ago"},
        {item(ItemKind::text, std::nullopt), "public.utf8-plain-text", "2.1 MB · 5 minutes ago"},
        {item(ItemKind::other, ""), "public.utf8-plain-text", "2.1 MB · 5 minutes ago"},
        // Pixel sizes are shown for images only.
        {item(ItemKind::file, "/tmp/a.png", 10, 10), "/tmp/a.png", "2.1 MB · 5 minutes ago"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(itemTexts::rowTitle(c.item), QString::fromUtf8(c.title));
        EXPECT_EQ(itemTexts::rowDetail(c.item, kNow), QString::fromUtf8(c.detail));
    }
}

TEST_F(ItemTextsTest, CardTitlesAndMetaLines) {
    const struct {
        HistoryItem item;
        const char* title;
    } cases[] = {
        {item(ItemKind::image, std::nullopt, 1920, 1080), "Image"},
        {item(ItemKind::image, "Receipt"), "Receipt"},
        {item(ItemKind::file, "\n/Users/x/Report.pdf\n"), "Report.pdf"},
        {item(ItemKind::file, std::nullopt), "File"},
        {item(ItemKind::text, "two\nlines"), "two lines"},
        {item(ItemKind::text, std::nullopt), "Text"},
        {item(ItemKind::other, ""), "Text"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(itemTexts::cardTitle(c.item), QString::fromUtf8(c.title));

    const HistoryItem text = item(ItemKind::text, "x");
    EXPECT_EQ(itemTexts::cardMeta(text, QStringLiteral("Firefox"), kNow), "Firefox · 5m");
    EXPECT_EQ(itemTexts::cardMeta(text, std::nullopt, kNow), "5m");
}

TEST_F(ItemTextsTest, FileItemsShowTheirNamesAndHowManyFiles) {
    const auto files = [](std::optional<QString> preview, std::optional<int64_t> count) {
        HistoryItem i = item(ItemKind::file, std::move(preview));
        i.primaryType = QStringLiteral("public.file-url");
        i.totalBytes = 162;
        i.fileCount = count;
        return i;
    };
    const struct {
        const char* name;
        HistoryItem item;
        const char* title;
        const char* detail;
        const char* caption;
        const char* extension;
    } cases[] = {
        {"several files", files("Annual Report 2024.pdf and 2 more", 3),
         "Annual Report 2024.pdf and 2 more", "3 files · 5 minutes ago",
         "Annual Report 2024.pdf and 2 more", ""},
        {"one file", files("Annual Report 2024.pdf", 1), "Annual Report 2024.pdf",
         "1 file · 5 minutes ago", "Annual Report 2024.pdf", "pdf"},
        // A name taken from another scheme's URI holds slashes that are no path's.
        {"a web address", files("https://example.com/", 1), "https://example.com/",
         "1 file · 5 minutes ago", "https://example.com/", ""},
        // Not named yet (stored before files were counted): as before.
        {"not counted", files("/home/ann/a.pdf", std::nullopt), "/home/ann/a.pdf",
         "162 bytes · 5 minutes ago", "a.pdf", "pdf"},
        {"a list that named no file", files(std::nullopt, 0), "public.file-url",
         "162 bytes · 5 minutes ago", "File", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(itemTexts::rowTitle(c.item), QString::fromUtf8(c.title));
        EXPECT_EQ(itemTexts::rowDetail(c.item, kNow), QString::fromUtf8(c.detail));
        EXPECT_EQ(itemTexts::cardTitle(c.item), QString::fromUtf8(c.caption));
        EXPECT_EQ(GridCard::style(c.item).extension, QString::fromUtf8(c.extension));
    }
    EXPECT_EQ(itemTexts::fileCount(10'000), "10000 files");
}

TEST_F(ItemTextsTest, KindSymbols) {
    EXPECT_EQ(itemTexts::kindSymbol(ItemKind::text), "text");
    EXPECT_EQ(itemTexts::kindSymbol(ItemKind::image), "photo");
    EXPECT_EQ(itemTexts::kindSymbol(ItemKind::file), "document");
    EXPECT_EQ(itemTexts::kindSymbol(ItemKind::other), "dashed-square");
}

TEST_F(ItemTextsTest, ByteCountsUseDecimalUnits) {
    const std::pair<qint64, const char*> cases[] = {
        {0, "0 bytes"},   {1, "1 byte"},         {999, "999 bytes"},    {1000, "1.0 kB"},
        {1500, "1.5 kB"}, {2'100'000, "2.1 MB"}, {1'048'576, "1.0 MB"}, {3'500'000'000, "3.5 GB"},
    };
    for (const auto& [bytes, expected] : cases)
        EXPECT_EQ(byteCount::format(bytes), expected) << bytes;
}

TEST_F(ItemTextsTest, RelativeAgesInTheLargestWholeUnit) {
    const struct {
        qint64 secondsAgo;
        const char* expected;
    } cases[] = {
        {0, "0 seconds ago"},      {1, "1 second ago"},       {59, "59 seconds ago"},
        {60, "1 minute ago"},      {300, "5 minutes ago"},    {3599, "59 minutes ago"},
        {3600, "1 hour ago"},      {86399, "23 hours ago"},   {86400, "1 day ago"},
        {6 * 86400, "6 days ago"}, {7 * 86400, "1 week ago"}, {27 * 86400, "3 weeks ago"},
        {-300, "in 5 minutes"},    {-1, "in 1 second"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(relativeAge::fullWords(kNow.addSecs(-c.secondsAgo), kNow), c.expected)
            << c.secondsAgo;
}

TEST_F(ItemTextsTest, MonthsAndYearsCountOnTheCalendar) {
    const QTime noon(12, 0);
    const struct {
        QDateTime then;
        QDateTime now;
        const char* expected;
    } cases[] = {
        {{QDate(2026, 1, 15), noon}, {QDate(2026, 2, 15), noon}, "1 month ago"},
        {{QDate(2026, 1, 15), noon}, {QDate(2026, 2, 15), QTime(11, 59)}, "4 weeks ago"},
        {{QDate(2026, 1, 31), noon}, {QDate(2026, 3, 1), noon}, "1 month ago"},
        {{QDate(2025, 1, 15), noon}, {QDate(2026, 1, 15), noon}, "1 year ago"},
        {{QDate(2024, 3, 1), noon}, {QDate(2026, 2, 28), noon}, "1 year ago"},
        {{QDate(2023, 3, 1), noon}, {QDate(2026, 3, 1), noon}, "3 years ago"},
        {{QDate(2026, 4, 1), noon}, {QDate(2026, 1, 1), noon}, "in 3 months"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(relativeAge::fullWords(c.then, c.now), c.expected)
            << c.then.toString(Qt::ISODate).toStdString();
}

} // namespace
} // namespace varnet
