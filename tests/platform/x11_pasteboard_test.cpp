#include "core/pasteboard_types.h"
#include "platform/x11/x11_connection.h"
#include "platform/x11/x11_pasteboard.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QTest>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

namespace varnet {
namespace {

namespace t = pasteboardType;

QByteArray xclipOut(const QString& target) {
    QProcess xclip;
    xclip.start("xclip", {"-selection", "clipboard", "-o", "-t", target});
    // Our own event loop answers xclip's request, so it has to keep running meanwhile.
    if (!QTest::qWaitFor([&] { return xclip.state() == QProcess::NotRunning; }, 5000))
        return {};
    return xclip.readAllStandardOutput();
}

void xclipIn(const QByteArray& bytes, const QString& target) {
    QProcess xclip;
    xclip.start("xclip", {"-selection", "clipboard", "-i", "-t", target});
    xclip.write(bytes);
    xclip.closeWriteChannel();
    ASSERT_TRUE(xclip.waitForFinished(10000));
}

class X11PasteboardTest : public ::testing::Test {
protected:
    void SetUp() override {
        pasteboard = std::make_unique<X11Pasteboard>(X11Connection::fromApplication());
        pasteboard->onChange = [this] { ++changes; };
    }
    bool waitForChangeCount(long long count, int timeoutMs = 10000) {
        return QTest::qWaitFor([&] { return pasteboard->changeCount() == count; }, timeoutMs);
    }

    std::unique_ptr<X11Pasteboard> pasteboard;
    int changes = 0;
};

TEST_F(X11PasteboardTest, AnotherOwnersCopyArrivesWholeIncludingAnIncrementalTransfer) {
    xclipIn("plain words", "UTF8_STRING");
    ASSERT_TRUE(waitForChangeCount(1));
    EXPECT_EQ(pasteboard->types(), QStringList{t::string});
    EXPECT_EQ(pasteboard->data(t::string), QByteArray("plain words"));
    EXPECT_FALSE(pasteboard->data(t::png).has_value());

    // Far above what one property carries: the owner sends it in chunks.
    QByteArray large(24 * 1024 * 1024, Qt::Uninitialized);
    QRandomGenerator(7).fillRange(reinterpret_cast<quint32*>(large.data()), large.size() / 4);
    xclipIn(large, "image/png");
    ASSERT_TRUE(waitForChangeCount(2));
    EXPECT_EQ(pasteboard->types(), QStringList{t::png});
    const auto read = pasteboard->data(t::png);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->size(), large.size());
    EXPECT_TRUE(*read == large);
}

TEST_F(X11PasteboardTest, OwnWriteOffersEveryRepresentationAndIsNotReportedBack) {
    const long long count = pasteboard->writeItem(
        {{t::html, "<i>x</i>"}, {t::string, "x"}, {t::fileURL, "file:///tmp/a\r\n"}});
    EXPECT_EQ(count, pasteboard->changeCount());
    EXPECT_EQ(pasteboard->data(t::html), QByteArray("<i>x</i>"));
    QTest::qWait(300);
    EXPECT_EQ(pasteboard->changeCount(), count) << "our own write came back as a change";
    EXPECT_EQ(changes, 0);

    const QByteArray targets = xclipOut("TARGETS");
    for (const char* target : {"text/html", "text/plain;charset=utf-8", "UTF8_STRING",
                               "text/uri-list", "x-special/gnome-copied-files"})
        EXPECT_TRUE(targets.contains(target)) << target << " missing from " << targets.data();
    EXPECT_EQ(xclipOut("text/html"), QByteArray("<i>x</i>"));
    EXPECT_EQ(xclipOut("UTF8_STRING"), QByteArray("x"));
    EXPECT_EQ(xclipOut("x-special/gnome-copied-files"), QByteArray("copy\nfile:///tmp/a"));

    // The next copy by someone else is a change again.
    xclipIn("theirs", "UTF8_STRING");
    ASSERT_TRUE(waitForChangeCount(count + 1));
    EXPECT_EQ(pasteboard->data(t::string), QByteArray("theirs"));
}

TEST_F(X11PasteboardTest, AnOwnerThatNeverAnswersDoesNotHoldUpTheNextCopy) {
    // A client that takes the clipboard and then ignores every request.
    xcb_connection_t* silent = xcb_connect(nullptr, nullptr);
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(silent)).data;
    const xcb_window_t window = xcb_generate_id(silent);
    xcb_create_window(silent, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_intern_atom_reply_t* clipboard =
        xcb_intern_atom_reply(silent, xcb_intern_atom(silent, 0, 9, "CLIPBOARD"), nullptr);
    xcb_set_selection_owner(silent, window, clipboard->atom, XCB_CURRENT_TIME);
    xcb_flush(silent);
    free(clipboard);

    ASSERT_TRUE(waitForChangeCount(1));
    EXPECT_TRUE(pasteboard->types().isEmpty());

    // Still within the silent owner's time-out: the new owner is read at once.
    xclipIn("next copy", "UTF8_STRING");
    ASSERT_TRUE(waitForChangeCount(2, 800));
    EXPECT_EQ(pasteboard->data(t::string), QByteArray("next copy"));
    xcb_disconnect(silent);
}

} // namespace
} // namespace varnet
