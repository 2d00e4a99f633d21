#pragma once

#include "core/item_kind.h"
#include "core/pasteboard_snapshot.h"
#include "paste/paste_mode.h"

#include <vector>

namespace varnet {

class Pasteboard;

// Puts a stored item back on the clipboard: which representations go, and all of them as one
// item.
namespace pasteboardWriter {

using Assets = std::vector<PasteboardSnapshot::Asset>;

// The mode that applies to an item of a kind: plain text is for text items only. A file or an
// image goes whole in either mode, even where its owner also offered a text form (file managers
// offer the paths as text), so that it pastes as a file or an image again.
PasteMode modeFor(ItemKind kind, PasteMode mode);

// In plain-text mode (for a text item) only the first plain-text asset, when there is one;
// otherwise every asset in its order.
Assets select(const Assets& assets, PasteMode mode, ItemKind kind);

// Writes the selection as one clipboard item. An empty selection leaves the clipboard as it is.
void write(const Assets& assets, Pasteboard& pasteboard, PasteMode mode, ItemKind kind);

} // namespace pasteboardWriter
} // namespace varnet
