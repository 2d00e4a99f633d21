#pragma once

#include "core/item_kind.h"
#include "paste/paste_keystroke.h"
#include "paste/terminal_paste_keys.h"
#include "platform/workspace.h"

#include <QFuture>
#include <QObject>
#include <QSet>
#include <chrono>
#include <functional>
#include <optional>

namespace varnet {

class InputTrust;
class Pasteboard;
class SyntheticKeys;

// Pastes a picked item into the application the user came from: brings that application back,
// waits for it to settle and presses the paste keystroke. It never writes the clipboard itself.
class PasteService : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isTrusted READ isTrusted NOTIFY isTrustedChanged)
public:
    enum class Outcome {
        pasted,           // the keystroke was posted
        leftOnPasteboard, // no permission: the user pastes by hand
    };

    // The desktop operations the service uses; replaceable as a whole.
    struct Environment {
        std::function<bool()> isTrusted;
        std::function<bool(const RunningApplication&)> isActive;
        std::function<void(const RunningApplication&)> activate;
        std::function<void(PasteKeystroke)> postPaste;
        // Puts the text of the item on the clipboard into PRIMARY as well, for a paste with
        // Shift+Insert; empty where there is no PRIMARY to write.
        std::function<void()> fillPrimary;
        std::chrono::milliseconds settleDelay{80};

        // The desktop's own services; they must outlive the environment. Without a
        // pasteboard PRIMARY is left alone.
        static Environment live(Workspace& workspace, SyntheticKeys& keys, InputTrust& trust,
                                Pasteboard* pasteboard = nullptr);
    };

    // Terminal emulators: text goes in with the terminal's paste keystroke (the user's choice
    // from the settings file, else the built-in table, else Ctrl+Shift+V for the other known
    // terminals), images with a bare Ctrl+V. Any other application gets the ordinary paste.
    static const QSet<QString>& terminalBundleIDs();
    static PasteKeystroke keystroke(ItemKind kind, const std::optional<QString>& targetBundleID,
                                    const terminalPasteKeys::Overrides& overrides = {});

    explicit PasteService(Environment environment, QObject* parent = nullptr);

    bool isTrusted() const { return m_isTrusted; }
    // The user's terminal paste keystrokes, by application identifier.
    void setTerminalPasteKeys(terminalPasteKeys::Overrides overrides) {
        m_terminalPasteKeys = std::move(overrides);
    }
    // Asks again whether synthetic input is allowed; observers hear only of a change.
    void refreshTrust();

    // Resolves on the main thread once the keystroke was posted, or at once without permission.
    QFuture<Outcome> paste(const std::optional<RunningApplication>& target, ItemKind kind);

signals:
    void isTrustedChanged();

private:
    Environment m_environment;
    bool m_isTrusted = false;
    terminalPasteKeys::Overrides m_terminalPasteKeys;
};

} // namespace varnet
