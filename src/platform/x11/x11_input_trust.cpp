/*
 * Reports synthetic input as possible whenever the server answers an XTest extension query; the
 * version numbers it returns are not used.
 */
#include "platform/x11/x11_input_trust.h"

#include "platform/x11/x11_connection.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace varnet {

X11InputTrust::X11InputTrust(std::shared_ptr<X11Connection> connection)
    : m_connection(std::move(connection)) {}

bool X11InputTrust::isTrusted() const {
    int event = 0, error = 0, major = 0, minor = 0;
    return XTestQueryExtension(m_connection->display(), &event, &error, &major, &minor);
}

} // namespace varnet
