#include "platform/x11/target_list.h"

#include <cstring>
#include <unordered_set>

namespace varnet::targetList {

std::vector<uint32_t> atomsOf(const QByteArray& reply) {
    std::vector<uint32_t> atoms;
    std::unordered_set<uint32_t> seen;
    const qsizetype count = reply.size() / qsizetype(sizeof(uint32_t));
    for (qsizetype i = 0; i < count && atoms.size() < size_t(kMaxTargets); ++i) {
        uint32_t atom = 0;
        std::memcpy(&atom, reply.constData() + i * sizeof(uint32_t), sizeof atom);
        if (atom != 0 && seen.insert(atom).second)
            atoms.push_back(atom);
    }
    return atoms;
}

} // namespace varnet::targetList
