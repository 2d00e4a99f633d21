#include "paste/terminal_paste_keys.h"

#include <QSet>

namespace varnet::terminalPasteKeys {

namespace {

const QHash<QString, PasteKeystroke>& table() {
    static const QHash<QString, PasteKeystroke> keys = [] {
        QHash<QString, PasteKeystroke> all;
        const auto add = [&all](PasteKeystroke key, std::initializer_list<const char*> ids) {
            for (const char* id : ids)
                all.insert(QString::fromLatin1(id), key);
        };
        add(PasteKeystroke::controlShiftV, {
                                               "org.gnome.Terminal",
                                               "gnome-terminal",
                                               "Gnome-terminal", // GNOME Terminal
                                               "org.kde.konsole",
                                               "konsole", // Konsole
                                               "kitty",
                                               "net.kovidgoyal.kitty", // kitty
                                               "Alacritty",
                                               "alacritty",
                                               "org.alacritty",           // Alacritty
                                               "org.alacritty.Alacritty", //
                                               "foot",
                                               "footclient",
                                               "org.codeberg.dnkl.foot", // foot
                                               "org.wezfurlong.wezterm",
                                               "com.github.wez.wezterm",
                                               "wezterm", // WezTerm
                                               "com.gexperts.Tilix",
                                               "tilix",
                                               "Tilix", // Tilix
                                               "terminator",
                                               "Terminator", // Terminator
                                               "xfce4-terminal",
                                               "Xfce4-terminal",
                                               "org.xfce.terminal", // Xfce Terminal
                                           });
        add(PasteKeystroke::shiftInsert,
            {
                "xterm", "XTerm", "debian-xterm",                 // xterm
                "uxterm", "UXTerm", "debian-uxterm",              // uxterm
                "urxvt", "URxvt", "rxvt-unicode", "rxvt", "Rxvt", // urxvt
                "st", "st-256color", "stterm", "st-terminal",     // st
            });
        return all;
    }();
    return keys;
}

} // namespace

std::optional<PasteKeystroke> builtIn(const QString& appID) {
    const auto it = table().constFind(appID);
    return it == table().cend() ? std::nullopt : std::optional(*it);
}

std::optional<PasteKeystroke> parse(const QString& text) {
    QSet<QString> parts;
    for (const QString& part : text.split(u'+'))
        parts.insert(part.trimmed().toLower());
    if (parts == QSet<QString>{"ctrl", "shift", "v"})
        return PasteKeystroke::controlShiftV;
    if (parts == QSet<QString>{"shift", "insert"})
        return PasteKeystroke::shiftInsert;
    if (parts == QSet<QString>{"ctrl", "v"})
        return PasteKeystroke::commandV;
    return std::nullopt;
}

Overrides overrides(const QHash<QString, QString>& entries, QStringList* rejected) {
    Overrides parsed;
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        if (const auto keystroke = parse(it.value()); keystroke && !it.key().isEmpty())
            parsed.insert(it.key(), *keystroke);
        else if (rejected)
            *rejected << it.key() + u'=' + it.value();
    }
    return parsed;
}

} // namespace varnet::terminalPasteKeys
