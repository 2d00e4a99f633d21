// A copied file list named for the history: any bytes give names that fit on one line and a
// summary within the preview's length.
#include "core/grapheme_text.h"
#include "core/uri_list.h"
#include "fuzz_check.h"

using namespace varnet;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QStringList names = uriList::fileNames(bytes);
    FUZZ_CHECK(names.size() <= bytes.count('\n') + 1);
    for (const QString& name : names) {
        FUZZ_CHECK(!name.isEmpty());
        for (const QChar c : name)
            FUZZ_CHECK(c.category() != QChar::Other_Control);
    }
    const QString summary = uriList::summary(names);
    FUZZ_CHECK(summary.isEmpty() == names.isEmpty());
    FUZZ_CHECK(graphemeText::length(summary) <= uriList::kSummaryLength);
    return 0;
}
