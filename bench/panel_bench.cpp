// The history panel on a virtual X display with 2,000 items of mixed kinds: from the shortcut's
// key press to the panel's first frame on screen, from a typed letter to its results on screen
// (past the 120 ms pause), the frames held ↓ leaves undrawn in the list and the grid (and the image
// rows it leaves without their thumbnail), a new copy from its arrival to its row on screen,
// building the panel (the part launch gains), and the real binary's launch time and resident
// memory after opening the panel over 500 items, 200 of them images.
#include "support/bench_main.h"
#include "support/event_wait.h"
#include "support/virtual_display.h"

#include "capture/pasteboard_monitor.h"
#include "core/capture_filter.h"
#include "core/pasteboard_types.h"
#include "hotkey/hot_key_center.h"
#include "paste/paste_service.h"
#include "platform/headless/headless_desktop.h"
#include "platform/headless/memory_pasteboard.h"
#include "platform/x11/x11_connection.h"
#include "platform/x11/x11_hot_keys.h"
#include "platform/x11/x11_panel_windows.h"
#include "settings/settings.h"
#include "storage/blob_store.h"
#include "storage/history_store.h"
#include "ui/panel/history_browser.h"
#include "ui/panel/history_feed.h"
#include "ui/panel/history_panel.h"
#include "ui/panel/history_panel_controller.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QProcess>
#include <QQuickItem>
#include <QSettings>
#include <QTemporaryDir>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
// Xlib names event types as macros that clash with Qt's.
#undef KeyPress
#undef KeyRelease
#include "support/fake_keys.h"
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <functional>

using namespace varnet;

namespace {

using bench::Clock;
using bench::fakeKeys;
using bench::seconds;

// The panel waits longer than the default event-loop wait: 2,000 items load behind it.
bool spinUntil(const std::function<bool()>& condition, int timeoutMs = 10000) {
    return bench::spinUntil(condition, timeoutMs);
}

double p95(const std::vector<double>& values) {
    std::vector<double> sorted = values;
    std::sort(sorted.begin(), sorted.end());
    return sorted[std::min(sorted.size() - 1, size_t(double(sorted.size()) * 0.95))];
}

// One latency per run over 20 runs, reported only as aggregates (with a p95) in ms.
void latencyRuns(benchmark::internal::Benchmark* benchmark) {
    benchmark->UseManualTime()
        ->Iterations(1)
        ->Repetitions(20)
        ->ReportAggregatesOnly(true)
        ->ComputeStatistics("p95", p95)
        ->Unit(benchmark::kMillisecond);
}

QByteArray png(int width, int height, int seed) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor::fromHsv(seed * 37 % 360, 160, 220));
    QPainter painter(&image);
    painter.drawText(QRect(0, 0, width, height), Qt::AlignCenter, QString::number(seed));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// count items: every imageEvery-th an image, the others texts, links, colours, code and files.
void fillHistory(HistoryStore& store, int count, int imageEvery) {
    const QStringList words = {"alpha", "bravo", "charlie", "delta", "echo", "foxtrot", "golf",
                               "hotel", "india", "juliet",  "kilo",  "lima", "mike"};
    const auto at = QDateTime::currentDateTimeUtc().addSecs(-count);
    for (int i = 0; i < count; ++i) {
        PasteboardSnapshot snapshot;
        snapshot.capturedAt = at.addSecs(i);
        snapshot.sourceBundleID = QStringLiteral("org.example.Editor");
        if (imageEvery > 0 && i % imageEvery == 0) {
            snapshot.assets.push_back({pasteboardType::png, png(640, 400, i)});
        } else if (i % 10 == 1) {
            snapshot.assets.push_back(
                {pasteboardType::fileURL,
                 QStringLiteral("file:///home/user/report-%1.pdf").arg(i).toUtf8()});
        } else if (i % 10 == 2) {
            snapshot.assets.push_back(
                {pasteboardType::string,
                 QStringLiteral("https://example.org/page/%1").arg(i).toUtf8()});
        } else if (i % 10 == 3) {
            snapshot.assets.push_back(
                {pasteboardType::string, QStringLiteral("#%1")
                                             .arg(i * 2654435761u % 0xffffff, 6, 16, QChar(u'0'))
                                             .toUtf8()});
        } else {
            QString text;
            for (int w = 0; w < 6 + i % 20; ++w)
                text += words[(i * 7 + w * 3) % words.size()] + u' ';
            text += QString::number(i);
            snapshot.assets.push_back({pasteboardType::string, text.toUtf8()});
        }
        store.ingestSync(snapshot);
    }
}

