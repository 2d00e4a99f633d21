/*
 * Turns the colour of the item's GridCard style into an opaque QColor, or returns an invalid one
 * when the style is not a colour.
 */
#include "ui/panel/swatch_color.h"

#include "core/grid_card.h"

namespace varnet {

QColor swatchColor(const HistoryItem& item) {
    const GridCard::Style style = GridCard::style(item);
    if (style.kind != GridCard::Style::Kind::color)
        return {};
    return QColor::fromRgbF(float(style.color.red), float(style.color.green),
                            float(style.color.blue));
}

} // namespace varnet
