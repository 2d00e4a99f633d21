/*
 * Assembles the history panel once: its QML engine, theme, preview and browser, plus image
 * providers for symbols, application icons and thumbnails. It then loads the panel view and wires
 * the callbacks between these parts. show() records the application in front, clears the feed's
 * query and selection, and raises its revision so the items model takes the next list as an
 * opening. It then starts observing the feed and presents the panel on the pointer's screen.
 * Picking an item hides the panel and pastes into the recorded application; every way of hiding
 * runs onOrderOut, which hides the preview and ends the observing that show began.
 */
#include "ui/panel/history_panel_controller.h"

#include "core/logging.h"
#include "paste/paste_service.h"
#include "platform/panel_windows.h"
#include "ui/common/app_icon_provider.h"
#include "ui/panel/app_icon_image_provider.h"
#include "ui/panel/history_browser.h"
#include "ui/panel/history_feed.h"
#include "ui/panel/history_items_model.h"
#include "ui/panel/history_panel.h"
#include "ui/panel/lookup_image_provider.h"
#include "ui/panel/panel_geometry.h"
#include "ui/panel/panel_theme.h"
#include "ui/panel/preview_presenter.h"
#include "ui/panel/symbol_image_provider.h"

#include <QClipboard>
#include <QCursor>
#include <QGuiApplication>
#include <QQuickItem>
#include <QScreen>
#include <QUrl>

