#include "ui/common/symbol_icon.h"
#include "ui/panel/symbol_image_provider.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace varnet {
namespace {

const char* const kSymbols[] = {"search",
                                "clear",
                                "grid",
                                "list",
                                "text",
                                "photo",
                                "document",
                                "dashed-square",
                                "pin",
                                "pin-fill",
                                "pin-slash",
                                "trash",
                                "clipboard",
                                "warning",
                                "clock",
                                "check",
                                "menu",
                                "pause",
                                "org.varnet.Varnet-symbolic",
                                "org.varnet.Varnet-paused-symbolic"};

// The share of pixels a symbol covers, and whether every covered pixel has the tint's colour.
struct Coverage {
    double drawn = 0;
    bool onlyTint = true;
};

Coverage coverageOf(const QImage& image, const QColor& tint) {
    Coverage c;
    int drawn = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.alpha() == 0)
                continue;
            ++drawn;
            if (pixel.alpha() > 64 && (std::abs(pixel.red() - tint.red()) > 2 ||
                                       std::abs(pixel.green() - tint.green()) > 2 ||
                                       std::abs(pixel.blue() - tint.blue()) > 2))
                c.onlyTint = false;
        }
    c.drawn = double(drawn) / (image.width() * image.height());
    return c;
}

TEST(SymbolIcon, EverySymbolDrawsInTheTintAtEachSize) {
    const QColor tints[] = {QColor(0x1e, 0x90, 0xff), QColor(0xee, 0xee, 0xec)};
    for (const char* name : kSymbols)
        for (int side : {16, 24, 48})
            for (const QColor& tint : tints) {
                const QImage image = symbolIcon::render(name, {side, side}, tint);
                ASSERT_EQ(image.size(), QSize(side, side)) << name;
                const Coverage c = coverageOf(image, tint);
                // A symbol is neither blank nor a filled square.
                EXPECT_GT(c.drawn, 0.08) << name << " at " << side;
                EXPECT_LT(c.drawn, 0.9) << name << " at " << side;
                EXPECT_TRUE(c.onlyTint) << name << " at " << side;
            }
}

TEST(SymbolIcon, TheApplicationIconKeepsItsColoursWithoutATint) {
    const QImage image = symbolIcon::render("org.varnet.Varnet", {256, 256});
    ASSERT_EQ(image.size(), QSize(256, 256));
    QSet<QRgb> colours;
    for (int y = 0; y < 256; y += 8)
        for (int x = 0; x < 256; x += 8)
            colours.insert(image.pixel(x, y));
    EXPECT_GT(colours.size(), 8);
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << "the tile's corner is transparent";
    EXPECT_EQ(qAlpha(image.pixel(128, 128)), 255);
}

TEST(SymbolIcon, UnknownOrPathLikeNamesGiveNothing) {
    for (const char* name : {"", "nope", "../icons/search", "icons/search", "search.svg", ".."}) {
        EXPECT_FALSE(symbolIcon::exists(name)) << name;
        EXPECT_TRUE(symbolIcon::render(name, {16, 16}, Qt::black).isNull()) << name;
        EXPECT_TRUE(symbolIcon::make(name, Qt::black).isNull()) << name;
    }
    EXPECT_TRUE(symbolIcon::render("search", {0, 0}, Qt::black).isNull());
}

TEST(SymbolIcon, WidgetIconsDrawAtTheAskedSizeAndFadeWhenDisabled) {
    const QColor tint(0x20, 0x40, 0x60);
    const QIcon icon = symbolIcon::make("trash", tint);
    ASSERT_FALSE(icon.isNull());
    for (int side : {16, 22, 32, 64}) {
        const QImage normal = icon.pixmap(QSize(side, side), 1.0).toImage();
        EXPECT_EQ(normal.size(), QSize(side, side));
        EXPECT_TRUE(coverageOf(normal, tint).onlyTint);
    }
    const QImage hiDpi = icon.pixmap(QSize(16, 16), 2.0).toImage();
    EXPECT_EQ(hiDpi.size(), QSize(32, 32));

    auto strongest = [](const QImage& image) {
        int alpha = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                alpha = std::max(alpha, qAlpha(image.pixel(x, y)));
        return alpha;
    };
    const int normalAlpha = strongest(icon.pixmap(24, QIcon::Normal).toImage());
    const int disabledAlpha = strongest(icon.pixmap(24, QIcon::Disabled).toImage());
    EXPECT_EQ(normalAlpha, 255);
    EXPECT_LT(disabledAlpha, 128);
}

