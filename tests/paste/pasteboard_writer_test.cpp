/*
 * Checks which pasteboard representations the writer keeps for an item, by its kind and the paste
 * mode. Each case runs the same assets through select and through write into an in-memory
 * pasteboard, and both must give the same types in the same order. A file or image keeps every
 * representation in either mode, while plain-text mode cuts a text item down to its plain string.
 */
#include "core/pasteboard_types.h"
#include "paste/pasteboard_writer.h"
#include "platform/headless/memory_pasteboard.h"

#include <gtest/gtest.h>

namespace varnet {
namespace {

namespace t = pasteboardType;
using Assets = pasteboardWriter::Assets;

PasteboardSnapshot::Asset asset(const QString& type, const QByteArray& data) {
    return {type, data};
}

// Keeps the assets' order, so comparing lists also checks that selection preserves that order.
QStringList typesOf(const Assets& assets) {
    QStringList types;
    for (const auto& a : assets)
        types << a.type;
    return types;
}

TEST(PasteboardWriterTest, PlainTextIsForTextItemsAFileOrImageGoesWholeInEitherMode) {
    // As a file manager offers a copied file: the URI list, its own target, the paths as text.
    const Assets file = {asset(t::fileURL, "file:///home/u/Annual%20Report.pdf\r\n"),
                         asset("x-special/gnome-copied-files", "copy\nfile:///home/u/a.pdf"),
                         asset(t::string, "/home/u/Annual Report.pdf")};
    const Assets image = {asset(t::png, "png"), asset(t::string, "image.png")};
    const Assets text = {asset(t::html, "<b>hi</b>"), asset(t::string, "hi")};
    const QStringList fileTypes = typesOf(file), imageTypes = typesOf(image);
    const struct {
        const char* name;
        // Held by reference; the named Assets are locals of the same test and outlive the cases
        // array.
        const Assets& assets;
        ItemKind kind;
        PasteMode mode;
        QStringList written;
    } cases[] = {
        {"file, plain", file, ItemKind::file, PasteMode::plainText, fileTypes},
        {"file, formatted", file, ItemKind::file, PasteMode::preserveFormatting, fileTypes},
        {"image, plain", image, ItemKind::image, PasteMode::plainText, imageTypes},
        {"text, plain", text, ItemKind::text, PasteMode::plainText, {t::string}},
        {"text, formatted",
         text,
         ItemKind::text,
         PasteMode::preserveFormatting,
         {t::html, t::string}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(typesOf(pasteboardWriter::select(c.assets, c.mode, c.kind)), c.written) << c.name;
        // A fresh pasteboard for each case, so types left by an earlier case cannot show up in
        // this one.
        MemoryPasteboard pasteboard;
        pasteboardWriter::write(c.assets, pasteboard, c.mode, c.kind);
        EXPECT_EQ(pasteboard.types(), c.written) << c.name;
    }
}

} // namespace
} // namespace varnet
