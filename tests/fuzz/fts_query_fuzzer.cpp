// What the user types into the search field.
#include "fuzz_check.h"
#include "storage/fts_query.h"

using namespace varnet;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<QString> pattern = ftsQuery::prefixPattern(text);
    if (pattern) {
        FUZZ_CHECK(!pattern->isEmpty());
        FUZZ_CHECK(pattern->endsWith(u'*'));
    }
    return 0;
}
