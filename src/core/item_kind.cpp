/*
 * Maps ItemKind to and from its stored text and classifies pasteboard types, each by a linear scan
 * over a fixed table.
 */
#include "core/item_kind.h"

#include <array>
#include <utility>

namespace varnet::itemKind {

namespace {
// Each kind appears once, so rawValue and fromRawValue are inverses of each other.
constexpr std::array<std::pair<ItemKind, const char*>, 4> kRawValues{{
    {ItemKind::text, "text"},
    {ItemKind::image, "image"},
    {ItemKind::file, "file"},
    {ItemKind::other, "other"},
}};

// A type absent from this table classifies as other, as does com.adobe.pdf, which is listed with
// that kind.
constexpr std::array<std::pair<const char*, ItemKind>, 12> kClassification{{
    {"public.png", ItemKind::image},
    {"public.tiff", ItemKind::image},
    {"public.heic", ItemKind::image},
    {"public.jpeg", ItemKind::image},
    {"org.webmproject.webp", ItemKind::image},
    {"public.file-url", ItemKind::file},
    {"public.utf8-plain-text", ItemKind::text},
    {"public.rtf", ItemKind::text},
    {"com.apple.flat-rtfd", ItemKind::text},
    {"public.html", ItemKind::text},
    {"public.url", ItemKind::text},
    {"com.adobe.pdf", ItemKind::other},
}};
} // namespace

QString rawValue(ItemKind kind) {
    for (const auto& [k, raw] : kRawValues)
        if (k == kind)
            return QString::fromLatin1(raw);
    // Every enumerator is in the table, so this covers only out-of-range values.
    return QStringLiteral("other");
}

std::optional<ItemKind> fromRawValue(const QString& raw) {
    for (const auto& [k, text] : kRawValues)
        if (raw == QLatin1String(text))
            return k;
    return std::nullopt;
}

ItemKind infer(const QString& primaryType) {
    for (const auto& [type, kind] : kClassification)
        if (primaryType == QLatin1String(type))
            return kind;
    return ItemKind::other;
}

} // namespace varnet::itemKind
