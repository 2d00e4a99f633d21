// `varnet toggle` to the panel's first frame, with the real binary: on headless sway with the
// toolkit on Wayland, and on this program's virtual X display for comparison. The time runs
// from starting the command (as a key binding would) to the line the panel logs when its
// first frame after showing is on screen; the command's own start and its call over the
// session bus are part of it.
#include "support/bench_main.h"
#include "support/headless_sway.h"
#include "support/portal_fixture.h"
#include "support/varnet_app.h"

#include <QProcess>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>

namespace {

using namespace varnet;
using namespace varnet::bench;

std::unique_ptr<test::HeadlessSway> sway;

enum class Session { sway, x11 };

VarnetApp::Options optionsFor(Session session) {
    VarnetApp::Options options;
    options.environment.insert("QT_LOGGING_RULES", "org.varnet.Varnet.panel.debug=true");
    if (session == Session::sway) {
        // Nothing named: varnet chooses Wayland for itself on sway.
        options.environment.insert("WAYLAND_DISPLAY", sway->socket());
        options.environment.insert("DISPLAY", "");
        options.environment.insert("QT_QPA_PLATFORM", "");
    } else {
        options.environment.insert("WAYLAND_DISPLAY", "");
    }
    return options;
}

void toggle(const VarnetApp::Options& options) {
    auto* command = new QProcess;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& key : options.environment.keys())
        env.insert(key, options.environment.value(key));
    command->setProcessEnvironment(env);
    QObject::connect(command, &QProcess::finished, command, &QObject::deleteLater);
    command->start(VARNET_BINARY, {"toggle"});
}

void BM_ToggleToFirstFrame(benchmark::State& state) {
    const auto session = Session(state.range(0));
    const VarnetApp::Options options = optionsFor(session);
    VarnetApp app(options);
    if (!app.waitFor("session bus name org.varnet.Varnet taken", 20000)) {
        state.SkipWithError("varnet took no bus name");
        return;
    }
    size_t seen = app.lineCount();
    std::vector<double> ms;
    // The share of the command: from its start to the application hearing it.
    std::vector<double> commandMs;
    for (auto _ : state) {
        const auto start = Clock::now();
        toggle(options);
        size_t heard = seen;
        if (const auto call = app.waitFor("action toggle activated", 10000, &heard))
            commandMs.push_back(std::chrono::duration<double, std::milli>(*call - start).count());
        const auto frame = app.waitFor("first frame after show", 10000, &seen);
        if (!frame) {
            state.SkipWithError("no first frame");
            break;
        }
        const double elapsed = std::chrono::duration<double, std::milli>(*frame - start).count();
        ms.push_back(elapsed);
        state.SetIterationTime(elapsed / 1000);
        // Closed again, and settled, before the next run.
        toggle(options);
        app.waitFor("hide()", 10000, &seen);
        spin(400);
    }
    if (ms.empty())
        return;
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["max_ms"] = ms.back();
    if (!commandMs.empty()) {
        std::sort(commandMs.begin(), commandMs.end());
        state.counters["command_median_ms"] = commandMs[commandMs.size() / 2];
    }
}

} // namespace

BENCHMARK(BM_ToggleToFirstFrame)
    ->ArgName("x11")
    ->Arg(int(Session::sway))
    ->Arg(int(Session::x11))
    ->UseManualTime()
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // A private session bus for varnet and the commands.
    test::PortalFixture bus;
    QString error;
    if (!bus.startBus(&error)) {
        std::fprintf(stderr, "no session bus: %s\n", qPrintable(error));
        return 1;
    }
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus.busAddress().toUtf8());
    sway = std::make_unique<test::HeadlessSway>();
    sway->extraConfig =
        "for_window [app_id=\"org.varnet.Varnet\" title=\"Clipboard History\"] floating enable\n";
    if (!sway->start(&error)) {
        std::fprintf(stderr, "headless sway did not start: %s\n", qPrintable(error));
        return 1;
    }
    const int status = varnet::bench::run(argc, argv, varnet::bench::Display::virtualX11);
    sway.reset();
    return status;
}
