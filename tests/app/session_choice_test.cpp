#include "app/session_choice.h"

#include <gtest/gtest.h>

namespace varnet {
namespace {

using sessionChoice::Session;

struct Case {
    const char* name;
    sessionChoice::Facts facts;
    Session expected;
    const char* reasonMentions;
};

TEST(SessionChoice, PicksServicesFromWhatTheSessionOffers) {
    const QString wl = QStringLiteral("wayland-1");
    const QString ext = QStringLiteral("ext_data_control_manager_v1");
    const QString wlr = QStringLiteral("zwlr_data_control_manager_v1");
    const Case cases[] = {
        {"plain X11", {{}, false, {}, true}, Session::x11, "no Wayland display"},
        {"wlroots with data-control", {wl, true, wlr, true}, Session::wayland, "zwlr_data_control"},
        {"data-control without XWayland",
         {wl, true, ext, false},
         Session::wayland,
         "ext_data_control"},
        {"no data-control: XWayland", {wl, true, {}, true}, Session::x11, "no data-control"},
        {"display set but gone: XWayland",
         {wl, false, {}, true},
         Session::x11,
         "cannot be reached"},
        // A stale variable naming a dead socket must not make data-control count.
        {"unreachable despite a manager",
         {wl, false, ext, true},
         Session::x11,
         "cannot be reached"},
        {"no data-control, no X", {wl, true, {}, false}, Session::none, "no data-control"},
        {"nothing at all", {{}, false, {}, false}, Session::none, "neither"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const sessionChoice::Choice choice = sessionChoice::choose(c.facts);
        EXPECT_EQ(choice.session, c.expected);
        EXPECT_TRUE(choice.reason.contains(QLatin1String(c.reasonMentions)))
            << qPrintable(choice.reason);
        if (!c.facts.waylandDisplay.isEmpty())
            EXPECT_TRUE(choice.reason.contains(c.facts.waylandDisplay))
                << qPrintable(choice.reason);
    }
}

} // namespace
} // namespace varnet
