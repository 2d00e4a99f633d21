#pragma once

#include "paste/paste_keystroke.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

// Which keystroke pastes text into each terminal emulator, by the identifiers the desktop names
// it by (application ids, .desktop file names, WM_CLASS classes). Terminals built on the
// toolkits bind Ctrl+Shift+V; xterm and its kin bind no paste key but Shift+Insert, which
// inserts the PRIMARY selection.
namespace varnet::terminalPasteKeys {

using Overrides = QHash<QString, PasteKeystroke>;

// The built-in keystroke for text into the application; nothing when it is not in the table.
std::optional<PasteKeystroke> builtIn(const QString& appID);

// The keystroke a settings value names: "Ctrl+Shift+V", "Shift+Insert" or "Ctrl+V" (any case,
// spaces and the order of the modifiers do not matter); nothing for anything else.
std::optional<PasteKeystroke> parse(const QString& text);

// The user's entries (the settings file's [TerminalPasteKeys] group) as overrides. Entries that
// name no keystroke are left out and listed in `rejected` as "id=value".
Overrides overrides(const QHash<QString, QString>& entries, QStringList* rejected = nullptr);

} // namespace varnet::terminalPasteKeys
