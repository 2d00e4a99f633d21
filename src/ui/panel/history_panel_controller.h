#pragma once

#include "platform/workspace.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <memory>
#include <optional>

namespace varnet {

class HistoryBrowser;
class HistoryFeed;
class HistoryPanel;
class PanelTheme;
class PanelWindows;
class PasteService;
class PasteboardMonitor;
class PreviewPresenter;
class Settings;

// Builds the history panel once and opens it on the screen under the pointer, remembering the
// application in front; when an item is picked it closes the panel and pastes into that
// application.
class HistoryPanelController : public QObject {
    Q_OBJECT
public:
    HistoryPanelController(HistoryFeed& feed, PasteboardMonitor* monitor,
                           PasteService& pasteService, Settings& settings, Workspace& workspace,
                           PanelWindows& windows, QObject* parent = nullptr);
    ~HistoryPanelController() override;

    // activationToken: what the desktop gave the command or shortcut that asked for the panel
    // (empty when nothing did); it lets the panel take the focus where the compositor guards it.
    void show(const QString& activationToken = {});
    void hide();
    bool isVisible() const;

    HistoryPanel& panel() const { return *m_panel; }
    HistoryBrowser& browser() const { return *m_browser; }
    PreviewPresenter& preview() const { return *m_preview; }
    PanelTheme& theme() const { return *m_theme; }
    QQmlEngine& engine() { return m_engine; }
    const std::optional<RunningApplication>& targetApp() const { return m_targetApp; }
    // Where the next pick is pasted; opening the panel sets it to the application in front.
    void setTargetApp(const std::optional<RunningApplication>& app) { m_targetApp = app; }

private:
    // Centred on the screen under the pointer (else the primary screen), raised a little.
    void presentOnPointerScreen(const QString& activationToken);

    HistoryFeed& m_feed;
    PasteService& m_pasteService;
    Workspace& m_workspace;
    QQmlEngine m_engine;
    std::unique_ptr<PanelTheme> m_theme;
    std::unique_ptr<PreviewPresenter> m_preview;
    std::unique_ptr<HistoryBrowser> m_browser;
    std::unique_ptr<HistoryPanel> m_panel;
    std::optional<RunningApplication> m_targetApp;
    // Between show and the panel going away, the feed is observed once.
    bool m_observing = false;
};

} // namespace varnet
