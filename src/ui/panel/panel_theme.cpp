/*
 * Keeps one effective palette: the application palette, or a built-in light or dark one when the
 * portal's colour scheme disagrees with that palette's window lightness. The constructor computes
 * it at once and filters application events, so a palette change recomputes it. A portal Read,
 * plus a SettingChanged subscription, feeds the scheme through portalSettingChanged into
 * setScheme. update emits changed only when the palette really differs, and that one signal
 * refreshes every QML property.
 */
#include "ui/panel/panel_theme.h"

#include "core/logging.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QEvent>
#include <QFontDatabase>
#include <QGuiApplication>

namespace varnet {

namespace {

const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kSettingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kAppearance = QStringLiteral("org.freedesktop.appearance");
const QString kColorScheme = QStringLiteral("color-scheme");

// Plain light and dark palettes for a desktop whose own palette ignores its scheme.
QPalette builtIn(bool dark) {
    QPalette palette;
    const QColor window = dark ? QColor(0x2b, 0x2b, 0x2e) : QColor(0xf6, 0xf6, 0xf7);
    const QColor text = dark ? QColor(0xf2, 0xf2, 0xf2) : QColor(0x1d, 0x1d, 0x1f);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Base, dark ? QColor(0x1e, 0x1e, 0x20) : QColor(Qt::white));
    palette.setColor(QPalette::Highlight,
                     dark ? QColor(0x3d, 0x8b, 0xf2) : QColor(0x1a, 0x73, 0xe8));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    return palette;
}

QColor withAlpha(QColor colour, double alpha) {
    colour.setAlphaF(float(alpha));
    return colour;
}

} // namespace

PanelTheme::PanelTheme(bool askPortalNow, QObject* parent) : QObject(parent) {
    update();
    qApp->installEventFilter(this);
    if (askPortalNow)
        askPortal();
}

// Lightness runs from 0 to 255, so a window colour below the midpoint counts as dark.
bool PanelTheme::isDark(const QPalette& palette) {
    return palette.color(QPalette::Window).lightness() < 128;
}

QPalette PanelTheme::effectivePalette(const QPalette& desktop, Scheme scheme) {
    // With no preference, or when the desktop palette already matches the wanted scheme, it is
    // used as is. For example, a dark scheme with a white window swaps in the built-in dark
    // palette.
    if (scheme == Scheme::noPreference || (scheme == Scheme::dark) == isDark(desktop))
        return desktop;
    return builtIn(scheme == Scheme::dark);
}

void PanelTheme::setScheme(Scheme scheme) {
    // An unchanged scheme returns early, so repeated portal signals do not rebuild the palette.
    if (m_scheme == scheme)
        return;
    m_scheme = scheme;
    update();
}

QColor PanelTheme::secondaryText() const {
    return withAlpha(text(), 0.62);
}

QColor PanelTheme::tertiaryText() const {
    return withAlpha(text(), 0.38);
}

QColor PanelTheme::separator() const {
    return withAlpha(text(), dark() ? 0.16 : 0.12);
}

QString PanelTheme::fontFamily() const {
    return QGuiApplication::font().family();
}

QString PanelTheme::monospaceFamily() const {
    return QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
}

QColor PanelTheme::alpha(const QColor& colour, double opacity) const {
    return withAlpha(colour, opacity);
}

bool PanelTheme::eventFilter(QObject* watched, QEvent* event) {
    if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange)
        update();
    // Returning the base result lets the event reach the application and any other filters.
    return QObject::eventFilter(watched, event);
}

void PanelTheme::update() {
    const QPalette palette = effectivePalette(QGuiApplication::palette(), m_scheme);
    // The resolve mask is compared as well as the colours, so a palette that differs only in which
    // roles are explicitly set still counts as a change.
    if (palette == m_palette && palette.resolveMask() == m_palette.resolveMask())
        return;
    const bool wasDark = isDark(m_palette);
    // Only the default-constructed palette has no roles resolved, which marks the constructor's
    // first call, so the scheme is logged once at start even when it is light.
    const bool first = m_palette.resolveMask() == 0 && m_palette == QPalette();
    m_palette = palette;
    if (first || wasDark != dark())
        qCInfo(log::panel, "colour scheme: %s", dark() ? "dark" : "light");
    emit changed();
}

void PanelTheme::askPortal() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Without a session bus, the palette alone decides the scheme.
    if (!bus.isConnected())
        return;
    bus.connect(kPortalService, kPortalPath, kSettingsInterface, QStringLiteral("SettingChanged"),
                this, SLOT(portalSettingChanged(QString, QString, QDBusVariant)));
    QDBusMessage read = QDBusMessage::createMethodCall(kPortalService, kPortalPath,
                                                       kSettingsInterface, QStringLiteral("Read"));
    read << kAppearance << kColorScheme;
    // The call times out after 2000 ms. The watcher is parented to the theme, and the callback
    // deletes it once the call has finished.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(read, 2000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *w;
        if (reply.isError())
            return; // no portal, or one without the setting: the palette decides
        // Read wraps the value in a second variant.
        QVariant value = reply.value().variant();
        if (value.canConvert<QDBusVariant>())
            value = value.value<QDBusVariant>().variant();
        // Routed through the same slot as live changes, so both paths map values alike.
        portalSettingChanged(kAppearance, kColorScheme, QDBusVariant(value));
    });
}

void PanelTheme::portalSettingChanged(const QString& group, const QString& key,
                                      const QDBusVariant& value) {
    if (group != kAppearance || key != kColorScheme)
        return;
    // A value that does not convert becomes 0, meaning no preference; 1 and 2 map straight onto
    // the enum, and anything above 2 is treated as no preference.
    const uint scheme = value.variant().toUInt();
    setScheme(scheme <= 2 ? Scheme(scheme) : Scheme::noPreference);
}

} // namespace varnet
