// Chunks of an incremental selection transfer: the first byte sets the limit, then each chunk
// is a length byte followed by that many bytes.
#include "fuzz_check.h"
#include "platform/x11/incremental_transfer.h"

using namespace varnet;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const int64_t limit = data[0] * 4;
    IncrementalTransfer transfer(limit);
    QByteArray sent;
    bool ended = false, tooLarge = false;
    size_t at = 1;
    while (at < size) {
        const size_t length = std::min<size_t>(data[at], size - at - 1);
        const QByteArray chunk(reinterpret_cast<const char*>(data + at + 1), qsizetype(length));
        at += 1 + length;
        const auto step = transfer.take(chunk);
        if (!ended && !tooLarge) {
            if (chunk.isEmpty())
                ended = true;
            else if (sent.size() + chunk.size() > limit)
                tooLarge = true;
            else
                sent += chunk;
        }
        FUZZ_CHECK(step == (tooLarge ? IncrementalTransfer::Step::tooLarge
                            : ended  ? IncrementalTransfer::Step::finished
                                     : IncrementalTransfer::Step::more));
        FUZZ_CHECK(int64_t(transfer.bytes().size()) <= limit);
    }
    if (ended && !tooLarge)
        FUZZ_CHECK(transfer.bytes() == sent);
    return 0;
}
