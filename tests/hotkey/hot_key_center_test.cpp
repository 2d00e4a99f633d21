#include "hotkey/hot_key_center.h"
#include "platform/headless/headless_desktop.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

using namespace varnet;

namespace {

class HotKeyCenterTest : public ::testing::Test {
protected:
    HotKeyCenterTest() {
        auto owned = std::make_unique<HeadlessHotKeys>();
        keys = owned.get();
        center = std::make_unique<HotKeyCenter>(std::move(owned));
    }
    HeadlessHotKeys* keys;
    std::unique_ptr<HotKeyCenter> center;
};

TEST_F(HotKeyCenterTest, IdsCountEveryAttemptAndRefusalsKeepNothing) {
    EXPECT_FALSE(keys->onPressed) << "the event handler comes with the first registration";
    keys->takenByOthers.insert({49, 6144});

    EXPECT_EQ(center->registerShortcut({9, 768}, [] {}), 1u);
    EXPECT_TRUE(keys->onPressed);
    EXPECT_EQ(center->registerShortcut({49, 6144}, [] {}), std::nullopt); // held elsewhere
    EXPECT_EQ(center->registerShortcut({9, 0}, [] {}), std::nullopt);     // would hijack typing
    EXPECT_EQ(center->registerShortcut({9, 512}, [] {}), std::nullopt);   // ⇧ alone too
    EXPECT_EQ(center->registerShortcut({7, 4096}, [] {}), 5u);

    EXPECT_EQ(keys->grabCount(), 2u);
    EXPECT_TRUE(center->isRegistered(1));
    EXPECT_FALSE(center->isRegistered(2));

    center->unregisterShortcut(1);
    center->unregisterShortcut(1);
    center->unregisterShortcut(42);
    EXPECT_EQ(keys->grabCount(), 1u);
    EXPECT_FALSE(center->isRegistered(1));
}

TEST_F(HotKeyCenterTest, PressRunsItsHandlerFromTheEventLoopAndOnlyWhileRegistered) {
    std::vector<std::string> fired;
    const auto first = center->registerShortcut({9, 768}, [&] { fired.push_back("first"); });
    const auto second = center->registerShortcut({49, 4096}, [&] { fired.push_back("second"); });
    ASSERT_TRUE(first && second);

    keys->press(9, 768);
    EXPECT_TRUE(fired.empty()) << "never inside the desktop's call";
    QCoreApplication::processEvents();
    EXPECT_EQ(fired, std::vector<std::string>{"first"});

    // A press whose registration is gone by the time it is handled does nothing.
    keys->press(49, 4096);
    center->unregisterShortcut(*second);
    keys->press(9, 512);
    QCoreApplication::processEvents();
    EXPECT_EQ(fired, std::vector<std::string>{"first"});
}

TEST_F(HotKeyCenterTest, HandlerMayReplaceItsOwnRegistration) {
    std::optional<HotKeyCenter::ID> id;
    int runs = 0;
    std::function<void()> handler = [&] {
        ++runs;
        center->unregisterShortcut(*id);
        id = center->registerShortcut({9, 768}, handler);
    };
    id = center->registerShortcut({9, 768}, handler);
    keys->press(9, 768);
    QCoreApplication::processEvents();
    keys->press(9, 768);
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(id, 3u);
    EXPECT_EQ(keys->grabCount(), 1u);
}

TEST_F(HotKeyCenterTest, ALaterRefusalDropsTheRegistrationAndIsReported) {
    std::vector<HotKeyCenter::ID> refused;
    center->onRefused = [&](HotKeyCenter::ID id) { refused.push_back(id); };
    int fired = 0;
    const auto first = center->registerShortcut({9, 768}, [&] { ++fired; });
    const auto second = center->registerShortcut({7, 4096}, [&] { ++fired; });
    ASSERT_TRUE(first && second);

    keys->refuseLater(*first, 1003);
    EXPECT_EQ(refused, std::vector<HotKeyCenter::ID>{*first});
    EXPECT_FALSE(center->isRegistered(*first));
    EXPECT_TRUE(center->isRegistered(*second));
    keys->press(9, 768);
    QCoreApplication::processEvents();
    EXPECT_EQ(fired, 0);

    // One that was already given up is not reported again.
    center->unregisterShortcut(*second);
    keys->refuseLater(*second, 1002);
    EXPECT_EQ(refused.size(), 1u);
}

} // namespace
