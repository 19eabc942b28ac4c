#pragma once
// Paints a Fill (a flat colour, a linear gradient at an angle, a radial gradient) into an image
// of a pixel size, and builds the gradient of a list of stops. Every gradient of the system
// (fills, text, shapes) follows the one geometry below, y counted downward from the top edge
// of a target rectangle of width w, height h and centre (cx, cy):
// - linear at angle θ (degrees): from (cx − cos θ · w/2, cy − sin θ · h/2) to
//   (cx + cos θ · w/2, cy + sin θ · h/2), the end colours continuing beyond both ends;
// - radial: from radius 0 to 0.6 × max(w, h) about the centre, the last colour beyond.

#include <optional>
#include <vector>

#include <QImage>

#include "model/Fill.h"
#include "platform/imaging/Image.h"

namespace pelmora {

// Stops sorted by location (stable: stops at one location keep their order, a hard edge), as
// straight sRGB colours.
struct Gradient {
    std::vector<Color4> colors;
    std::vector<double> locations;

    // The colour at t: the first stop's before it, the last stop's after it, linear between.
    Color4 colorAt(double t) const;
};

// None for an empty list.
std::optional<Gradient> makeGradient(const std::vector<GradientStop>& stops);

// Where a target rectangle's pixel lies along a gradient (0 at the start, 1 at the end,
// unclamped), for the geometry above. Coordinates in pixels, y downward.
double linearGradientPosition(double angleDegrees, double w, double h, double x, double y);
double radialGradientPosition(double w, double h, double x, double y);

// A gradient fill drawn over a bitmap of width x height pixels (RGBA8888 premultiplied) with the
// geometry above; transparent without stops; null for a colour fill or a side below 1.
QImage drawGradientBitmap(const Fill& fill, int width, int height);

// The fill over (0, 0, width, height). A colour is used as stored, without clamping, and the
// extent is exact even for fractional sizes. A gradient is drawn into an 8-bit bitmap of a
// quarter of each side (at least 1 x 1) and enlarged with linear sampling; without stops it is
// a transparent image of the size. Sizes that are not finite and positive give the empty image.
Image makeFillImage(const Fill& fill, double width, double height);

}  // namespace pelmora
