#pragma once

#include <QRect>
#include <QSize>

namespace varnet::panelGeometry {

// The translucent window: the 680 × 460 browser with a 64-point margin for its shadows.
inline constexpr QSize kBrowserSize{680, 460};
inline constexpr int kShadowMargin = 64;
inline constexpr QSize kTranslucentSize{680 + 2 * kShadowMargin, 460 + 2 * kShadowMargin};

// A window of this size centred on the available area and raised by 8 % of its height (Qt's y
// axis points down, so raising subtracts).
QRect frame(const QRect& available, const QSize& size);

} // namespace varnet::panelGeometry
