#include "platform/linux/portal_hot_keys.h"

#include "core/shortcut.h"
#include "support/portal_fixture.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>
#include <optional>

namespace varnet {
namespace {

using namespace std::chrono_literals;
const QString kImpl = QStringLiteral("org.freedesktop.impl.portal.GlobalShortcuts");
const uint32_t kShiftSuper = Shortcut::cmdKey | Shortcut::shiftKey;

class PortalHotKeysTest : public ::testing::Test {
protected:
    void SetUp() override {
        QString error;
        ASSERT_TRUE(portal.startBus(&error)) << error.toStdString();
    }
    void TearDown() override {
        keys.reset();
        QDBusConnection::disconnectFromBus(portal.busAddress());
    }
    // The real front end with our back end, answering the binding as told.
    void startPortal(const QStringList& backendArguments = {},
                     const QStringList& interfaces = {kImpl}) {
        QString error;
        ASSERT_TRUE(
            portal.startPortal(GLOBAL_SHORTCUTS_BACKEND, backendArguments, interfaces, &error))
            << error.toStdString();
    }
    void makeKeys(PortalHotKeys::Timeouts timeouts = {}) {
        keys = std::make_unique<PortalHotKeys>(
            QDBusConnection::connectToBus(portal.busAddress(), portal.busAddress()), timeouts);
        keys->onPressed = [this](uint32_t id) { pressed << id; };
        keys->onRefused = [this](uint32_t id, int status) { refusals << std::pair{id, status}; };
    }
    bool backendSays(const QString& line) { return portal.waitForBackend(line, 20000); }
    // Presses the shortcut at the desktop and gives the press time to arrive.
    void press(const QString& activationToken = {}) {
        portal.tellBackend("activate " + PortalHotKeys::kShortcutID + " " + activationToken);
        test::waitUntil([&] { return !pressed.isEmpty(); }, 1500);
    }

    test::PortalFixture portal;
    std::unique_ptr<PortalHotKeys> keys;
    QList<uint32_t> pressed;
    QList<std::pair<uint32_t, int>> refusals;
};

TEST(PortalTriggerTest, StoredKeysInThePortalsShortcutForm) {
    const struct {
        uint32_t keyCode;
        uint32_t modifiers;
        std::optional<QString> trigger;
    } cases[] = {
        {9, kShiftSuper, "SHIFT+LOGO+V"},
        {9, Shortcut::controlKey | Shortcut::shiftKey, "CTRL+SHIFT+V"},
        {49, Shortcut::controlKey | Shortcut::optionKey, "CTRL+ALT+space"},
        {29, Shortcut::optionKey, "ALT+0"},
        {36, Shortcut::controlKey, "CTRL+Return"},
        {126, Shortcut::cmdKey, "LOGO+Up"},
        {122, Shortcut::cmdKey, "LOGO+F1"},
        {111, Shortcut::controlKey, "CTRL+F12"},
        // Bits beyond the four modifiers are carried, not named.
        {0, Shortcut::controlKey | 0x4, "CTRL+A"},
        // A key the table cannot name has no trigger.
        {250, Shortcut::controlKey, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PortalHotKeys::preferredTrigger(c.keyCode, c.modifiers), c.trigger)
            << c.keyCode << " " << c.modifiers;
}

TEST_F(PortalHotKeysTest, BindsTheStoredKeysAndActivationPresses) {
    startPortal();
    makeKeys();

    EXPECT_EQ(keys->grab(7, 9, kShiftSuper), 0) << "asked for; the answer comes later";
    ASSERT_TRUE(backendSays("bind " + PortalHotKeys::kShortcutID + " SHIFT+LOGO+V"))
        << portal.backendOutput().toStdString();
    // Bound once a press gets through.
    ASSERT_TRUE(test::waitUntil(
        [&] {
            press();
            return !pressed.isEmpty();
        },
        20000));
    EXPECT_EQ(pressed.first(), 7u);
    EXPECT_TRUE(refusals.isEmpty());
    EXPECT_TRUE(keys->isOffered());

    // The desktop's activation token comes with the press, for the window it opens, once; a
    // press without one leaves none from before.
    pressed.clear();
    press("kwin-token-1");
    ASSERT_FALSE(pressed.isEmpty());
    EXPECT_EQ(keys->takeActivationToken(), "kwin-token-1");
    EXPECT_EQ(keys->takeActivationToken(), "");
    press("kwin-token-2");
    pressed.clear();
    press();
    ASSERT_FALSE(pressed.isEmpty());
    EXPECT_EQ(keys->takeActivationToken(), "");

    // Released: the session closes at the desktop and presses stop.
    keys->release(7);
    ASSERT_TRUE(backendSays("session-closed"));
    pressed.clear();
    press();
    EXPECT_TRUE(pressed.isEmpty());
}

TEST_F(PortalHotKeysTest, TurnedDownInTheDesktopsDialogIsARefusal) {
    startPortal({"--answer", "refuse"});
    makeKeys();

    EXPECT_EQ(keys->grab(1, 9, kShiftSuper), 0);
    ASSERT_TRUE(test::waitUntil([&] { return !refusals.isEmpty(); }, 20000));
    EXPECT_EQ(refusals.first(), std::pair(1u, PortalHotKeys::kRefused));
    // The portal is there: other keys can still be asked for.
    EXPECT_TRUE(keys->isOffered());
    EXPECT_TRUE(backendSays("session-closed"));
}

TEST_F(PortalHotKeysTest, AnAnswerTooLateIsARefusalAndBindsNothingAfterwards) {
    startPortal({"--delay-ms", "3000"});
    makeKeys({20s, 1s});

    EXPECT_EQ(keys->grab(3, 9, kShiftSuper), 0);
    ASSERT_TRUE(test::waitUntil([&] { return !refusals.isEmpty(); }, 20000));
    EXPECT_EQ(refusals.first(), std::pair(3u, PortalHotKeys::kNoAnswer));
    ASSERT_TRUE(backendSays("session-closed"));

    // The desktop's late yes finds the session gone: the key stays dead.
    test::waitUntil([] { return false; }, 2500);
    press();
    EXPECT_TRUE(pressed.isEmpty());
    EXPECT_EQ(refusals.size(), 1);
}

TEST_F(PortalHotKeysTest, WithoutGlobalShortcutsAtThePortalNothingCanBeGrabbed) {
    // A portal for other things only, as on wlroots or GNOME 43; and no portal at all.
    for (const bool frontend : {true, false}) {
        SCOPED_TRACE(frontend ? "portal without the interface" : "no portal");
        if (frontend)
            startPortal({}, {"org.freedesktop.impl.portal.RemoteDesktop"});
        else
            portal.stopPortal();
        makeKeys();

        EXPECT_EQ(keys->grab(1, 9, kShiftSuper), 0);
        ASSERT_TRUE(test::waitUntil([&] { return !refusals.isEmpty(); }, 20000));
        EXPECT_EQ(refusals.first(), std::pair(1u, PortalHotKeys::kNotOffered));
        EXPECT_FALSE(keys->isOffered());
        // Known now: later grabs are refused at once.
        EXPECT_EQ(keys->grab(2, 7, Shortcut::controlKey), PortalHotKeys::kNotOffered);
        EXPECT_EQ(refusals.size(), 1);
        refusals.clear();
        keys.reset();
    }
}

} // namespace
} // namespace varnet
