// Holds a global key grab, as another desktop application holding a shortcut would.
// Usage: key_grabber <keysym name> <X modifier mask>; prints "grabbed" or "refused".
#include <X11/Xlib.h>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

namespace {
bool refused = false;
int onError(Display*, XErrorEvent*) {
    refused = true;
    return 0;
}
} // namespace

int main(int argc, char** argv) {
    if (argc != 3)
        return 2;
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return 2;
    XSetErrorHandler(onError);
    const KeyCode key = XKeysymToKeycode(display, XStringToKeysym(argv[1]));
    const unsigned modifiers = static_cast<unsigned>(std::strtoul(argv[2], nullptr, 0));
    for (unsigned locks :
         {0u, unsigned(LockMask), unsigned(Mod2Mask), unsigned(LockMask | Mod2Mask)})
        XGrabKey(display, key, modifiers | locks, DefaultRootWindow(display), True, GrabModeAsync,
                 GrabModeAsync);
    XSync(display, False);
    std::printf(refused ? "refused\n" : "grabbed\n");
    std::fflush(stdout);
    for (XEvent event;;) {
        XNextEvent(display, &event);
        if (event.type == KeyPress) {
            std::printf("pressed\n");
            std::fflush(stdout);
        }
    }
}
