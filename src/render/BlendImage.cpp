/*
 * Draws one picture over another in two steps: the opacity is worked into the picture's alpha,
 * then the result is blended with the operation its blend mode maps to.
 */
#include "render/BlendImage.h"

#include <algorithm>
#include <cmath>

namespace pelmora {

BlendOp toBlendOp(BlendMode mode) {
    switch (mode) {
        case BlendMode::normal:
            return BlendOp::sourceOver;
        case BlendMode::darken:
            return BlendOp::darken;
        case BlendMode::multiply:
            return BlendOp::multiply;
        case BlendMode::colorBurn:
            return BlendOp::colorBurn;
        case BlendMode::linearBurn:
            return BlendOp::linearBurn;
        case BlendMode::lighten:
            return BlendOp::lighten;
        case BlendMode::screen:
            return BlendOp::screen;
        case BlendMode::colorDodge:
            return BlendOp::colorDodge;
        case BlendMode::linearDodge:
            return BlendOp::linearDodge;
        case BlendMode::overlay:
            return BlendOp::overlay;
        case BlendMode::softLight:
            return BlendOp::softLight;
        case BlendMode::hardLight:
            return BlendOp::hardLight;
        case BlendMode::difference:
            return BlendOp::difference;
        case BlendMode::exclusion:
            return BlendOp::exclusion;
        case BlendMode::subtract:
            return BlendOp::subtract;
        case BlendMode::divide:
            return BlendOp::divide;
        case BlendMode::hue:
            return BlendOp::hue;
        case BlendMode::saturation:
            return BlendOp::saturation;
        case BlendMode::color:
            return BlendOp::color;
        case BlendMode::luminosity:
            return BlendOp::luminosity;
    }
    // Reached only by a value outside the listed modes, which is then drawn as source-over.
    // Leaving out a default label lets compilers warn about an enumerator without a case.
    return BlendOp::sourceOver;
}

Image blendImage(const Image& image, const Image& backdrop, BlendMode mode, double opacity) {
    return withLayerOpacity(image, opacity).blended(toBlendOp(mode), backdrop);
}

Image withLayerOpacity(const Image& image, double opacity) {
    Image source = image;
    // Must come before the comparison: a value that is not a number fails `< 0.999` and would draw
    // the image whole.
    if (std::isnan(opacity)) opacity = 0;
    if (opacity < 0.999) {
        ColorMatrix matrix;
        // Only the alpha row is set, the others keep the matrix's defaults. An opacity of 0.5
        // halves the alpha; a negative one counts as 0.
        matrix.a = {0, 0, 0, float(std::max(opacity, 0.0))};
        source = source.colorMatrix(matrix);
    }
    return source;
}

}  // namespace pelmora
