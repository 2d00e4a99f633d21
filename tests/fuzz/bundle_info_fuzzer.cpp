// The bundle information file.
#include "fuzz_check.h"
#include "reports/bundle_info.h"

using namespace varnet;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const bundleInfo::Values values = bundleInfo::parse(bytes);
    for (auto it = values.begin(); it != values.end(); ++it)
        FUZZ_CHECK(!it.key().isEmpty());
    return 0;
}
