/*
 * Draws SVG symbols from the :/icons/ resource folder, tinted in a single colour. render reads the
 * file at the target size and recolours it with SourceIn compositing. make wraps a name and colour
 * in an icon engine that renders each size and mode on demand and caches the pixmaps. exists
 * checks the name's characters before the file is looked for.
 */
#include "ui/common/symbol_icon.h"

#include <QFile>
#include <QHash>
#include <QIconEngine>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>
#include <QRegularExpression>

namespace varnet::symbolIcon {

namespace {

// A disabled symbol keeps this share of its colour's opacity.
constexpr double kDisabledOpacity = 0.38;

// The engine keeps only a name, a colour and a cache of pixmaps; each size and mode is drawn once.
class TintedSymbolEngine : public QIconEngine {
public:
    TintedSymbolEngine(QString name, QColor color)
        : m_name(std::move(name)), m_color(std::move(color)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        // A 16 × 16 rectangle at ratio 2 asks for a 32 × 32 pixmap, then marks it as 2x so it
        // fills the same 16 logical pixels.
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        QPixmap drawn = pixmap(rect.size() * ratio, mode, state);
        drawn.setDevicePixelRatio(ratio);
        painter->drawPixmap(rect, drawn);
    }

    // `size` is in device pixels: QIcon scales it before asking.
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override {
        // A 32 × 32 disabled request gives the key "32x32/1". The state is left out of the key
        // because drawing ignores it.
        const QString key =
            QStringLiteral("%1x%2/%3").arg(size.width()).arg(size.height()).arg(int(mode));
        auto cached = m_cache.constFind(key);
        if (cached != m_cache.constEnd())
            return *cached;
        QColor color = m_color;
        if (mode == QIcon::Disabled)
            color.setAlphaF(color.alphaF() * kDisabledOpacity);
        const QPixmap drawn = QPixmap::fromImage(render(m_name, size, color));
        m_cache.insert(key, drawn);
        return drawn;
    }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
        // Any size can be drawn; these are the ones trays and menus usually ask for.
        return {{16, 16}, {22, 22}, {24, 24}, {32, 32}, {48, 48}, {64, 64}};
    }

    // A clone starts with an empty cache and draws its pixmaps again.
    QIconEngine* clone() const override { return new TintedSymbolEngine(m_name, m_color); }
    QString key() const override { return QStringLiteral("varnet-symbol"); }
    QString iconName() override { return m_name; }

private:
    QString m_name;
    QColor m_color;
    QHash<QString, QPixmap> m_cache;
};

} // namespace

QString path(const QString& name) {
    return QStringLiteral(":/icons/") + name + QStringLiteral(".svg");
}

bool exists(const QString& name) {
    // The name must start with a letter or digit and may use only letters, digits, '.', '_' and
    // '-', with no "..". No slash can appear, so the path always names a file directly in
    // :/icons/.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9._-]*$"));
    return plain.match(name).hasMatch() && !name.contains(QStringLiteral("..")) &&
           QFile::exists(path(name));
}

QImage render(const QString& name, QSize size, const QColor& color) {
    if (size.isEmpty() || !exists(name))
        return {};
    QImageReader reader(path(name));
    // A scaled size makes the SVG render at the target size instead of being stretched as a
    // bitmap.
    reader.setScaledSize(size);
    QImage image = reader.read();
    if (image.isNull())
        return {};
    // The premultiplied format is the one that SourceIn compositing onto the image is drawn in.
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (color.isValid()) {
        QPainter painter(&image);
        // SourceIn keeps each pixel's alpha and replaces its colour, so the shape survives in the
        // new colour. An invalid colour skips this and keeps the file's own colours.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image.rect(), color);
    }
    return image;
}

QIcon make(const QString& name, const QColor& color) {
    if (!exists(name))
        return {};
    // QIcon takes ownership of the engine and copies it through clone when needed.
    return QIcon(new TintedSymbolEngine(name, color));
}

} // namespace varnet::symbolIcon
