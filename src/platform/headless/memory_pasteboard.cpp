#include "platform/headless/memory_pasteboard.h"

namespace varnet {

QStringList MemoryPasteboard::types() const {
    QStringList result;
    for (const auto& [type, bytes] : m_item)
        result << type;
    return result;
}

std::optional<QByteArray> MemoryPasteboard::data(const QString& type) const {
    for (const auto& [t, bytes] : m_item)
        if (t == type)
            return bytes;
    return std::nullopt;
}

long long MemoryPasteboard::writeItem(const std::vector<Representation>& representations) {
    m_item = representations;
    return ++m_changeCount;
}

void MemoryPasteboard::simulateCopy(const std::vector<Representation>& representations) {
    writeItem(representations);
    if (onChange)
        onChange();
}

} // namespace varnet
