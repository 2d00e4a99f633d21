#pragma once

#include "platform/pasteboard.h"
#include "platform/wayland/data_control_clipboard.h"

#include <QObject>
#include <memory>

namespace varnet {

class WaylandConnection;

// The clipboard of a Wayland session through data-control. Another application's copy is
// fetched on the connection's thread; the finished set arrives here, bumps the change count
// and wakes the monitor. Our own writes are served from memory on that thread.
class WaylandPasteboard : public QObject, public Pasteboard {
    Q_OBJECT
public:
    // Throws Error when the compositor offers no data-control protocol.
    explicit WaylandPasteboard(std::shared_ptr<WaylandConnection> connection);
    ~WaylandPasteboard() override;

    long long changeCount() const override { return m_changeCount; }
    QStringList types() const override;
    std::optional<QByteArray> data(const QString& type) const override;
    long long writeItem(const std::vector<Representation>& representations) override;
    bool writePrimary(const QByteArray& text) override;
    void setPaused(bool paused) override;

    const char* protocolName() const { return m_clipboard->protocolName(); }

private:
    void install(DataControlClipboard::Content content);

    std::unique_ptr<DataControlClipboard> m_clipboard;
    DataControlClipboard::Content m_content;
    long long m_changeCount = 0;
    // Our writes not yet acknowledged by the connection's thread; sets it reports meanwhile
    // are older than them.
    int m_pendingWrites = 0;
    bool m_paused = false;
};

} // namespace varnet
