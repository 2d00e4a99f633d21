#include "platform/linux/remote_desktop_portal.h"

#include "support/portal_fixture.h"
#include "support/wait_until.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace varnet {
namespace {

using namespace std::chrono_literals;

// The paste keystroke through the real portal front end and a back end that answers the
// desktop's dialog as told; the restore token goes to a file of the test's own.
class RemoteDesktopPortalTest : public ::testing::Test {
protected:
    void SetUp() override {
        QString error;
        ASSERT_TRUE(portal.startBus(&error)) << error.toStdString();
    }
    void TearDown() override {
        portals.clear();
        for (const QString& name : m_connections)
            QDBusConnection::disconnectFromBus(name);
    }
    void startPortal(const QStringList& backendArguments = {}) {
        QString error;
        ASSERT_TRUE(portal.startPortal(REMOTE_DESKTOP_BACKEND, backendArguments,
                                       {"org.freedesktop.impl.portal.RemoteDesktop"}, &error))
            << error.toStdString();
    }
    // A portal client on a connection of its own, as a fresh launch of the application has.
    RemoteDesktopPortal& makePortal(RemoteDesktopPortal::Timeouts timeouts = {}) {
        const QString name = QStringLiteral("client%1").arg(m_connections.size());
        m_connections << name;
        portals.push_back(std::make_unique<RemoteDesktopPortal>(
            QDBusConnection::connectToBus(portal.busAddress(), name), tokenFile(), timeouts));
        return *portals.back();
    }
    QString tokenFile() const { return m_state.filePath("org.varnet.Varnet/remote-desktop-token"); }
    int backendSaid(const QString& line) { return portal.backendOutput().count(line + "\n"); }
    bool waitForGranted(RemoteDesktopPortal& client, bool granted) {
        return test::waitUntil([&] { return client.isGranted() == granted && !client.isAsking(); },
                               20000);
    }

