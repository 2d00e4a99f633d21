// Application .desktop entries, as any installed package or the user may write them.
#include "fuzz_check.h"
#include "platform/linux/desktop_entry.h"

using namespace varnet;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<DesktopEntry> entry =
        DesktopEntry::parse(bytes, {QStringLiteral("de_CH"), QStringLiteral("de")});
    // Only a file with the main group is an entry.
    FUZZ_CHECK(!entry || bytes.contains("[Desktop Entry]"));
    // A name is a label, however long the file's: a few hundred code units and an ellipsis.
    FUZZ_CHECK(!entry || entry->name.size() <= 401);
    return 0;
}
