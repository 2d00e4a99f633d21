// An owner's TARGETS answer: the atom list as it arrives, then the same bytes read as target
// names (one per line), through the table that decides what is transferred.
#include "fuzz_check.h"
#include "platform/linux/clipboard_targets.h"
#include "platform/x11/target_list.h"

#include <set>

using namespace varnet;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));

    const std::vector<uint32_t> atoms = targetList::atomsOf(bytes);
    FUZZ_CHECK(atoms.size() <= size_t(targetList::kMaxTargets));
    FUZZ_CHECK(std::set<uint32_t>(atoms.begin(), atoms.end()).size() == atoms.size());

    QStringList targets;
    for (const QByteArray& line : bytes.split('\n'))
        targets << QString::fromLatin1(line);
    const QStringList types = clipboardTargets::typesOf(targets);
    const QStringList toRead = clipboardTargets::targetsToRead(targets);
    for (const QString& target : toRead)
        FUZZ_CHECK(targets.contains(target));
    for (const QString& type : types) {
        const QString target = clipboardTargets::targetFor(type, targets);
        FUZZ_CHECK(target.isEmpty() || targets.contains(target));
    }
    return 0;
}
