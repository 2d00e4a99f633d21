/*
 * Runs PasteboardMonitor against in-memory pasteboards and a headless workspace, with a clock the
 * fixture moves by hand and a message handler that gathers the capture category's log lines into
 * g_log. Most tests call poll directly to see what is recorded, from which application, how empty
 * types or reads are retried for a two-second window, and what ends that window. Writes through
 * MemoryPasteboard::writeItem change the content without the report simulateCopy gives, so only a
 * poll finds them. Later tests cover the idle-dependent cadence, the start and stop loop and
 * pausing.
 */
#include "capture/pasteboard_monitor.h"
#include "core/app_identity.h"
#include "core/pasteboard_types.h"
#include "platform/headless/headless_desktop.h"
#include "platform/headless/memory_pasteboard.h"

#include <QTest>
#include <gtest/gtest.h>

namespace varnet {
namespace {

namespace t = pasteboardType;
using namespace std::chrono_literals;

QStringList g_log;

// A message handler is a plain function with no state of its own, hence the global list; only the
// capture category is kept, so logCount counts nothing else.
void collect(QtMsgType, const QMessageLogContext& context, const QString& message) {
    if (QByteArray(context.category) == "org.varnet.Varnet.capture")
        g_log << message;
}

// A pasteboard whose reads can be made to come back empty, as an owner still filling its
// offer does.
class SlowPasteboard : public MemoryPasteboard {
public:
    // hideTypes makes the offer look empty; emptyReads keeps the types visible but makes every
    // read of data fail.
    QStringList types() const override {
        return hideTypes ? QStringList{} : MemoryPasteboard::types();
    }
    std::optional<QByteArray> data(const QString& type) const override {
        return emptyReads ? std::nullopt : MemoryPasteboard::data(type);
    }
    bool hideTypes = false;
    bool emptyReads = false;
};

class PasteboardMonitorTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_log.clear();
        // Installed here and restored in TearDown, so the handler lives exactly as long as one
        // test.
        m_previousHandler = qInstallMessageHandler(collect);
        workspace.frontmost = RunningApplication{QStringLiteral("org.gnome.TextEditor"), 7, 1};
        // This copy exists before the monitor is built, so its first poll must take it as already
        // seen.
        pasteboard.simulateCopy({{t::string, "before start"}});
        monitor = std::make_unique<PasteboardMonitor>(
            pasteboard, workspace, CaptureFilter::defaultFilter(), [this] { return now; });
        monitor->onCapture = [this](const PasteboardSnapshot& s) { captured.push_back(s); };
    }
    void TearDown() override { qInstallMessageHandler(m_previousHandler); }

    int logCount(const QString& text) const {
        return int(std::count_if(g_log.begin(), g_log.end(),
                                 [&](const QString& l) { return l.contains(text); }));
    }

    SlowPasteboard pasteboard;
    HeadlessWorkspace workspace;
    PasteboardMonitor::Clock::time_point now{std::chrono::seconds(1000)};
    std::unique_ptr<PasteboardMonitor> monitor;
    std::vector<PasteboardSnapshot> captured;

private:
    QtMessageHandler m_previousHandler = nullptr;
};

TEST_F(PasteboardMonitorTest, RecordsOnlyChangesAfterConstructionAndTheLatestOfABurst) {
    monitor->poll();
    EXPECT_TRUE(captured.empty()) << "content present at start was recorded";

    pasteboard.MemoryPasteboard::writeItem({{t::string, "first"}});
    pasteboard.MemoryPasteboard::writeItem({{t::html, "<b>second</b>"}, {t::string, "second"}});
    // Two writes between polls give one capture, of the newer; the second poll finds no change.
    monitor->poll();
    monitor->poll();
    ASSERT_EQ(captured.size(), 1u);
    const PasteboardSnapshot& s = captured[0];
    ASSERT_EQ(s.assets.size(), 2u);
    EXPECT_EQ(s.assets[0], (PasteboardSnapshot::Asset{t::html, "<b>second</b>"}));
    EXPECT_EQ(s.assets[1].type, t::string);
    EXPECT_EQ(s.sourceBundleID, QStringLiteral("org.gnome.TextEditor"));
    EXPECT_TRUE(s.capturedAt.isValid());
    // The 19 bytes are the 13 of the HTML plus the 6 of "second", in offer order.
    EXPECT_EQ(logCount("captured 2 asset(s), 19 bytes types=[public.html, "
                       "public.utf8-plain-text] from=org.gnome.TextEditor"),
              1);

    // With nothing in front, the snapshot carries no source at all.
    workspace.frontmost.reset();
    pasteboard.MemoryPasteboard::writeItem({{t::string, "no app"}});
    monitor->poll();
    ASSERT_EQ(captured.size(), 2u);
    EXPECT_FALSE(captured[1].sourceBundleID.has_value());
}

