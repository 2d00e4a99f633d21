// Stored date texts: whatever decodes must encode back to a text that decodes to the same date.
#include "core/stored_date.h"
#include "fuzz_check.h"

using namespace varnet;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<QDateTime> date = storedDate::decode(text);
    if (date) {
        FUZZ_CHECK(date->isValid());
        const std::optional<QDateTime> again = storedDate::decode(storedDate::encode(*date));
        FUZZ_CHECK(again && *again == *date);
    }
    storedDate::laterOfNowAnd(text);
    return 0;
}
