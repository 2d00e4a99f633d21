#include "platform/x11/incremental_transfer.h"

namespace varnet {

IncrementalTransfer::Step IncrementalTransfer::take(const QByteArray& chunk) {
    if (m_tooLarge)
        return Step::tooLarge;
    if (m_ended)
        return Step::finished;
    if (chunk.isEmpty()) {
        m_ended = true;
        return Step::finished;
    }
    if (int64_t(m_bytes.size()) + chunk.size() > m_limit) {
        m_tooLarge = true;
        m_bytes.clear();
        return Step::tooLarge;
    }
    m_bytes.append(chunk);
    return Step::more;
}

} // namespace varnet
