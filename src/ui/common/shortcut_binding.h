#pragma once

#include <QString>
#include <QStringList>

// Where the application cannot take a key for the whole desktop, the user binds the panel's
// command in the desktop's own shortcut settings; this says how, in that desktop's words.
namespace varnet::shortcutBinding {

// Where the global shortcut stands.
enum class Status {
    inForce,    // registered, or asked for and not refused yet
    refused,    // turned down (another application holds it, the user said no)
    notOffered, // the session offers no global shortcuts to applications at all
};

enum class Desktop { gnome, plasma, sway, other };

// From XDG_CURRENT_DESKTOP, a colon-separated list ("ubuntu:GNOME", "KDE", "sway").
Desktop desktopNamed(const QString& currentDesktop);
Desktop currentDesktop();
// Whether the session is a Wayland one (the application itself may run on XWayland).
bool inWaylandSession();

// The history panel's window title, which window rules of a compositor match.
QString panelTitle();
// The command a key binding runs: "varnet toggle".
QString command();
// How to bind the command in the desktop's own settings, one step a line.
QStringList steps(Desktop desktop);

} // namespace varnet::shortcutBinding
