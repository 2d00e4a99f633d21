#include "paste/paste_service.h"

#include "core/app_identity.h"
#include "core/known_apps.h"
#include "core/logging.h"
#include "core/pasteboard_types.h"
#include "paste/keyboard_events.h"
#include "platform/input_trust.h"
#include "platform/pasteboard.h"
#include "platform/synthetic_keys.h"

#include <QPromise>
#include <QTimer>
#include <memory>

namespace varnet {

PasteService::Environment PasteService::Environment::live(Workspace& workspace, SyntheticKeys& keys,
                                                          InputTrust& trust,
                                                          Pasteboard* pasteboard) {
    Environment environment;
    environment.isTrusted = [&trust] { return trust.isTrusted(); };
    environment.isActive = [&workspace](const RunningApplication& app) {
        const auto front = workspace.frontmostApplication();
        if (!front)
            return false;
        return app.windowId != 0 ? front->windowId == app.windowId
                                 : front->bundleID == app.bundleID;
    };
    environment.activate = [&workspace](const RunningApplication& app) {
        // A window that closed meanwhile cannot come back; the paste then goes to whatever
        // is in front.
        if (!workspace.activate(app))
            qCInfo(log::paste, "could not activate %s", qUtf8Printable(app.bundleID));
    };
    environment.postPaste = [&keys](PasteKeystroke keystroke) {
        keyboardEvents::postPaste(keys, keystroke);
    };
    if (pasteboard) {
        // PRIMARY belongs to the user's last selection, in whatever application; it is taken
        // for the paste and not given back, as selecting text anywhere would take it.
        environment.fillPrimary = [pasteboard] {
            const std::optional<QByteArray> text = pasteboard->data(pasteboardType::string);
            if (!text)
                qCInfo(log::paste, "the item has no text for PRIMARY");
            else if (!pasteboard->writePrimary(*text))
                qCInfo(log::paste, "PRIMARY cannot be written on this desktop");
        };
    }
    return environment;
}

const QSet<QString>& PasteService::terminalBundleIDs() {
    return knownApps::terminals();
}

PasteKeystroke PasteService::keystroke(ItemKind kind, const std::optional<QString>& targetBundleID,
                                       const terminalPasteKeys::Overrides& overrides) {
    if (!targetBundleID)
        return PasteKeystroke::commandV;
    std::optional<PasteKeystroke> text = overrides.contains(*targetBundleID)
                                             ? std::optional(overrides.value(*targetBundleID))
                                             : terminalPasteKeys::builtIn(*targetBundleID);
    if (!text && terminalBundleIDs().contains(*targetBundleID))
        text = PasteKeystroke::controlShiftV;
    if (!text)
        return PasteKeystroke::commandV;
    // The user chose the ordinary paste for this application: for images too.
    if (*text == PasteKeystroke::commandV)
        return PasteKeystroke::commandV;
    return kind == ItemKind::image ? PasteKeystroke::controlV : *text;
}

PasteService::PasteService(Environment environment, QObject* parent)
    : QObject(parent), m_environment(std::move(environment)),
      m_isTrusted(m_environment.isTrusted()) {}

void PasteService::refreshTrust() {
    const bool trusted = m_environment.isTrusted();
    if (trusted == m_isTrusted)
        return;
    m_isTrusted = trusted;
    // What the panel's footer offers for Return changes with it.
    qCInfo(log::paste, "paste permission %s; Return %s", trusted ? "granted" : "withdrawn",
           trusted ? "pastes" : "copies");
    emit isTrustedChanged();
}

QFuture<PasteService::Outcome> PasteService::paste(const std::optional<RunningApplication>& target,
                                                   ItemKind kind) {
    auto promise = std::make_shared<QPromise<Outcome>>();
    promise->start();
    refreshTrust();
    if (!m_isTrusted) {
        qCInfo(log::paste, "no accessibility permission; leaving item on pasteboard");
        promise->addResult(Outcome::leftOnPasteboard);
        promise->finish();
        return promise->future();
    }
    if (target && !m_environment.isActive(*target) && target->bundleID != kBundleIdentifier)
        m_environment.activate(*target);

    // The settle wait happens whether or not anything was activated.
    QTimer::singleShot(
        m_environment.settleDelay, Qt::PreciseTimer, this, [this, target, kind, promise] {
            const std::optional<QString> bundleID = target && !target->bundleID.isEmpty()
                                                        ? std::optional(target->bundleID)
                                                        : std::nullopt;
            const PasteKeystroke chosen = keystroke(kind, bundleID, m_terminalPasteKeys);
            if (chosen == PasteKeystroke::shiftInsert && m_environment.fillPrimary)
                m_environment.fillPrimary();
            m_environment.postPaste(chosen);
            qCInfo(log::paste, "sent %s to %s", qUtf8Printable(pasteKeystroke::displayName(chosen)),
                   qUtf8Printable(bundleID.value_or(QStringLiteral("frontmost"))));
            promise->addResult(Outcome::pasted);
            promise->finish();
        });
    return promise->future();
}

} // namespace varnet
