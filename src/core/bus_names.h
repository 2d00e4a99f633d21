#pragma once

#include <QString>

// Where the running application answers on the session bus.
namespace varnet::busNames {

inline const QString kService = QStringLiteral("org.varnet.Varnet");
inline const QString kPath = QStringLiteral("/org/varnet/Varnet");
// Our own interface: the panel, the items and the history-changed signal.
inline const QString kInterface = QStringLiteral("org.varnet.Varnet");
inline const QString kApplicationInterface = QStringLiteral("org.freedesktop.Application");
// The error an item operation answers when the id names no item.
inline const QString kNoSuchItem = QStringLiteral("org.varnet.Varnet.Error.NoSuchItem");
// The error of an operation that was tried and failed.
inline const QString kFailed = QStringLiteral("org.varnet.Varnet.Error.Failed");

} // namespace varnet::busNames
