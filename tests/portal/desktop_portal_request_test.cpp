#include "platform/linux/desktop_portal_request.h"
#include "support/portal_fixture.h"
#include "support/wait_until.h"

#include <QDBusObjectPath>
#include <gtest/gtest.h>
#include <optional>

namespace varnet {
namespace {

using namespace std::chrono_literals;
using Answer = DesktopPortalRequest::Answer;
const QString kRemoteDesktop = QStringLiteral("org.freedesktop.portal.RemoteDesktop");

class DesktopPortalRequestTest : public ::testing::Test {
protected:
    void SetUp() override {
        QString error;
        ASSERT_TRUE(portal.startBus(&error)) << error.toStdString();
    }
    void startPortal(const QStringList& backendArguments = {}) {
        QString error;
        ASSERT_TRUE(portal.startPortal(REMOTE_DESKTOP_BACKEND, backendArguments,
                                       {"org.freedesktop.impl.portal.RemoteDesktop"}, &error))
            << error.toStdString();
    }
    QDBusConnection bus() {
        return QDBusConnection::connectToBus(portal.busAddress(), portal.busAddress());
    }
    void TearDown() override { QDBusConnection::disconnectFromBus(portal.busAddress()); }
    // Calls and waits for the answer.
    Answer call(const QString& method, const QVariantList& arguments, QVariantMap options = {},
                std::chrono::milliseconds timeout = 20s) {
        std::optional<Answer> answer;
        QObject context;
        DesktopPortalRequest::call(
            bus(), kRemoteDesktop, method, arguments, options, &context,
            [&](const Answer& a) { answer = a; }, timeout);
        EXPECT_TRUE(test::waitUntil([&] { return answer.has_value(); }, 30000));
        return answer.value_or(Answer{});
    }
    // A session the portal granted the keyboard in, ready for Start.
    QString selectedSession() {
        const QString token = DesktopPortalRequest::newToken();
        const Answer created = call("CreateSession", {}, {{"session_handle_token", token}});
        EXPECT_TRUE(created.succeeded()) << created.error.toStdString();
        const QString session = created.results.value("session_handle").toString();
        EXPECT_EQ(session, DesktopPortalRequest::objectPath(bus(), "session", token));
        const Answer selected =
            call("SelectDevices", {QVariant::fromValue(QDBusObjectPath(session))}, {{"types", 1u}});
        EXPECT_TRUE(selected.succeeded()) << selected.error.toStdString();
        return session;
    }

    test::PortalFixture portal;
};

TEST_F(DesktopPortalRequestTest, AnswersArriveThroughTheResponseSignalOfTheRequest) {
    startPortal();
    const QString session = selectedSession();
    const Answer started =
        call("Start", {QVariant::fromValue(QDBusObjectPath(session)), QString()});
    EXPECT_TRUE(portal.waitForBackend("dialog"));
    EXPECT_EQ(started.response, DesktopPortalRequest::success);
    EXPECT_EQ(started.results.value("devices").toUInt(), 1u);
}

TEST_F(DesktopPortalRequestTest, RefusalAndMissingPortalAreAnswersNotHangs) {
    {
        // Nothing owns the portal's name: the call itself fails at once.
        const Answer answer = call("CreateSession", {}, {{"session_handle_token", "t1"}});
        EXPECT_EQ(answer.response, DesktopPortalRequest::failed);
        EXPECT_FALSE(answer.error.isEmpty());
    }
    startPortal({"--answer", "refuse"});
    const QString session = selectedSession();
    const Answer refused =
        call("Start", {QVariant::fromValue(QDBusObjectPath(session)), QString()});
    EXPECT_EQ(refused.response, DesktopPortalRequest::cancelled);
}

TEST_F(DesktopPortalRequestTest, AnAnswerThatDoesNotComeInTimeFailsAndClosesTheRequest) {
    startPortal({"--answer", "never"});
    const QString session = selectedSession();
    const Answer late =
        call("Start", {QVariant::fromValue(QDBusObjectPath(session)), QString()}, {}, 1500ms);
    EXPECT_EQ(late.response, DesktopPortalRequest::failed);
    EXPECT_TRUE(late.error.contains("in time")) << late.error.toStdString();
    // The desktop is told to take its dialog down.
    EXPECT_TRUE(portal.waitForBackend("request-closed")) << portal.backendOutput().toStdString();
}

TEST_F(DesktopPortalRequestTest, TheContextGoingAwayDropsTheAnswer) {
    startPortal({"--answer", "grant", "--delay-ms", "500"});
    const QString session = selectedSession();
    bool answered = false;
    {
        QObject context;
        DesktopPortalRequest::call(
            bus(), kRemoteDesktop, "Start", {QVariant::fromValue(QDBusObjectPath(session)), ""}, {},
            &context, [&](const Answer&) { answered = true; }, 20s);
    }
    ASSERT_TRUE(portal.waitForBackend("dialog"));
    test::waitUntil([] { return false; }, 1500);
    EXPECT_FALSE(answered);
}

} // namespace
} // namespace varnet
