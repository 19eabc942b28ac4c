#pragma once
// Rounded rectangles with continuous corners: the curvature grows smoothly from the straight
// side into the corner instead of jumping to a circle's. Every rounded shape of the interface
// is this one path.

#include <QPainterPath>
#include <QRectF>

namespace pelmora {

// The rectangle with continuous corners of `radius`. Radius 0 gives the plain rectangle; a
// radius too large for continuous corners to fit gives circular corners, at most half the
// shorter side.
QPainterPath makeSquircle(const QRectF& rect, double radius);

// The capsule of the rectangle: its shorter side's ends fully round.
QPainterPath makeCapsule(const QRectF& rect);

}  // namespace pelmora
