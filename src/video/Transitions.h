#pragma once
// The picture steps of the transitions between main-track clips: blurs along a line and
// towards a centre, a scale and turn about a point, and a mosaic that grows and shrinks. Each
// builds a lazy image over the output rectangle R (pixels, y up) and renders nothing.

#include "platform/imaging/Image.h"

namespace pelmora {

// Longest streak of a transition's motion blur and of its zoom blur, in pixels.
constexpr double kTransitionMaxBlurRadius = 160;
constexpr double kTransitionMaxZoomBlur = 120;

// The image blurred along the angle (radians, counter-clockwise) by min(radius, 160) rounded
// to whole pixels, its
// edges clamped so no dark fringe comes in, then cropped to R and to the image's own extent.
// At a radius of 1 or less (or not a number) only the crop.
Image directionalBlur(const Image& image, double radius, double angle, const ImageRect& rect);

// The image blurred towards the centre by min(amount, 120), edges clamped, cropped to R. At an
// amount of 0.5 or less (or not a number) the image unchanged.
Image zoomBlurImage(const Image& image, double amount, ImagePoint centre, const ImageRect& rect);

// The image scaled and then turned by `angle` radians (counter-clockwise) about (cx, cy).
Image scaleRotateAbout(const Image& image, double scale, double angle, double cx, double cy);

// A mosaic of cell c = k x cell + 1 rounded up to a multiple of 4 about the centre, edges
// clamped, cropped to R. At c <= 1.5 (or not a number) only the crop.
Image pixelateImage(const Image& image, double k, double cell, const ImageRect& rect,
                    ImagePoint centre);

// The mosaic cell pixelateImage uses for c = k x cell + 1: ceil(c / 4) x 4, or 0 when no
// mosaic is drawn.
double pixelateCell(double k, double cell);

}  // namespace pelmora
