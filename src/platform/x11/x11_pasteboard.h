#pragma once

#include "platform/pasteboard.h"
#include "platform/x11/selection_reader.h"

#include <QObject>
#include <memory>

namespace varnet {

class X11Connection;

// The CLIPBOARD selection. Another application's copy is fetched by a SelectionReader off the
// main thread; the finished set arrives here, bumps the change count and wakes the monitor.
// Our own writes go through QClipboard, which then serves the representations.
class X11Pasteboard : public QObject, public Pasteboard {
    Q_OBJECT
public:
    // Throws Error when the clipboard reader cannot connect to the display.
    explicit X11Pasteboard(std::shared_ptr<X11Connection> connection);
    ~X11Pasteboard() override;

    long long changeCount() const override { return m_changeCount; }
    QStringList types() const override;
    std::optional<QByteArray> data(const QString& type) const override;
    long long writeItem(const std::vector<Representation>& representations) override;
    bool writePrimary(const QByteArray& text) override;
    void setPaused(bool paused) override;

private:
    void install(SelectionReader::Content content);
    uint32_t currentOwner() const;
    bool createdByThisProcess(uint32_t window) const;

    std::shared_ptr<X11Connection> m_connection;
    std::unique_ptr<SelectionReader> m_reader;
    SelectionReader::Content m_content;
    long long m_changeCount = 0;
    uint32_t m_ownWindow = 0;
    uint64_t m_supersededUpTo = 0;
    bool m_paused = false;
};

} // namespace varnet
