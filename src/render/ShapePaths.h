#pragma once
// The outlines of the forty shape kinds. A kind is built in a rectangle, y downward; the
// decorative kinds scatter their parts by hashToUnit, so one kind in one rectangle gives the
// same outline on every call.

#include <QPainterPath>
#include <QRectF>

#include "model/ShapeContent.h"

namespace pelmora {

// The kind's outline in the rectangle: closed polygons, curves and arcs (rectangle, ellipse,
// the polygon kinds, ... the decorative kinds), the open middle segment for the four line kinds.
// The fill rule is left to the drawer (even-odd for `ring`, winding otherwise). The particle
// kinds are the circles of a particle burst's snapshot and are empty until the particles are
// wired in (see particleSnapshotPath).
QPainterPath makeShapePath(ShapeKind kind, const QRectF& rect);

}  // namespace pelmora
