#include "capture/pasteboard_monitor.h"

#include "core/app_identity.h"
#include "core/logging.h"
#include "platform/pasteboard.h"
#include "platform/workspace.h"

#include <QPointer>
#include <utility>

namespace varnet {

PasteboardMonitor::PasteboardMonitor(Pasteboard& pasteboard, Workspace& workspace,
                                     CaptureFilter filter, std::function<Clock::time_point()> clock)
    : filter(std::move(filter)), m_pasteboard(pasteboard), m_workspace(workspace),
      m_clock(std::move(clock)), m_lastChangeCount(pasteboard.changeCount()) {
    m_pollTimer.setSingleShot(true);
    m_pollTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_pollTimer, &QTimer::timeout, this, [this] {
        poll();
        if (m_running)
            m_pollTimer.start(pollInterval());
    });
}

PasteboardMonitor::~PasteboardMonitor() {
    if (m_running)
        m_pasteboard.onChange = nullptr;
}

void PasteboardMonitor::start() {
    if (m_running)
        return;
    m_running = true;
    qCInfo(log::capture, "monitor started");
    // The clipboard's own change report polls at once, so a copy is seen within milliseconds;
    // the timer stays as the cadence that keeps every rule (retries, missed reports).
    m_pasteboard.onChange = [self = QPointer<PasteboardMonitor>(this)] {
        if (self && self->m_running)
            self->poll();
    };
    m_pollTimer.start(0);
}

void PasteboardMonitor::stop() {
    if (!m_running)
        return;
    m_running = false;
    m_pollTimer.stop();
    m_pasteboard.onChange = nullptr;
    qCInfo(log::capture, "monitor stopped");
}

std::chrono::milliseconds PasteboardMonitor::pollInterval() const {
    const double idle = userIdleSeconds ? userIdleSeconds() : 0;
    // Not a number counts as idle.
    return idle < kIdleThresholdSeconds ? kActiveInterval : kIdleInterval;
}

void PasteboardMonitor::adoptCurrentChange() {
    m_lastChangeCount = m_pasteboard.changeCount();
    m_emptyRetryDeadline.reset();
}

void PasteboardMonitor::setPaused(bool paused) {
    if (paused == m_paused)
        return;
    m_paused = paused;
    m_pasteboard.setPaused(paused);
    // What changed meanwhile, or was still being read as the pause began, is not a copy to keep.
    adoptCurrentChange();
    qCInfo(log::capture, paused ? "recording paused" : "recording resumed");
}

void PasteboardMonitor::poll() {
    if (m_paused)
        return;
    const long long changeCount = m_pasteboard.changeCount();
    if (changeCount != m_lastChangeCount) {
        m_lastChangeCount = changeCount;
        m_emptyRetryDeadline.reset();
        m_emptyReadsLogged = false;
        captureAttempt();
        return;
    }
    if (!m_emptyRetryDeadline)
        return;
    if (m_clock() < *m_emptyRetryDeadline) {
        captureAttempt();
        return;
    }
    m_emptyRetryDeadline.reset();
    qCInfo(log::capture, "change %lld stayed empty; giving up", changeCount);
}

void PasteboardMonitor::captureAttempt() {
    const QStringList types = m_pasteboard.types();
    std::optional<QString> source;
    // A copy made while one of our own windows (the panel, the preview) is in front comes from
    // whichever application owns the clipboard, not from us: it has no known source.
    if (auto app = m_workspace.frontmostApplication();
        app && !app->bundleID.isEmpty() && app->bundleID != kBundleIdentifier)
        source = app->bundleID;
    const QString from = source.value_or(QStringLiteral("unknown"));

    const CaptureDecision decision = filter.decide(types, source);
    if (!decision.isRecord()) {
        const SkipReason& reason = decision.skip();
        if (reason.reason == SkipReason::Case::empty) {
            startRetryWindow();
            return;
        }
        m_emptyRetryDeadline.reset();
        qCInfo(log::capture, "skipped (%s) from %s", qUtf8Printable(reason.description()),
               qUtf8Printable(from));
        return;
    }

    PasteboardSnapshot snapshot;
    for (const QString& type : decision.types()) {
        std::optional<QByteArray> bytes = m_pasteboard.data(type);
        if (bytes && !bytes->isEmpty())
            snapshot.assets.push_back({type, std::move(*bytes)});
    }
    if (snapshot.assets.empty()) {
        // Said once per change: the reads are tried again many times while the owner fills them.
        if (!std::exchange(m_emptyReadsLogged, true))
            qCCritical(log::capture, "approved %lld type(s) but every read was empty: [%s]",
                       static_cast<long long>(decision.types().size()),
                       qUtf8Printable(decision.types().join(QStringLiteral(", "))));
        startRetryWindow();
        return;
    }
    m_emptyRetryDeadline.reset();
    snapshot.sourceBundleID = source;
    snapshot.capturedAt = QDateTime::currentDateTimeUtc();
    QStringList assetTypes;
    for (const auto& asset : snapshot.assets)
        assetTypes << asset.type;
    qCDebug(log::capture, "captured %lld asset(s), %lld bytes types=[%s] from=%s",
            static_cast<long long>(snapshot.assets.size()),
            static_cast<long long>(snapshot.totalBytes()),
            qUtf8Printable(assetTypes.join(QStringLiteral(", "))), qUtf8Printable(from));
    if (onCapture)
        onCapture(snapshot);
}

void PasteboardMonitor::startRetryWindow() {
    if (!m_emptyRetryDeadline)
        m_emptyRetryDeadline = m_clock() + kEmptyRetryWindow;
}

} // namespace varnet
