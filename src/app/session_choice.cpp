#include "app/session_choice.h"

namespace varnet::sessionChoice {

Choice choose(const Facts& facts) {
    const bool waylandSession = !facts.waylandDisplay.isEmpty();
    if (waylandSession && facts.waylandReachable && !facts.dataControl.isEmpty())
        return {Session::wayland,
                QStringLiteral("Wayland on %1: the compositor offers clipboard access through %2")
                    .arg(facts.waylandDisplay, facts.dataControl)};

    QString why;
    if (waylandSession && !facts.waylandReachable)
        why = QStringLiteral("the Wayland display %1 cannot be reached").arg(facts.waylandDisplay);
    else if (waylandSession)
        why = QStringLiteral("the compositor on %1 offers no data-control protocol, so copies "
                             "made in Wayland applications are seen as far as its XWayland "
                             "passes them on")
                  .arg(facts.waylandDisplay);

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

} // namespace varnet::sessionChoice
