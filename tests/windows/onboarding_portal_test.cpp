#include "paste/paste_service.h"
#include "platform/headless/headless_desktop.h"
#include "platform/linux/remote_desktop_portal.h"
#include "platform/wayland/wayland_input_trust.h"
#include "support/portal_fixture.h"
#include "ui/windows/permission_onboarding_controller.h"
#include "ui/windows/permission_onboarding_view.h"

#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace varnet {
namespace {

// The onboarding of a Plasma or GNOME session: its button asks the desktop portal for a
// RemoteDesktop keyboard, and the window and the paste service follow the desktop's answer,
// which the test's back end gives when told, as a user answering the dialog would.
class OnboardingPortalTest : public ::testing::Test {
protected:
    void SetUp() override {
        QString error;
        ASSERT_TRUE(portal.startBus(&error)) << error.toStdString();
        ASSERT_TRUE(portal.startPortal(REMOTE_DESKTOP_BACKEND, {"--answer", "wait"},
                                       {"org.freedesktop.impl.portal.RemoteDesktop"}, &error))
            << error.toStdString();
        remoteDesktop = std::make_unique<RemoteDesktopPortal>(
            QDBusConnection::connectToBus(portal.busAddress(), "onboarding"),
            state.filePath("token"), RemoteDesktopPortal::Timeouts{});
        trust = std::make_unique<WaylandInputTrust>(nullptr, remoteDesktop.get());
        pasteService = std::make_unique<PasteService>(
            PasteService::Environment::live(workspace, *remoteDesktop, *trust));
        // As the shell wires it.
        trust->onChanged = [this] { pasteService->refreshTrust(); };
        onboarding = std::make_unique<PermissionOnboardingController>(*pasteService, *trust, true);
    }
    void TearDown() override {
        onboarding.reset();
        pasteService.reset();
        trust.reset();
        remoteDesktop.reset();
        QDBusConnection::disconnectFromBus("onboarding");
    }
    // The request view is up; its button asks the desktop, whose dialog is then open.
    PermissionOnboardingView* askFromTheWindow(int dialogs) {
        onboarding->show();
        PermissionOnboardingView* window = onboarding->window();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window, 10000));
        EXPECT_FALSE(window->isGranted());
        window->openSettingsButton()->click();
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return portal.backendOutput().count("dialog\n") == dialogs; }, 20000))
            << portal.backendOutput().toStdString();
        EXPECT_TRUE(trust->isAnswerPending());
        return window;
    }

    test::PortalFixture portal;
    QTemporaryDir state;
    HeadlessWorkspace workspace;
    std::unique_ptr<RemoteDesktopPortal> remoteDesktop;
    std::unique_ptr<WaylandInputTrust> trust;
    std::unique_ptr<PasteService> pasteService;
    std::unique_ptr<PermissionOnboardingController> onboarding;
};

TEST_F(OnboardingPortalTest, TheButtonAsksTheDesktopAndTheWindowFollowsItsAnswer) {
    PermissionOnboardingView* window = askFromTheWindow(1);
    EXPECT_TRUE(portal.backendOutput().contains("select-devices types=1 "))
        << "the keyboard alone: " << portal.backendOutput().toStdString();
    // A second press while the dialog is open asks nothing more.
    window->openSettingsButton()->click();
    QTest::qWait(500);
    EXPECT_EQ(portal.backendOutput().count("create-session"), 1);

    // No.
    portal.tellBackend("answer refuse");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !trust->isAnswerPending(); }, 20000));
    QTest::qWait(1500);
    EXPECT_FALSE(window->isGranted());
    EXPECT_FALSE(pasteService->isTrusted());
    EXPECT_TRUE(window->openSettingsButton()->isVisible());

    // Asked again, yes: the window flips within its watch and the paste service at once.
    window = askFromTheWindow(2);
    portal.tellBackend("answer grant");
    ASSERT_TRUE(QTest::qWaitFor([&] { return pasteService->isTrusted(); }, 20000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->isGranted(); }, 5000));
    EXPECT_EQ(window->titleText(), QStringLiteral("Varnet can paste for you"));
    EXPECT_TRUE(window->doneButton()->isVisible());
}

} // namespace
} // namespace varnet
