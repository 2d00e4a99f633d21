/*
 * Collects an offer's announced MIME types without repeats, capping the count while still letting
 * marker types through.
 */
#include "platform/wayland/offer_types.h"

#include "platform/linux/clipboard_targets.h"

namespace varnet::offerTypes {

void add(QStringList& types, const QString& type, const QString& alsoKept) {
    if (types.size() >= kMaxTypes && !clipboardTargets::isMarker(type) &&
        (alsoKept.isEmpty() || type != alsoKept))
        return;
    if (!types.contains(type))
        types << type;
}

} // namespace varnet::offerTypes
