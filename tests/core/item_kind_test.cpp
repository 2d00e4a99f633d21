#include "core/item_kind.h"

#include <gtest/gtest.h>

using namespace varnet;

TEST(ItemKind, InfersKindByExactIdentifier) {
    const std::vector<std::pair<QString, ItemKind>> cases = {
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
        {"", ItemKind::other},
        // No prefix, case or conformance matching.
        {"public.jpeg-2000", ItemKind::other},
        {"public.image", ItemKind::other},
        {"PUBLIC.PNG", ItemKind::other},
        {"public.png ", ItemKind::other},
    };
    for (const auto& [type, kind] : cases)
        EXPECT_EQ(itemKind::infer(type), kind) << type.toStdString();
}

TEST(ItemKind, RawValuesRoundTripAndRejectUnknownText) {
    for (ItemKind kind : {ItemKind::text, ItemKind::image, ItemKind::file, ItemKind::other})
        EXPECT_EQ(itemKind::fromRawValue(itemKind::rawValue(kind)), kind);
    EXPECT_EQ(itemKind::rawValue(ItemKind::image), "image");
    for (const char* bad : {"", "Text", "picture", "image "})
        EXPECT_FALSE(itemKind::fromRawValue(QString::fromLatin1(bad))) << bad;
}
