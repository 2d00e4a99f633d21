#pragma once

#include <QString>

// Where the history and the preferences live (XDG folders).
namespace varnet::appPaths {

// $XDG_DATA_HOME (default ~/.local/share), without creating it; empty when unknown.
QString applicationSupportBase();
// <base>/org.varnet.Varnet, created (mode 0700) when missing; see privateFolder::ensure.
// Throws Error on failure.
QString supportDirectory();
// $XDG_CONFIG_HOME/<identifier>/settings.ini: the preferences file of an edition.
QString settingsFile(const QString& identifier);

} // namespace varnet::appPaths