namespace varnet {

HistoryPanelController::HistoryPanelController(HistoryFeed& feed, PasteboardMonitor* monitor,
                                               PasteService& pasteService, Settings& settings,
                                               Workspace& workspace, PanelWindows& windows,
                                               QObject* parent)
    : QObject(parent), m_feed(feed), m_pasteService(pasteService), m_workspace(workspace) {
    m_theme = std::make_unique<PanelTheme>();
    // The preview is made before the browser, which takes it by reference.
    m_preview = std::make_unique<PreviewPresenter>(&m_engine);
    m_preview->viewProperties.insert(QStringLiteral("theme"), QVariant::fromValue(m_theme.get()));
    m_browser = std::make_unique<HistoryBrowser>(feed, monitor, pasteService, settings, *m_preview);
    m_engine.addImageProvider(QString::fromLatin1(SymbolImageProvider::kProviderId),
                              new SymbolImageProvider);
    // Source applications' names and icons from their desktop entries.
    AppIconProvider& apps = AppIconProvider::shared();
    m_engine.addImageProvider(QString::fromLatin1(AppIconImageProvider::kProviderId),
                              new AppIconImageProvider(apps));
    m_browser->items()->appName = [&apps](const std::optional<QString>& id) {
        return apps.name(id);
    };
    m_browser->items()->appIconSource = [&apps](const std::optional<QString>& id) {
        // An application with no id or no icon gets an empty source. The id is percent-encoded so
        // that any character in it stays inside the image address.
        if (!id || apps.icon(id).isNull())
            return QString();
        return QStringLiteral("image://appicon/") +
               QString::fromLatin1(QUrl::toPercentEncoding(*id));
    };
    m_browser->appName = [&apps](const QString& id) { return apps.name(id); };
    m_engine.addImageProvider(
        QStringLiteral("thumbnail"),
        new LookupImageProvider([f = QPointer<HistoryFeed>(&feed)](const QString& key) {
            // Once the feed is destroyed the guard turns null and an empty image is returned
            // instead.
            return f ? f->thumbnail(key).value_or(QImage()) : QImage();
        }));

    // The panel is translucent only when the window system composites.
    m_panel = std::make_unique<HistoryPanel>(m_engine, windows, windows.compositing());
    m_preview->viewProperties.insert(QStringLiteral("translucent"), m_panel->translucent());
    m_preview->setAnchor(m_panel.get());
    // Whenever the panel goes, the preview goes with it, and the feed is no longer watched.
    m_panel->onOrderOut = [self = QPointer<HistoryPanelController>(this)] {
        if (!self)
            return;
        self->m_preview->hide();
        // m_observing pairs the beginObserving of show with one endObserving, whichever of the
        // panel closing or the controller's destruction comes first.
        if (self->m_observing) {
            self->m_observing = false;
            self->m_feed.endObserving();
        }
    };
    // m_panel is destroyed before m_browser (members go in reverse order), so these callbacks
    // check that the panel still exists.
    m_browser->onDismiss = [p = QPointer<HistoryPanel>(m_panel.get())] {
        if (p)
            p->orderOut();
    };
    m_browser->onMenuOpen = [p = QPointer<HistoryPanel>(m_panel.get())](bool open) {
        if (!p)
            return;
        p->setKeepsOpen(open);
        // When the menu closes, the panel asks for the focus back; otherwise the next focus check,
        // no longer kept open, would close it.
        if (!open && p->isVisible())
            p->requestActivate();
    };
    // Set before setSource so the root object is created with these properties.
    m_panel->setInitialProperties({
        {QStringLiteral("browser"), QVariant::fromValue(m_browser.get())},
        {QStringLiteral("theme"), QVariant::fromValue(m_theme.get())},
        {QStringLiteral("translucent"), m_panel->translucent()},
    });
    m_panel->setSource(QUrl(QStringLiteral("qrc:/qml/HistoryPanelView.qml")));
    // Load errors are only logged; construction carries on.
    for (const QQmlError& error : m_panel->errors())
        qCCritical(log::panel, "panel view: %s", qUtf8Printable(error.toString()));
    // Text fields ask the clipboard's owner whether it holds text after every copy in any
    // application, on this thread; an owner busy serving the monitor's own transfer then holds
    // up the whole application for seconds. The fields paste on demand and need no such answer.
    if (QQuickItem* root = m_panel->rootObject())
        for (QObject* object : root->findChildren<QObject*>())
            QObject::disconnect(QGuiApplication::clipboard(), nullptr, object, nullptr);

    feed.onActivate = [self = QPointer<HistoryPanelController>(this)](const HistoryItem& item) {
        if (!self)
            return;
        // The target recorded when the panel opened is taken before hiding, and the paste goes out
        // once the panel is gone.
        const std::optional<RunningApplication> target = self->m_targetApp;
        self->hide();
        self->m_pasteService.paste(target, item.kind);
    };
}

HistoryPanelController::~HistoryPanelController() {
    // Callbacks that capture this object are cleared so that neither the feed nor the panel's
    // closing calls back into it.
    m_feed.onActivate = nullptr;
    m_panel->onOrderOut = nullptr;
    // Ends an observation still open when the controller goes while the panel is shown.
    if (m_observing)
        m_feed.endObserving();
}

bool HistoryPanelController::isVisible() const {
    return m_panel->isVisible();
}

void HistoryPanelController::show(const QString& activationToken) {
    qCInfo(log::panel, "show(): wasVisible=%d items=%lld", int(m_panel->isVisible()),
           static_cast<long long>(m_feed.items().size()));
    // The panel never makes this application the active one, so this is where the user was.
    m_targetApp = m_workspace.frontmostApplication();
    m_pasteService.refreshTrust();
    m_feed.setQuery(QString());
    // Set only when it differs, so no selection signal fires when it is already 0.
    if (m_feed.selectionIndex() != 0)
        m_feed.setSelectionIndex(0);
    // The new revision raises the items model's opening flag, so the refreshed list replaces the
    // rows in one reset and the ages are recomputed.
    m_feed.setRevision(m_feed.revision() + 1);
    // Showing again while already observing does not begin a second observation.
    if (!m_observing) {
        m_observing = true;
        m_feed.beginObserving();
    }
    // The refresh follows the revision, so the list it delivers falls inside the opening.
    m_feed.refresh();
    presentOnPointerScreen(activationToken);
}

void HistoryPanelController::hide() {
    qCInfo(log::panel, "hide()");
    m_panel->orderOut();
}

void HistoryPanelController::presentOnPointerScreen(const QString& activationToken) {
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    // With no screen under the pointer the primary screen is used; with neither, the panel keeps
    // its current geometry.
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    QRect frame = m_panel->geometry();
    if (screen) {
        m_panel->setScreen(screen);
        frame = panelGeometry::frame(screen->availableGeometry(), m_panel->size());
    }
    m_panel->present(frame, activationToken);
}

} // namespace varnet
