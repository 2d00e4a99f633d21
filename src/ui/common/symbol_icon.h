#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QSize>
#include <QString>

namespace varnet::symbolIcon {

// The resource path of a shipped icon: ":/icons/<name>.svg".
QString path(const QString& name);
// Whether an icon of that name ships. Names are plain file stems ("pin-fill"); anything with a
// folder or an unusual character is refused.
bool exists(const QString& name);
// The icon drawn at `size` pixels. A valid `color` fills every drawn pixel, keeping its coverage
// (a monochrome symbol takes the palette's colour); an invalid one keeps the icon's own colours.
// A null image for an unknown name or an empty size.
QImage render(const QString& name, QSize size, const QColor& color = QColor());
// The symbol as an icon for widgets, tinted with `color`, drawn afresh at whatever size and
// device-pixel ratio it is shown at, and faded when disabled. A null icon for an unknown name.
QIcon make(const QString& name, const QColor& color);

} // namespace varnet::symbolIcon
