#pragma once
// The named easing curves and small helpers the whole-clip presets and the text presets share.

#include <numbers>

#include "model/Curve.h"

namespace pelmora::motion {

inline constexpr double pi = std::numbers::pi;

inline const Curve expoOut = Curve::bezier(0.16, 1, 0.3, 1);          // Q
inline const Curve expoIn = Curve::bezier(0.7, 0, 0.84, 0);           // X
inline const Curve anticipate = Curve::bezier(0.36, 0, 0.66, -0.56);  // Bk
inline const Curve back = Curve::bezier(0.34, 1.56, 0.64, 1);         // Ob
inline const Curve quintOut = Curve::bezier(0.22, 1, 0.36, 1);        // Q5
inline const Curve smooth = Curve::bezier(0.4, 0, 0.2, 1);            // M
inline const Curve easeInOut = Curve::bezier(0.83, 0, 0.17, 1);       // Wp
inline const Curve spring58 = Curve::spring(0.58);
inline const Curve spring38 = Curve::spring(0.38);
inline const Curve spring78 = Curve::spring(0.78);
inline const Curve bounce = Curve::bounce();
inline const Curve linear = Curve::linear();
inline const Curve hold = Curve::hold();
inline const Curve fadeOut3 = Curve::bezier(0.33, 1, 0.68, 1);  // O3
inline const Curve fadeIn3 = Curve::bezier(0.32, 0, 0.67, 0);   // I3

// From `from` towards 1 by the eased amount.
inline double lerpToOne(double from, double e) {
    return from + (1 - from) * e;
}

}  // namespace pelmora::motion
