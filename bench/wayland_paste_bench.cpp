#include "core/bus_names.h"
#include "platform/wayland/data_control_clipboard.h"
#include "platform/wayland/wayland_connection.h"
#include "storage/blob_store.h"
#include "storage/history_store.h"
#include "support/bench_main.h"
#include "support/event_wait.h"
#include "support/headless_sway.h"
#include "support/portal_fixture.h"
#include "support/varnet_app.h"
#include "support/virtual_display.h"
// Paste-back in a Wayland session (headless sway), against the real varnet binary: from a pick
// to its text arriving in a Wayland text field that has the focus, through the compositor's
// virtual keyboard. The pick is the running application's Paste call on the session bus (what
// `varnet paste <id>` sends), or the command itself, process start included. Both include the
// settle delay before the keystroke. 20 runs each; read the median.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

using namespace varnet;
using namespace varnet::bench;

std::unique_ptr<test::HeadlessSway> sway;
std::unique_ptr<test::PortalFixture> bus;
std::shared_ptr<WaylandConnection> connection;
std::unique_ptr<DataControlClipboard> clipboard;

// The running application, its history, and a focused text field in front.
struct PasteScene {
    VarnetApp app;
    std::unique_ptr<BlobStore> blobs;
    std::unique_ptr<HistoryStore> store;
    QProcess field;
    QByteArray fieldOutput;
    size_t seen = 0;
    int run = 0;

    PasteScene() {
        field.setChildProcessModifier(test::dieWithParent);
        field.start(WAYLAND_WINDOW, {"org.example.Editor", "--text-field"});
        spinUntil([&] { return output().contains("focused"); }, 30000);
        blobs = std::make_unique<BlobStore>(app.supportDirectory() + "/blobs");
        store = std::make_unique<HistoryStore>(app.supportDirectory() + "/history.sqlite", *blobs);
        seen = app.lineCount();
    }
    ~PasteScene() {
        field.kill();
        field.waitForFinished();
    }
    bool ready() { return output().contains("focused"); }
    const QByteArray& output() {
        fieldOutput += field.readAllStandardOutput();
        return fieldOutput;
    }
    // Copies a new text and waits until it is recorded; its id and the text.
    std::optional<std::pair<int64_t, QByteArray>> copyNext() {
        const QByteArray marker = "pick number " + QByteArray::number(++run) + ";";
        clipboard->setSelection({{QStringLiteral("text/plain;charset=utf-8"), marker}});
        if (!app.waitFor("inserted item", 10000, &seen))
            return std::nullopt;
        const std::vector<HistoryItem> newest = store->recentSync(1);
        if (newest.empty() || newest[0].previewText != QString::fromUtf8(marker))
            return std::nullopt;
        return std::pair{*newest[0].id, marker};
    }
};

void measure(benchmark::State& state, const std::function<void(int64_t)>& pick) {
    static PasteScene scene;
    if (!scene.ready()) {
        state.SkipWithError("the text field did not come up");
        return;
    }
    for (auto _ : state) {
        const auto next = scene.copyNext();
        if (!next) {
            state.SkipWithError("the copy was not recorded");
            break;
        }
        const auto start = Clock::now();
        pick(next->first);
        if (!spinUntil([&] { return scene.output().contains(next->second); }, 5000)) {
            state.SkipWithError("the text did not arrive");
            break;
        }
        state.SetIterationTime(seconds(start));
    }
}

void BM_WaylandPickToText(benchmark::State& state) {
    QDBusConnection session = QDBusConnection::sessionBus();
    measure(state, [&](int64_t id) {
        QDBusMessage call = QDBusMessage::createMethodCall(busNames::kService, busNames::kPath,
                                                           busNames::kInterface, "Paste");
        call << qlonglong(id);
        session.asyncCall(call);
    });
}
BENCHMARK(BM_WaylandPickToText)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(20)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

void BM_WaylandCommandPasteToText(benchmark::State& state) {
    measure(state, [](int64_t id) {
        auto* command = new QProcess;
        QObject::connect(command, &QProcess::finished, command, &QObject::deleteLater);
        command->start(VARNET_BINARY, {"paste", QString::number(id)});
    });
}
BENCHMARK(BM_WaylandCommandPasteToText)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(20)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    sway = std::make_unique<test::HeadlessSway>();
    bus = std::make_unique<test::PortalFixture>();
    QString error;
    if (!sway->start(&error) || !bus->startBus(&error)) {
        std::fprintf(stderr, "the session did not start: %s\n", qPrintable(error));
        return 1;
    }
    // varnet, the command and the text field inherit the session: the compositor and a bus.
    qputenv("WAYLAND_DISPLAY", sway->socket().toUtf8());
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus->busAddress().toUtf8());
    connection = WaylandConnection::open(sway->socket().toUtf8());
    clipboard = std::make_unique<DataControlClipboard>(connection, [](auto) {});
    connection->start();
    const int status = varnet::bench::run(argc, argv, varnet::bench::Display::virtualX11);
    clipboard.reset();
    connection.reset();
    bus.reset();
    sway.reset();
    return status;
}