double residentMegabytes(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

// The panel as the application builds it, over a history of 2,000 items.
struct PanelScene {
    QTemporaryDir home;
    std::unique_ptr<BlobStore> blobs;
    std::unique_ptr<HistoryStore> store;
    MemoryPasteboard pasteboard;
    std::unique_ptr<HistoryFeed> feed;
    std::unique_ptr<Settings> settings;
    HeadlessWorkspace workspace;
    HeadlessSyntheticKeys keys;
    HeadlessInputTrust trust;
    std::unique_ptr<PasteService> pasteService;
    std::shared_ptr<X11Connection> x11 = X11Connection::fromApplication();
    X11PanelWindows windows{x11};
    std::unique_ptr<HistoryPanelController> panel;
    double buildSeconds = 0;

    PanelScene() {
        blobs = std::make_unique<BlobStore>(home.filePath("blobs"));
        store = std::make_unique<HistoryStore>(home.filePath("history.sqlite"), *blobs);
        fillHistory(*store, 2000, 40);
        feed = std::make_unique<HistoryFeed>(*store, *blobs, pasteboard);
        feed->setFetchLimit(2000);
        settings = std::make_unique<Settings>(
            std::make_unique<QSettings>(home.filePath("settings.ini"), QSettings::IniFormat),
            CaptureFilter::defaultFilter().excludedBundleIDs);
        pasteService =
            std::make_unique<PasteService>(PasteService::Environment::live(workspace, keys, trust));
        const auto start = Clock::now();
        panel = std::make_unique<HistoryPanelController>(*feed, nullptr, *pasteService, *settings,
                                                         workspace, windows);
        buildSeconds = seconds(start);
    }
    HistoryPanel& window() { return panel->panel(); }
    bool open() {
        panel->show();
        return spinUntil([&] { return window().isExposed() && !feed->isLoading(); }) &&
               feed->items().size() == 2000u;
    }
};

// Built on first use and left to the end of the process: its windows must not outlive the
// application object, which goes first.
PanelScene& scene() {
    static PanelScene* instance = new PanelScene;
    return *instance;
}

// Time until the next frame reaches the screen.
bool waitForFrame(QQuickWindow& window, int timeoutMs = 5000) {
    bool swapped = false;
    const auto connection =
        QObject::connect(&window, &QQuickWindow::frameSwapped, [&] { swapped = true; });
    const bool ok = spinUntil([&] { return swapped; }, timeoutMs);
    QObject::disconnect(connection);
    return ok;
}

// The image rows or cards in view that show the photo symbol instead of their thumbnail.
int withoutThumbnail(HistoryPanel& window, const HistoryFeed& feed) {
    auto* results = window.rootObject()->findChild<QQuickItem*>(QStringLiteral("results"));
    if (!results)
        return -1;
    const qreal top = results->property("contentY").toReal();
    std::vector<int> seen;
    int missing = 0;
    for (qreal y = top; y < top + results->height(); y += 10) {
        for (qreal x = 20; x < results->width(); x += 60) {
            int index = -1;
            QMetaObject::invokeMethod(results, "indexAt", Q_RETURN_ARG(int, index), Q_ARG(qreal, x),
                                      Q_ARG(qreal, y));
            if (index < 0 || std::find(seen.begin(), seen.end(), index) != seen.end())
                continue;
            seen.push_back(index);
            QQuickItem* item = nullptr;
            QMetaObject::invokeMethod(results, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, item),
                                      Q_ARG(int, index));
            if (item && index < int(feed.items().size()) &&
                feed.items()[size_t(index)].thumbnailDigest &&
                item->property("thumbnail").toString().isEmpty())
                ++missing;
        }
    }
    return missing;
}

void BM_ShortcutToFirstFrame(benchmark::State& state) {
    PanelScene& s = scene();
    HotKeyCenter center(std::make_unique<X11HotKeys>(s.x11));
    if (!center.registerShortcut({9, 768}, [&] { s.panel->show(); })) {
        state.SkipWithError("the shortcut is held by another client");
        return;
    }
    Display* display = s.x11->display();
    for (auto _ : state) {
        s.panel->hide();
        spinUntil([] { return false; }, 100);
        bool swapped = false;
        const auto connection =
            QObject::connect(&s.window(), &QQuickWindow::frameSwapped, [&] { swapped = true; });
        const auto start = Clock::now();
        fakeKeys(display, {XK_Shift_L, XK_Super_L, XK_v}, true);
        const bool shown = spinUntil([&] { return swapped; });
        state.SetIterationTime(seconds(start));
        QObject::disconnect(connection);
        fakeKeys(display, {XK_v, XK_Super_L, XK_Shift_L}, false);
        if (!shown) {
            state.SkipWithError("no frame");
            break;
        }
    }
    s.panel->hide();
}
BENCHMARK(BM_ShortcutToFirstFrame)->Apply(latencyRuns);

