#pragma once

#include <QColor>
#include <QQuickImageProvider>
#include <QString>
#include <optional>

namespace varnet {

// Serves the shipped symbols to QML as "image://symbol/<name>/<#rrggbb>", drawn at the size the
// view asks for and tinted with the colour ("#aarrggbb" works too, as QML writes a translucent
// colour). Without a colour the icon keeps its own colours.
class SymbolImageProvider : public QQuickImageProvider {
public:
    // The provider's host name in image URLs.
    static constexpr const char* kProviderId = "symbol";

    struct Request {
        QString name;
        QColor color; // invalid: the icon's own colours
    };

    SymbolImageProvider();
    // Splits an image id ("pin-fill/#1e90ff") into the symbol and its colour; nothing when the
    // colour part does not read as a colour.
    static std::optional<Request> parse(const QString& id);

    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;
};

} // namespace varnet
