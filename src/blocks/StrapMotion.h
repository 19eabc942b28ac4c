#pragma once
// Shorthands the name straps' builders write their motion with.

#include "blocks/BlockScene.h"

namespace pelmora::Blocks::strap {

inline Curve bezier(double x1, double y1, double x2, double y2) {
    return Curve::bezier(x1, y1, x2, y2);
}
// The strap's usual curves: a soft settle, a fade in, a spring with overshoot, an ease out.
inline Curve settle() { return bezier(0.25, 1, 0.5, 1); }
inline Curve fadeIn() { return bezier(0.33, 1, 0.68, 1); }
inline Curve overshoot() { return bezier(0.34, 1.4, 0.64, 1); }
inline Curve growOut() { return bezier(0.22, 1, 0.36, 1); }
inline Curve easeIn() { return bezier(0.32, 0, 0.67, 0); }
inline Curve wipe() { return bezier(0.65, 0, 0.35, 1); }

inline Tween tween(Property p, double from, double to, double at, double length, Curve curve) {
    return Tween{p, from, to, at, length, std::move(curve)};
}
inline Leave leave(Property p, double to, double at, double length, Curve curve) {
    return Leave{p, to, at, length, std::move(curve)};
}

// A part with the given layer and anchor, revealed from the left, without window or motion.
inline Part part(Layer layer, Point origin = {0.5, 0.5}) {
    Part made;
    made.layer = std::move(layer);
    made.origin = origin;
    made.revealFrom = Edge::left;
    return made;
}

}  // namespace pelmora::Blocks::strap
