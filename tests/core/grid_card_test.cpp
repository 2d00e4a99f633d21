/*
 * Tests GridCard's pure helpers for history items. style picks a card kind from the item's kind,
 * then from its trimmed preview text and source id. hexColor parses # colours, isLink accepts web
 * addresses, and fileName takes a display name from a file preview. shortAge formats an age
 * relative to a given now, and Style::name gives each kind's view name. The item helper builds an
 * item with a plain-text primary type, with only the kind, preview and source varying.
 */
#include "core/grid_card.h"

#include <gtest/gtest.h>

namespace varnet {
namespace {

using Kind = GridCard::Style::Kind;

HistoryItem item(ItemKind kind, std::optional<QString> preview,
                 std::optional<QString> source = std::nullopt) {
    HistoryItem i;
    i.kind = kind;
    i.previewText = std::move(preview);
    i.sourceBundleID = std::move(source);
    i.primaryType = QStringLiteral("public.utf8-plain-text");
    return i;
}

TEST(GridCard, StyleFollowsKindThenColourLinkCodeAndText) {
    // Image and file kinds keep their kind whatever the preview says, while text and other kinds
    // become a colour when the trimmed preview is a hex colour. For example, "#0a0" doubles each
    // digit to 00aa00, giving green 170/255. Code needs more than one word and a terminal or
    // editor source; otherwise it is text. A file's extension is the last suffix of its first
    // non-empty line, so "archive.tar.gz" gives "gz" and a name with no dot gives an empty
    // extension.
    const struct {
        HistoryItem item;
        GridCard::Style expected;
    } cases[] = {
        {item(ItemKind::text, " #0a0 "), {Kind::color, {0, 170.0 / 255, 0}, {}}},
        {item(ItemKind::text, "#00ff00"), {Kind::color, {0, 1, 0}, {}}},
        {item(ItemKind::other, "\n#FFF\n"), {Kind::color, {1, 1, 1}, {}}},
        {item(ItemKind::text, "#12345"), {Kind::text, {}, {}}},
        {item(ItemKind::text, "#ggg"), {Kind::text, {}, {}}},
        {item(ItemKind::text, "https://example.com/a"), {Kind::link, {}, {}}},
        {item(ItemKind::text, "  example.org  "), {Kind::link, {}, {}}},
        // Code: more than one word, from a terminal or a code editor.
        {item(ItemKind::text, "git status", "org.gnome.Terminal"), {Kind::code, {}, {}}},
        {item(ItemKind::text, "let x = 1;", "code"), {Kind::code, {}, {}}},
        {item(ItemKind::text, "let x = 1;", "com.microsoft.VSCode"), {Kind::code, {}, {}}},
        {item(ItemKind::text, " status\n", "org.gnome.Terminal"), {Kind::text, {}, {}}},
        {item(ItemKind::text, "git status", "org.mozilla.firefox"), {Kind::text, {}, {}}},
        {item(ItemKind::text, "git status"), {Kind::text, {}, {}}},
        // A colour or a link from a terminal is still a colour or a link.
        {item(ItemKind::text, "#abc", "xterm"),
         {Kind::color, {170.0 / 255, 187.0 / 255, 204.0 / 255}, {}}},
        {item(ItemKind::text, std::nullopt), {Kind::text, {}, {}}},
        {item(ItemKind::image, "#fff"), {Kind::image, {}, {}}},
        {item(ItemKind::file, "\n/Users/x/Report.pdf\nthird"), {Kind::file, {}, "pdf"}},
        {item(ItemKind::file, "notes"), {Kind::file, {}, ""}},
        {item(ItemKind::file, "/tmp/archive.tar.gz"), {Kind::file, {}, "gz"}},
        {item(ItemKind::file, std::nullopt), {Kind::file, {}, ""}},
    };
    // Colours are compared with a tolerance because they are fractions of 255.
    for (const auto& c : cases) {
        const GridCard::Style style = GridCard::style(c.item);
        EXPECT_EQ(style.kind, c.expected.kind)
            << c.item.previewText.value_or("<none>").toStdString();
        EXPECT_NEAR(style.color.red, c.expected.color.red, 1e-9);
        EXPECT_NEAR(style.color.green, c.expected.color.green, 1e-9);
        EXPECT_NEAR(style.color.blue, c.expected.color.blue, 1e-9);
        EXPECT_EQ(style.extension, c.expected.extension);
    }
}

TEST(GridCard, HexColoursReadAsTheStandardUnsignedParserReadsThem) {
    using Rgb = GridCard::Rgb;
    // The digits after # are read as one unsigned hexadecimal number, so "+abcde" reads as
    // 0x0abcde and gives red 0x0a. "-00000" reads as zero, while "-00001" and "+-0000" are
    // rejected. The three-digit form is doubled before parsing, so a sign in it is doubled too and
    // fails.
    const struct {
        const char* text;
        std::optional<Rgb> expected;
    } cases[] = {
        {"#ff8000", Rgb{1, 128.0 / 255, 0}},
        {"#f80", Rgb{1, 136.0 / 255, 0}},
        {"#AbCdEf", Rgb{0xab / 255.0, 0xcd / 255.0, 0xef / 255.0}},
        // A leading sign is part of the number: "+" is allowed, "-" only for zero.
        {"#+abcde", Rgb{0x0a / 255.0, 0xbc / 255.0, 0xde / 255.0}},
        {"#-00000", Rgb{0, 0, 0}},
        {"#-00001", std::nullopt},
        {"#+-0000", std::nullopt},
        {"#+ab", std::nullopt}, // doubled to "++aabb"
        {"#", std::nullopt},
        {"ff8000", std::nullopt},
        {"#ff80001", std::nullopt},
        {"#ff 800", std::nullopt},
        {"#ｆｆ8000", std::nullopt}, // full-width digits are not hexadecimal
        {" #ff8000", std::nullopt},  // the caller trims
    };
    for (const auto& c : cases) {
        const auto rgb = GridCard::hexColor(QString::fromUtf8(c.text));
        // ASSERT stops the case before the optional is dereferenced below.
        ASSERT_EQ(rgb.has_value(), c.expected.has_value()) << c.text;
        if (!rgb)
            continue;
        EXPECT_NEAR(rgb->red, c.expected->red, 1e-9) << c.text;
        EXPECT_NEAR(rgb->green, c.expected->green, 1e-9) << c.text;
        EXPECT_NEAR(rgb->blue, c.expected->blue, 1e-9) << c.text;
    }
}

TEST(GridCard, LinksAreWebAddressesWithAHostOrBareDomains) {
    // A link is an http or https address with a non-empty host, compared without regard to case,
    // or a bare dotted name. A one-letter last label such as example.c, a single bare name, an
    // all-numeric bare address, other schemes, and any space or tab are all rejected.
    const struct {
        const char* text;
        bool expected;
    } cases[] = {
        {"https://example.com", true},
        {"HTTP://localhost:8080/x?y=1", true},
        {"http://192.168.0.1", true},
        {"example.com", true},
        {"sub.example.co.uk", true},
        {"my-site.io/path/to?q=1#top", true},
        {"example.com/", true},
        {"localhost", false},
        {"example.c", false},
        {"1.2.3.4", false},
        {"mailto:someone@example.com", false},
        {"ftp://example.com", false},
        {"https://", false},
        {"https://exa mple.com", false},
        {"example.com/ path", false},
        {"example.com\tx", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GridCard::isLink(QString::fromUtf8(c.text)), c.expected) << c.text;
}

TEST(GridCard, FileNamesAreTheLastComponentOfTheFirstLine) {
    // The name is the last path component of the first non-blank line, with a trailing slash
    // dropped except for the root "/". CR LF, U+2028 and U+2029 all count as line breaks, and
    // spaces inside the name are kept. An empty or absent preview, or one with only blank lines,
    // gives "File".
    const struct {
        std::optional<QString> preview;
        const char* expected;
    } cases[] = {
        {"\n/Users/x/Report.pdf\nthird", "Report.pdf"},
        {"notes", "notes"},
        {"/home/ann/Pictures/\n/home/ann/b.png", "Pictures"},
        {"/", "/"},
        {"\r\n\u2028/tmp/a b.txt\u2029/tmp/c", "a b.txt"},
        {"\n\r\n", "File"},
        {"", "File"},
        {std::nullopt, "File"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GridCard::fileName(item(ItemKind::file, c.preview)),
                  QString::fromUtf8(c.expected))
            << c.preview.value_or("<none>").toStdString();
}

TEST(GridCard, ShortAgesStepFromSecondsToDays) {
    const QDateTime now = QDateTime::fromString("2026-03-10T12:00:00Z", Qt::ISODate);
    // Ages count whole seconds: under 60 they show in seconds, under 3600 in minutes, and under
    // 86400 in hours. From 86400 to 172799 they show "Yesterday", and from 172800 in whole days,
    // so 40 days gives "40d". A time in the future counts as 0s.
    const struct {
        qint64 secondsAgo;
        const char* expected;
    } cases[] = {
        {0, "0s"},      {59, "59s"},         {60, "1m"},           {3599, "59m"},
        {3600, "1h"},   {86399, "23h"},      {86400, "Yesterday"}, {172799, "Yesterday"},
        {172800, "2d"}, {40 * 86400, "40d"}, {-5, "0s"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GridCard::shortAge(now.addSecs(-c.secondsAgo), now), c.expected) << c.secondsAgo;
    // Parts of a second are cut off, not rounded.
    EXPECT_EQ(GridCard::shortAge(now.addMSecs(-59'999), now), "59s");
    // A time 400 ms in the future also lands on 0s, not on a negative age.
    EXPECT_EQ(GridCard::shortAge(now.addMSecs(400), now), "0s");
}

TEST(GridCard, StyleNamesForTheViews) {
    // Each of the six kinds has its own lower-case name.
    const std::pair<Kind, const char*> names[] = {{Kind::color, "color"}, {Kind::file, "file"},
                                                  {Kind::image, "image"}, {Kind::link, "link"},
                                                  {Kind::code, "code"},   {Kind::text, "text"}};
    for (const auto& [kind, name] : names)
        EXPECT_EQ((GridCard::Style{kind, {}, {}}.name()), name);
}

} // namespace
} // namespace varnet
