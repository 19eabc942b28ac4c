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
// kinds are the circles of a particle burst's snapshot (see setParticleSnapshot); empty while
// no snapshot is set.
QPainterPath makeShapePath(ShapeKind kind, const QRectF& rect);

// One particle of a burst at an instant: centre in the burst's box (y downward), diameter and
// opacity.
struct BurstParticle {
    double x = 0;
    double y = 0;
    double size = 0;
    double alpha = 0;
};

// The particles of a particle kind's burst in a w x h box at a time in seconds. The particle
// effect lives above the renderer, so it hands its simulation in here once at start-up; the
// particle kinds take it at 0.5 s (2.0 s for embers) and keep the particles above 0.2 alpha.
using ParticleSnapshot =
    std::function<std::vector<BurstParticle>(ShapeKind kind, double w, double h, double time)>;
void setParticleSnapshot(ParticleSnapshot snapshot);

}  // namespace pelmora
