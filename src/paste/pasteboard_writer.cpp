#include "paste/pasteboard_writer.h"

#include "core/pasteboard_types.h"
#include "platform/pasteboard.h"

namespace varnet::pasteboardWriter {

PasteMode modeFor(ItemKind kind, PasteMode mode) {
    return kind == ItemKind::text ? mode : PasteMode::preserveFormatting;
}

Assets select(const Assets& assets, PasteMode mode, ItemKind kind) {
    if (modeFor(kind, mode) == PasteMode::plainText)
        for (const auto& asset : assets)
            if (asset.type == pasteboardType::string)
                return {asset};
    return assets;
}

void write(const Assets& assets, Pasteboard& pasteboard, PasteMode mode, ItemKind kind) {
    const Assets selected = select(assets, mode, kind);
    if (selected.empty())
        return;
    std::vector<Pasteboard::Representation> item;
    item.reserve(selected.size());
    for (const auto& asset : selected)
        item.emplace_back(asset.type, asset.data);
    pasteboard.writeItem(item);
}

} // namespace varnet::pasteboardWriter
