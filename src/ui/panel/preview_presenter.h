#pragma once

#include "core/history_item.h"

#include <QColor>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QSizeF>
#include <QVariantMap>
#include <QWindow>
#include <memory>
#include <optional>

class QQmlEngine;
class QQuickView;

namespace varnet {

class HistoryFeed;

// The item preview: one item large in a frameless window centred on the panel's screen (on
// Wayland a popup centred on the panel), its full image or text loaded through the feed. The window
// never takes the focus, so the panel keeps the keyboard; a click on it hides it.
class PreviewPresenter : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool showing READ showing NOTIFY itemChanged)
    Q_PROPERTY(bool isImage READ isImage NOTIFY itemChanged)
    Q_PROPERTY(QString imageSource READ imageSource NOTIFY imageChanged)
    Q_PROPERTY(QString body READ body NOTIFY bodyChanged)
    Q_PROPERTY(QString caption READ captionText NOTIFY bodyChanged)
    Q_PROPERTY(bool textScrolls READ textScrolls NOTIFY textScrollsChanged)
    Q_PROPERTY(QColor swatch READ swatch NOTIFY itemChanged)
public:
    // The overlay's paddings: 2 × 16 around the stack; 16 + 16, the spacing and the caption
    // below and above it; 2 × 12 around the text.
    static constexpr int kHorizontalPadding = 32;
    static constexpr int kVerticalPadding = 56;
    static constexpr int kTextPadding = 24;
    static constexpr int kTextFontSize = 13;
    // What a full image is decoded to at most when no screen tells the window's size.
    static constexpr QSize kFallbackBound{2048, 2048};

    // engine: where the window's view is built (on first use); none builds no window.
    explicit PreviewPresenter(QQmlEngine* engine, QObject* parent = nullptr);
    ~PreviewPresenter() override;

    static QSize windowSize(const HistoryItem& item, const std::optional<QString>& text,
                            const QSizeF& available);
    // What is measured and shown for a text (or, without one, the item's type): cut to the
    // feed's preview limits, so that no item can stall the layout.
    static QString laidOutText(const HistoryItem& item, const std::optional<QString>& text);
    static QString caption(const HistoryItem& item, std::optional<int64_t> textBytes);

    void show(const HistoryItem& item, HistoryFeed& feed);
    Q_INVOKABLE void hide();
    void toggle(const std::optional<HistoryItem>& item, HistoryFeed& feed);
    // Sizes and centres the window on the anchor's screen and decides whether the text scrolls.
    void layoutWindow(const HistoryItem& item, const std::optional<QString>& text);

    const std::optional<HistoryItem>& item() const { return m_item; }
    bool showing() const { return m_item.has_value(); }
    bool isImage() const { return m_item && m_item->kind == ItemKind::image; }
    const std::optional<QImage>& image() const { return m_image; }
    const std::optional<QString>& text() const { return m_text; }
    std::optional<int64_t> textBytes() const { return m_textBytes; }
    bool textScrolls() const { return m_textScrolls; }
    QString imageSource() const;
    QString body() const;
    QString captionText() const;
    // The colour a colour item stands for; invalid for any other item.
    QColor swatch() const;
    // The history panel; only its screen is used.
    void setAnchor(QWindow* anchor) { m_anchor = anchor; }
    QQuickView* window() const { return m_window.get(); }

    // Further properties handed to the window's view when it is built (the theme).
    QVariantMap viewProperties;

signals:
    void itemChanged();
    void imageChanged();
    void bodyChanged();
    void textScrollsChanged();

private:
    struct Fit {
        QSize window;
        bool scrolls; // the text is taller than the largest window
    };
    static Fit fit(const HistoryItem& item, const std::optional<QString>& text,
                   const QSizeF& available);
    QQuickView& ensureWindow();
    void setTextScrolls(bool value);

    QQmlEngine* m_engine;
    std::optional<HistoryItem> m_item;
    std::optional<QImage> m_image;
    std::optional<QString> m_text;
    std::optional<int64_t> m_textBytes;
    bool m_textScrolls = false;
    int m_imageGeneration = 0;
    QSize m_windowSize;
    QPointer<QWindow> m_anchor;
    // Whether the window is a popup of the anchor (on Wayland) rather than a window of its own.
    bool m_popup = false;
    std::unique_ptr<QQuickView> m_window;
};

} // namespace varnet
