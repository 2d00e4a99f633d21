// Picks a stored item the way the panel does: remembers the application in front, shows a panel
// window that takes the focus, hides it, and activates the item through the history feed, whose
// pick is pasted back by the paste service. Keeps serving the clipboard afterwards.
// Usage: paste_driver plain|formatted [wait]
#include "core/pasteboard_types.h"
#include "paste/paste_service.h"
#include "platform/x11/x11_connection.h"
#include "platform/x11/x11_input_trust.h"
#include "platform/x11/x11_pasteboard.h"
#include "platform/x11/x11_synthetic_keys.h"
#include "platform/x11/x11_workspace.h"
#include "storage/app_paths.h"
#include "storage/blob_store.h"
#include "storage/history_store.h"
#include "ui/panel/history_feed.h"

#include <QApplication>
#include <QDir>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <unistd.h>

using namespace varnet;

namespace {
void say(const QString& line) {
    std::printf("%s\n", qUtf8Printable(line));
    std::fflush(stdout);
}
} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Windows come and go; the driver ends on its own time.
    QApplication::setQuitOnLastWindowClosed(false);
    const PasteMode mode = argc > 1 && QByteArray(argv[1]) == "plain"
                               ? PasteMode::plainText
                               : PasteMode::preserveFormatting;
    const auto x11 = X11Connection::fromApplication();
    if (!x11)
        return 2;
    const QString support = appPaths::supportDirectory();
    BlobStore blobs(QDir(support).filePath("blobs"));
    HistoryStore store(QDir(support).filePath("history.sqlite"), blobs);
    store.ingestSync(
        {{{pasteboardType::html, "<b>Bold</b> words"}, {pasteboardType::string, "Bold words"}},
         QStringLiteral("org.example.Editor"),
         QDateTime::currentDateTimeUtc()});
    const HistoryItem item = store.recentSync(1).front();

    X11Workspace workspace(x11);
    X11Pasteboard pasteboard(x11);
    X11SyntheticKeys keys(x11);
    X11InputTrust trust(x11);
    HistoryFeed feed(store, blobs, pasteboard);
    PasteService service(PasteService::Environment::live(workspace, keys, trust));

    std::optional<RunningApplication> target;
    feed.onActivate = [&](const HistoryItem& picked) {
        service.paste(target, picked.kind).then(&app, [](PasteService::Outcome outcome) {
            say(outcome == PasteService::Outcome::pasted ? "pasted" : "left on pasteboard");
        });
    };
    const auto pick = [&] {
        // The panel takes the focus while the user picks, and hides before the paste.
        auto* panel = new QWidget;
        panel->setWindowTitle("Panel");
        panel->resize(200, 100);
        panel->show();
        panel->activateWindow();
        QTimer::singleShot(300, &app, [&, panel] {
            panel->hide();
            panel->deleteLater();
            feed.activate(item, nullptr, mode);
        });
    };

    target = workspace.frontmostApplication();
    say(QStringLiteral("target=%1").arg(target ? target->bundleID : QStringLiteral("none")));
    // With "wait" the pick comes once a line arrives on standard input.
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    input.setEnabled(argc > 2 && QByteArray(argv[2]) == "wait");
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        input.setEnabled(false);
        pick();
    });
    if (!input.isEnabled())
        pick();
    QTimer::singleShot(15000, &app, &QCoreApplication::quit);
    return QApplication::exec();
}
