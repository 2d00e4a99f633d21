#pragma once

#include "core/pasteboard_snapshot.h"
#include "paste/paste_mode.h"

#include <vector>

namespace varnet {

class Pasteboard;

// Puts a stored item back on the clipboard: which representations go, and all of them as one
// item.
namespace pasteboardWriter {

using Assets = std::vector<PasteboardSnapshot::Asset>;

// In plain-text mode only the first plain-text asset, when there is one; otherwise every asset
// in its order.
Assets select(const Assets& assets, PasteMode mode);

// Writes the selection as one clipboard item. An empty selection leaves the clipboard as it is.
void write(const Assets& assets, Pasteboard& pasteboard, PasteMode mode);

} // namespace pasteboardWriter
} // namespace varnet
