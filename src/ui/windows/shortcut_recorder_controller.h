#pragma once

#include "ui/windows/shortcut_recorder_view.h"

#include "core/shortcut.h"
#include "ui/common/shortcut_binding.h"

#include <QObject>
#include <QPointer>
#include <functional>

namespace varnet {

class Settings;

// Waits for a new global shortcut: catches key presses while its window is the active one,
// turns away combinations without Super, Alt or Ctrl, hands the others to `apply` and says why
// one was refused. The window is built on first show and reused.
class ShortcutRecorderController : public QObject {
    Q_OBJECT
public:
    // apply: tries the shortcut; true when it is now in force (and stored).
    ShortcutRecorderController(Settings& settings, std::function<bool(const Shortcut&)> apply,
                               QObject* parent = nullptr);
    ~ShortcutRecorderController() override;

    // Clears the message and brings the window to the front, listening.
    void show();
    // Stops listening and hides the window.
    void dismiss();
    // Tries a shortcut as if it had been pressed.
    void attempt(const Shortcut& shortcut);
    // Follows a change of the shortcut's status while the window is on screen.
    void refresh();

    // Where the global shortcut stands; in force while unset. Where the session offers none,
    // the window shows how to bind the panel's command in the desktop instead of recording.
    std::function<shortcutBinding::Status()> shortcutStatus;
    bool recordsHere() const;
    ShortcutRecorderView* window() const { return m_window.data(); }
    QString message() const { return m_message; }
    bool isListening() const { return m_listening; }

    static QString bareKeyMessage();
    // For a key the stored shortcut cannot name (Print, media keys).
    static QString unusableKeyMessage();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void render();
    void installMonitor();

    Settings& m_settings;
    std::function<bool(const Shortcut&)> m_apply;
    QPointer<ShortcutRecorderView> m_window;
    QString m_message;
    bool m_listening = false;
};

} // namespace varnet
