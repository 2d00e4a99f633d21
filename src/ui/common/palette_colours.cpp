/*
 * Derives extra colours from a palette. Darkness is judged from the Window colour's lightness, and
 * the translucent colours are the WindowText colour with a lowered alpha.
 */
#include "ui/common/palette_colours.h"

namespace varnet::paletteColours {

bool isDark(const QPalette& palette) {
    // Lightness runs from 0 to 255, so anything below the midpoint counts as dark.
    return palette.color(QPalette::Window).lightness() < 128;
}

QColor secondary(const QPalette& palette) {
    QColor colour = palette.color(QPalette::WindowText);
    colour.setAlphaF(0.62f);
    return colour;
}

QColor fill(const QPalette& palette) {
    QColor colour = palette.color(QPalette::WindowText);
    // A dark palette gets a stronger fill, 12% against 7%, so the faint layer of light text stays
    // visible.
    colour.setAlphaF(isDark(palette) ? 0.12f : 0.07f);
    return colour;
}

QColor failure(const QPalette& palette) {
    return isDark(palette) ? QColor(0xff, 0x6b, 0x6b) : QColor(0xc0, 0x1c, 0x28);
}

QColor success(const QPalette& palette) {
    return isDark(palette) ? QColor(0x33, 0xc0, 0x5a) : QColor(0x26, 0xa2, 0x69);
}

QColor caution(const QPalette&) {
    return QColor(0xe6, 0x7e, 0x22);
}

} // namespace varnet::paletteColours