// From the letter's key press to the frame with its results, less the 120 ms search pause.
void BM_TypedLetterToResults(benchmark::State& state) {
    PanelScene& s = scene();
    if (!s.open()) {
        state.SkipWithError("the panel did not open");
        return;
    }
    Display* display = s.x11->display();
    spinUntil([&] { return s.window().isActive(); });
    const KeySym letters[] = {XK_a, XK_e, XK_i, XK_o};
    int round = 0;
    for (auto _ : state) {
        s.feed->setQuery(QString());
        spinUntil([&] { return !s.feed->isLoading() && s.feed->items().size() == 2000u; });
        spinUntil([] { return false; }, 200);
        bool changed = false;
        const auto onItems =
            QObject::connect(s.feed.get(), &HistoryFeed::itemsChanged, [&] { changed = true; });
        const KeySym letter = letters[round++ % 4];
        const auto start = Clock::now();
        fakeKeys(display, {letter}, true);
        fakeKeys(display, {letter}, false);
        const bool ok = spinUntil([&] { return changed; }) && waitForFrame(s.window());
        state.SetIterationTime(seconds(start) - HistoryFeed::kSearchDebounceMs / 1000.0);
        QObject::disconnect(onItems);
        if (!ok) {
            state.SkipWithError("no new results");
            break;
        }
    }
    s.panel->hide();
}
BENCHMARK(BM_TypedLetterToResults)->Apply(latencyRuns);

// ↓ held through all 2,000 rows at a key repeat of one press per 60 Hz frame; a press whose
// selection was not drawn before the next one counts as a dropped frame.
void BM_HoldDownThrough2000(benchmark::State& state) {
    PanelScene& s = scene();
    const bool grid = state.range(0) == 1;
    for (auto _ : state) {
        if (!s.open()) {
            state.SkipWithError("the panel did not open");
            return;
        }
        s.feed->setMode(grid ? BrowseMode::grid : BrowseMode::list);
        spinUntil([] { return false; }, 300);
        int frames = 0;
        const auto onFrame =
            QObject::connect(&s.window(), &QQuickWindow::frameSwapped, [&] { ++frames; });
        int dropped = 0;
        int presses = 0;
        const auto start = Clock::now();
        for (int last = -1; s.feed->selectionIndex() != last;) {
            last = s.feed->selectionIndex();
            const int before = frames;
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier, QString(), presses > 0);
            QCoreApplication::sendEvent(&s.window(), &press);
            ++presses;
            QElapsedTimer frame;
            frame.start();
            while (frame.elapsed() < 16)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            if (frames == before && s.feed->selectionIndex() != last)
                ++dropped;
        }
        state.SetIterationTime(seconds(start));
        QObject::disconnect(onFrame);
        // At the bottom, a moment later: every image row in view shows its thumbnail.
        spinUntil([] { return false; }, 500);
        state.counters["presses"] = presses;
        state.counters["dropped"] = dropped;
        state.counters["frames"] = frames;
        state.counters["no_thumbnail_at_end"] = withoutThumbnail(s.window(), *s.feed);
        s.feed->setMode(BrowseMode::list);
        s.panel->hide();
    }
}
BENCHMARK(BM_HoldDownThrough2000)
    ->ArgName("grid")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

// A copy arriving while the panel is open at the top: from the copy (its ingest) to the first
// frame that shows its row, in the list and in the grid.
void BM_NewCopyToRowOnScreen(benchmark::State& state) {
    PanelScene& s = scene();
    const bool grid = state.range(0) == 1;
    if (!s.open()) {
        state.SkipWithError("the panel did not open");
        return;
    }
    s.feed->setMode(grid ? BrowseMode::grid : BrowseMode::list);
    s.feed->setSelectionIndex(0);
    spinUntil([] { return false; }, 300);
    int round = 0;
    std::vector<double> ingestMs;
    std::vector<double> refreshMs;
    std::vector<double> frameMs;
    for (auto _ : state) {
        const QString text = QStringLiteral("new copy %1 %2").arg(grid).arg(round++);
        PasteboardSnapshot snapshot{{{pasteboardType::string, text.toUtf8()}},
                                    QStringLiteral("org.example.Editor"),
                                    QDateTime::currentDateTimeUtc()};
        const auto start = Clock::now();
        QFuture<IngestResult> ingest = s.store->ingest(snapshot);
        bool ok = spinUntil([&] { return ingest.isFinished(); });
        ingestMs.push_back(seconds(start) * 1000);
        const auto listed = Clock::now();
        s.feed->refreshAfterChange();
        ok = ok && spinUntil([&] {
                 return !s.feed->items().empty() && s.feed->items().front().previewText == text;
             });
        refreshMs.push_back(seconds(listed) * 1000);
        const auto drawn = Clock::now();
        ok = ok && waitForFrame(s.window());
        frameMs.push_back(seconds(drawn) * 1000);
        state.SetIterationTime(seconds(start));
        if (!ok) {
            state.SkipWithError("the new row never showed");
            break;
        }
        spinUntil([] { return false; }, 300); // the row's fade ends
    }
    // Where the time goes: the store's ingest, the feed's reload, the frame that shows the row.
    const auto median = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        return values.empty() ? 0.0 : values[values.size() / 2];
    };
    state.counters["ingest_ms"] = median(ingestMs);
    state.counters["reload_ms"] = median(refreshMs);
    state.counters["frame_ms"] = median(frameMs);
    s.feed->setMode(BrowseMode::list);
    s.panel->hide();
}
BENCHMARK(BM_NewCopyToRowOnScreen)->ArgName("grid")->Arg(0)->Arg(1)->Apply(latencyRuns);

