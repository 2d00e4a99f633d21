#pragma once

#include <QDateTime>
#include <QString>

namespace varnet {

// The last error the user was shown, and when.
struct LastError {
    QString text;
    QDateTime at;
    bool operator==(const LastError&) const = default;
};

} // namespace varnet
