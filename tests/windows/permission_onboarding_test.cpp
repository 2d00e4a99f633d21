#include "ui/windows/permission_onboarding_controller.h"

#include "paste/paste_service.h"
#include "platform/headless/headless_desktop.h"
#include "platform/x11/x11_connection.h"
#include "platform/x11/x11_input_trust.h"
#include "support/window_shots.h"
#include "ui/common/shortcut_binding.h"
#include "ui/windows/permission_onboarding_view.h"

#include <QLayout>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace varnet {
namespace {

const QStringList kX11Steps{
    "Turn on the XTEST extension of this X server (Xorg and Xwayland have it unless it is "
    "switched off)",
    "Choose Check Again",
    "Come back here — this screen updates on its own",
};

// In a Wayland session the desktop asks in a dialog of its own, which the button starts.
const QStringList kWaylandSteps{
    "Choose Open System Settings — your desktop asks whether Varnet may use the keyboard",
    "Allow it in the desktop's dialog",
    "Come back here — this screen updates on its own",
};

// The onboarding on this display, whose X server has no XTEST: input is not trusted.
TEST(PermissionOnboarding, AnXServerWithoutXTestGetsTheRequest) {
    X11InputTrust trust(X11Connection::fromApplication());
    ASSERT_FALSE(trust.isTrusted()) << "the test display must run without XTEST";
    HeadlessWorkspace workspace;
    HeadlessSyntheticKeys keys;
    PasteService pasteService(PasteService::Environment::live(workspace, keys, trust));
    PermissionOnboardingController onboarding(pasteService, trust, false);

    onboarding.show();
    PermissionOnboardingView* window = onboarding.window();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window, 10000));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Varnet"));
    EXPECT_EQ(window->width(), 460);
    EXPECT_FALSE(window->isGranted());
    EXPECT_EQ(window->titleText(), QStringLiteral("Let Varnet paste for you"));
    EXPECT_TRUE(window->explanationText().startsWith(
        "When you pick an item and press Return, Varnet puts it on the clipboard and then "
        "presses Ctrl+V for you."));
    EXPECT_TRUE(window->explanationText().contains(
        "Sending that keystroke to another app needs the X server's XTEST extension."));
    EXPECT_TRUE(window->explanationText().endsWith(
        "\n\nWithout it, Return still copies the item — you just press Ctrl+V yourself."));
    EXPECT_EQ(window->stepTexts(), kX11Steps);
    // There are no settings to open on X11: the button checks again.
    EXPECT_EQ(window->openSettingsButton()->text(), QStringLiteral("Check Again"));
    EXPECT_TRUE(window->bindingText().isEmpty());
    EXPECT_TRUE(window->openSettingsButton()->isVisible());
    EXPECT_TRUE(window->openSettingsButton()->isDefault());
    EXPECT_TRUE(onboarding.isWatching());
    test::saveShot(*window, QStringLiteral("onboarding-request"));

    // Asking again on this server changes nothing; the watch goes on.
    window->openSettingsButton()->click();
    QTest::qWait(1500);
    EXPECT_FALSE(window->isGranted());
    EXPECT_TRUE(onboarding.isWatching());

    // Escape is "Not now".
    QTest::keyClick(window->windowHandle(), Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(onboarding.isWatching());
}

class OnboardingFlipTest : public ::testing::Test {
protected:
    OnboardingFlipTest()
        : pasteService(PasteService::Environment::live(workspace, keys, trust)),
          onboarding(pasteService, trust, true) {}

    HeadlessWorkspace workspace;
    HeadlessSyntheticKeys keys;
    // A permission the test grants and takes back.
    HeadlessInputTrust trust;
    PasteService pasteService;
    PermissionOnboardingController onboarding;
};

