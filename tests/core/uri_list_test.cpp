#include "core/grapheme_text.h"
#include "core/uri_list.h"

#include <gtest/gtest.h>

namespace varnet {
namespace {

TEST(UriList, FileNamesFromWhatOwnersReallyOffer) {
    const struct {
        const char* name;
        QByteArray list;
        QStringList names;
    } cases[] = {
        {"file manager list with CRLF line ends",
         "file:///home/ann/Documents/Annual%20Report%202024.pdf\r\n"
         "file:///home/ann/Documents/notes.txt\r\n",
         {"Annual Report 2024.pdf", "notes.txt"}},
        {"comments and blank lines are no entries",
         "# copied by a file manager\n\nfile:///tmp/a.txt\n  \n#file:///tmp/b.txt\n",
         {"a.txt"}},
        {"a last line without a line end",
         "file:///tmp/a.txt\nfile:///tmp/b.txt",
         {"a.txt", "b.txt"}},
        {"percent-encoded UTF-8", "file:///tmp/caf%C3%A9%20cr%C3%A8me.txt", {"café crème.txt"}},
        {"a Latin-1 name keeps its readable part",
         "file:///tmp/caf%E9.txt",
         {QStringLiteral("caf\uFFFD.txt")}},
        {"raw UTF-8 and a raw space", "file:///tmp/My File \xc3\xa9.txt", {"My File é.txt"}},
        {"a line feed or an escape in a name does not break the line",
         "file:///tmp/a%0Ab%1B%5B31m.txt",
         {QStringLiteral("a\uFFFDb\uFFFD[31m.txt")}},
        {"a host names no file", "file://nas.local/share/Plans/site.dwg", {"site.dwg"}},
        {"a folder", "file:///home/ann/Photos/", {"Photos"}},
        {"the root", "file:///", {"/"}},
        {"a bare path", "/home/ann/plain.txt", {"plain.txt"}},
        {"another scheme's last segment, without query and fragment",
         "https://example.com/docs/Guide%20One.html?page=2#intro\nsmb://server/share/doc.odt",
         {"Guide One.html", "doc.odt"}},
        {"an address without a path is shown whole",
         "https://example.com/",
         {"https://example.com/"}},
        {"an opaque URI is shown whole", "mailto:ann@example.com", {"mailto:ann@example.com"}},
        {"a password is never shown",
         "https://ann:secret@example.com/",
         {"https://ann@example.com/"}},
        {"nothing", "", {}},
        {"only comments", "# nothing\r\n#\r\n", {}},
        // PCManFM ends its list with a NUL instead of a line end.
        {"a list ended by a NUL",
         QByteArray("file:///tmp/files/Annual%20Report%202024.pdf\0", 45),
         {"Annual Report 2024.pdf"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(uriList::fileNames(c.list), c.names) << c.name;
}

TEST(UriList, SummaryNamesTheFirstFileAndCountsTheRest) {
    EXPECT_EQ(uriList::summary({}), QString());
    EXPECT_EQ(uriList::summary({"Annual Report 2024.pdf"}), "Annual Report 2024.pdf");
    EXPECT_EQ(uriList::summary({"Annual Report 2024.pdf", "a.txt", "b.txt"}),
              "Annual Report 2024.pdf and 2 more");
    EXPECT_EQ(uriList::summary({"a.txt", "b.txt"}), "a.txt and 1 more");

    // A long first name is cut so that the count still shows, within the preview's 200.
    const QString longName = QString(250, u'x') + QStringLiteral(".pdf");
    const QString several = uriList::summary({longName, "b.txt", "c.txt"});
    EXPECT_EQ(graphemeText::length(several), uriList::kSummaryLength);
    EXPECT_TRUE(several.endsWith(QStringLiteral("x\u2026 and 2 more"))) << several.toStdString();
    const QString one = uriList::summary({longName});
    EXPECT_EQ(graphemeText::length(one), uriList::kSummaryLength);
    EXPECT_TRUE(one.endsWith(u'\u2026'));
}

TEST(UriList, TenThousandFiles) {
    QByteArray list;
    for (int i = 0; i < 10'000; ++i)
        list += "file:///data/scan%20" + QByteArray::number(i).rightJustified(5, '0') + ".tif\r\n";
    const QStringList names = uriList::fileNames(list);
    ASSERT_EQ(names.size(), 10'000);
    EXPECT_EQ(names.front(), "scan 00000.tif");
    EXPECT_EQ(names.back(), "scan 09999.tif");
    EXPECT_EQ(uriList::summary(names), "scan 00000.tif and 9999 more");
}

} // namespace
} // namespace varnet