    test::PortalFixture portal;
    std::vector<std::unique_ptr<RemoteDesktopPortal>> portals;

private:
    QTemporaryDir m_state;
    QStringList m_connections;
};

TEST_F(RemoteDesktopPortalTest, AGrantedKeyboardTypesTheChordAsKeysymsInOrder) {
    startPortal();
    RemoteDesktopPortal& client = makePortal();
    QSignalSpy changes(&client, &RemoteDesktopPortal::grantedChanged);
    EXPECT_FALSE(client.post(PasteChord::controlV)) << "nothing granted yet";
    client.requestAccess();
    EXPECT_TRUE(client.isAsking());
    EXPECT_FALSE(client.isGranted());
    ASSERT_TRUE(waitForGranted(client, true)) << portal.backendOutput().toStdString();
    EXPECT_EQ(changes.count(), 1);
    // The keyboard alone, asked for once.
    EXPECT_EQ(backendSaid("dialog"), 1);
    EXPECT_TRUE(portal.backendOutput().contains("select-devices types=1 "))
        << portal.backendOutput().toStdString();

    // Ctrl+V, then Ctrl+Shift+V for a terminal, then Shift+Insert for xterm, as keysyms pressed
    // and released in order.
    ASSERT_TRUE(client.post(PasteChord::controlV));
    ASSERT_TRUE(client.post(PasteChord::controlShiftV));
    ASSERT_TRUE(client.post(PasteChord::shiftInsert));
    const QString expected = "keysym 0xffe3 1\nkeysym 0x76 1\nkeysym 0x76 0\nkeysym 0xffe3 0\n"
                             "keysym 0xffe3 1\nkeysym 0xffe1 1\nkeysym 0x76 1\nkeysym 0x76 0\n"
                             "keysym 0xffe1 0\nkeysym 0xffe3 0\n"
                             "keysym 0xffe1 1\nkeysym 0xff63 1\nkeysym 0xff63 0\nkeysym 0xffe1 0\n";
    EXPECT_TRUE(portal.waitForBackend(expected)) << portal.backendOutput().toStdString();
    // Asking again while granted asks nothing.
    client.requestAccess();
    EXPECT_FALSE(client.isAsking());
    EXPECT_EQ(backendSaid("create-session"), 1);
}

TEST_F(RemoteDesktopPortalTest, RefusedOrMissingLeavesNothingGrantedAndAsksAgainWhenTold) {
    {
        SCOPED_TRACE("no portal on the bus");
        RemoteDesktopPortal& client = makePortal();
        client.requestAccess();
        ASSERT_TRUE(waitForGranted(client, false));
        EXPECT_FALSE(client.post(PasteChord::controlV));
    }
    SCOPED_TRACE("the user says no");
    startPortal({"--answer", "refuse"});
    RemoteDesktopPortal& client = makePortal();
    QSignalSpy changes(&client, &RemoteDesktopPortal::grantedChanged);
    client.requestAccess();
    ASSERT_TRUE(portal.waitForBackend("dialog"));
    ASSERT_TRUE(waitForGranted(client, false));
    EXPECT_FALSE(client.post(PasteChord::controlV));
    EXPECT_TRUE(portal.waitForBackend("session-closed")) << portal.backendOutput().toStdString();
    EXPECT_FALSE(client.hasRestoreToken());
    EXPECT_EQ(changes.count(), 0);
    // Asking again (the onboarding's button) shows the dialog again.
    client.requestAccess();
    EXPECT_TRUE(test::waitUntil([&] { return backendSaid("dialog") == 2; }, 20000));
    ASSERT_TRUE(waitForGranted(client, false));
    EXPECT_FALSE(portal.backendOutput().contains("keysym"));
}

TEST_F(RemoteDesktopPortalTest, AnAnswerAfterTheTimeOutGrantsNothingAndTheNextAskingWorks) {
    startPortal({"--delay-ms", "3000"});
    RemoteDesktopPortal& client = makePortal({10s, 1s});
    QSignalSpy changes(&client, &RemoteDesktopPortal::grantedChanged);
    client.requestAccess();
    ASSERT_TRUE(portal.waitForBackend("dialog"));
    ASSERT_TRUE(waitForGranted(client, false));
    EXPECT_TRUE(portal.waitForBackend("session-closed")) << portal.backendOutput().toStdString();
    // The desktop's yes comes two seconds later and finds nothing to grant.
    test::waitUntil([] { return false; }, 3000);
    EXPECT_FALSE(client.isGranted());
    EXPECT_FALSE(client.post(PasteChord::controlV));
    EXPECT_EQ(changes.count(), 0);
    EXPECT_FALSE(client.hasRestoreToken());
}

TEST_F(RemoteDesktopPortalTest, ThePortalGoingAwayTakesTheGrantWithIt) {
    startPortal();
    RemoteDesktopPortal& client = makePortal();
    QSignalSpy changes(&client, &RemoteDesktopPortal::grantedChanged);
    client.requestAccess();
    ASSERT_TRUE(waitForGranted(client, true)) << portal.backendOutput().toStdString();

    // The desktop's session restarting ends its portal, and our session with it, unannounced.
    portal.stopPortal();
    ASSERT_TRUE(waitForGranted(client, false));
    EXPECT_EQ(changes.count(), 2);
    EXPECT_FALSE(client.post(PasteChord::controlV));

    // Back again: nothing was kept to restore, so nothing is asked until the user says so.
    startPortal();
    test::waitUntil([] { return false; }, 1000);
    EXPECT_EQ(backendSaid("create-session"), 0);
    client.requestAccess();
    ASSERT_TRUE(waitForGranted(client, true)) << portal.backendOutput().toStdString();
    EXPECT_TRUE(client.post(PasteChord::controlV));
    EXPECT_TRUE(portal.waitForBackend("keysym 0x76 1"));
}

} // namespace
} // namespace varnet
