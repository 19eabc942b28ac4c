/*
 * Renders a layer's filter list by feeding the output of one enabled filter into the next. For
 * each entry applyFilters calls apply, which works out shared geometry (centre, shorter side,
 * angle) and picks the recipe by kind. Recipes mostly read K, the picture with its edge pixels
 * continued outward, so that sampling past the border finds colour and not transparency. Their
 * results can therefore reach beyond the picture, and applyFilters crops after each step. Recipes
 * that must not alter the outline end in restoreAlpha.
 */
#include "render/SmartFilterRender.h"

#include <algorithm>
#include <cmath>

#include "platform/imaging/ColorFilters.h"
#include "platform/imaging/DetailFilters.h"
#include "platform/imaging/DirectionalBlur.h"
#include "platform/imaging/Distortions.h"
#include "platform/imaging/ImageCombine.h"
#include "platform/imaging/NeighbourhoodFilters.h"
#include "platform/imaging/Pixellate.h"
#include "platform/imaging/StylizeFilters.h"
#include "platform/imaging/ZoomBlur.h"
#include "render/ImageOps.h"

namespace pelmora {
namespace {

// An empty result stands for a filter that gave nothing; the picture before it is kept, so one
// such filter doesn't blank the whole layer.
Image filterOrKeep(const Image& result, const Image& before) {
    return result.isEmpty() ? before : result;
}

// The image scaled by `k` about the point p.
Image scaledAbout(const Image& image, ImagePoint p, double k) {
    // The order keeps p fixed: it is moved to the origin, scaled there and moved back. With p.x =
    // 100 and k = 1.1, x = 200 goes to 100, 110 and then 210.
    const Affine map = Affine::translation(-p.x, -p.y)
                           .then(Affine::scale(k, k))
                           .then(Affine::translation(p.x, p.y));
    return image.transformed(map);
}

// Builds a mask from two gradients, one on each side of a line through P: black at distance g from
// the line, white at distance r. Their maximum keeps the stronger side at each pixel, and the mask
// steers how much of the blur radius applies where.
Image tiltShift(const SmartFilter& f, const Image& I, const Image& K, ImagePoint P, double s) {
    const ImageRect E = I.extent();
    const double theta = f.angle * M_PI / 180;
    const double sn = std::sin(theta), c = std::cos(theta);
    // For a height of 1000 and a radius setting of 0.2, g is 100 and r is 400. The floor of 1
    // keeps the gradient's start off the line when the setting is 0.
    const double g = std::max(f.radius * E.height * 0.5, 1.0);
    const double r = g + 0.3 * E.height;
    const Color4 black{0, 0, 0, 1}, white{1, 1, 1, 1};
    const Image a = Image::linearGradient({P.x - sn * g, P.y + c * g}, {P.x - sn * r, P.y + c * r},
                                          black, white);
    const Image b = Image::linearGradient({P.x + sn * g, P.y - c * g}, {P.x + sn * r, P.y - c * r},
                                          black, white);
    if (a.isEmpty() || b.isEmpty()) return I;
    const Image mask = maximumComposited(a, b).cropped(E);
    return maskedVariableBlurred(K, mask, s * f.amount);
}

// Adds twice the picture to minus twice its blur. Where both are equal the factors cancel and only
// the bias remains, so flat areas come out as one uniform tone and detail deviates from it.
Image highPass(const SmartFilter& f, const Image& I, const Image& K, double s) {
    const Image B = K.gaussianBlurred(s * f.amount);
    const Image sum = scaleColor(K, 2, 0).composited(Composite::addition, scaleColor(B, -2, 1));
    return restoreAlpha(colorClamped(sum), I);
}

// The weights form a slope along the angle, with opposite entries of opposite sign. At angle 0 and
// amount 1 the rows are -0.5 0 0.5, -1 0 1 and -0.5 0 0.5. They sum to zero, so a flat area yields
// just the 0.5 bias.
Image emboss(const SmartFilter& f, const Image& I, const Image& K) {
    const double theta = f.angle * M_PI / 180;
    const double sn = std::sin(theta), c = std::cos(theta), h = f.amount;
    const std::array<float, 9> w{float(-h * (c + sn) / 2),
                                 float(-h * sn),
                                 float(h * (c - sn) / 2),
                                 float(-h * c),
                                 0,
                                 float(h * c),
                                 float(h * (sn - c) / 2),
                                 float(h * sn),
                                 float(h * (c + sn) / 2)};
    ColorMatrix opaque;
    opaque.a = {0, 0, 0, 0};
    opaque.bias = {0, 0, 0, 1};
    const Image grey = colorControls(K, 0, 1, 0).colorMatrix(opaque);
    return restoreAlpha(convolved3x3(grey, w, 0.5f), I);
}

Image chromaticAberration(const SmartFilter& f, const Image& I, const Image& K, ImagePoint P,
                          double s, double m) {
    // The shift is s * amount pixels at half the shorter side from P: with m = 1000 and a shift of
    // 5, k is 0.01 and a point 500 away moves by 5. The floor of 1 avoids dividing by almost
    // nothing on tiny pictures.
    const double k = s * f.amount / std::max(0.5 * m, 1.0);
    const Image red = isolateChannel(ColorChannel::red, scaledAbout(K, P, 1 + k));
    const Image green = isolateChannel(ColorChannel::green, K);
    // Each isolated image is black in the other two channels, so taking maxima puts the three
    // channels together without mixing them.
    const Image rg = maximumComposited(red, green);
    const Image blue = isolateChannel(ColorChannel::blue, scaledAbout(K, P, 1 - k));
    return restoreAlpha(maximumComposited(rg, blue), I);
}

}  // namespace

int medianPassCount(double amount) {
    // Tested before the conversion, because clamp lets a NaN through and turning it into an int is
    // undefined. Infinity also gives one pass, not twelve.
    if (!std::isfinite(amount)) return 1;
    return int(std::clamp(std::round(amount), 1.0, 12.0));
}

double pinchScale(double amount) {
    const double v = std::min(amount + 0.5, 2.0);
    return v < 0 ? 0 : v;
}

Image restoreAlpha(const Image& result, const Image& input) {
    // The result's own alpha is dropped first. Otherwise a translucent pixel would be weakened
    // twice, once by that alpha and once by the mask.
    ColorMatrix opaque;
    opaque.a = {0, 0, 0, 0};
    opaque.bias = {0, 0, 0, 1};
    return result.colorMatrix(opaque)
        .cropped(input.extent())
        .blendedWithMask(Image(), input, MaskChannel::alpha);
}

Image scaleColor(const Image& image, double factor, double bias) {
    const float f = float(factor), b = float(bias);
    ColorMatrix m;
    m.r = {f, 0, 0, 0};
    m.g = {0, f, 0, 0};
    m.b = {0, 0, f, 0};
    // The input's alpha is ignored; adding two such images gives an alpha of 1.
    m.a = {0, 0, 0, 0};
    m.bias = {b, b, b, 0.5f};
    return image.colorMatrix(m);
}

Image isolateChannel(ColorChannel channel, const Image& image) {
    ColorMatrix m;
    m.r = {channel == ColorChannel::red ? 1.0f : 0, 0, 0, 0};
    m.g = {0, channel == ColorChannel::green ? 1.0f : 0, 0, 0};
    m.b = {0, 0, channel == ColorChannel::blue ? 1.0f : 0, 0};
    m.a = {0, 0, 0, 0};
    m.bias = {0, 0, 0, 1};
    return image.colorMatrix(m);
}

Image apply(const SmartFilter& f, const Image& I, double s) {
    const ImageRect E = I.extent();
    if (!E.isFinite()) return I;
    const Image K = I.clampedToExtent();
    // The centre's y is a fraction measured from the top while image space has y up, so center.y =
    // 0 lands on the upper edge, E.y + E.height.
    const ImagePoint P{E.x + f.center.x * E.width, E.y + (1 - f.center.y) * E.height};
    const ImagePoint mid{E.x + E.width / 2, E.y + E.height / 2};
    const double m = std::min(E.width, E.height);
    const double theta = f.angle * M_PI / 180;
    switch (f.kind) {
        case SmartFilterKind::motionBlur:
            return directionalBlurred(K, s * f.amount, theta);
        case SmartFilterKind::zoomBlur:
            return zoomBlurred(K, P, s * f.amount);
        case SmartFilterKind::lensBlur:
            return bokehBlurred(K, s * f.amount, 0.25, 0.08, 1);
        case SmartFilterKind::tiltShift:
            return tiltShift(f, I, K, P, s);
        case SmartFilterKind::unsharpMask:
            return unsharpMasked(K, s * f.radius, f.amount);
        case SmartFilterKind::highPass:
            return highPass(f, I, K, s);
        case SmartFilterKind::reduceNoise:
            return restoreAlpha(noiseReduced(K, f.amount, f.radius), I);
        case SmartFilterKind::median:
            return restoreAlpha(medianFiltered(K, medianPassCount(f.amount)), I);
        case SmartFilterKind::emboss:
            return emboss(f, I, K);
        case SmartFilterKind::findEdges:
            return restoreAlpha(colorInverted(edgesDetected(K, f.amount)), I);
        case SmartFilterKind::chromaticAberration:
            return chromaticAberration(f, I, K, P, s, m);
        case SmartFilterKind::twirl:
            return twirled(K, P, m * f.radius, f.amount);
        case SmartFilterKind::pinch:
            return pinched(K, P, m * f.radius, pinchScale(f.amount));
        case SmartFilterKind::spherize:
            return bumped(K, P, m * f.radius, f.amount);
        case SmartFilterKind::mosaic:
            // Cell sizes never go below one pixel: an amount of 4 at scale 0.1 would be 0.4 and
            // becomes 1. The same floor serves the three kinds below.
            return restoreAlpha(pixellate(K, {E.x, E.y}, std::max(s * f.amount, 1.0)), I);
        case SmartFilterKind::crystallize:
            return restoreAlpha(crystallized(K, std::max(s * f.amount, 1.0), mid), I);
        case SmartFilterKind::pointillize:
            return restoreAlpha(pointillized(K, std::max(s * f.amount, 1.0), mid), I);
        case SmartFilterKind::halftone:
            return restoreAlpha(cmykHalftoned(K, std::max(s * f.amount, 1.0), theta, mid, 0.7), I);
    }
    return I;
}

Image applyFilters(const std::vector<SmartFilter>& filters, const Image& image, double scale) {
    const ImageRect E0 = image.extent();
    Image current = image;
    for (const SmartFilter& filter : filters) {
        if (!filter.enabled) continue;
        // Cropping to the first extent, not the current one, stops the picture from growing along
        // the list.
        Image out = filterOrKeep(apply(filter, current, scale), current).cropped(E0);
        if (filter.opacity < 0.999) {
            // The mix is between this filter's input and its output, and the next filter receives
            // the mixture. Opacities below 0 count as 0.
            const float t = float(std::clamp(filter.opacity, 0.0, 1.0));
            out = filterOrKeep(mixImages(current, out, t), current).cropped(E0);
        }
        current = out;
    }
    return current;
}

}  // namespace pelmora
