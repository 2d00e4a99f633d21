#pragma once

#include "core/pasteboard_snapshot.h"
#include "paste/paste_service.h"
#include "platform/headless/headless_desktop.h"
#include "platform/headless/memory_pasteboard.h"
#include "platform/x11/x11_connection.h"
#include "platform/x11/x11_panel_windows.h"
#include "settings/settings.h"
#include "storage/blob_store.h"
#include "storage/history_store.h"
#include "support/temp_home.h"
#include "ui/panel/history_browser.h"
#include "ui/panel/history_feed.h"
#include "ui/panel/history_panel.h"
#include "ui/panel/history_panel_controller.h"
#include "ui/panel/preview_presenter.h"

#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace varnet::test {

// The real panel over a real history, on the test main's X display: the controller as the
// application builds it, with in-memory clipboard and paste keystrokes to read back.
class PanelTest : public ::testing::Test {
protected:
    PanelTest();
    ~PanelTest() override;

    int64_t addText(const QString& text, const QByteArray& html = {});
    // Opens the panel and waits until it has the focus and shows the refreshed history.
    void openPanel();
    // Waits until the feed has finished loading and the views caught up.
    void settle();
    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void type(const QString& text);

    HistoryPanel& panel() { return controller->panel(); }
    PreviewPresenter& preview() { return controller->preview(); }
    HistoryBrowser& browser() { return controller->browser(); }

    TempHome home;
    BlobStore blobs;
    HistoryStore store;
    MemoryPasteboard pasteboard;
    HistoryFeed feed;
    Settings settings;
    HeadlessWorkspace workspace;
    HeadlessSyntheticKeys keys;
    HeadlessInputTrust trust;
    PasteService pasteService;
    X11PanelWindows windows;
    std::unique_ptr<HistoryPanelController> controller;
};

} // namespace varnet::test
