#include "desktop/capture_desktop_test.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>
#include <QSettings>

namespace varnet {
namespace {

// The real binary and its commands on a session bus of the test's own, copies made by a peer
// that logs every request it gets for its clipboard.
class PauseTest : public test::CaptureDesktopTest {
protected:
    void SetUp() override {
        CaptureDesktopTest::SetUp();
        QProcess* bus = startClient("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
        ASSERT_TRUE(bus->waitForReadyRead(10000)) << "no session bus";
        m_busAddress = QString::fromUtf8(bus->readLine().trimmed());
        ASSERT_FALSE(m_busAddress.isEmpty());
        m_onBus.insert("DBUS_SESSION_BUS_ADDRESS", m_busAddress);
    }

    void start() { launch(m_onBus); }

    // `varnet pause` and the like; the exit status.
    int command(const QString& verb) {
        QProcess process;
        QProcessEnvironment env = environment();
        env.insert("DBUS_SESSION_BUS_ADDRESS", m_busAddress);
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(VARNET_BINARY), {verb});
        if (!process.waitForFinished(20000))
            return -1;
        const QByteArray complaint = process.readAllStandardError();
        EXPECT_TRUE(complaint.isEmpty()) << verb.toStdString() << ": " << complaint.toStdString();
        return process.exitCode();
    }

    // The Paused property as the bus shows it; nothing when it cannot be read.
    std::optional<bool> pausedOnTheBus() {
        const QDBusMessage reply =
            callProperties("Get", {QStringLiteral("org.varnet.Varnet"), QStringLiteral("Paused")});
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
            ADD_FAILURE() << "Paused unreadable: " << reply.errorName().toStdString() << " "
                          << reply.errorMessage().toStdString();
            return std::nullopt;
        }
        return qvariant_cast<QDBusVariant>(reply.arguments()[0]).variant().toBool();
    }
    // A call on the application's properties over a connection of its own to the test's bus.
    QDBusMessage callProperties(const QString& method, const QVariantList& arguments) {
        // A name never used before in this process: a closed connection's name may linger.
        static int connections = 0;
        const QString name = QStringLiteral("pause-test-%1").arg(++connections);
        QDBusMessage reply;
        {
            QDBusConnection bus = QDBusConnection::connectToBus(m_busAddress, name);
            QDBusMessage call =
                QDBusMessage::createMethodCall("org.varnet.Varnet", "/org/varnet/Varnet",
                                               "org.freedesktop.DBus.Properties", method);
            call.setArguments(arguments);
            reply = bus.call(call, QDBus::Block, 5000);
        }
        QDBusConnection::disconnectFromBus(name);
        return reply;
    }

    QString m_busAddress;

    bool storedPaused() {
        return QSettings(QDir(configHome()).filePath("org.varnet.Varnet/settings.ini"),
                         QSettings::IniFormat)
            .value("recordingPaused")
            .toBool();
    }

    // Copies with the logging peer; its process, to read what it was asked.
    QProcess* copyWatched(const QString& text) {
        return copyWithPeer(
            {"--log-requests", "text/plain;charset=utf-8=" + text, "UTF8_STRING=" + text});
    }

    // Everything the peer printed, once another copy has taken its clipboard.
    static QByteArray peerLog(QProcess* peer) {
        if (peer->state() != QProcess::NotRunning)
            EXPECT_TRUE(peer->waitForFinished(10000)) << "the peer kept the clipboard";
        return peer->readAllStandardOutput();
    }

    QStringList previews() {
        QStringList texts;
        for (const HistoryItem& item : items())
            texts << item.previewText.value_or(QString());
        return texts;
    }

private:
    QProcessEnvironment m_onBus;
};

TEST_F(PauseTest, CopiesWhilePausedAreNeitherRequestedNorStoredAndResumingRecordsTheNext) {
    start();
    copyText("before the pause");
    waitForNewest("before the pause");
    EXPECT_EQ(pausedOnTheBus(), false);

    ASSERT_EQ(command("pause"), 0);
    ASSERT_TRUE(waitForLog("recording paused")) << dump().toStdString();
    EXPECT_EQ(pausedOnTheBus(), true);
    EXPECT_TRUE(storedPaused());
    QProcess* secret = copyWatched("copied while paused");

    ASSERT_EQ(command("resume"), 0);
    ASSERT_TRUE(waitForLog("recording resumed")) << dump().toStdString();
    EXPECT_EQ(pausedOnTheBus(), false);
    EXPECT_FALSE(storedPaused());
    // The copy made while paused stays unread after resuming; the next one is recorded.
    copyText("after the resume");
    waitForNewest("after the resume");

    const QByteArray asked = peerLog(secret);
    EXPECT_FALSE(asked.contains("request")) << asked.toStdString();
    EXPECT_EQ(previews(), (QStringList{"after the resume", "before the pause"}));
}

TEST_F(PauseTest, ThePauseOutlivesARestartAndIsSetWithoutARunningApplication) {
    // Nothing runs: the command leaves the setting for the next start.
    ASSERT_EQ(command("pause"), 0);
    EXPECT_TRUE(storedPaused());
    start();
    ASSERT_TRUE(waitForLog("recording paused")) << dump().toStdString();
    EXPECT_EQ(pausedOnTheBus(), true);
    QProcess* secret = copyWatched("copied while paused");
    // The property set over the bus resumes as the command does.
    EXPECT_EQ(callProperties("Set", {QStringLiteral("org.varnet.Varnet"), QStringLiteral("Paused"),
                                     QVariant::fromValue(QDBusVariant(false))})
                  .type(),
              QDBusMessage::ReplyMessage);
    ASSERT_TRUE(waitForLog("recording resumed")) << dump().toStdString();
    copyText("recorded again");
    waitForNewest("recorded again");
    EXPECT_FALSE(peerLog(secret).contains("request"));
    EXPECT_EQ(previews(), QStringList{"recorded again"}) << previews().join(" | ").toStdString();

    // Paused again while running, it starts paused after a restart.
    ASSERT_EQ(command("pause"), 0);
    EXPECT_TRUE(waitUntil([&] { return storedPaused(); }));
    EXPECT_EQ(terminateApp(), 0);
    const int pausedBefore = logLines().filter("recording paused").size();
    const int onTheBusBefore = logLines().filter("session bus name org.varnet.Varnet taken").size();
    start();
    // The log holds the first run's lines too: this run's own say it is paused and reachable.
    ASSERT_TRUE(waitUntil([&] {
        return logLines().filter("recording paused").size() > pausedBefore &&
               logLines().filter("session bus name org.varnet.Varnet taken").size() >
                   onTheBusBefore;
    })) << dump().toStdString();
    QProcess* second = copyWatched("copied after the restart");
    ASSERT_EQ(command("resume"), 0);
    copyText("the last copy");
    waitForNewest("the last copy");
    EXPECT_FALSE(peerLog(second).contains("request"));
    EXPECT_EQ(previews(), (QStringList{"the last copy", "recorded again"}));

    // Without a running application, resume too goes to the settings.
    EXPECT_EQ(terminateApp(), 0);
    ASSERT_EQ(command("pause"), 0);
    EXPECT_TRUE(storedPaused());
    ASSERT_EQ(command("resume"), 0);
    EXPECT_FALSE(storedPaused());
}

} // namespace
} // namespace varnet
