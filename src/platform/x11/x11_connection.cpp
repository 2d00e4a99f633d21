/*
 * Wraps the Display and xcb connection that Qt's X11 platform already opened, instead of opening a
 * new one, and hands that wrapper out as a shared object. Atom names are interned through Xlib and
 * cached by name for the object's lifetime.
 */
#include "platform/x11/x11_connection.h"

#include <QGuiApplication>
#include <X11/Xlib.h>
#include <xcb/xcb.h>

namespace varnet {

std::shared_ptr<X11Connection> X11Connection::fromApplication() {
    auto* app = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!app || !app->display() || !app->connection())
        return nullptr;
    return std::shared_ptr<X11Connection>(new X11Connection(app->display(), app->connection()));
}

X11Connection::X11Connection(Display* display, xcb_connection_t* connection)
    : m_display(display), m_connection(connection) {}

unsigned long X11Connection::rootWindow() const { return DefaultRootWindow(m_display); }

unsigned long X11Connection::atom(const QByteArray& name) {
    auto it = m_atoms.constFind(name);
    if (it != m_atoms.constEnd())
        return *it;
    // With only_if_exists set to False, an unknown name is created on the server rather than
    // returned as None, so the cached value stays valid for every later call.
    const Atom value = XInternAtom(m_display, name.constData(), False);
    m_atoms.insert(name, value);
    return value;
}

bool X11Connection::hasExtension(const char* name) const {
    int opcode = 0, event = 0, error = 0;
    return XQueryExtension(m_display, name, &opcode, &event, &error);
}

} // namespace varnet
