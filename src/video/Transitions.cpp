// The seventeen transitions between main-track clips, each a short recipe over the image
// operations with its own easing, geometry and constants.

#include "video/Transitions.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "model/Curve.h"
#include "motion/MotionState.h"
#include "platform/imaging/DirectionalBlur.h"
#include "platform/imaging/Pixellate.h"
#include "platform/imaging/ZoomBlur.h"
#include "render/ImageOps.h"
#include "render/Shatter.h"
#include "video/RenderPlan.h"

namespace pelmora {

Image directionalBlur(const Image& image, double radius, double angle, const ImageRect& rect) {
    // The clamp keeps edge pixels from fading into the dark; cropping to the image's own
    // extent keeps that clamp from smearing a moved picture's edge row over the rest of R.
    const ImageRect area = rect.intersected(image.extent());
    if (!(radius > 1)) return image.cropped(area);
    // A whole-pixel radius (at most half a pixel off) lets the blur run as a sliding box.
    const double whole = std::round(std::min(radius, kTransitionMaxBlurRadius));
    return edgeRepeatedDirectionalBlur(image, whole, angle).cropped(area);
}

Image zoomBlurImage(const Image& image, double amount, ImagePoint centre, const ImageRect& rect) {
    if (!(amount > 0.5)) return image;
    return zoomBlurred(image.clampedToExtent(), centre, std::min(amount, kTransitionMaxZoomBlur))
        .cropped(rect);
}

Image scaleRotateAbout(const Image& image, double scale, double angle, double cx, double cy) {
    if (scale == 1 && angle == 0) return image;
    const Affine map = Affine::translation(-cx, -cy)
                           .then(Affine::scale(scale, scale))
                           .then(Affine::rotation(angle))
                           .then(Affine::translation(cx, cy));
    return image.transformed(map);
}

double pixelateCell(double k, double cell) {
    const double c = k * cell + 1;
    if (!(c > 1.5) || !std::isfinite(c)) return 0;
    return std::ceil(c / 4) * 4;
}

Image pixelateImage(const Image& image, double k, double cell, const ImageRect& rect,
                    ImagePoint centre) {
    const double q = pixelateCell(k, cell);
    if (q == 0) return image.cropped(rect);
    return pixellate(image.clampedToExtent(), centre, q).cropped(rect);
}

namespace {

constexpr double kPi = std::numbers::pi;

const Curve kM = Curve::bezier(0.4, 0, 0.2, 1);
const Curve kWp = Curve::bezier(0.83, 0, 0.17, 1);
const Curve kWh = Curve::bezier(0.85, 0, 0.15, 1);
const Curve kD = Curve::bezier(0.37, 0, 0.63, 1);
const Curve kX = Curve::bezier(0.7, 0, 0.84, 0);
const Curve kQ = Curve::bezier(0.16, 1, 0.3, 1);

Image solidFill(float v, const ImageRect& r) {
    return Image::constant({v, v, v, 1}).cropped(r);
}

Image moved(const Image& image, double dx, double dy) {
    return image.transformed(Affine::translation(dx, dy));
}

// v(L): how far the picture travels over the shutter at progress p, in pixels.
double slideVelocity(double length, const Curve& curve, double p, double duration, double shutter) {
    if (!(shutter > 0) || !(duration > 0)) return 0;
    return std::abs(length) * shutter * curve.estimateSlope(p) / duration;
}

// The glitch's own noise: a number in [0, 1) from a seed and the pattern's hash, in unsigned
// 64-bit wrap-around arithmetic.
double glitchRandom(std::uint64_t seed, std::uint64_t h) {
    std::uint64_t x = seed ^ h;
    x ^= x >> 31;
    x *= 0x94D049BB133111EBull;
    const std::uint64_t u = (x >> 11) ^ (x >> 40);
    return double(u) / 9007199254740992.0;  // 2^53
}

// pixelateImage without its crop to R.
Image mosaic(const Image& image, double k, double cell, ImagePoint centre) {
    const double q = pixelateCell(k, cell);
    if (q == 0) return image;
    return pixellate(image.clampedToExtent(), centre, q);
}

Image glitchTransition(const Image& a, const Image& b, double p, const ImageRect& r) {
    const double w = r.width, h = r.height;
    const double g = std::pow(std::sin(kPi * p), 0.6);
    const Image& source = p < 0.5 ? a : b;
    const std::int64_t n = std::int64_t(std::floor(30 * p));
    MotionState state;
    state.glitch = g;
    state.glitchOffset = (MotionState::hashNoise(n, 3) - 0.5) * w * 0.06 * g;
    const ImageRect widened = ImageRect::make(r.x - 0.2 * w, r.y, 1.4 * w, h);
    const Image base =
        RenderPlan::applyMotionEffects(state, source.clampedToExtent().cropped(widened), 0);
    Image picture = base;
    const std::uint64_t hash = std::uint64_t(n) * 0x9E3779B97F4A7C15ull;
    for (std::uint64_t j = 0; j < 4; ++j) {
        const std::uint64_t step = j * 0xC2B2AE3D27D4EB4Full;
        if (!(glitchRandom(0x35F59CC71CA2622Cull + step, hash) < 0.7 * g)) continue;
        const double height =
            std::round(h * (0.03 + 0.08 * glitchRandom(0xA1E0D65555E72684ull + step, hash)));
        const double y = std::round(r.y + glitchRandom(0x6BEB398E3944C458ull + step, hash) * h);
        const double offset =
            std::round((glitchRandom(0xD7D6731C728988B0ull + step, hash) - 0.5) * w * 0.18 * g);
        const Image slice = base.cropped(ImageRect::make(r.x - 0.2 * w, y, 1.4 * w, height));
        picture = moved(slice, offset, 0).over(picture);
    }
    return picture.cropped(r);
}

}  // namespace

Image RenderPlan::transitionImage(TransitionKind kind, const Image& outgoing, const Image& incoming,
                                  double progress, const ImageRect& rect, double duration,
                                  double shutter) {
    if (!rect.isFinite() || !(rect.width > 0) || !(rect.height > 0) ||
        !std::isfinite(rect.x + rect.y + rect.width + rect.height)) {
        return {};
    }
    const Image a = outgoing.cropped(rect);
    const Image b = incoming.cropped(rect);
    // A progress that is not a number counts as the start; an infinite progress, duration or
    // shutter draws the outgoing picture, never undefined arithmetic.
    if (std::isinf(progress) || !std::isfinite(duration) || !std::isfinite(shutter)) return a;
    const double p = std::isnan(progress) ? 0.0 : std::clamp(progress, 0.0, 1.0);
    const ImageRect& r = rect;
    const double w = r.width, h = r.height;
    const double cx = r.x + w / 2, cy = r.y + h / 2;
    const ImagePoint centre{cx, cy};
    const double sinp = std::sin(kPi * p);

    switch (kind) {
        case TransitionKind::fade:
            if (p < 0.5) return mixImages(a, solidFill(0, r), kM.evaluate(2 * p));
            return mixImages(solidFill(0, r), b, kM.evaluate(2 * p - 1));
        case TransitionKind::dissolve:
            return mixImages(a, b, kD.evaluate(p)).cropped(r);
        case TransitionKind::slideLeft:
        case TransitionKind::whip: {
            const bool whip = kind == TransitionKind::whip;
            const Curve& curve = whip ? kWh : kWp;
            const double e = curve.evaluate(p);
            const Image slid =
                moved(b, w * (1 - e), 0).over(moved(a, -w * e, 0)).over(solidFill(0, r));
            const double v = slideVelocity(w, curve, p, duration, shutter);
            return directionalBlur(slid, whip ? 1.6 * v : v, 0, r);
        }
        case TransitionKind::slideUp: {
            const double e = kWp.evaluate(p);
            const Image slid =
                moved(b, 0, -h * (1 - e)).over(moved(a, 0, h * e)).over(solidFill(0, r));
            return directionalBlur(slid, slideVelocity(h, kWp, p, duration, shutter), kPi / 2, r);
        }
        case TransitionKind::zoom: {
            const double e = kWp.evaluate(p);
            const double z = 40 * sinp;
            const Image scaledA = scaleRotateAbout(a, 1 + 0.6 * e, 0, cx, cy);
            const Image scaledB = scaleRotateAbout(b, 1.6 - 0.6 * e, 0, cx, cy);
            const double mix = kM.evaluate((p - 0.3) / 0.4);
            if (z > 0.5) {
                // The zoom blur is linear and the same for both pictures: blurring their mix
                // once is blurring each and mixing, for half the work. Where both pictures
                // cover all the blur reads, clamping them first changes nothing, and without
                // the clamps the mix takes each picture's rows straight from its warp.
                const ImageRect read = r.insetBy(z + 8);
                const bool covered = scaledA.extent().intersected(read) == read &&
                                     scaledB.extent().intersected(read) == read;
                const Image mixed =
                    covered ? mixImages(scaledA, scaledB, mix)
                            : mixImages(scaledA.clampedToExtent(), scaledB.clampedToExtent(), mix);
                return zoomBlurImage(mixed, z, centre, r).cropped(r);
            }
            return mixImages(scaledA.cropped(r), scaledB.cropped(r), mix).cropped(r);
        }
        case TransitionKind::flash:
            return mixImages(mixImages(a, b, kWp.evaluate(p)), solidFill(1, r), sinp * sinp)
                .cropped(r);
        case TransitionKind::blur: {
            const Image mixed = mixImages(a, b, kM.evaluate((p - 0.35) / 0.3));
            const double sigma = 28 * sinp;
            // A Gaussian this narrow is the identity; the blur refuses a sigma of 0.
            if (!(sigma >= 0.05)) return mixed.cropped(r);
            return mixed.clampedToExtent().gaussianBlurred(sigma).cropped(r);
        }
        case TransitionKind::zoomThrough: {
            if (p < 0.5) {
                const double e = kX.evaluate(2 * p);
                const Image a2 =
                    zoomBlurImage(scaleRotateAbout(a, 1 + 2.5 * e, 0, cx, cy), 90 * e, centre, r)
                        .cropped(r);
                return mixImages(a2, solidFill(1, r), std::max(e - 0.75, 0.0) * 1.2).cropped(r);
            }
            const double e = kQ.evaluate(2 * p - 1), k = 1 - e;
            const Image b2 =
                zoomBlurImage(scaleRotateAbout(b, 1 + 1.5 * k, 0, cx, cy), 90 * k, centre, r)
                    .cropped(r);
            return mixImages(b2, solidFill(1, r), std::max(0.25 - e, 0.0) * 1.2).cropped(r);
        }
        case TransitionKind::spin: {
            double theta = 0, size = 1;
            const Image* picture = &a;
            if (p < 0.5) {
                const double e = kX.evaluate(2 * p);
                theta = -kPi * e / 3;
                size = 1 + 0.15 * e;
            } else {
                const double k = 1 - kQ.evaluate(2 * p - 1);
                theta = kPi * k / 3;
                size = 1 + 0.15 * k;
                picture = &b;
            }
            const double c = std::abs(std::cos(theta)), s = std::abs(std::sin(theta));
            const double cover = std::max((w * c + h * s) / w, (w * s + h * c) / h);
            return zoomBlurImage(scaleRotateAbout(*picture, size * cover, theta, cx, cy),
                                 60 * std::abs(theta), centre, r)
                .cropped(r);
        }
        case TransitionKind::push: {
            const double e = kWp.evaluate(p);
            const double v = slideVelocity(h, kWp, p, duration, shutter);
            const Image a2 =
                mixImages(directionalBlur(moved(a, 0, 0.3 * h * e), 0.3 * v, kPi / 2, r),
                          solidFill(0, r), 0.55 * e);
            const Image b2 = directionalBlur(moved(b, 0, -h * (1 - e)), v, kPi / 2, r);
            return b2.over(a2).over(solidFill(0, r)).cropped(r);
        }
        case TransitionKind::glitch:
            return glitchTransition(a, b, p, r);
        case TransitionKind::wipe: {
            // Along this sweep the slanted edge still leaves the bottom corner to A at the
            // very end; the last frame shows the incoming picture whole.
            if (p >= 1) return b;
            const double e = kWp.evaluate(p);
            const double x = r.x - h + e * (w + 1.2 * h);
            const double soft = 0.08 * w;
            const Image mask =
                Image::linearGradient({x - soft, r.maxY()}, {x + soft, r.maxY() - 0.6 * soft},
                                      {1, 1, 1, 1}, {0, 0, 0, 0})
                    .cropped(r);
            return b.blendedWithMask(a, mask.isEmpty() ? solidFill(0, r) : mask).cropped(r);
        }
        case TransitionKind::iris: {
            const double rho = kQ.evaluate(p) * std::hypot(w, h) / 2;
            const Image mask = Image::radialGradient(centre, std::max(rho - 2, 0.0), rho + 1,
                                                     {1, 1, 1, 1}, {0, 0, 0, 0})
                                   .cropped(r);
            return b.blendedWithMask(a, mask.isEmpty() ? solidFill(0, r) : mask).cropped(r);
        }
        case TransitionKind::lightLeak: {
            const Image base = mixImages(a, b, kD.evaluate(p)).cropped(r);
            const Image leak =
                Image::radialGradient({r.x + w * (0.8 * p + 0.1), r.y + 0.65 * h}, 0,
                                      0.75 * std::min(w, h), {1, 0.62f, 0.28f, float(0.95 * sinp)},
                                      {1, 0.25f, 0.1f, 0})
                    .cropped(r);
            if (leak.isEmpty()) return base;
            return leak.blended(BlendOp::screen, base).cropped(r);
        }
        case TransitionKind::shatter:
            return Shatter::transition(a, b, p, r);
        case TransitionKind::pixelate: {
            const double cell = w / 9;
            const double k = std::pow(sinp, 1.6);
            // The mix is cropped to R: the mosaics need no crops of their own, and uncropped the
            // mix takes their rows as it goes instead of from buffers.
            const Image a2 = mosaic(a, k, cell, centre);
            const Image b2 = mosaic(b, k, cell, centre);
            return mixImages(a2, b2, kM.evaluate((p - 0.42) / 0.16)).cropped(r);
        }
    }
    return a;
}

}  // namespace pelmora
