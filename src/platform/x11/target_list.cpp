/*
 * Turns the raw bytes of a TARGETS answer into distinct atoms, read as 32-bit words in host order.
 * The list is capped at kMaxTargets, but the rest of the answer is still searched for the atoms
 * the caller must never lose.
 */
#include "platform/x11/target_list.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

namespace varnet::targetList {

std::vector<uint32_t> atomsOf(const QByteArray& reply, const std::vector<uint32_t>& alwaysKept) {
    std::vector<uint32_t> atoms;
    std::unordered_set<uint32_t> seen;
    const qsizetype count = reply.size() / qsizetype(sizeof(uint32_t));
    for (qsizetype i = 0; i < count; ++i) {
        uint32_t atom = 0;
        std::memcpy(&atom, reply.constData() + i * sizeof(uint32_t), sizeof atom);
        if (atom == 0)
            continue;
        const bool roomLeft = atoms.size() < size_t(kMaxTargets);
        if (!roomLeft && alwaysKept.empty())
            break;
        // Past the cut only the atoms to keep are looked at; the whole answer is searched.
        if (!roomLeft && std::find(alwaysKept.begin(), alwaysKept.end(), atom) == alwaysKept.end())
            continue;
        // A repeat is dropped here whether it falls before or past the cut, so a marker the owner
        // lists twice still appears once.
        if (seen.insert(atom).second)
            atoms.push_back(atom);
    }
    return atoms;
}

} // namespace varnet::targetList
