/*
 * Shows one history item large in a separate QML window. show stores the item and sizes the window
 * from its preview text or pixel size. It then asks the feed for the full image or text; if the
 * same item still shows when that arrives, it stores the result and, for text, lays the window out
 * again. ensureWindow builds the window, its image provider and the QML scene once, on first use,
 * and hide clears all item state. fit does all the measuring, on the same cut text that body hands
 * to QML.
 */
#include "ui/panel/preview_presenter.h"

#include "core/byte_count.h"
#include "core/future_callbacks.h"
#include "core/item_texts.h"
#include "core/logging.h"
#include "ui/panel/history_feed.h"
#include "ui/panel/lookup_image_provider.h"
#include "ui/panel/swatch_color.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickView>
#include <QScreen>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

namespace varnet {

namespace {

// Joins the pixel size and the byte count in an image's caption.
const QString kSeparator = QStringLiteral(" \u00b7 ");

// The fixed-width system font at kTextFontSize pixels; measure and lineHeight both use it, so
// their results agree.
QFont textFont() {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(PreviewPresenter::kTextFontSize);
    return font;
}

// The text wrapped at width as the overlay shows it: the height it takes and the widest line.
QSizeF measure(const QString& text, double width) {
    QString laidOut = text;
    // Newlines become Unicode line separators, which the layout takes as forced line breaks.
    laidOut.replace(u'\n', QChar::LineSeparator);
    QTextLayout layout(laidOut, textFont());
    QTextOption option;
    // Words wrap at spaces, and a word wider than the line is broken anywhere, so no line exceeds
    // the width.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.setCacheEnabled(false);
    double height = 0;
    double widest = 0;
    layout.beginLayout();
    // Each line is placed right below the one before. The height is the sum of the line heights,
    // and the width is the widest natural line, which can be less than width.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, height));
        height += line.height();
        widest = std::max(widest, line.naturalTextWidth());
    }
    layout.endLayout();
    return {widest, height};
}

double lineHeight() {
    // Rounded up to whole pixels; fit adds one line of this height to what the text needs.
    return std::ceil(QFontMetricsF(textFont()).height());
}

bool hasPixelSize(const HistoryItem& item) {
    // Both dimensions must be known and at least 1; an image without them is sized as text, from
    // its type.
    return item.pixelWidth && item.pixelHeight && *item.pixelWidth >= 1 && *item.pixelHeight >= 1;
}

struct TextCaps {
    double width;
    double height;
};

TextCaps textCaps(const QSizeF& available) {
    // Each side is 90 % of the available size less the paddings, capped at 720 × 620. On 1920 ×
    // 1080 that gives min(1728 − 32, 720) = 720 and min(972 − 56, 620) = 620.
    return {std::min(available.width() * 0.9 - PreviewPresenter::kHorizontalPadding, 720.0),
            std::min(available.height() * 0.9 - PreviewPresenter::kVerticalPadding, 620.0)};
}

} // namespace

PreviewPresenter::PreviewPresenter(QQmlEngine* engine, QObject* parent)
    : QObject(parent), m_engine(engine) {}

PreviewPresenter::~PreviewPresenter() = default;

QString PreviewPresenter::laidOutText(const HistoryItem& item, const std::optional<QString>& text) {
    // Whatever the item holds, layout gets no more than the feed's preview would: a preview
    // text of a few letters can carry millions of marks.
    return HistoryFeed::previewCut(text.value_or(item.primaryType));
}

PreviewPresenter::Fit PreviewPresenter::fit(const HistoryItem& item,
                                            const std::optional<QString>& text,
                                            const QSizeF& available) {
    // Images get the same 90 % less paddings, but without the 720 × 620 cap that text has.
    const double maxW = available.width() * 0.9 - kHorizontalPadding;
    const double maxH = available.height() * 0.9 - kVerticalPadding;
    double contentW = 0;
    double contentH = 0;
    int smallestHeight = 110;
    bool scrolls = false;
    if (item.kind == ItemKind::image && hasPixelSize(item)) {
        const double w = double(*item.pixelWidth);
        const double h = double(*item.pixelHeight);
        // The scale never exceeds 1, so small images are not enlarged. A 4000 × 2000 image on 1920
        // × 1080 gets min(1, 1696 / 4000, 916 / 2000) = 0.424 and shows at 1696 × 848.
        const double scale = std::min({1.0, maxW / w, maxH / h});
        contentW = w * scale;
        contentH = h * scale;
        smallestHeight = 200;
    } else {
        const TextCaps caps = textCaps(available);
        // Measured at the cap width less the text padding, so the wrapping matches the widest
        // window text can have.
        const QSizeF measured = measure(laidOutText(item, text), caps.width - kTextPadding);
        const double needed = std::ceil(measured.height()) + lineHeight() + kTextPadding;
        // The content is 12 points wider than the widest line plus padding, but never wider than
        // the cap.
        contentW = std::min(std::ceil(measured.width()) + 12 + kTextPadding, caps.width);
        contentH = std::min(needed, caps.height);
        // An image without a pixel size shows only its type and never scrolls; text scrolls only
        // when even the tallest allowed content is shorter than it needs.
        scrolls = item.kind != ItemKind::image && caps.height < needed;
    }
    // The window is at least 320 wide, and at least 110 high for text or 200 for a sized image.
    return {QSize(std::max(int(std::ceil(contentW + kHorizontalPadding)), 320),
                  std::max(int(std::ceil(contentH + kVerticalPadding)), smallestHeight)),
            scrolls};
}

