#pragma once

#include <QString>

namespace varnet {

// The application's identifier, used for its folders, settings and log categories.
inline const QString kBundleIdentifier = QStringLiteral("org.varnet.Varnet");
// The identifier the application carried in its former edition.
inline const QString kFormerBundleIdentifier = QStringLiteral("org.varnet.VarnetClassic");
inline const QString kApplicationName = QStringLiteral("Varnet");

} // namespace varnet
