#pragma once

#include <QSet>
#include <QString>

// Families of applications the program treats specially, by every identifier they are known
// under: the identifiers they publish for themselves, and as this desktop names them (.desktop
// file names, Flatpak ids, WM_CLASS classes).
namespace varnet::knownApps {

// Terminal emulators: text is pasted into them with Ctrl+Shift+V.
const QSet<QString>& terminals();
// Code editors: a multi-word copy from one of them (or from a terminal) shows as code.
const QSet<QString>& codeEditors();

} // namespace varnet::knownApps