TEST_F(OnboardingFlipTest, GrantingAndRevokingFlipTheWindowWithinASecondOrSo) {
    onboarding.show();
    PermissionOnboardingView* window = onboarding.window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window, 10000));
    QSignalSpy trustChanges(&pasteService, &PasteService::isTrustedChanged);

    trust.trusted = true;
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->isGranted(); }, 5000));
    EXPECT_TRUE(pasteService.isTrusted()) << "told at the same time";
    EXPECT_EQ(trustChanges.count(), 1);
    EXPECT_EQ(window->titleText(), QStringLiteral("Varnet can paste for you"));
    EXPECT_EQ(window->explanationText(),
              QStringLiteral("Press Return on any item and it will be pasted straight into the "
                             "app you were using."));
    EXPECT_TRUE(window->stepTexts().isEmpty());
    EXPECT_FALSE(window->openSettingsButton()->isVisible());
    EXPECT_TRUE(window->doneButton()->isVisible());
    EXPECT_TRUE(window->doneButton()->isDefault());
    test::saveShot(*window, QStringLiteral("onboarding-granted"));

    trust.trusted = false;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->isGranted(); }, 5000));
    EXPECT_FALSE(pasteService.isTrusted());
    EXPECT_EQ(window->stepTexts(), kWaylandSteps);

    // "Not now": hidden, the watch stops, the paste service asks again.
    window->skipButton()->click();
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(onboarding.isWatching());
    trust.trusted = true;
    QTest::qWait(1500);
    EXPECT_FALSE(window->isGranted()) << "nobody watches a hidden window";

    // Shown again it is the same window as it was, without a new watch, until the user asks.
    onboarding.show();
    EXPECT_EQ(onboarding.window(), window);
    EXPECT_FALSE(onboarding.isWatching());
    window->openSettingsButton()->click();
    EXPECT_EQ(trust.prompts, 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->isGranted(); }, 5000));

    // Done hides it.
    QTest::keyClick(window->windowHandle(), Qt::Key_Return);
    EXPECT_FALSE(window->isVisible());
}

TEST_F(OnboardingFlipTest, WithoutAGlobalShortcutItSaysHowToBindOneInTheDesktop) {
    onboarding.show();
    PermissionOnboardingView* window = onboarding.window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window, 10000));
    EXPECT_EQ(window->openSettingsButton()->text(), QStringLiteral("Open System Settings"));
    EXPECT_TRUE(
        window->explanationText().contains("needs your permission, which your desktop asks for."));
    EXPECT_TRUE(window->bindingText().isEmpty());

    // The refusal arrives while the window is open: the binding box joins the request.
    const QStringList sway = shortcutBinding::steps(shortcutBinding::Desktop::sway);
    onboarding.setBindingSteps(sway);
    EXPECT_TRUE(window->bindingText().contains("“varnet toggle”"));
    EXPECT_EQ(window->bindingStepTexts(), sway);
    // Both lines the sway configuration needs: the key, and the rule that floats the panel
    // instead of tiling it, matching the panel window's app id and title.
    const QString swayLines = window->bindingStepTexts().join('\n');
    EXPECT_TRUE(swayLines.contains("bindsym $mod+Shift+v exec varnet toggle\n"))
        << swayLines.toStdString();
    EXPECT_TRUE(swayLines.contains(
        R"(for_window [app_id="org.varnet.Varnet" title="Clipboard History"] floating enable)"))
        << swayLines.toStdString();
    EXPECT_EQ(window->stepTexts(), kWaylandSteps) << "the paste request stays";
    QTest::qWait(200);
    test::saveShot(*window, QStringLiteral("onboarding-request-binding"));

    // Granted (a virtual keyboard, say): the confirmation keeps the binding box.
    trust.trusted = true;
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->isGranted(); }, 5000));
    EXPECT_EQ(window->bindingStepTexts(), sway);
    EXPECT_GE(window->height(), window->layout()->heightForWidth(window->width()))
        << "nothing cut off";
    QTest::qWait(200);
    test::saveShot(*window, QStringLiteral("onboarding-granted-binding"));

    // Another desktop's steps replace them; none take the box away.
    const QStringList gnome = shortcutBinding::steps(shortcutBinding::Desktop::gnome);
    onboarding.setBindingSteps(gnome);
    EXPECT_EQ(window->bindingStepTexts(), gnome);
    onboarding.setBindingSteps({});
    EXPECT_TRUE(window->bindingText().isEmpty());
    EXPECT_TRUE(window->bindingStepTexts().isEmpty());
}

TEST_F(OnboardingFlipTest, ClosingTheWindowEndsTheWatchAtItsNextCheck) {
    onboarding.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(onboarding.window(), 10000));
    onboarding.window()->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !onboarding.isWatching(); }, 5000));
    trust.trusted = true;
    QTest::qWait(1200);
    EXPECT_FALSE(onboarding.isGranted());
}

} // namespace
} // namespace varnet
