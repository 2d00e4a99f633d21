#pragma once

#include <QByteArray>
#include <QDateTime>
#include <vector>

namespace varnet {

// Crashes of earlier runs, delivered once each.
class CrashSource {
public:
    struct Payload {
        QDateTime date;
        QByteArray json;
    };
    virtual ~CrashSource() = default;
    // Hands out every crash recorded since the last call and forgets it.
    virtual std::vector<Payload> takePending() = 0;
};

} // namespace varnet
