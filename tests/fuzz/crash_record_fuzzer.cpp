// A pending crash record, as the next launch finds it on disk.
#include "fuzz_check.h"
#include "reports/crash_record.h"

using namespace varnet;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    if (const std::optional<CrashPayload> payload = crashRecord::toPayload(bytes))
        FUZZ_CHECK(bytes.startsWith("varnet-crash 1"));
    return 0;
}
