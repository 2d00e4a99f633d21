#pragma once

#include "core/shortcut.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QSettings>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>

namespace varnet {

// The user's preferences: loaded from the settings file at start, written back at once on
// every change, each change reported to its one listener.
class Settings : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool pastesPlainText READ pastesPlainText WRITE setPastesPlainText NOTIFY
                   pastesPlainTextChanged)
    Q_PROPERTY(int maxItems READ maxItems WRITE setMaxItems NOTIFY maxItemsChanged)
    Q_PROPERTY(QString shortcutDisplayString READ shortcutDisplayString NOTIFY shortcutChanged)
    Q_PROPERTY(
        QStringList ignoredBundleIDs READ sortedIgnoredBundleIDs NOTIFY ignoredBundleIDsChanged)
    Q_PROPERTY(bool recordingPaused READ recordingPaused WRITE setRecordingPaused NOTIFY
                   recordingPausedChanged)
public:
    // The limits the status menu offers.
    static constexpr std::array<int, 5> limitChoices{100, 250, 500, 1000, 2000};
    static constexpr int kDefaultMaxItems = 500;

    // alwaysExcluded: the capture filter's own exclusions, handed over together with the
    // user's list on every change of it.
    Settings(std::unique_ptr<QSettings> defaults, QSet<QString> alwaysExcluded,
             QObject* parent = nullptr);

    bool pastesPlainText() const { return m_pastesPlainText; }
    void setPastesPlainText(bool value);

    int maxItems() const { return m_maxItems; }
    void setMaxItems(int value);

    Shortcut shortcut() const { return m_shortcut; }
    void setShortcut(const Shortcut& value);
    QString shortcutDisplayString() const { return m_shortcut.displayString(); }

    QSet<QString> ignoredBundleIDs() const { return m_ignoredBundleIDs; }
    QStringList sortedIgnoredBundleIDs() const;
    void setIgnoredBundleIDs(const QSet<QString>& value);
    // Adds the identifier when it is not ignored yet, otherwise removes it.
    void toggleIgnored(const QString& bundleID);

    // Whether the user was shown, once, how to bind the panel in a desktop that offers no
    // global shortcut to applications.
    bool bindingHelpShown() const { return m_bindingHelpShown; }

    // The user's paste keystroke per terminal, as written in the settings file (read at start,
    // never written by the program):
    //   [TerminalPasteKeys]
    //   xterm=Ctrl+Shift+V
    //   com.example.MyTerminal=Shift+Insert
    QHash<QString, QString> terminalPasteKeys() const { return m_terminalPasteKeys; }
    void setBindingHelpShown(bool value);

    // Whether copies are left unread and unrecorded; kept across restarts.
    bool recordingPaused() const { return m_recordingPaused; }
    void setRecordingPaused(bool value);

    // Whether the window for desktops without a tray was shown, once.
    bool trayHelpShown() const { return m_trayHelpShown; }
    void setTrayHelpShown(bool value);

    // Fired after every assignment, also of an equal value.
    std::function<void(int)> onLimitChanged;
    std::function<void(const Shortcut&)> onShortcutChanged;
    // Receives the capture filter's exclusions together with the user's list.
    std::function<void(const QSet<QString>&)> onIgnoredAppsChanged;
    // Fired after every assignment of recordingPaused, also of an equal value.
    std::function<void(bool)> onRecordingPausedChanged;

signals:
    void pastesPlainTextChanged();
    void maxItemsChanged();
    void shortcutChanged();
    void ignoredBundleIDsChanged();
    void recordingPausedChanged();

private:
    void load();
    void store(const QString& key, const QVariant& value);
    void storeIgnoredBundleIDs(const QSet<QString>& value);

    std::unique_ptr<QSettings> m_defaults;
    QSet<QString> m_alwaysExcluded;
    bool m_pastesPlainText = true;
    int m_maxItems = kDefaultMaxItems;
    Shortcut m_shortcut;
    QSet<QString> m_ignoredBundleIDs;
    bool m_bindingHelpShown = false;
    QHash<QString, QString> m_terminalPasteKeys;
    bool m_recordingPaused = false;
    bool m_trayHelpShown = false;
};

} // namespace varnet
