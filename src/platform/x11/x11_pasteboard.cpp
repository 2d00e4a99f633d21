#include "platform/x11/x11_pasteboard.h"

#include "core/pasteboard_types.h"
#include "platform/linux/clipboard_targets.h"
#include "platform/x11/x11_connection.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <X11/Xlib.h>
#include <algorithm>
#include <cstdlib>
#include <xcb/xcb.h>

namespace varnet {

X11Pasteboard::X11Pasteboard(std::shared_ptr<X11Connection> connection)
    : m_connection(std::move(connection)) {
    m_reader = std::make_unique<SelectionReader>(
        QByteArray(DisplayString(m_connection->display())), [this](SelectionReader::Content c) {
            QMetaObject::invokeMethod(
                this, [this, c = std::move(c)]() mutable { install(std::move(c)); },
                Qt::QueuedConnection);
        });
}

// The reader is joined before anything else goes, so no set is delivered to a dying object.
X11Pasteboard::~X11Pasteboard() {
    m_reader.reset();
}

QStringList X11Pasteboard::types() const {
    return clipboardTargets::typesOf(m_content.targets);
}

std::optional<QByteArray> X11Pasteboard::data(const QString& type) const {
    return clipboardTargets::dataFor(type, m_content.targets, m_content.data);
}

long long X11Pasteboard::writeItem(const std::vector<Representation>& representations) {
    auto* mime = new QMimeData;
    SelectionReader::Content written;
    for (const auto& [type, bytes] : representations) {
        for (const auto& [target, offered] : clipboardTargets::targetsForWriting(type, bytes)) {
            mime->setData(target, offered);
            written.targets << target;
            written.data.emplace_back(target, offered);
        }
    }
    QGuiApplication::clipboard()->setMimeData(mime, QClipboard::Clipboard);
    // Qt owns the selection through one window of its own; the reader reports changes by that
    // window without fetching, and install() leaves them out. A window of another client that
    // took the clipboard in the meantime is never mistaken for ours.
    if (const uint32_t owner = currentOwner(); createdByThisProcess(owner)) {
        m_ownWindow = owner;
        m_reader->setOwnWindow(owner);
    }
    // Anything the reader still sends about earlier owners is out of date now.
    m_supersededUpTo = m_content.generation;
    written.generation = m_content.generation;
    written.owner = m_ownWindow;
    m_content = std::move(written);
    return ++m_changeCount;
}

bool X11Pasteboard::writePrimary(const QByteArray& text) {
    auto* mime = new QMimeData;
    for (const auto& [target, offered] :
         clipboardTargets::targetsForWriting(pasteboardType::string, text))
        mime->setData(target, offered);
    QGuiApplication::clipboard()->setMimeData(mime, QClipboard::Selection);
    return true;
}

void X11Pasteboard::setPaused(bool paused) {
    m_paused = paused;
    // Sets still on their way are of copies made before the pause (a transfer it cut short) or
    // during it: none is kept.
    m_supersededUpTo = std::max(m_supersededUpTo, m_reader->setPaused(paused));
}

void X11Pasteboard::install(SelectionReader::Content content) {
    if (m_paused || (m_ownWindow != 0 && content.owner == m_ownWindow) ||
        content.generation <= m_supersededUpTo)
        return;
    const bool newChange = content.generation != m_content.generation;
    m_content = std::move(content);
    if (newChange)
        ++m_changeCount;
    if (onChange)
        onChange();
}

bool X11Pasteboard::createdByThisProcess(uint32_t window) const {
    // The server hands each client its own range of resource ids.
    const xcb_setup_t* setup = xcb_get_setup(m_connection->connection());
    return window != 0 && (window & ~setup->resource_id_mask) == setup->resource_id_base;
}

uint32_t X11Pasteboard::currentOwner() const {
    xcb_connection_t* c = m_connection->connection();
    const QByteArray name("CLIPBOARD");
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, name.size(), name.constData()), nullptr);
    if (!atom)
        return 0;
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom->atom), nullptr);
    const uint32_t window = owner ? owner->owner : 0;
    std::free(atom);
    std::free(owner);
    return window;
}

} // namespace varnet
