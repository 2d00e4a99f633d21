#include "platform/wayland/wayland_pasteboard.h"

#include "core/pasteboard_types.h"
#include "platform/linux/clipboard_targets.h"
#include "platform/wayland/wayland_connection.h"

namespace varnet {

WaylandPasteboard::WaylandPasteboard(std::shared_ptr<WaylandConnection> connection) {
    m_clipboard = std::make_unique<DataControlClipboard>(
        std::move(connection), [this](DataControlClipboard::Content c) {
            QMetaObject::invokeMethod(
                this, [this, c = std::move(c)]() mutable { install(std::move(c)); },
                Qt::QueuedConnection);
        });
}

// The clipboard is torn down on its thread before anything else goes, so no set is delivered
// to a dying object.
WaylandPasteboard::~WaylandPasteboard() {
    m_clipboard.reset();
}

QStringList WaylandPasteboard::types() const {
    return clipboardTargets::typesOf(m_content.types);
}

std::optional<QByteArray> WaylandPasteboard::data(const QString& type) const {
    return clipboardTargets::dataFor(type, m_content.types, m_content.data);
}

long long WaylandPasteboard::writeItem(const std::vector<Representation>& representations) {
    DataControlClipboard::Content written;
    for (const auto& [type, bytes] : representations) {
        for (const auto& [target, offered] : clipboardTargets::targetsForWriting(type, bytes)) {
            if (written.types.contains(target))
                continue;
            written.types << target;
            written.data.emplace_back(target, offered);
        }
    }
    m_clipboard->setSelection(written.data);
    ++m_pendingWrites;
    written.generation = m_content.generation;
    m_content = std::move(written);
    return ++m_changeCount;
}

bool WaylandPasteboard::writePrimary(const QByteArray& text) {
    if (!m_clipboard->hasPrimarySelection())
        return false;
    m_clipboard->setPrimarySelection(
        clipboardTargets::targetsForWriting(pasteboardType::string, text));
    return true;
}

void WaylandPasteboard::setPaused(bool paused) {
    m_paused = paused;
    m_clipboard->setPaused(paused);
}

void WaylandPasteboard::install(DataControlClipboard::Content content) {
    if (content.own) {
        --m_pendingWrites;
        m_content.generation = content.generation;
        return;
    }
    // A set that finished as the pause began is not kept.
    if (m_paused)
        return;
    // Anything reported before our write took effect is out of date.
    if (m_pendingWrites > 0)
        return;
    const bool newChange = content.generation != m_content.generation;
    m_content = std::move(content);
    if (newChange)
        ++m_changeCount;
    if (onChange)
        onChange();
}

} // namespace varnet
