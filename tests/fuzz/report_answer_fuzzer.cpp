// The body the report endpoint answers with.
#include "fuzz_check.h"
#include "reports/report_answer.h"

using namespace varnet;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    reportAnswer::reference(bytes);
    const QString text = reportAnswer::text(bytes);
    // Valid UTF-8 comes back whole, apart from a byte-order mark in front.
    if (!text.isEmpty())
        FUZZ_CHECK(bytes == text.toUtf8() || bytes == "\xEF\xBB\xBF" + text.toUtf8());
    return 0;
}
