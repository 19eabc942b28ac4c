#pragma once
// Warps inside a circle about a centre (image space, y up); pixels outside the circle stay.
// Each output pixel is sampled bilinearly from a source position of our own design, stated
// below with t = distance / radius (0 at the centre, 1 on the rim). The extent is the input's;
// an empty input or a non-finite setting gives the empty image, a radius of 0 or less the input.

#include "platform/imaging/Image.h"

namespace pelmora {

// Twirl: the source is the pixel turned about the centre by angle x (1 - t)^2 radians
// (counter-clockwise for positive angles), so the turn fades out towards the rim.
Image twirled(const Image& image, ImagePoint centre, double radius, double angle);

// Pinch (scale 0...2, 0 leaves the picture): the source lies at radius R t^(1 / (1 + scale)),
// further out than the pixel, so the picture is drawn in towards the centre.
Image pinched(const Image& image, ImagePoint centre, double radius, double scale);

// Bump (scale -1...1): the source lies at distance d (1 - scale (1 - t^2)^2): a bulge that
// magnifies the centre for positive scales and shrinks it for negative ones.
Image bumped(const Image& image, ImagePoint centre, double radius, double scale);

}  // namespace pelmora
