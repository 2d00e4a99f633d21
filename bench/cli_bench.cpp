// The command line as a user meets it: the whole `varnet list --limit 20` and `varnet search`
// process, from spawn to exit, on a 2,000-item history made by the real store. Each figure is
// the median of 20 runs (--benchmark_repetitions is set per benchmark).
#include "core/pasteboard_snapshot.h"
#include "core/pasteboard_types.h"
#include "storage/blob_store.h"
#include "storage/history_store.h"
#include "support/bench_main.h"

#include <QDateTime>
#include <QDir>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

using namespace varnet;

namespace {

constexpr int kItems = 2000;

// A temporary data home with a 2,000-item history of short texts, made once.
const QTemporaryDir& dataHome() {
    static QTemporaryDir home;
    static const bool made = [] {
        const QString folder = QDir(home.path()).filePath(QStringLiteral("org.varnet.Varnet"));
        QDir().mkpath(folder);
        BlobStore blobs(QDir(folder).filePath(QStringLiteral("blobs")));
        HistoryStore store(QDir(folder).filePath(QStringLiteral("history.sqlite")), blobs);
        QRandomGenerator random(7);
        const QStringList words{"invoice", "meeting", "receipt", "address", "password",
                                "recipe",  "report",  "travel",  "ticket",  "summary"};
        const QDateTime start = QDateTime::currentDateTimeUtc().addSecs(-kItems - 60);
        for (int i = 0; i < kItems; ++i) {
            QStringList sentence;
            for (int w = 0; w < 12; ++w)
                sentence << words[int(random.bounded(words.size()))];
            PasteboardSnapshot snapshot;
            snapshot.assets = {{pasteboardType::string,
                                (sentence.join(' ') + QStringLiteral(" #%1").arg(i)).toUtf8()}};
            snapshot.capturedAt = start.addSecs(i);
            store.ingestSync(snapshot);
        }
        return true;
    }();
    (void)made;
    return home;
}

// Spawns varnet with the arguments, its output to /dev/null, and waits for it to end.
void runVarnet(benchmark::State& state, std::vector<std::string> arguments) {
    const std::string data = dataHome().path().toStdString();
    std::vector<std::string> env{
        "XDG_DATA_HOME=" + data, "HOME=" + data, "XDG_CONFIG_HOME=" + data + "/config",
        std::string("VARNET_INFO=") + VARNET_INFO_FILE, "PATH=/usr/bin:/bin"};
    arguments.insert(arguments.begin(), VARNET_BINARY);
    std::vector<char*> argv;
    for (auto& a : arguments)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    for (auto _ : state) {
        pid_t pid = 0;
        if (posix_spawn(&pid, VARNET_BINARY, &actions, nullptr, argv.data(), envp.data()) != 0) {
            state.SkipWithError("varnet could not be started");
            break;
        }
        int status = 0;
        struct rusage usage {};
        wait4(pid, &status, 0, &usage);
        // The child's own processor time, which a busy machine inflates far less than the
        // wall-clock time.
        const double cpuMs = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
                             (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
        state.counters["process_cpu_ms"] = cpuMs;
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("varnet failed");
            break;
        }
    }
    posix_spawn_file_actions_destroy(&actions);
}

void BM_ListLimit20(benchmark::State& state) {
    runVarnet(state, {"list", "--limit", "20"});
}

void BM_ListLimit20Json(benchmark::State& state) {
    runVarnet(state, {"list", "--limit", "20", "--json"});
}

// Two words of ten in every item: most of the history matches, and every match is printed.
void BM_Search(benchmark::State& state) {
    runVarnet(state, {"search", "invoice recei"});
}

void BM_SearchLimit20(benchmark::State& state) {
    runVarnet(state, {"search", "invoice recei", "--limit", "20"});
}

// The process without the history: loading the program and its libraries.
void BM_Version(benchmark::State& state) {
    runVarnet(state, {"--version"});
}

} // namespace

// Whole processes: each repetition times one run; the median of 20 is the reported figure.
BENCHMARK(BM_ListLimit20)
    ->Iterations(1)
    ->Repetitions(20)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_ListLimit20Json)
    ->Iterations(1)
    ->Repetitions(20)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_Search)
    ->Iterations(1)
    ->Repetitions(20)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_SearchLimit20)
    ->Iterations(1)
    ->Repetitions(20)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_Version)
    ->Iterations(1)
    ->Repetitions(20)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

int main(int argc, char** argv) {
    return varnet::bench::run(argc, argv, varnet::bench::Display::none);
}
