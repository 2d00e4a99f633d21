#pragma once

#include <QByteArray>
#include <QHash>
#include <memory>

typedef struct _XDisplay Display;
typedef struct xcb_connection_t xcb_connection_t;

namespace varnet {

// The application's connection to the X server, shared by the X11 services.
class X11Connection {
public:
    // The connection Qt's xcb platform opened; nothing when the application does not run on X11.
    static std::shared_ptr<X11Connection> fromApplication();

    Display* display() const { return m_display; }
    xcb_connection_t* connection() const { return m_connection; }
    unsigned long rootWindow() const;
    // The atom of a name, interned once.
    unsigned long atom(const QByteArray& name);
    // Whether the server offers an extension (XTEST, XFIXES, MIT-SCREEN-SAVER, …).
    bool hasExtension(const char* name) const;

private:
    X11Connection(Display* display, xcb_connection_t* connection);

    Display* m_display;
    xcb_connection_t* m_connection;
    QHash<QByteArray, unsigned long> m_atoms;
};

} // namespace varnet
