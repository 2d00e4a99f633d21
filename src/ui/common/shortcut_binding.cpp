/*
 * Works out the current desktop from XDG_CURRENT_DESKTOP and returns the steps for binding the
 * toggle command there. Desktops without a case of their own get generic steps.
 */
#include "ui/common/shortcut_binding.h"

#include "core/app_identity.h"

#include <QtGlobal>

namespace varnet::shortcutBinding {

Desktop desktopNamed(const QString& currentDesktop) {
    // Entries are compared trimmed and lower-cased, and the first recognised one wins. For
    // "ubuntu:GNOME", "ubuntu" matches nothing and "gnome" gives Desktop::gnome. "KDE" maps to
    // plasma.
    for (const QString& name : currentDesktop.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        const QString lower = name.trimmed().toLower();
        if (lower == QLatin1String("gnome"))
            return Desktop::gnome;
        if (lower == QLatin1String("kde"))
            return Desktop::plasma;
        if (lower == QLatin1String("sway"))
            return Desktop::sway;
    }
    return Desktop::other;
}

Desktop currentDesktop() {
    return desktopNamed(qEnvironmentVariable("XDG_CURRENT_DESKTOP"));
}

bool inWaylandSession() {
    // Either variable is enough: a set display, or a session type of "wayland".
    return !qEnvironmentVariable("WAYLAND_DISPLAY").isEmpty() ||
           qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland");
}

QString panelTitle() {
    return QStringLiteral("Clipboard History");
}

QString command() {
    return QStringLiteral("varnet toggle");
}

// Every step is built around command(), so changing the command changes all instructions alike.
QStringList steps(Desktop desktop) {
    const QString run = command();
    switch (desktop) {
    case Desktop::gnome:
        return {QStringLiteral("Open Settings → Keyboard → View and Customize Shortcuts → "
                               "Custom Shortcuts"),
                QStringLiteral("Add a shortcut with the command %1").arg(run),
                QStringLiteral("Choose Set Shortcut… and press the keys, then Add")};
    case Desktop::plasma:
        return {QStringLiteral("Open System Settings → Shortcuts"),
                QStringLiteral("Choose Add Command… and enter %1").arg(run),
                QStringLiteral("Click the key button and press the keys, then Apply")};
    case Desktop::sway:
        // The second line floats the panel, which sway would otherwise tile.
        return {QStringLiteral("Add to ~/.config/sway/config:\nbindsym $mod+Shift+v exec %1\n"
                               "for_window [app_id=\"%2\" title=\"%3\"] floating enable")
                    .arg(run, kBundleIdentifier, panelTitle()),
                QStringLiteral("Reload with swaymsg reload")};
    case Desktop::other:
        // Desktop::other leaves the switch and gets the generic steps below.
        break;
    }
    return {QStringLiteral("Open your desktop's keyboard shortcut settings"),
            QStringLiteral("Add a custom shortcut with the command %1").arg(run),
            QStringLiteral("Press the keys you want for it")};
}

} // namespace varnet::shortcutBinding
