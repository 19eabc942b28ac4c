#pragma once
// How the prompt bar's surfaces are drawn: the glass of its bars, capsules and log panel as a
// flat translucent fill with a hairline (a soft shadow comes from the widget's effect), the
// symbol pictures of its menus, and the capsule path every chip uses.

#include <string_view>

#include <QColor>
#include <QIcon>
#include <QPainterPath>
#include <QRectF>

class QPainter;
class QWidget;

namespace pelmora::PromptGlass {

// The regular glass under `shape`, with `tint` laid over it at its own opacity.
void paint(QPainter& painter, const QPainterPath& shape, const QColor& tint = QColor());
// A capsule filling `rect` (radius half its height).
QPainterPath capsule(const QRectF& rect);
// A symbol as a menu icon.
QIcon symbolIcon(std::string_view symbol, const QColor& colour, int side = 16);
// A soft shadow under the widget (blur radius, colour), as the glass casts it.
void castShadow(QWidget* widget, double radius, const QColor& colour);

}  // namespace pelmora::PromptGlass
