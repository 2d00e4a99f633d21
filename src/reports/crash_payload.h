#pragma once

#include <QByteArray>
#include <QDateTime>

namespace varnet {

// One crash as the crash source delivers it: its JSON document and when it happened.
struct CrashPayload {
    QByteArray json;
    QDateTime date;
};

} // namespace varnet
