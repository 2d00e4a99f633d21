// The cost of preparing a report for upload: the multipart body and its signature, and the
// outbox file it becomes when the machine is offline, for a report carrying a crash file.
#include "reports/outgoing_report.h"
#include "reports/sender.h"

#include <QDateTime>
#include <benchmark/benchmark.h>

namespace {

varnet::OutgoingReport reportWithFile(qsizetype bytes) {
    varnet::OutgoingReport report;
    report.fields = {{QStringLiteral("version"), QStringLiteral("1.0.0")},
                     {QStringLiteral("message"), QStringLiteral("It froze while pasting")}};
    QByteArray data(bytes, '\0');
    for (qsizetype i = 0; i < bytes; ++i)
        data[i] = char(i * 131 % 251);
    report.files.push_back({QStringLiteral("crash"), QStringLiteral("crash.json"), data});
    return report;
}

void BM_MultipartAndSignature(benchmark::State& state) {
    const varnet::OutgoingReport report = reportWithFile(state.range(0));
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (auto _ : state) {
        const QByteArray body = varnet::Sender::multipart(report, QStringLiteral("vostel-bench"));
        benchmark::DoNotOptimize(varnet::Sender::signature(body, QStringLiteral("key"), now));
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_MultipartAndSignature)
    ->Arg(512 * 1024)
    ->Arg(8 * 1024 * 1024)
    ->Unit(benchmark::kMillisecond);

void BM_OutboxRoundTrip(benchmark::State& state) {
    const varnet::OutgoingReport report = reportWithFile(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(varnet::OutgoingReport::fromJson(report.toJson()));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_OutboxRoundTrip)->Arg(512 * 1024)->Arg(8 * 1024 * 1024)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
