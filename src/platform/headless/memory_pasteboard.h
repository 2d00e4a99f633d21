#pragma once

#include "platform/pasteboard.h"

#include <optional>

namespace varnet {

// A clipboard held in memory, for tests and for running without a display.
class MemoryPasteboard : public Pasteboard {
public:
    long long changeCount() const override { return m_changeCount; }
    QStringList types() const override;
    std::optional<QByteArray> data(const QString& type) const override;
    long long writeItem(const std::vector<Representation>& representations) override;
    bool writePrimary(const QByteArray& text) override {
        primary = text;
        return true;
    }

    // What another application's copy does: new content and a new change count.
    void simulateCopy(const std::vector<Representation>& representations);

    // The PRIMARY selection as last written.
    std::optional<QByteArray> primary;

private:
    long long m_changeCount = 0;
    std::vector<Representation> m_item;
};

} // namespace varnet
