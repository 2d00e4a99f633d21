/*
 * Builds the panel test fixture. A temporary home holds the blob and history stores, a feed reads
 * them together with an in-memory pasteboard, settings live in an INI file, and headless
 * workspace, keys and trust sit behind a PasteService. All of these, with X11 window handling, are
 * handed to a HistoryPanelController. The helpers add items straight to the store and drive the
 * panel by keyboard, waiting for focus and for the feed to finish loading.
 */
#include "panel/panel_fixture.h"

#include "core/capture_filter.h"
#include "core/pasteboard_types.h"

#include <QDateTime>
#include <QSettings>

namespace varnet::test {

namespace {

// The live environment over the headless doubles, with the settle delay set to zero so pastes in
// tests don't wait.
PasteService::Environment environment(Workspace& workspace, SyntheticKeys& keys,
                                      InputTrust& trust) {
    PasteService::Environment env = PasteService::Environment::live(workspace, keys, trust);
    env.settleDelay = std::chrono::milliseconds(0);
    return env;
}

} // namespace

// Members are built in declaration order, so blobs exists before store and store before feed.
// Reordering the header's fields would hand over objects not yet built.
PanelTest::PanelTest()
    : blobs(home.dataHome() + "/blobs"), store(home.dataHome() + "/history.sqlite", blobs),
      feed(store, blobs, pasteboard),
      settings(
          std::make_unique<QSettings>(home.configHome() + "/settings.ini", QSettings::IniFormat),
          CaptureFilter::defaultFilter().excludedBundleIDs),
      pasteService(environment(workspace, keys, trust)), windows(X11Connection::fromApplication()) {
    // Trust and a frontmost application are set before the controller is made.
    trust.trusted = true;
    workspace.frontmost = RunningApplication{QStringLiteral("org.example.Editor"), 42, 4242};
    controller = std::make_unique<HistoryPanelController>(feed, nullptr, pasteService, settings,
                                                          workspace, windows);
}

// The panel is hidden first, then the controller is destroyed before any member it refers to.
PanelTest::~PanelTest() {
    controller->hide();
    controller.reset();
}

int64_t PanelTest::addText(const QString& text, const QByteArray& html) {
    PasteboardSnapshot snapshot;
    snapshot.assets.push_back({pasteboardType::string, text.toUtf8()});
    if (!html.isEmpty())
        snapshot.assets.push_back({pasteboardType::html, html});
    snapshot.capturedAt = QDateTime::currentDateTimeUtc();
    snapshot.sourceBundleID = QStringLiteral("org.example.Editor");
    // Returns the id the store gave the new item.
    return store.ingestSync(snapshot).itemId;
}

void PanelTest::openPanel() {
    controller->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel(), 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel().isActive(); }, 10000))
        << "the panel did not get the focus";
    settle();
}

void PanelTest::settle() {
    ASSERT_TRUE(QTest::qWaitFor([&] { return !feed.isLoading(); }, 10000));
    // After loading ends, a 30 ms wait lets the views handle queued updates.
    QTest::qWait(30);
}

void PanelTest::press(int key, Qt::KeyboardModifiers modifiers) {
    // Keys reach the search field only while the panel has the focus, as they would a user's.
    if (panel().isVisible())
        EXPECT_TRUE(QTest::qWaitFor([&] { return panel().isActive(); }, 5000))
            << "the panel lost the focus";
    QTest::keyClick(&panel(), Qt::Key(key), modifiers);
}

void PanelTest::type(const QString& text) {
    // Each character is sent as its Latin-1 key; characters outside Latin-1 map to 0.
    for (const QChar c : text)
        QTest::keyClick(&panel(), c.toLatin1());
}

} // namespace varnet::test