TEST_F(PasteboardMonitorTest, ACopyMadeWhileOurOwnWindowIsInFrontHasNoSourceApp) {
    struct Case {
        const char* name;
        std::optional<RunningApplication> frontmost;
        std::optional<QString> source;
    };
    // The application's own bundle in front counts as no source, as nothing in front does.
    const std::vector<Case> cases = {
        {"our own panel or preview", RunningApplication{kBundleIdentifier, 9, 2}, std::nullopt},
        {"another application", RunningApplication{QStringLiteral("org.gnome.Terminal"), 8, 3},
         QStringLiteral("org.gnome.Terminal")},
        {"no application", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        workspace.frontmost = c.frontmost;
        captured.clear();
        pasteboard.MemoryPasteboard::writeItem({{t::string, QByteArray(c.name)}});
        monitor->poll();
        ASSERT_EQ(captured.size(), 1u);
        EXPECT_EQ(captured[0].sourceBundleID, c.source);
        // Snapshots without a source are logged as from=unknown.
        EXPECT_EQ(logCount(QStringLiteral("from=%1").arg(c.source.value_or("unknown"))), 1);
        // Cleared per case so each count starts from zero.
        g_log.clear();
    }
}

// Retries for missing types are silent: the only log line must be the final capture.
TEST_F(PasteboardMonitorTest, EmptyTypesAreRetriedSilentlyUntilTheyAppear) {
    pasteboard.hideTypes = true;
    pasteboard.MemoryPasteboard::writeItem({{t::string, "late"}});
    monitor->poll();
    ASSERT_TRUE(monitor->emptyRetryDeadline().has_value());
    const auto deadline = *monitor->emptyRetryDeadline();
    now += 1500ms;
    monitor->poll();
    // Polls during the window keep the deadline set by the first empty poll; they do not push it
    // on.
    EXPECT_EQ(*monitor->emptyRetryDeadline(), deadline) << "the window moved";
    pasteboard.hideTypes = false;
    monitor->poll();
    ASSERT_EQ(captured.size(), 1u);
    EXPECT_FALSE(monitor->emptyRetryDeadline().has_value());
    EXPECT_TRUE(g_log.filter("captured").size() == 1 && g_log.size() == 1)
        << g_log.join("\n").toStdString();
}

// The window is two seconds from the first empty poll: at 1000 and 1999 ms it still retries, at
// exactly 2000 ms it gives up.
TEST_F(PasteboardMonitorTest, EmptyReadsAreRetriedForTwoSecondsThenGivenUp) {
    pasteboard.emptyReads = true;
    pasteboard.MemoryPasteboard::writeItem({{t::png, "png"}, {t::string, "text"}});
    const QString error =
        "approved 2 type(s) but every read was empty: [public.png, public.utf8-plain-text]";
    monitor->poll();
    now += 1000ms;
    monitor->poll();
    now += 999ms;
    monitor->poll();
    // One line for the change, not one for every read that is tried again.
    EXPECT_EQ(logCount(error), 1);
    now += 1ms;
    monitor->poll();
    EXPECT_EQ(logCount(error), 1);
    EXPECT_EQ(
        logCount(QStringLiteral("change %1 stayed empty; giving up").arg(pasteboard.changeCount())),
        1);
    EXPECT_FALSE(monitor->emptyRetryDeadline().has_value());
    // A change once given up is not read again, so the two lines, the empty-read one and the
    // give-up, stay the only ones.
    monitor->poll();
    EXPECT_EQ(g_log.size(), 2) << "a given-up change was looked at again";
    EXPECT_TRUE(captured.empty());
}

TEST_F(PasteboardMonitorTest, ANewChangeStartsAFreshWindowAndASkipEndsIt) {
    pasteboard.emptyReads = true;
    pasteboard.MemoryPasteboard::writeItem({{t::string, "one"}});
    monitor->poll();
    now += 1500ms;
    pasteboard.MemoryPasteboard::writeItem({{t::string, "two"}});
    monitor->poll();
    // The new change restarts the window from its own poll: 1500 + 2000 ms, not the first change's
    // 2000.
    EXPECT_EQ(*monitor->emptyRetryDeadline(), now + 2000ms);

    // An application the default filter excludes: the skip clears the retry window and logs the
    // reason with the source.
    workspace.frontmost->bundleID = QStringLiteral("1password");
    pasteboard.MemoryPasteboard::writeItem({{t::string, "secret"}});
    monitor->poll();
    EXPECT_FALSE(monitor->emptyRetryDeadline().has_value());
    EXPECT_EQ(logCount("skipped (excludedApp(1password)) from 1password"), 1);

    workspace.frontmost.reset();
    // A concealed marker beside the text skips the copy even with no application in front.
    pasteboard.MemoryPasteboard::writeItem({{t::string, "x"}, {t::nsConcealed, "1"}});
    monitor->poll();
    EXPECT_EQ(logCount("skipped (markedConcealed) from unknown"), 1);
    EXPECT_TRUE(captured.empty());
}

TEST_F(PasteboardMonitorTest, AdoptedOwnWriteIsNotRecorded) {
    pasteboard.emptyReads = true;
    pasteboard.MemoryPasteboard::writeItem({{t::string, "pending"}});
    monitor->poll();
    pasteboard.emptyReads = false;
    pasteboard.writeItem({{t::string, "picked from history"}});
    // Adopting makes the monitor's last change count equal the pasteboard's and drops any pending
    // retry, so the next poll sees no change.
    monitor->adoptCurrentChange();
    EXPECT_FALSE(monitor->emptyRetryDeadline().has_value());
    EXPECT_EQ(monitor->lastChangeCount(), pasteboard.changeCount());
    monitor->poll();
    EXPECT_TRUE(captured.empty());
}

// Under 30 seconds idle polls every 100 ms, from 30 on every 500 ms; an idle time of NaN gets the
// slow cadence.
TEST_F(PasteboardMonitorTest, PollsFasterWhileTheUserIsActive) {
    const std::vector<std::pair<double, std::chrono::milliseconds>> cases = {
        {0, 100ms}, {29.9, 100ms}, {30, 500ms}, {3600, 500ms}, {std::nan(""), 500ms}};
    for (const auto& [idle, interval] : cases) {
        // Structured bindings are copied into an init-capture, so each lambda keeps its own value.
        monitor->userIdleSeconds = [idle = idle] { return idle; };
        EXPECT_EQ(monitor->pollInterval(), interval) << idle;
    }
}

// A second start adds no loop and no second log line.
TEST_F(PasteboardMonitorTest, StartsOneLoopPollsOnChangeReportsAndStops) {
    monitor->start();
    monitor->start();
    EXPECT_EQ(logCount("monitor started"), 1);
    // A reported change is polled at once, without waiting for the cadence.
    pasteboard.simulateCopy({{t::string, "reported"}});
    // No wait is needed here: a reported change is captured before simulateCopy returns.
    ASSERT_EQ(captured.size(), 1u);
    // An unreported change is found by the poll loop.
    pasteboard.MemoryPasteboard::writeItem({{t::string, "unreported"}});
    EXPECT_TRUE(QTest::qWaitFor([&] { return captured.size() == 2; }, 2000));

    monitor->stop();
    EXPECT_FALSE(monitor->isRunning());
    EXPECT_EQ(logCount("monitor stopped"), 1);
    pasteboard.simulateCopy({{t::string, "after stop"}});
    QTest::qWait(300);
    // After stop, neither a report nor the loop records anything.
    EXPECT_EQ(captured.size(), 2u);

    monitor->start();
    // The copy made while stopped is recorded once started again.
    EXPECT_TRUE(QTest::qWaitFor([&] { return captured.size() == 3; }, 2000));
    EXPECT_EQ(logCount("monitor started"), 2);
}

// A pasteboard that counts every read and hears the pauses.
class WatchedPasteboard : public MemoryPasteboard {
public:
    QStringList types() const override {
        ++reads;
        return MemoryPasteboard::types();
    }
    std::optional<QByteArray> data(const QString& type) const override {
        ++reads;
        return MemoryPasteboard::data(type);
    }
    void setPaused(bool paused) override { pauses.push_back(paused); }
    // Counts every types and data call, which lets the pause tests prove nothing was read at all.
    mutable int reads = 0;
    std::vector<bool> pauses;
};

TEST(PasteboardMonitorPause, NothingIsReadWhilePausedAndCopiesFromThenStayUnrecorded) {
    WatchedPasteboard pasteboard;
    HeadlessWorkspace workspace;
    PasteboardMonitor monitor(pasteboard, workspace, CaptureFilter::defaultFilter());
    std::vector<PasteboardSnapshot> captured;
    monitor.onCapture = [&](const PasteboardSnapshot& s) { captured.push_back(s); };

    monitor.setPaused(true);
    EXPECT_TRUE(monitor.isPaused());
    EXPECT_EQ(pasteboard.pauses, std::vector<bool>{true}) << "the clipboard is told first";
    pasteboard.simulateCopy({{t::string, "a password"}});
    monitor.poll();
    monitor.poll();
    // While paused, polling reads neither the types nor any data.
    EXPECT_EQ(pasteboard.reads, 0);
    EXPECT_TRUE(captured.empty());

    // Pausing twice changes nothing; resuming does not pick up the copy made meanwhile.
    monitor.setPaused(true);
    monitor.setPaused(false);
    // The repeated pause is not passed on, only the change back to running.
    EXPECT_EQ(pasteboard.pauses, (std::vector<bool>{true, false}));
    monitor.poll();
    EXPECT_TRUE(captured.empty());
    // The copy made during the pause counts as seen on resume, so this poll reads and records
    // nothing.
    EXPECT_EQ(pasteboard.reads, 0);

    pasteboard.simulateCopy({{t::string, "after the resume"}});
    monitor.poll();
    ASSERT_EQ(captured.size(), 1u);
    EXPECT_EQ(captured[0].assets[0].data, QByteArray("after the resume"));
}

} // namespace
} // namespace varnet
