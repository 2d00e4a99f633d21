#include "core/known_apps.h"

namespace varnet::knownApps {

const QSet<QString>& terminals() {
    static const QSet<QString> ids{
        // Identifiers these terminals publish for themselves.
        "com.apple.Terminal", "com.googlecode.iterm2", "org.alacritty", "dev.warp.Warp-Stable",
        "co.zeit.hyper", "com.mitchellh.ghostty", "net.kovidgoyal.kitty", "com.github.wez.wezterm",
        // As this desktop names them.
        "org.gnome.Terminal", "gnome-terminal", "Gnome-terminal",    // GNOME Terminal
        "org.gnome.Console", "kgx",                                  // Console
        "org.kde.konsole", "konsole",                                // Konsole
        "xterm", "XTerm", "debian-xterm", "UXTerm", "debian-uxterm", // xterm
        "Alacritty", "org.alacritty.Alacritty",                      // Alacritty
        "kitty",                                                     // kitty
        "org.wezfurlong.wezterm",                                    // WezTerm
        "ghostty",                                                   // Ghostty
        "foot", "footclient", "org.codeberg.dnkl.foot",              // foot
        "com.gexperts.Tilix",                                        // Tilix
        "xfce4-terminal", "Xfce4-terminal", "org.xfce.terminal",     // Xfce Terminal
    };
    return ids;
}

const QSet<QString>& codeEditors() {
    static const QSet<QString> ids{
        // Identifiers these editors publish for themselves.
        "com.microsoft.VSCode", "com.apple.dt.Xcode", "com.todesktop.230313mzl4w4u92",
        "dev.zed.Zed", "com.sublimetext.4", "com.panic.Nova",
        // As this desktop names them.
        "code", "Code", "code-oss", "com.visualstudio.code",     // Visual Studio Code
        "codium", "VSCodium", "com.vscodium.codium",             // VSCodium
        "cursor", "Cursor",                                      // Cursor
        "zed", "dev.zed.Zed-Preview",                            // Zed
        "sublime_text", "Sublime_text", "com.sublimetext.three", // Sublime Text
    };
    return ids;
}

} // namespace varnet::knownApps
