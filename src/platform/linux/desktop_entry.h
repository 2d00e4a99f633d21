#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

namespace varnet {

// The keys of an application's .desktop file that naming and icons need, from its
// [Desktop Entry] group.
struct DesktopEntry {
    // Name=, in the user's language where the file has it; one too long to show is cut short
    // with an ellipsis.
    QString name;
    QString icon;           // Icon=: a theme icon name or an absolute path
    QString startupWMClass; // StartupWMClass=
    bool hidden = false;    // Hidden=true: the entry counts as removed

    // Reads the file; nothing when it cannot be read, is unreasonably large or has no
    // [Desktop Entry] group. `languages` are locale keys, most wanted first.
    static std::optional<DesktopEntry> read(const QString& path,
                                            const QStringList& languages = localeKeys());
    // The same for a file's bytes; nothing without a [Desktop Entry] group.
    static std::optional<DesktopEntry> parse(const QByteArray& bytes, const QStringList& languages);
    // The locale keys the user's message language matches, most specific first, as .desktop
    // files write them: LANGUAGE's list, then LC_ALL, LC_MESSAGES or LANG, each as
    // "de_DE@euro", "de_DE", "de@euro", "de". Empty for the C and POSIX locales.
    static QStringList localeKeys();
};

} // namespace varnet
