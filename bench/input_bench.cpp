/*
 * Times two paths through the X11 platform layer, each reported from the time set per iteration.
 * BM_ShortcutToHandler registers a shortcut through HotKeyCenter over X11HotKeys, presses its keys
 * with XTest and runs the event loop until the handler's flag flips. PasteScene holds a temporary
 * store and feed, a live PasteService and a target process whose standard output shows what was
 * pasted. BM_ActivateToPaste ingests a numbered marker, activates that item in the feed and waits
 * until the marker appears in the target's output.
 */
#include "support/bench_main.h"
#include "support/event_wait.h"
#include "support/virtual_display.h"
// Global shortcut and paste-back on a virtual X display (started here unless DISPLAY is set):
// from the shortcut's key press to its handler running, and from picking an item in the feed to
// the text arriving in the window that was in front. 20 runs each; read the median.
#include "core/pasteboard_types.h"
#include "hotkey/hot_key_center.h"
#include "paste/paste_service.h"
#include "platform/x11/x11_connection.h"
#include "platform/x11/x11_hot_keys.h"
#include "platform/x11/x11_input_trust.h"
#include "platform/x11/x11_pasteboard.h"
#include "platform/x11/x11_synthetic_keys.h"
#include "platform/x11/x11_workspace.h"
#include "storage/blob_store.h"
#include "storage/history_store.h"
#include "ui/panel/history_feed.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
// After Qt: Xlib defines macros that clash with its names.
#include "support/fake_keys.h"
#include <benchmark/benchmark.h>
#include <chrono>
#include <csignal>
#include <functional>
#include <sys/prctl.h>

using namespace varnet;

namespace {

using bench::Clock;
using bench::fakeKeys;
using bench::seconds;

// Runs the event loop until the condition holds or the timeout passes, here with a 5-second
// default, and returns whether it held.
bool spinUntil(const std::function<bool()>& condition, int timeoutMs = 5000) {
    return bench::spinUntil(condition, timeoutMs);
}

void BM_ShortcutToHandler(benchmark::State& state) {
    const auto x11 = X11Connection::fromApplication();
    HotKeyCenter center(std::make_unique<X11HotKeys>(x11));
    bool fired = false;
    // Registration fails when another client already holds the combination; the benchmark is then
    // skipped instead of timing a handler that can never run.
    if (!center.registerShortcut({9, 768}, [&] { fired = true; })) {
        state.SkipWithError("the shortcut is held by another client");
        return;
    }
    Display* display = x11->display();
    for (auto _ : state) {
        // Reset each iteration so that an earlier run's press cannot count for this one.
        fired = false;
        const auto start = Clock::now();
        fakeKeys(display, {XK_Shift_L, XK_Super_L, XK_v}, true);
        if (!spinUntil([&] { return fired; })) {
            state.SkipWithError("the handler did not run");
            break;
        }
        state.SetIterationTime(seconds(start));
        // Released in reverse order and after the time is recorded, so release handling stays out
        // of the figure.
        fakeKeys(display, {XK_v, XK_Super_L, XK_Shift_L}, false);
        // A condition that never holds makes this a 20 ms pause that still delivers events before
        // the next press.
        spinUntil([] { return false; }, 20);
    }
}
BENCHMARK(BM_ShortcutToHandler)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(20)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

// A text window in front, and the history with the services the shell wires for a pick.
struct PasteScene {
    QTemporaryDir home;
    QProcess target;
    QByteArray targetOutput;
    // Declared before workspace, pasteboard, keys and trust, whose initializers use it; members
    // initialise in declaration order.
    std::shared_ptr<X11Connection> x11 = X11Connection::fromApplication();
    std::unique_ptr<BlobStore> blobs;
    std::unique_ptr<HistoryStore> store;
    X11Workspace workspace{x11};
    X11Pasteboard pasteboard{x11};
    X11SyntheticKeys keys{x11};
    X11InputTrust trust{x11};
    std::unique_ptr<HistoryFeed> feed;
    std::unique_ptr<PasteService> service;
    // The application in front once the target is ready; each pick pastes into it.
    std::optional<RunningApplication> remembered;

    PasteScene() {
        blobs = std::make_unique<BlobStore>(home.filePath("blobs"));
        store = std::make_unique<HistoryStore>(home.filePath("history.sqlite"), *blobs);
        feed = std::make_unique<HistoryFeed>(*store, *blobs, pasteboard);
        service =
            std::make_unique<PasteService>(PasteService::Environment::live(workspace, keys, trust));
        target.setChildProcessModifier(varnet::test::dieWithParent);
        target.start(PASTE_TARGET, {});
        // Reading the front application only after the target prints "ready" makes that
        // application the target window.
        spinUntil([&] { return output().contains("ready"); });
        remembered = workspace.frontmostApplication();
        // Stands in for the shell's wiring: a pick pastes the item's kind into the remembered
        // application.
        feed->onActivate = [this](const HistoryItem& item) {
            service->paste(remembered, item.kind);
        };
    }
    ~PasteScene() {
        target.kill();
        target.waitForFinished();
    }
    // Reading drains the process buffer, so output is appended and the whole text so far is
    // returned.
    const QByteArray& output() {
        targetOutput += target.readAllStandardOutput();
        return targetOutput;
    }
};

void BM_ActivateToPaste(benchmark::State& state) {
    // Built once and kept for all 20 repetitions; the counter gives each run a new marker.
    static PasteScene scene;
    static int run = 0;
    for (auto _ : state) {
        const QByteArray marker = "paste run " + QByteArray::number(++run);
        scene.store->ingestSync(
            {{{pasteboardType::string, marker}}, std::nullopt, QDateTime::currentDateTimeUtc()});
        // The item just ingested is the newest, so it is the first of the recent list.
        const HistoryItem item = scene.store->recentSync(1).front();
        const auto start = Clock::now();
        scene.feed->activate(item, nullptr, PasteMode::plainText);
        if (!spinUntil([&] { return scene.output().contains(marker); })) {
            state.SkipWithError("the text did not arrive");
            break;
        }
        state.SetIterationTime(seconds(start));
    }
}
BENCHMARK(BM_ActivateToPaste)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(20)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return varnet::bench::run(argc, argv, varnet::bench::Display::virtualX11);
}
