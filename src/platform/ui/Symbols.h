#pragma once
// Symbols are named as the interface names them ("info.circle.fill", "sparkles"); one registry
// maps each name to a glyph of the Material Icons font (Debian's
// fonts-material-design-icons-iconfont). Views draw symbols only through here.

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QRectF>

class QPainter;

namespace pelmora {

// The glyph of a symbol name, or none for a name the registry does not hold.
std::optional<char32_t> findSymbolGlyph(std::string_view name);

// Every name and its glyph, in the registry's order.
const std::vector<std::pair<std::string_view, char32_t>>& symbolRegistry();

// The symbol font with its em at `pixelSize` logical pixels.
QFont makeSymbolFont(double pixelSize);

// Draws the symbol centred in `box`, its em as tall as the box's shorter side, in `color`.
// A name the registry does not hold draws nothing.
void drawSymbol(QPainter& painter, std::string_view name, const QRectF& box, const QColor& color);

// The symbol drawn as above into a clear square picture `side` logical pixels wide, at twice
// that many device pixels so it stays sharp on high-density screens.
QPixmap makeSymbolPixmap(std::string_view name, const QColor& color, double side);

}  // namespace pelmora
