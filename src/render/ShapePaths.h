#pragma once
// The outlines of the forty shape kinds. A kind is built in a rectangle, y downward; the
// decorative kinds scatter their parts by hashToUnit, so one kind in one rectangle gives the
// same outline on every call.

#include <functional>
#include <vector>

#include <QPainterPath>
#include <QRectF>

#include "model/ShapeContent.h"

namespace pelmora {

// The kind's outline in the rectangle: closed polygons, curves and arcs (rectangle, ellipse,
// the polygon kinds, ... the decorative kinds), the open middle segment for the four line kinds.
// The fill rule is left to the drawer (even-odd for `ring`, winding otherwise). The particle
// kinds are the circles of their burst at 0.5 s (2.0 s for embers): every particle above 0.2
// alpha.
QPainterPath makeShapePath(ShapeKind kind, const QRectF& rect);

// The halftone kind's dots in the rectangle, row by row: `count` circles of `radius` centred at
// (first + j × spacing, y). The outline is these circles, each a subpath.
struct HalftoneRow {
    double y, radius, first, spacing;
    int count;
};
std::vector<HalftoneRow> halftoneRows(const QRectF& rect);

}  // namespace pelmora
