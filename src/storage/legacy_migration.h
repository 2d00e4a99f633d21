#pragma once

#include <QSettings>
#include <QString>

// Carries the former edition's history folder and preferences over, once, at launch.
namespace varnet::legacyMigration {

// The preference keys carried over, in order. The ignore list is deliberately not among them.
inline constexpr const char* kCopiedKeys[] = {"pastesPlainText", "maxItems", "hotKeyCode",
                                              "hotKeyModifiers"};

// Moves the former support folder into place within the user's data folder; never throws.
void moveSupportDirectory();
// The same within a given base folder.
void moveSupportDirectory(const QString& base);
// Copies each key the destination lacks from the source (when there is one); never throws.
void copySettings(QSettings* from, QSettings& to);

} // namespace varnet::legacyMigration
