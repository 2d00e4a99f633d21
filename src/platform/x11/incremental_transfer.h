#pragma once

#include <QByteArray>
#include <cstdint>

namespace varnet {

// Reassembles a selection sent in chunks (the INCR protocol): each chunk is appended until an
// empty one ends the transfer; a transfer growing past the limit is given up.
class IncrementalTransfer {
public:
    enum class Step { more, finished, tooLarge };

    explicit IncrementalTransfer(int64_t limit) : m_limit(limit) {}

    // Takes the next chunk. After finished or tooLarge, further chunks are ignored.
    Step take(const QByteArray& chunk);
    // The bytes received so far; the whole value once take() returned finished.
    const QByteArray& bytes() const { return m_bytes; }

private:
    int64_t m_limit;
    QByteArray m_bytes;
    bool m_ended = false;
    bool m_tooLarge = false;
};

} // namespace varnet
