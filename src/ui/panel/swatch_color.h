#pragma once

#include "core/history_item.h"

#include <QColor>

namespace varnet {

// The colour a colour item (a text such as #ff8800) stands for, fully opaque, for its swatch in
// the row, the card and the preview; an invalid colour for any other item.
QColor swatchColor(const HistoryItem& item);

} // namespace varnet
