// The session-bus interface's wiring: what each call does in the running application.
#include "app/app_delegate.h"
#include "app/bus/bus_service.h"
#include "capture/pasteboard_monitor.h"
#include "core/logging.h"
#include "paste/pasteboard_writer.h"
#include "settings/settings.h"
#include "storage/history_store.h"
#include "core/future_callbacks.h"
#include "ui/panel/history_feed.h"
#include "ui/panel/history_panel_controller.h"

#include <QPointer>

namespace varnet {

namespace {

using Done = BusService::Done;

// Refreshes the feed after a change and reports the change as done once the feed has it.
std::function<void()> refreshing(HistoryFeed& feed, BusService* service, Done done) {
    // QPointers let a feed or service destroyed before the store's future completes show up as
    // null instead of dangling. done is captured by value, so the answer outlives the caller's
    // frame.
    return [feed = QPointer<HistoryFeed>(&feed), service = QPointer<BusService>(service), done] {
        if (service)
            service->notifyHistoryChanged();
        // Without the feed the store change has still been made, so the call is answered as done
        // at once rather than left waiting.
        if (!feed)
            return done({});
        // The answer is scheduled in the feed's context, so done fires only after the feed's
        // refresh has finished; a bus caller that reads the history next sees the change.
        feed->refreshAfterChange().then(feed, [done] { done({}); });
    };
}

} // namespace

void AppDelegate::startBusService() {
    // Without a store or a feed there is nothing to serve: no BusService is created and no bus
    // name is taken.
    if (!store || !feed)
        return;
    // Evaluated at each copy or paste, so a change of the plain-text setting applies to the next
    // call. With no settings it gives plain text.
    const auto mode = [this] {
        return settings && !settings->pastesPlainText() ? PasteMode::preserveFormatting
                                                        : PasteMode::plainText;
    };
    BusService::Actions actions;
    actions.toggle = [this](const QString& activationToken) { togglePanel(activationToken); };
    actions.show = [this](const QString& activationToken) { showPanel(activationToken); };
    actions.hide = [this] { hidePanel(); };
    // The item goes on the clipboard as a pick would put it, without the paste keystroke.
    actions.copy = [this, mode](const HistoryItem& item, Done done) {
        // The item reaches here through withItem's lookup in the store, which is what the
        // dereference of its id relies on.
        const int64_t id = *item.id;
        // The chain is: read the payload, write it to the clipboard, touch the item, refresh the
        // feed, then answer. done is also handed to onMain directly, alongside the success step.
        futureCallbacks::onMain(
            store->payload(id), this,
            [this, id, kind = item.kind, mode,
             done](const std::vector<PasteboardSnapshot::Asset>& payload) {
                pasteboardWriter::write(payload, *pasteboard, mode(), kind);
                // When a monitor runs, it adopts the clipboard change just written; with no
                // monitor this step is skipped.
                if (monitor)
                    monitor->adoptCurrentChange();
                // busService.get() is read when the payload arrives, not when copy was set up, so
                // refreshing sees the service as it is then.
                futureCallbacks::onMain(store->touchItem(id), this,
                                        refreshing(*feed, busService.get(), done), done);
            },
            done);
    };
    // A pick: on the clipboard, then pasted into the application in front now.
    actions.paste = [this, mode](const HistoryItem& item, Done done) {
        // The target is the application in front at the time of the call; with no workspace or
        // panel the panel's target is left as it was.
        if (workspace && panel)
            panel->setTargetApp(workspace->frontmostApplication());
        // The call is answered as done once activate's future finishes, with no error text passed
        // on.
        feed->activate(item, monitor.get(), mode()).then(this, [done] { done({}); });
    };
    actions.pin = [this](const HistoryItem& item, bool pinned, Done done) {
        // Same pattern as copy's last step: the store change, then notifyHistoryChanged and the
        // feed refresh, and only then the answer.
        futureCallbacks::onMain(store->setPinned(pinned, *item.id), this,
                                refreshing(*feed, busService.get(), done), done);
    };
    actions.remove = [this](const HistoryItem& item, Done done) {
        futureCallbacks::onMain(store->deleteItem(*item.id), this,
                                refreshing(*feed, busService.get(), done), done);
    };
    // clear takes done as it is, so the answer waits on clearHistory.
    actions.clear = [this](Done done) { clearHistory(std::move(done)); };
    // Reports not paused when there are no settings, and setPaused below then does nothing.
    actions.paused = [this] { return settings && settings->recordingPaused(); };
    actions.setPaused = [this](bool paused) {
        if (settings)
            settings->setRecordingPaused(paused);
    };

    // The actions capture this, so the service must not outlive the delegate; the delegate owns it
    // through busService.
    busService = std::make_unique<BusService>(*store, std::move(actions));
    // Three feed signals can fire for one change. notifyHistoryChanged folds a burst into a single
    // HistoryChanged, so one edit gives one bus signal.
    const auto changed = [service = QPointer<BusService>(busService.get())] {
        if (service)
            service->notifyHistoryChanged();
    };
    // The service is the context object, so these connections drop when the service is destroyed.
    connect(feed.get(), &HistoryFeed::itemsChanged, busService.get(), changed);
    connect(feed.get(), &HistoryFeed::itemCountChanged, busService.get(), changed);
    connect(feed.get(), &HistoryFeed::totalBytesChanged, busService.get(), changed);
    connect(settings.get(), &Settings::recordingPausedChanged, busService.get(),
            [service = QPointer<BusService>(busService.get())] {
                if (service)
                    service->notifyPausedChanged();
            });
    // The result is not checked: without the bus name the application still runs, only without its
    // bus interface.
    busService->start();
}

} // namespace varnet
