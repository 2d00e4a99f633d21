#pragma once

#include <QColor>
#include <QPalette>

// Colours the windows need beyond the palette's own roles, derived from it so that they follow
// a light or dark desktop.
namespace varnet::paletteColours {

// Text of lesser importance.
QColor secondary(const QPalette& palette);
// A faint fill behind grouped content.
QColor fill(const QPalette& palette);
// Failures and refusals.
QColor failure(const QPalette& palette);
// Success and warning badges.
QColor success(const QPalette& palette);
QColor caution(const QPalette& palette);
// Whether the palette is a dark one.
bool isDark(const QPalette& palette);

} // namespace varnet::paletteColours
