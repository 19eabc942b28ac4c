#pragma once
// Small image operations shared by adjustments, effects, the compositor and the video
// renderer: mixing, alpha scaling, silhouettes, mattes and masks. Each builds a lazy image and
// renders nothing; colours are straight sRGB components r, g, b, a in 0...1.

#include "platform/imaging/Image.h"

namespace pelmora {

// a dissolved into b by the amount clamped to 0...1 (0 gives a, 1 gives b; not a number: a).
Image mixImages(const Image& a, const Image& b, double amount);
// Alpha times the factor clamped to 0...1, colours kept (not a number: fully transparent).
Image multiplyAlpha(const Image& image, double factor);
// The colour (r, g, b) everywhere the image is, with the image's alpha times a x opacity.
Image colorSilhouette(const Image& image, double r, double g, double b, double a, double opacity);
// An opaque grey matte over rect: white where the image is opaque, black where it is clear;
// transparent outside rect.
Image makeAlphaMatte(const Image& image, const ImageRect& rect);
// The image kept only where the mask has alpha.
Image maskByAlpha(const Image& image, const Image& mask);
// The colour (r, g, b, a x opacity) over rect, shown in proportion to the mask's luminance.
Image fillThroughMask(const Image& mask, double r, double g, double b, double a,
                      const ImageRect& rect, double opacity);

}  // namespace pelmora
