/*
 * Builds each operation from either a colour matrix or a masked blend and returns the new Image,
 * leaving its inputs as they were. The masked ones choose between two layers by the mask's alpha
 * or luminance, with an empty Image() as the second layer where nothing should show.
 */
#include "render/ImageOps.h"

#include <algorithm>
#include <cmath>

namespace pelmora {
namespace {

// Clamped to 0...1, with anything that is not a number as 0.
float unitFloat(double v) {
    return v > 0 ? float(std::min(v, 1.0)) : 0.0f;
}

}  // namespace

Image mixImages(const Image& a, const Image& b, double amount) {
    const Image mixed = a.dissolved(b, std::isnan(amount) ? 0.0 : amount);
    // An empty result gives way to a, unless a is empty too.
    return mixed.isEmpty() && !a.isEmpty() ? a : mixed;
}

Image multiplyAlpha(const Image& image, double factor) {
    ColorMatrix matrix;
    matrix.a = {0, 0, 0, unitFloat(factor)};
    return image.colorMatrix(matrix);
}

Image colorSilhouette(const Image& image, double r, double g, double b, double a, double opacity) {
    ColorMatrix matrix;
    // Zero rows drop the image's own colours and the bias puts the constant ones in their place.
    // Alpha has no bias, so clear pixels stay clear: alpha 0.5 with a 0.8 and opacity 0.5 gives
    // 0.2.
    matrix.r = {0, 0, 0, 0};
    matrix.g = {0, 0, 0, 0};
    matrix.b = {0, 0, 0, 0};
    matrix.a = {0, 0, 0, float(a * opacity)};
    matrix.bias = {float(r), float(g), float(b), 0};
    return image.colorMatrix(matrix);
}

Image makeAlphaMatte(const Image& image, const ImageRect& rect) {
    const Image white = Image::constant({1, 1, 1, 1}).cropped(rect);
    const Image black = Image::constant({0, 0, 0, 1}).cropped(rect);
    return white.blendedWithMask(black, image, MaskChannel::alpha);
}

Image maskByAlpha(const Image& image, const Image& mask) {
    return image.blendedWithMask(Image(), mask, MaskChannel::alpha);
}

Image fillThroughMask(const Image& mask, double r, double g, double b, double a,
                      const ImageRect& rect, double opacity) {
    const Image color =
        Image::constant({float(r), float(g), float(b), float(a * opacity)}).cropped(rect);
    return color.blendedWithMask(Image(), mask, MaskChannel::luminance);
}

}  // namespace pelmora
