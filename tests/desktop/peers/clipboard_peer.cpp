// Owns the clipboard with any set of targets, as another application would.
//
//   clipboard_peer [--class NAME] [--window] [--hang-ms N] [--exit-after-ms N]
//                  [--log-requests] TARGET=TEXT | TARGET=@FILE ...
//
// --class sets the window class (WM_CLASS), --window shows a window and waits until the window
// manager reports it as the active window before copying, --hang-ms blocks the event loop right
// after taking the clipboard so that no request is answered for that long. Prints "owned" once the
// clipboard is ours; exits when another client takes it, or after --exit-after-ms.
// --log-requests prints "request TARGET by WINDOW" for every selection request another client
// sends, WINDOW being the requestor's.
#include "active_window.h"

#include <QAbstractNativeEventFilter>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QRasterWindow>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <xcb/xcb.h>

namespace {

// Sees every request for the selection before Qt answers it.
class RequestLog : public QAbstractNativeEventFilter {
public:
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_SELECTION_REQUEST)
            return false;
        const auto* request = static_cast<const xcb_selection_request_event_t*>(message);
        std::printf("request %s by 0x%x\n", qPrintable(atomName(request->target)),
                    unsigned(request->requestor));
        std::fflush(stdout);
        return false;
    }

private:
    static QString atomName(xcb_atom_t atom) {
        auto* native = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        xcb_connection_t* c = native ? native->connection() : nullptr;
        if (!c)
            return QString::number(atom);
        xcb_get_atom_name_reply_t* reply =
            xcb_get_atom_name_reply(c, xcb_get_atom_name(c, atom), nullptr);
        if (!reply)
            return QString::number(atom);
        const QString name = QString::fromLatin1(xcb_get_atom_name_name(reply),
                                                 xcb_get_atom_name_name_length(reply));
        std::free(reply);
        return name;
    }
};

} // namespace

int main(int argc, char** argv) {
    QString windowClass;
    for (int i = 1; i + 1 < argc; ++i)
        if (QByteArray(argv[i]) == "--class")
            windowClass = QString::fromLocal8Bit(argv[i + 1]);
    if (!windowClass.isEmpty())
        qputenv("RESOURCE_NAME", windowClass.toLocal8Bit());
    QGuiApplication app(argc, argv);
    if (!windowClass.isEmpty())
        QGuiApplication::setApplicationName(windowClass);

    bool showWindow = false;
    int hangMs = 0;
    int exitAfterMs = 30000;
    auto* mime = new QMimeData;
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (arg == "--class") {
            ++i;
        } else if (arg == "--window") {
            showWindow = true;
        } else if (arg == "--hang-ms") {
            hangMs = args.value(++i).toInt();
        } else if (arg == "--log-requests") {
            app.installNativeEventFilter(new RequestLog);
        } else if (arg == "--exit-after-ms") {
            exitAfterMs = args.value(++i).toInt();
        } else {
            const QString target = arg.section(u'=', 0, 0);
            const QString value = arg.section(u'=', 1);
            QByteArray bytes = value.toUtf8();
            if (value.startsWith(u'@')) {
                QFile file(value.mid(1));
                if (!file.open(QIODevice::ReadOnly)) {
                    std::fprintf(stderr, "cannot read %s\n", qPrintable(value.mid(1)));
                    return 2;
                }
                bytes = file.readAll();
            }
            mime->setData(target, bytes);
        }
    }

    QClipboard* clipboard = QGuiApplication::clipboard();
    auto copy = [&] {
        clipboard->setMimeData(mime, QClipboard::Clipboard);
        std::printf("owned\n");
        std::fflush(stdout);
        QObject::connect(clipboard, &QClipboard::dataChanged, &app, [&] {
            if (!clipboard->ownsClipboard())
                app.quit();
        });
        if (hangMs > 0)
            QThread::msleep(hangMs);
    };

    QRasterWindow window;
    if (showWindow) {
        window.resize(200, 100);
        window.setTitle(QStringLiteral("clipboard peer"));
        window.show();
        auto* wait = new QTimer(&app);
        QObject::connect(wait, &QTimer::timeout, &app, [&, wait] {
            if (!window.isActive() || !peers::isActiveWindow(window.winId()))
                return;
            wait->stop();
            copy();
        });
        wait->start(20);
    } else {
        QTimer::singleShot(0, &app, copy);
    }
    QTimer::singleShot(exitAfterMs, &app, &QGuiApplication::quit);
    return app.exec();
}
