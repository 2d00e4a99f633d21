#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace varnet {

// The system clipboard as the history sees it: a change count, the offered types as stored
// type identifiers, and the bytes of each type.
class Pasteboard {
public:
    using Representation = std::pair<QString, QByteArray>; // type identifier, bytes

    virtual ~Pasteboard() = default;

    // Bumped on every change of the clipboard's owner or content.
    virtual long long changeCount() const = 0;
    // The offered types, in the owner's order, as type identifiers.
    virtual QStringList types() const = 0;
    // The bytes of one type; nothing when it cannot be read.
    virtual std::optional<QByteArray> data(const QString& type) const = 0;
    // Replaces the clipboard with one item offering every representation; returns the new
    // change count.
    virtual long long writeItem(const std::vector<Representation>& representations) = 0;
    // Puts text into the PRIMARY selection, which middle-click and Shift+Insert paste in X
    // applications; false where this desktop offers no way to. Not history: never captured.
    virtual bool writePrimary(const QByteArray& text) {
        (void)text;
        return false;
    }

    // While paused no owner is asked for anything, not even its types: copies made meanwhile
    // are never read, also not after resuming, and a transfer under way is abandoned.
    virtual void setPaused(bool paused) { (void)paused; }

    // Called on the main thread when the clipboard changed, for an immediate poll.
    std::function<void()> onChange;
};

} // namespace varnet
