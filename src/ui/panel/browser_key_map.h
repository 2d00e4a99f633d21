#pragma once

#include "ui/panel/browse_mode.h"

#include <QKeySequence>
#include <QString>
#include <Qt>

namespace varnet {

// What a key press in the panel does. `passOn` leaves it to the search field, which types it or
// moves its cursor.
enum class BrowserCommand {
    passOn,
    moveUp,
    moveDown,
    moveLeft,
    moveRight,
    activate,
    hidePreview,
    dismiss,
    togglePreview,
    deleteSelection,
    toggleMode,
    togglePin,
    pageUp,
    pageDown,
    moveToFirst,
    moveToLast,
    quickPick,
};

// The state a key press is decided against.
struct BrowserKeyState {
    BrowseMode mode = BrowseMode::list;
    bool hasSelection = false;
    bool previewShowing = false;
    bool queryEmpty = true;
};

struct BrowserKeyPress {
    int key = 0;
    Qt::KeyboardModifiers modifiers;
    QString text;
    bool autoRepeat = false;
};

// The panel's whole key map, one table read top to bottom; the first row that matches decides.
namespace browserKeyMap {

BrowserCommand command(const BrowserKeyPress& press, const BrowserKeyState& state);
// The delete key, or a press that produced DEL or BS.
bool isBackspace(const BrowserKeyPress& press);
// Which result a quick pick (Alt+1 … Alt+9) activates, counted from 0; -1 for any other press.
int quickPickIndex(const BrowserKeyPress& press);
// How many results have a quick pick.
constexpr int kQuickPicks = 9;
// A key combination as the desktop writes it for the user (Ctrl+Y, Shift+↵).
QString capText(const QKeySequence& keys);

} // namespace browserKeyMap
} // namespace varnet