QSize PreviewPresenter::windowSize(const HistoryItem& item, const std::optional<QString>& text,
                                   const QSizeF& available) {
    return fit(item, text, available).window;
}

QString PreviewPresenter::caption(const HistoryItem& item, std::optional<int64_t> textBytes) {
    if (item.kind == ItemKind::image) {
        if (const std::optional<QString> size = itemTexts::pixelSize(item))
            return *size + kSeparator + byteCount::format(item.totalBytes);
    }
    return byteCount::format(textBytes.value_or(item.totalBytes));
}

void PreviewPresenter::show(const HistoryItem& item, HistoryFeed& feed) {
    // The old image, text and byte count are cleared before the signals go out, so QML never pairs
    // the new item with the previous body.
    m_item = item;
    m_image.reset();
    m_text.reset();
    m_textBytes.reset();
    emit itemChanged();
    emit imageChanged();
    emit bodyChanged();
    // The first layout uses the preview text; the full text may resize the window later.
    layoutWindow(item, item.previewText);
    if (m_engine) {
        QQuickView& window = ensureWindow();
        window.show();
        window.raise();
        qCDebug(log::panel, "preview shown as %s",
                m_popup ? "a popup of the panel" : "a window of its own");
    }

    const QString hash = item.contentHash;
    // Loads are matched by content hash, so a result that arrives after hide, or after another
    // item was shown, is dropped.
    const auto stillShowing = [this, hash] { return m_item && m_item->contentHash == hash; };
    if (item.kind == ItemKind::image) {
        // Decoded no larger than the window shows it.
        const qreal ratio = m_window ? m_window->devicePixelRatio() : 1.0;
        // The decode is bounded by the window's size in device pixels: 1728 × 904 at ratio 2 gives
        // 3456 × 1808. The fallback applies only when layoutWindow found no screen.
        const QSize bound = (m_windowSize.isEmpty() ? kFallbackBound : m_windowSize) * ratio;
        futureCallbacks::whenFinished(feed.fullImage(item, bound), this,
                                      [this, stillShowing](QFuture<std::optional<QImage>> loaded) {
                                          if (!stillShowing())
                                              return;
                                          // A future with no result, such as a cancelled one,
                                          // leaves no image.
                                          m_image = loaded.resultCount() > 0 ? loaded.result()
                                                                             : std::nullopt;
                                          // A new generation changes the image address, so QML
                                          // asks the provider again instead of keeping the old
                                          // picture.
                                          ++m_imageGeneration;
                                          emit imageChanged();
                                      });
        return;
    }
    futureCallbacks::whenFinished(
        feed.fullText(item), this,
        [this, item, stillShowing](QFuture<std::optional<HistoryFeed::FullText>> loaded) {
            if (!stillShowing())
                return;
            const std::optional<HistoryFeed::FullText> result =
                loaded.resultCount() > 0 ? loaded.result() : std::nullopt;
            // When loading fails, the body stays the preview text and the window is laid out from
            // it again.
            if (result) {
                m_text = result->text;
                m_textBytes = result->byteCount;
            }
            emit bodyChanged();
            layoutWindow(item, result ? std::optional<QString>(result->text) : item.previewText);
        });
}

void PreviewPresenter::hide() {
    // Does nothing when no item is showing, so repeated hides emit no signals.
    if (!m_item)
        return;
    m_item.reset();
    m_image.reset();
    m_text.reset();
    m_textBytes.reset();
    setTextScrolls(false);
    emit itemChanged();
    emit imageChanged();
    emit bodyChanged();
    if (m_window)
        m_window->hide();
}

