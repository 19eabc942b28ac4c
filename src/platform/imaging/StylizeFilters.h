#pragma once
// Stylising filters of our own design that redraw a picture from samples on a grid about a
// centre (image space, y up). Each sample reads the input's pixel under the sample point, so a
// clamped input gives full cells at the edges. Cell sizes below 1 pixel count as 1. The
// extent is the input's; an empty input or a non-finite setting gives the empty image.

#include "platform/imaging/Image.h"

namespace pelmora {

// Crystallize: Voronoi cells about one seed per square of `radius` pixels (placed at random in
// its square by a fixed hash), each cell the colour under its seed.
Image crystallized(const Image& image, double radius, ImagePoint centre);

// Pointillize: dots of `radius` pixels about seeds on a jittered grid of 2 x radius, each dot
// the colour under its seed, on white paper; dot edges antialiased over one pixel.
Image pointillized(const Image& image, double radius, ImagePoint centre);

// CMYK halftone: four screens of dots of width `width` (cyan at angle + 15 degrees, magenta at
// + 75, yellow at + 0, black at + 45; angle in radians); each dot's area follows its ink under
// the screen cell's centre (k = 1 - max, c = (1 - r - k) / (1 - k) ...), its edge soft over
// (1 - sharpness) x width / 2 plus half a pixel. The inks multiply on white.
Image cmykHalftoned(const Image& image, double width, double angle, ImagePoint centre,
                    double sharpness);

}  // namespace pelmora
