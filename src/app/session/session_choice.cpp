/*
 * Pure decisions with no reads of the environment. choose picks the clipboard services from the
 * session facts, and choosePlatform picks a QT_QPA_PLATFORM value. Each returns its choice with a
 * one-line reason for the log.
 */
#include "app/session/session_choice.h"

namespace varnet::sessionChoice {

Choice choose(const Facts& facts) {
    const bool waylandSession = !facts.waylandDisplay.isEmpty();
    // Wayland is chosen only when a display is set, can be reached and offers data-control;
    // anything short of that falls through to X11 or none.
    if (waylandSession && facts.waylandReachable && !facts.dataControl.isEmpty())
        return {Session::wayland,
                QStringLiteral("Wayland on %1: the compositor offers clipboard access through %2")
                    .arg(facts.waylandDisplay, facts.dataControl)};

    // why stays empty when no Wayland display is set; only the branches for a Wayland session use
    // it.
    QString why;
    if (waylandSession && !facts.waylandReachable)
        why = QStringLiteral("the Wayland display %1 cannot be reached").arg(facts.waylandDisplay);
    else if (waylandSession)
        why = QStringLiteral("the compositor on %1 offers no data-control protocol, so copies "
                             "made in Wayland applications are seen as far as its XWayland "
                             "passes them on")
                  .arg(facts.waylandDisplay);

    // Example: WAYLAND_DISPLAY set but unreachable, with an X display, gives x11 with the reason
    // "X11 through XWayland: the Wayland display … cannot be reached".
    if (facts.x11Available) {
        if (!waylandSession)
            return {Session::x11, QStringLiteral("X11: no Wayland display is set")};
        return {Session::x11, QStringLiteral("X11 through XWayland: %1").arg(why)};
    }
    if (!waylandSession)
        return {
            Session::none,
            QStringLiteral("no desktop: neither a Wayland nor an X display; nothing is recorded")};
    return {
        Session::none,
        QStringLiteral("no desktop: %1, and there is no X display; nothing is recorded").arg(why)};
}

PlatformChoice choosePlatform(const PlatformFacts& facts) {
    // What the user asked for wins; the empty platform leaves the variable as it is.
    if (!facts.requested.isEmpty())
        return {{}, QStringLiteral("windows on %1, as QT_QPA_PLATFORM asks").arg(facts.requested)};
    if (facts.waylandDisplay.isEmpty())
        return {{}, QStringLiteral("windows on the X display: no Wayland display is set")};
    // Example: a reachable Wayland without data-control and with DISPLAY set gives "xcb;wayland",
    // so the windows share the X display with the X11 clipboard services.
    if (!facts.waylandReachable || !facts.dataControl) {
        // The X11 services run, and they need the toolkit on the X display.
        if (facts.x11Display)
            return {QStringLiteral("xcb;wayland"),
                    QStringLiteral("windows through XWayland, where the X11 services run")};
        if (!facts.waylandReachable)
            return {{},
                    QStringLiteral("no display to show windows on: %1 cannot be reached")
                        .arg(facts.waylandDisplay)};
        // Reachable Wayland with no data-control and no X display: the windows still go to
        // Wayland, while choose reports no recording.
        return {QStringLiteral("wayland"),
                QStringLiteral("windows on %1: there is no X display").arg(facts.waylandDisplay)};
    }
    // KWin keeps a Wayland client's window in the taskbar and below others and places it
    // itself; an X11 window it places, stacks and keeps out of the taskbar as asked.
    if (facts.compositor == Compositor::kwin && facts.x11Display)
        return {QStringLiteral("xcb;wayland"),
                QStringLiteral("windows through KWin's XWayland, which places the panel above "
                               "other windows and out of the taskbar")};
    // With DISPLAY set, xcb follows as Qt's fallback when the Wayland platform fails to start.
    return {facts.x11Display ? QStringLiteral("wayland;xcb") : QStringLiteral("wayland"),
            QStringLiteral("windows on %1").arg(facts.waylandDisplay)};
}

} // namespace varnet::sessionChoice