void PreviewPresenter::toggle(const std::optional<HistoryItem>& item, HistoryFeed& feed) {
    // Hides whatever is showing, even if a different item is passed; only when nothing is showing
    // does it show the item.
    if (m_item)
        hide();
    else if (item)
        show(*item, feed);
}

void PreviewPresenter::layoutWindow(const HistoryItem& item, const std::optional<QString>& text) {
    // Uses the anchor's screen, else the primary screen. With neither, nothing changes and the
    // last size stays.
    QScreen* screen = m_anchor ? m_anchor->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect visible = screen->availableGeometry();
    // One measurement gives the size and whether the text scrolls.
    const Fit fitted = fit(item, text, visible.size());
    const QSize size = fitted.window;
    // Stored even without an engine, because show takes its decode bound from this size.
    m_windowSize = size;
    setTextScrolls(fitted.scrolls);
    if (!m_engine)
        return;
    QQuickView& window = ensureWindow();
    if (m_popup) {
        // Placed once, as it is mapped, relative to the panel: a popup whose text arrives
        // larger is mapped again to stay centred on the panel.
        const QRect panel = m_anchor->geometry();
        const QRect centred(panel.x() + (panel.width() - size.width()) / 2,
                            panel.y() + (panel.height() - size.height()) / 2, size.width(),
                            size.height());
        // Unchanged geometry returns here, so the popup is not unmapped for nothing.
        if (window.geometry() == centred)
            return;
        const bool shown = window.isVisible();
        if (shown)
            window.hide();
        window.setGeometry(centred);
        if (shown)
            window.show();
        return;
    }
    // A window of its own moves to the chosen screen and is centred in its available area.
    window.setScreen(screen);
    window.setGeometry(visible.x() + (visible.width() - size.width()) / 2,
                       visible.y() + (visible.height() - size.height()) / 2, size.width(),
                       size.height());
}

QString PreviewPresenter::imageSource() const {
    // Empty without an image. The id differs only by generation, since the provider ignores it and
    // always returns the current image.
    if (!m_image)
        return {};
    return QStringLiteral("image://preview/%1").arg(m_imageGeneration);
}

QColor PreviewPresenter::swatch() const {
    return m_item ? swatchColor(*m_item) : QColor();
}

QString PreviewPresenter::body() const {
    if (!m_item)
        return {};
    // The full text once loaded, else the preview text, else the item's type, each through the
    // same cut that fit measures.
    return laidOutText(*m_item, m_text ? m_text : m_item->previewText);
}

QString PreviewPresenter::captionText() const {
    return m_item ? caption(*m_item, m_textBytes) : QString();
}

void PreviewPresenter::setTextScrolls(bool value) {
    if (m_textScrolls == value)
        return;
    m_textScrolls = value;
    emit textScrollsChanged();
}

// Built on first use only, and it needs an engine; show and layoutWindow check for one before
// calling.
QQuickView& PreviewPresenter::ensureWindow() {
    if (m_window)
        return *m_window;
    // The provider reaches the presenter through a QPointer, so a request after the presenter is
    // gone, or one made while no image is held, returns a null image.
    m_engine->addImageProvider(QStringLiteral("preview"),
                               new LookupImageProvider([self = QPointer<PreviewPresenter>(this)](
                                                           const QString&) -> QImage {
                                   if (!self || !self->m_image)
                                       return {};
                                   return *self->m_image;
                               }));
    m_window = std::make_unique<QQuickView>(m_engine, nullptr);
    // On Wayland a window of its own would be a toplevel that the compositor may tile and give
    // the focus, which closes the panel; a popup of the panel never takes the focus.
    m_popup = m_anchor && QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
    if (m_popup) {
        m_window->setFlags(Qt::ToolTip | Qt::FramelessWindowHint);
        m_window->setTransientParent(m_anchor);
    } else {
        m_window->setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowDoesNotAcceptFocus);
    }
    m_window->setTitle(QStringLiteral("Preview"));
    m_window->setColor(Qt::transparent);
    m_window->setResizeMode(QQuickView::SizeRootObjectToView);
    // The view properties and the presenter itself, as preview, are set before setSource, so the
    // QML root has them when it is created.
    QVariantMap properties = viewProperties;
    properties.insert(QStringLiteral("preview"), QVariant::fromValue(this));
    m_window->setInitialProperties(properties);
    m_window->setSource(QUrl(QStringLiteral("qrc:/qml/PreviewOverlay.qml")));
    return *m_window;
}

} // namespace varnet
