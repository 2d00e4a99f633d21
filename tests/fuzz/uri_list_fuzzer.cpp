// A stored file list offered again: text/uri-list as stored, and the file managers' own form.
#include "core/pasteboard_types.h"
#include "fuzz_check.h"
#include "platform/linux/clipboard_targets.h"

using namespace varnet;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto offers = clipboardTargets::targetsForWriting(pasteboardType::fileURL, bytes);
    bool uriList = false, copiedFiles = false;
    for (const auto& [target, value] : offers) {
        if (target == QLatin1String("text/uri-list")) {
            uriList = true;
            FUZZ_CHECK(value == bytes);
        } else if (target == QLatin1String("x-special/gnome-copied-files")) {
            copiedFiles = true;
            // The operation line alone when the list names no file.
            FUZZ_CHECK(value == "copy" || value.startsWith("copy\n"));
            for (const QByteArray& line : value.split('\n').mid(1))
                FUZZ_CHECK(!line.isEmpty() && !line.startsWith('#') && !line.endsWith('\r'));
        }
    }
    FUZZ_CHECK(uriList && copiedFiles);
    return 0;
}
