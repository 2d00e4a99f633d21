#pragma once

#include <QString>
#include <optional>

namespace varnet {

enum class ItemKind { text, image, file, other };

namespace itemKind {

// The stored text form: "text", "image", "file", "other".
QString rawValue(ItemKind kind);
// Inverse of rawValue; nothing for any other text.
std::optional<ItemKind> fromRawValue(const QString& raw);
// Classifies a pasteboard type identifier by exact comparison, first match wins.
ItemKind infer(const QString& primaryType);

} // namespace itemKind
} // namespace varnet
