#pragma once

#include "app/history_trouble.h"
#include "core/pasteboard_snapshot.h"
#include "core/shortcut.h"
#include "platform/workspace.h"
#include "ui/common/shortcut_binding.h"

#include <QObject>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace varnet {

class BlobStore;
class BusService;
class Error;
class HotKeyCenter;
class InputTrust;
class PasteService;
class Settings;
class SyntheticKeys;
class HistoryStore;
class OCRIndexer;
class PanelWindows;
class HistoryFeed;
class HistoryPanelController;
class InputIdle;
class Pasteboard;
class PasteboardMonitor;
class ShellWindows;
class WaylandConnection;
class X11Connection;

// Owns every long-lived service, creates them in one fixed order at launch, wires their
// callbacks, carries captured snapshots into the history and releases system resources at quit.
class AppDelegate : public QObject {
    Q_OBJECT
public:
    // A prune runs after this many successful ingests.
    static constexpr int pruneInterval = 25;
    // The fixed byte budget of every prune (512 MiB).
    static constexpr int64_t kMaxBytes = 536'870'912;

    AppDelegate();
    ~AppDelegate() override;

    // The shortcut recorder's apply: puts the new shortcut in force and stores it; when the
    // desktop refuses it, the stored one is registered again and the answer is false.
    bool apply(const Shortcut& shortcut);
    // What the global shortcut and the menu's "Show Clipboard History" do: hides the panel
    // when it shows, otherwise opens it. activationToken: what the desktop gave the request,
    // so that the panel may take the focus (empty when it gave nothing).
    void togglePanel(const QString& activationToken = {});
    // Whether the global shortcut is in force, refused, or impossible in this session.
    shortcutBinding::Status shortcutStatus() const;
    void showPanel(const QString& activationToken = {});
    void hidePanel();
    // Records one captured snapshot: ingest, refresh, and every 25th success a prune.
    void handle(const PasteboardSnapshot& snapshot);
    // Prunes to a new item limit at once and refreshes the feed.
    void pruneNow(int maxItems);
    // Deletes every unpinned item (the menu asks the user first); done, when given, hears the
    // failure's description or an empty text once the feed shows the result.
    void clearHistory(std::function<void(const QString& error)> done = {});

public slots:
    void applicationDidFinishLaunching();
    void applicationWillTerminate();

private:
    void startReports();
    void presentStartupFailure(const Error& error);
    // The X11 services when running on an X display, otherwise ones that do nothing.
    void createDesktopServices(const std::shared_ptr<X11Connection>& x11);
    // The panel toggle as a hot-key handler, holding the shell weakly.
    std::function<void()> panelToggle();
    // Puts the stored shortcut in force at launch; a refusal may come now or later.
    void registerShortcut();
    // The desktop turned down a registration after accepting it for now.
    void hotKeyRefused(uint32_t id);
    // Says so in the log and tells the tray's windows.
    void hotKeyUnavailable();
    // The clipboard and idle time of the X display, or in-memory ones without a display.
    void createCaptureServices(const std::shared_ptr<X11Connection>& x11);
    // The clipboard, active application and idle time of a Wayland session through our own
    // connection to the compositor.
    void createWaylandServices();
    // Counts a successful ingest; every pruneInterval-th one prunes.
    void countIngest();
    // Publishes the session-bus interface (bus_wiring.cpp).
    void startBusService();

    // The content-addressed blob folder; declared before the store, which refers to it.
    // Our own connection to the Wayland compositor, when the session uses it.
    std::shared_ptr<WaylandConnection> wayland;
    std::unique_ptr<BlobStore> blobs;
    // The history database.
    std::unique_ptr<HistoryStore> store;
    // The desktop services behind paste-back and the global shortcut; declared before the
    // services that use them.
    std::unique_ptr<Workspace> workspace;
    std::unique_ptr<SyntheticKeys> syntheticKeys;
    std::unique_ptr<InputTrust> inputTrust;
    std::unique_ptr<HotKeyCenter> hotKeys;
    std::unique_ptr<PanelWindows> panelWindows;
    std::unique_ptr<Settings> settings;
    std::unique_ptr<PasteService> pasteService;
    // The clipboard and what the monitor asks of the desktop; declared before their users.
    std::unique_ptr<Pasteboard> pasteboard;
    std::unique_ptr<InputIdle> inputIdle;
    std::unique_ptr<HistoryFeed> feed;
    // Recognises the text of image items; declared after the store and the feed it uses.
    std::unique_ptr<OCRIndexer> ocrIndexer;
    std::unique_ptr<PasteboardMonitor> monitor;
    // The history panel; declared after every service it uses.
    std::unique_ptr<HistoryPanelController> panel;
    // The tray item and the windows it opens; declared after every service they use.
    std::unique_ptr<ShellWindows> windows;
    // The registration id of the global shortcut now in force.
    std::optional<uint32_t> hotKeyID;
    // The session-bus interface; after the services it calls.
    std::unique_ptr<BusService> busService;
    // Successful ingests since the last prune; not persisted.
    int ingestsSincePrune = 0;
    // Tells the user when the history stops keeping copies.
    HistoryTrouble historyTrouble;
};

} // namespace varnet
