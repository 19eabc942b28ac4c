// The picture effects of a clip's motion, drawn on its unplaced source picture.

#include <algorithm>
#include <cmath>

#include "platform/imaging/Pixellate.h"
#include "platform/imaging/ZoomBlur.h"
#include "render/ImageOps.h"
#include "render/Shatter.h"
#include "video/RenderPlan.h"

namespace pelmora {
namespace {

// Turns NaN and infinities into 0, which the callers treat as no shift or no inset.
double finiteOrZero(double v) {
    return std::isfinite(v) ? v : 0;
}

}  // namespace

Image isolateChannels(const Image& image, double r, double g, double b) {
    ColorMatrix m;
    m.r = {float(r), 0, 0, 0};
    m.g = {0, float(g), 0, 0};
    m.b = {0, 0, float(b), 0};
    // Alpha passes through unchanged, so each single-channel picture keeps the shape of the
    // source.
    m.a = {0, 0, 0, 1};
    return image.colorMatrix(m);
}

// Turns the picture about the vertical axis through the centre of rect, with perspective. The
// extent's corners are mapped, while rect sets the pivot and the camera distance, so a margin
// around the layer affects neither.
Image turnImage(const Image& image, const ImageRect& rect, double angle) {
    const ImageRect e = image.extent();
    if (!e.isFinite() || !std::isfinite(angle)) return {};
    const double theta = std::clamp(angle, -1.55, 1.55);
    const double c = std::cos(theta), s = std::sin(theta);
    // The clamp stops just short of a quarter turn, where the cosine is about 0.021, so anything
    // that close to edge-on gives an empty image and the back is never shown.
    if (std::abs(c) <= 0.03) return {};
    const double cx = rect.x + rect.width / 2, cy = rect.y + rect.height / 2;
    const double distance = std::min(rect.width, rect.height) * 2.4;
    bool behind = false;
    auto map = [&](double x, double y) {
        // For a rect of 400 by 200 the distance is 480. At angle 0.5 the right edge, dx 200, has
        // depth 575.9 and a factor of 0.83, so it lands 146 from the centre and its height shrinks
        // to 83 %.
        const double dx = x - cx, dy = y - cy, depth = distance + s * dx;
        if (!(depth > 0)) behind = true;  // a corner behind the camera
        const double q = distance / depth;
        return ImagePoint{cx + c * dx * q, cy + dy * q};
    };
    // Here y grows upward, so maxY() is the top edge.
    const ImagePoint tl = map(e.x, e.maxY()), tr = map(e.maxX(), e.maxY());
    const ImagePoint br = map(e.maxX(), e.y), bl = map(e.x, e.y);
    if (behind) return {};
    return image.perspective(tl, tr, br, bl);
}

// Each effect works on the result of the one before, so their order is part of the look. Most have
// a threshold below which they are skipped, and a NaN amount fails those comparisons too.
Image RenderPlan::applyMotionEffects(const MotionState& m, const Image& source, double padding) {
    if (source.isEmpty() || !source.extent().isFinite()) return source;
    const ImageRect x = source.extent();
    const double p = finiteOrZero(padding);
    // The layer's frame without the effects margin; its numbers are kept even when it is
    // empty, so that centres stay meaningful.
    const double rx = x.x + p, ry = x.y + p, rw = x.width - 2 * p, rh = x.height - 2 * p;
    const ImageRect r = ImageRect::make(rx, ry, rw, rh);
    const ImagePoint centre{rx + rw / 2, ry + rh / 2};
    Image image = source;

    const double dx = finiteOrZero(m.inner.dx), dy = finiteOrZero(m.inner.dy);
    // Cropping to the frame makes the picture slide inside a fixed window.
    if (dx != 0 || dy != 0) image = image.transformed(Affine::translation(dx, dy)).cropped(r);

    const double left = finiteOrZero(m.inset.left), right = finiteOrZero(m.inset.right);
    const double top = finiteOrZero(m.inset.top), bottom = finiteOrZero(m.inset.bottom);
    if (left > 0 || right > 0 || top > 0 || bottom > 0) {
        // Insets are shares of the frame: 0.25 left and right on a width of 200 remove 50 each and
        // leave 100. Insets that together reach the full width or height leave an empty image.
        const double l = std::min(left, 1.0) * rw, rr = std::min(right, 1.0) * rw;
        const double u = std::min(top, 1.0) * rh, b = std::min(bottom, 1.0) * rh;
        const double w = std::max(rw - l - rr, 0.0), h = std::max(rh - u - b, 0.0);
        image = w > 0 && h > 0 ? image.cropped(ImageRect::make(rx + l, ry + b, w, h)) : Image();
    }

    if (m.iris < 1) {
        // At 1 the radius would be half the diagonal, reaching the corners. For a frame of 300 by
        // 400 an iris of 0.5 gives 125, with a soft edge from 123.5 to 125.5.
        const double rho = std::max(m.iris, 0.0) * std::hypot(rw, rh) / 2;
        const Image mask = Image::radialGradient(centre, std::max(rho - 1.5, 0.0), rho + 0.5,
                                                 {1, 1, 1, 1}, {0, 0, 0, 0})
                               .cropped(x);
        if (!mask.isEmpty()) image = image.blendedWithMask(Image(), mask, MaskChannel::alpha);
    }

    // Extending the edge pixels first keeps the blur from mixing in transparency and fading the
    // borders; the crop then removes the extension.
    if (m.blur > 0.5) image = image.clampedToExtent().gaussianBlurred(m.blur).cropped(x);

    if (m.pixel > 1.5) image = pixellate(image, centre, m.pixel).cropped(x);

    if (m.zoomBlur > 0.5) {
        image = zoomBlurred(image, centre, m.zoomBlur).cropped(x.insetBy(m.zoomBlur));
    }

    if (m.glitch > 0.01) {
        const double o = finiteOrZero(m.glitchOffset);
        const Image red = isolateChannels(image, 1, 0, 0).transformed(Affine::translation(o, 0));
        const Image green = isolateChannels(image, 0, 1, 0);
        const Image blue = isolateChannels(image, 0, 0, 1).transformed(Affine::translation(-o, 0));
        // Each picture holds a single colour channel, so taking the lighter value puts the three
        // back together, with red and blue shifted in opposite directions.
        const Image split =
            red.blended(BlendOp::lighten, green).blended(BlendOp::lighten, blue).cropped(x);
        image = mixImages(image, split, m.glitch);
    }

    if (m.shatter > 0.001) {
        image = m.shatter >= 1 ? Image() : Shatter::shatterImage(image, false, m.shatter, r);
    }

    // Comes last so that the finished picture turns as one sheet. NaN also differs from 0, hence
    // the second test.
    if (m.turnY != 0 && std::isfinite(m.turnY)) image = turnImage(image, r, m.turnY);
    return image;
}

}  // namespace pelmora