// Building the panel once at launch: the window, its views and the preview presenter.
void BM_BuildPanel(benchmark::State& state) {
    PanelScene& s = scene();
    for (auto _ : state) {
        s.panel.reset();
        const auto start = Clock::now();
        s.panel = std::make_unique<HistoryPanelController>(*s.feed, nullptr, *s.pasteService,
                                                           *s.settings, s.workspace, s.windows);
        state.SetIterationTime(seconds(start));
    }
    state.counters["first_ms"] = s.buildSeconds * 1000;
}
BENCHMARK(BM_BuildPanel)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// The real binary over 500 items, 200 of them images: from its start to "launch finished",
// then its resident memory once the panel is open and its thumbnails are in.
void BM_BinaryLaunchAndMemory(benchmark::State& state) {
    QTemporaryDir home;
    const QString data = home.filePath("data");
    QDir().mkpath(data + "/org.varnet.Varnet");
    {
        BlobStore blobs(data + "/org.varnet.Varnet/blobs");
        HistoryStore store(data + "/org.varnet.Varnet/history.sqlite", blobs);
        fillHistory(store, 500, 0);
        for (int i = 0; i < 200; ++i)
            store.ingestSync({{{pasteboardType::png, png(1280, 800, 1000 + i)}},
                              QStringLiteral("org.example.Viewer"),
                              QDateTime::currentDateTimeUtc()});
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home.path());
    env.insert("XDG_DATA_HOME", data);
    env.insert("XDG_CONFIG_HOME", home.filePath("config"));
    env.insert("XDG_RUNTIME_DIR", home.filePath("runtime"));
    QDir().mkpath(home.filePath("runtime"));
    QFile::setPermissions(home.filePath("runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    env.insert("QT_FORCE_STDERR_LOGGING", "1");
    env.insert("QT_QPA_PLATFORM", "xcb");
    std::vector<double> rss;
    std::vector<double> before;
    for (auto _ : state) {
        QProcess app;
        app.setProcessEnvironment(env);
        app.setProcessChannelMode(QProcess::MergedChannels);
        app.setChildProcessModifier(test::dieWithParent);
        QByteArray log;
        const auto start = Clock::now();
        app.start(VARNET_BINARY, {});
        const bool launched = spinUntil(
            [&] {
                log += app.readAll();
                return log.contains("launch finished");
            },
            30000);
        state.SetIterationTime(seconds(start));
        if (!launched) {
            std::fprintf(stderr, "%s\n", log.constData());
            state.SkipWithError("no \"launch finished\"");
            break;
        }
        spinUntil([] { return false; }, 2000);
        before.push_back(residentMegabytes(app.processId()));
        // The shortcut opens the panel; its thumbnails load as rows come into view.
        Display* display = XOpenDisplay(nullptr);
        fakeKeys(display, {XK_Shift_L, XK_Super_L, XK_v}, true);
        fakeKeys(display, {XK_v, XK_Super_L, XK_Shift_L}, false);
        XCloseDisplay(display);
        spinUntil([&] {
            log += app.readAll();
            return log.contains("show():");
        });
        spinUntil([] { return false; }, 2000);
        rss.push_back(residentMegabytes(app.processId()));
        app.terminate();
        app.waitForFinished(5000);
    }
    if (!rss.empty()) {
        state.counters["rss_mb"] = *std::max_element(rss.begin(), rss.end());
        state.counters["rss_before_open_mb"] = *std::max_element(before.begin(), before.end());
    }
}
BENCHMARK(BM_BinaryLaunchAndMemory)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return varnet::bench::run(argc, argv, varnet::bench::Display::virtualX11);
}
