#pragma once

namespace varnet {

// How a picked item goes back to the clipboard.
enum class PasteMode {
    plainText,          // only the plain text, when the item has one
    preserveFormatting, // every stored representation
};

} // namespace varnet
