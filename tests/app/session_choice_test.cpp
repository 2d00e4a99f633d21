/*
 * Table-driven checks of two decisions. choose picks the clipboard services from whether a Wayland
 * display is named and answers, which data-control manager it offers and whether X is available.
 * choosePlatform picks the toolkit platform string from similar facts plus the compositor kind and
 * any platform the user already set. Each case also names a phrase the reason must contain, so the
 * logged explanation stays tied to the decision it explains.
 */
#include "app/session/session_choice.h"

#include <gtest/gtest.h>

namespace varnet {
namespace {

using sessionChoice::Session;

// The facts are given in order as display name, whether it answers, offered manager and whether X
// is there, as the case names read.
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
        // Whenever a display was named, the reason must quote it, so a log shows which socket was
        // judged.
        if (!c.facts.waylandDisplay.isEmpty())
            EXPECT_TRUE(choice.reason.contains(c.facts.waylandDisplay))
                << qPrintable(choice.reason);
    }
}

TEST(SessionChoice, PutsTheWindowsWhereThePanelWorksBest) {
    using sessionChoice::Compositor;
    using sessionChoice::PlatformFacts;
    const QString wl = QStringLiteral("wayland-1");
    // The expected platform is a semicolon list, tried in order: KWin and the data-control-less
    // case put xcb first, wlroots and other compositors put wayland first, and without XWayland
    // only wayland is left.
    struct PlatformCase {
        const char* name;
        PlatformFacts facts;
        const char* platform; // empty: QT_QPA_PLATFORM is left alone
        const char* reasonMentions;
    };
    const PlatformCase cases[] = {
        {"the user's choice stays",
         {QStringLiteral("offscreen"), wl, true, true, Compositor::kwin, true},
         "",
         "offscreen"},
        {"plain X11", {{}, {}, false, false, Compositor::other, true}, "", "no Wayland display"},
        {"sway", {{}, wl, true, true, Compositor::wlroots, true}, "wayland;xcb", "wayland-1"},
        {"sway without XWayland", {{}, wl, true, true, Compositor::wlroots, false}, "wayland", ""},
        {"KWin with XWayland",
         {{}, wl, true, true, Compositor::kwin, true},
         "xcb;wayland",
         "XWayland"},
        {"KWin without XWayland", {{}, wl, true, true, Compositor::kwin, false}, "wayland", ""},
        {"another compositor", {{}, wl, true, true, Compositor::other, true}, "wayland;xcb", ""},
        // The X11 services need the toolkit on the X display.
        {"no data-control (mutter)",
         {{}, wl, true, false, Compositor::other, true},
         "xcb;wayland",
         "X11 services"},
        {"display gone, XWayland left",
         {{}, wl, false, false, Compositor::other, true},
         "xcb;wayland",
         ""},
        {"no data-control, no X", {{}, wl, true, false, Compositor::other, false}, "wayland", ""},
        {"nothing reachable",
         {{}, wl, false, false, Compositor::other, false},
         "",
         "cannot be reached"},
    };
    for (const PlatformCase& c : cases) {
        SCOPED_TRACE(c.name);
        const sessionChoice::PlatformChoice choice = sessionChoice::choosePlatform(c.facts);
        // An empty expected platform means QT_QPA_PLATFORM is left alone: when the user set one,
        // or when nothing at all can be reached.
        EXPECT_EQ(choice.platform, QLatin1String(c.platform));
        // QString::contains with an empty string is true, so cases with an empty phrase check only
        // the platform.
        EXPECT_TRUE(choice.reason.contains(QLatin1String(c.reasonMentions)))
            << qPrintable(choice.reason);
    }
}

} // namespace
} // namespace varnet
