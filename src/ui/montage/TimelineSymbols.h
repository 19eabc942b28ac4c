#pragma once
// Symbols and text of the timeline, drawn often enough (a label per clip, a diamond per
// keyframe) that the fonts are made once per size and kept.

#include <string_view>

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QRectF>

class QPainter;

namespace pelmora {

// The symbol font with an em of `em`, made once.
const QFont& timelineSymbolFont(double em);
// The system font at `size` and `weight`, made once.
const QFont& timelineTextFont(double size, QFont::Weight weight);

// Draws the symbol with its em box centred on `centre`; an unknown name draws nothing.
void paintTimelineSymbol(QPainter& painter, std::string_view name, QPointF centre, double em,
                         const QColor& color);

}  // namespace pelmora