TEST(SymbolImageProvider, ReadsTheSymbolAndItsColourFromTheId) {
    const struct {
        const char* id;
        bool valid;
        const char* name;
        QColor color;
    } cases[] = {
        {"search/#ff0000", true, "search", QColor(255, 0, 0)},
        {"pin-fill/#801e90ff", true, "pin-fill", QColor(0x1e, 0x90, 0xff, 0x80)},
        {"check/%2300ff00", true, "check", QColor(0, 255, 0)},
        {"org.varnet.Varnet", true, "org.varnet.Varnet", QColor()},
        {"search/red", false, "", QColor()},
        {"search/#zzzzzz", false, "", QColor()},
    };
    for (const auto& c : cases) {
        const auto request = SymbolImageProvider::parse(QString::fromUtf8(c.id));
        ASSERT_EQ(request.has_value(), c.valid) << c.id;
        if (!request)
            continue;
        EXPECT_EQ(request->name, QString::fromUtf8(c.name)) << c.id;
        EXPECT_EQ(request->color, c.color) << c.id;
    }
}

TEST(SymbolImageProvider, DrawsAtTheRequestedSizeOrTheIconsOwn) {
    SymbolImageProvider provider;
    QSize size;
    QImage image = provider.requestImage("clock/#336699", &size, {40, 40});
    EXPECT_EQ(size, QSize(40, 40));
    EXPECT_TRUE(coverageOf(image, QColor(0x33, 0x66, 0x99)).onlyTint);
    image = provider.requestImage("clock/#336699", &size, {0, 20});
    EXPECT_EQ(size, QSize(20, 20));
    image = provider.requestImage("clock/#336699", &size, {});
    EXPECT_EQ(size, QSize(16, 16));
    image = provider.requestImage("org.varnet.Varnet", &size, {});
    EXPECT_EQ(size, QSize(128, 128));
    EXPECT_TRUE(provider.requestImage("missing/#336699", &size, {16, 16}).isNull());
    EXPECT_TRUE(provider.requestImage("../x/#336699", &size, {16, 16}).isNull());
}

// The colour's "#" must reach the provider through QML's image URL, where it would otherwise
// read as a fragment.
TEST(SymbolImageProvider, QmlImagesLoadTintedSymbols) {
    QQmlEngine engine;
    engine.addImageProvider(SymbolImageProvider::kProviderId, new SymbolImageProvider);
    QQmlComponent component(&engine);
    component.setData(R"(
        import QtQuick
        Item {
            property color tint: "#2a7ae2"
            property alias ok: ok
            property alias missing: missing
            Image { id: ok; source: "image://symbol/pin/" + parent.tint; sourceSize: Qt.size(24, 24) }
            Image { id: missing; source: "image://symbol/nothing-here/#000000" }
        })",
                      QUrl());
    std::unique_ptr<QObject> root(component.create());
    ASSERT_TRUE(root) << qPrintable(component.errorString());
    auto* ok = root->property("ok").value<QQuickItem*>();
    auto* missing = root->property("missing").value<QQuickItem*>();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ok->property("status").toInt() != 2; }, 5000));
    EXPECT_EQ(ok->property("status").toInt(), 1) << "Image.Ready";
    EXPECT_EQ(ok->implicitWidth(), 24);
    ASSERT_TRUE(QTest::qWaitFor([&] { return missing->property("status").toInt() != 2; }, 5000));
    EXPECT_EQ(missing->property("status").toInt(), 3) << "Image.Error";
}

} // namespace
} // namespace varnet
