#include "support/headless_compositor.h"

#include "support/headless_kwin.h"
#include "support/headless_sway.h"

#include <wayland-client.h>

namespace varnet::test {

std::unique_ptr<HeadlessCompositor> HeadlessCompositor::make(Compositor kind) {
    if (kind == Compositor::kwin)
        return std::make_unique<HeadlessKwin>();
    return std::make_unique<HeadlessSway>();
}

QString compositorName(Compositor kind) {
    return kind == Compositor::kwin ? QStringLiteral("KWin") : QStringLiteral("sway");
}

namespace {
void addGlobal(void* data, wl_registry*, uint32_t, const char* interface, uint32_t) {
    static_cast<QStringList*>(data)->append(QString::fromLatin1(interface));
}
void removeGlobal(void*, wl_registry*, uint32_t) {}
} // namespace

QStringList waylandGlobals(const QString& socket) {
    wl_display* display = wl_display_connect(qPrintable(socket));
    if (!display)
        return {};
    QStringList globals;
    static const wl_registry_listener listener = {addGlobal, removeGlobal};
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &listener, &globals);
    wl_display_roundtrip(display);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return globals;
}

} // namespace varnet::test
