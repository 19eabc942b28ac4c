/*
 * Builds a layer's styles as a lazy image graph and recolours pixels for duotone and chroma key.
 * renderEffects works in a fixed order: base, matte, bevel light, inner pass, outline, then shadow
 * and glow, which take their shape from the picture joined with its outline. The two measuring
 * functions use points, while rendering multiplies those lengths by the scale s. Chroma-key cubes
 * are the shared state: they are looked up and stored under one mutex, and the lazy images that
 * use them hold their own references.
 */
#include "render/LayerEffects.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <unordered_map>

#include "model/Hashing.h"
#include "render/BlendImage.h"
#include "render/FillImage.h"
#include "render/ImageOps.h"

namespace pelmora {
namespace {

// Used for the bevel's depth: NaN or infinity becomes a gain of 0, which flattens the bevel mask
// instead of spreading NaN through the matrix.
double finiteOr0(double v) {
    return std::isfinite(v) ? v : 0;
}

const Image& clear() {
    static const Image image = Image::constant({0, 0, 0, 0});
    return image;
}

Image opaqueBlack() {
    return Image::constant({0, 0, 0, 1});
}

Image opaqueWhite() {
    return Image::constant({1, 1, 1, 1});
}

Image moved(const Image& image, double dx, double dy) {
    return image.transformed(Affine::translation(dx, dy));
}

Image silhouette(const Image& image, const RGBA& c, double opacity) {
    return colorSilhouette(image, c.r, c.g, c.b, c.a, opacity);
}

Image fillMask(const Image& mask, const RGBA& c, const ImageRect& rect, double opacity) {
    return fillThroughMask(mask, c.r, c.g, c.b, c.a, rect, opacity);
}

// A colour c becomes 1 - c, so 0.25 gives -0.25 + 1 = 0.75. The alpha row is not set here and
// keeps the matrix's default.
Image invertColors(const Image& image) {
    ColorMatrix m;
    m.r = {-1, 0, 0, 0};
    m.g = {0, -1, 0, 0};
    m.b = {0, 0, -1, 0};
    m.bias = {1, 1, 1, 0};
    return image.colorMatrix(m);
}

// The zero alpha row drops the old alpha and the bias puts 1 in its place; the colour rows keep
// their defaults.
Image makeOpaqueColors(const Image& image) {
    ColorMatrix m;
    m.a = {0, 0, 0, 0};
    m.bias = {0, 0, 0, 1};
    return image.colorMatrix(m);
}

// Zero, negative and NaN sigmas all fail the comparison, so the image comes back unblurred.
Image blurred(const Image& image, double sigma) {
    return sigma > 0 ? image.gaussianBlurred(sigma) : image;
}

// Centred and inside outlines both draw within the shape, so callers treat "not outside" as
// needing the matte.
bool outlineOutside(const OutlineEffect& o) {
    return o.getResolvedPosition() == StrokePosition::outside;
}

// The bevel's gain: 4 x depth on every colour, clamped to 0...1.
Image bevelGain(const Image& mask, double depth, const ImageRect& canvas) {
    // The colour rows all read red, which is enough because the masks are grey. With depth 0.5 the
    // gain is 2: a difference of 0.3 becomes 0.6, one of 0.6 becomes 1.2 and is clamped to 1, and
    // a negative one becomes 0.
    ColorMatrix m;
    const float k = float(4 * finiteOr0(depth));
    m.r = {k, 0, 0, 0};
    m.g = {k, 0, 0, 0};
    m.b = {k, 0, 0, 0};
    m.a = {0, 0, 0, 1};
    return mask.colorMatrix(m)
        .mappedColors([](float* p, std::size_t n) {
            for (std::size_t i = 0; i < 4 * n; ++i) p[i] = std::clamp(p[i], 0.0f, 1.0f);
        })
        .cropped(canvas);
}

struct ChromaKeyHash {
    std::size_t operator()(const ChromaKeyEffect& e) const {
        return static_cast<std::size_t>(hashValue(e));
    }
};

std::mutex& chromaKeyLock() {
    static std::mutex lock;
    return lock;
}

std::unordered_map<ChromaKeyEffect, std::shared_ptr<const std::vector<float>>, ChromaKeyHash>&
chromaKeyCubes() {
    // Allocated once and not deleted, so the map is still there for code that runs while static
    // objects are destroyed at exit.
    static auto* cubes =
        new std::unordered_map<ChromaKeyEffect, std::shared_ptr<const std::vector<float>>,
                               ChromaKeyHash>();
    return *cubes;
}

// Relaxed increments are enough: the number stands alone and orders no other memory.
std::atomic<std::size_t> cubeBuilds{0};

// Alpha comes from a colour's distance to the key in the chroma plane. For pure green with
// strength 0.5 and softness 0.3, t0 = 0.22 and w = 0.1: up to distance 0.22 a colour is removed,
// from 0.32 it is kept, and at 0.27 it gets alpha 0.5.
std::shared_ptr<const std::vector<float>> buildCube(const ChromaKeyEffect& k) {
    const double r0 = k.color.r, g0 = k.color.g, b0 = k.color.b;
    // The weights of each sum add up to zero, so greys of every brightness land on (0, 0).
    // Brightness itself is not compared.
    const double cb0 = -0.169 * r0 - 0.331 * g0 + 0.5 * b0;
    const double cr0 = 0.5 * r0 - 0.419 * g0 - 0.081 * b0;
    const double t0 = 0.4 * k.strength + 0.02;
    // The added 0.01 keeps the ramp's width above zero at softness 0, where the division by w
    // would otherwise break down.
    const double w = 0.3 * k.softness + 0.01;
    // Strict comparisons settle ties: red wins over an equal green, and green over an equal blue
    // when both exceed red.
    enum { red, green, blue } dominant = red;
    if (std::max(r0, g0) < b0) {
        dominant = blue;
    } else if (r0 < g0) {
        dominant = green;
    }
    constexpr int n = kChromaKeyCubeDimension;
    auto cube = std::make_shared<std::vector<float>>(std::size_t(n) * n * n * 4);
    float* out = cube->data();
    // Blue is the outer loop and red the inner one; lookupCube's index arithmetic depends on this
    // order.
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            for (int kk = 0; kk < n; ++kk) {
                // 31 is the cube dimension minus 1, so the end entries are exactly 0 and 1. It has
                // to change together with kChromaKeyCubeDimension.
                double R = kk / 31.0, G = j / 31.0, B = i / 31.0;
                const double cb = -0.169 * R - 0.331 * G + 0.5 * B;
                const double cr = 0.5 * R - 0.419 * G - 0.081 * B;
                double u = (std::hypot(cb - cb0, cr - cr0) - t0) / w;
                u = std::isnan(u) ? 0 : std::clamp(u, 0.0, 1.0);
                // Smoothstep: it leaves 0 and reaches 1 with no slope, so the matte has no visible
                // crease; u = 0.25 gives about 0.156.
                const double alpha = u * u * (3 - 2 * u);
                // Spill pulls the key's strongest channel towards the larger of the other two,
                // more so where alpha is low. With spill 1, alpha 0.5, green 0.8 and the others at
                // most 0.4, green drops by 0.5 x 0.4 to 0.6. Alpha was computed beforehand, so
                // this does not alter it.
                if (k.spill > 0 && alpha < 1) {
                    const double e = k.spill * (1 - alpha);
                    double* c = dominant == red ? &R : dominant == green ? &G : &B;
                    const double others = dominant == red     ? std::max(B, G)
                                          : dominant == green ? std::max(B, R)
                                                              : std::max(G, R);
                    *c -= e * std::max(*c - others, 0.0);
                }
                *out++ = float(alpha * R);
                *out++ = float(alpha * G);
                *out++ = float(alpha * B);
                *out++ = float(alpha);
            }
        }
    }
    cubeBuilds.fetch_add(1, std::memory_order_relaxed);
    return cube;
}

// Trilinear lookup of a premultiplied cube entry for an unpremultiplied colour.
void lookupCube(const float* cube, const float* rgb, float* out) {
    constexpr int n = kChromaKeyCubeDimension;
    float f[3];
    int i0[3], i1[3];
    for (int c = 0; c < 3; ++c) {
        // NaN is replaced first because clamp would let it through and converting it to int is
        // undefined. A value of 0.5 becomes 15.5: entries 15 and 16 with fraction 0.5. A value of
        // 1 gives entry 31 twice with fraction 0.
        float v = std::isnan(rgb[c]) ? 0.0f : std::clamp(rgb[c], 0.0f, 1.0f) * (n - 1);
        i0[c] = std::min(int(v), n - 1);
        i1[c] = std::min(i0[c] + 1, n - 1);
        f[c] = v - float(i0[c]);
    }
    for (int ch = 0; ch < 4; ++ch) out[ch] = 0;
    // Bits 0, 1 and 2 of corner choose the upper neighbour in red, green and blue. The eight
    // weights sum to 1, and since entries are premultiplied, fully removed ones add no colour to
    // the mix.
    for (int corner = 0; corner < 8; ++corner) {
        const int r = corner & 1 ? i1[0] : i0[0];
        const int g = corner & 2 ? i1[1] : i0[1];
        const int b = corner & 4 ? i1[2] : i0[2];
        const float w = (corner & 1 ? f[0] : 1 - f[0]) * (corner & 2 ? f[1] : 1 - f[1]) *
                        (corner & 4 ? f[2] : 1 - f[2]);
        if (w == 0) continue;
        const float* e = cube + (std::size_t(b) * n * n + std::size_t(g) * n + r) * 4;
        for (int ch = 0; ch < 4; ++ch) out[ch] += w * e[ch];
    }
}

}  // namespace

// The styles overlap, so the largest need wins rather than the sum: a shadow with blur 8 and
// offsets 3 and -5 needs 16 + 5 = 21, an outside outline of width 4 needs 6, and the result is 21.
// An infinite need yields 0.
double measurePadding(const Effects& e) {
    double m = 0;
    if (e.shadow) {
        const auto& s = *e.shadow;
        // renderEffects blurs with a sigma of half the blur value, so 2 x blur leaves four sigmas
        // of room; the glow's radius is treated the same way.
        m = std::max(
            m, std::max(2 * s.blur + std::max(std::abs(s.offsetX), std::abs(s.offsetY)), 0.0));
    }
    if (e.outline) {
        switch (e.outline->getResolvedPosition()) {
            case StrokePosition::outside:
                m = std::max(m, e.outline->width + 2);
                break;
            case StrokePosition::center:
                m = std::max(m, e.outline->width / 2 + 2);
                break;
            case StrokePosition::inside:
                break;
        }
    }
    // A bevel without emboss is cut to the layer's own alpha, so it needs no margin.
    if (e.bevel && e.bevel->emboss) m = std::max(m, 2 * e.bevel->size + 2);
    if (e.glow) m = std::max(m, 2 * e.glow->radius);
    return std::isfinite(m) ? std::ceil(m) : 0;
}

double measureInnerReach(const Effects& e) {
    double m = 0;
    // Three sigmas of the blur used in renderEffects. The bevel's 1.75 is the same 1.5 plus its
    // shift of 0.25 x size. A glow of size 5 reaches 7.5, which rounds to 8 and returns 10.
    if (e.innerGlow) m = std::max(m, std::max(1.5 * e.innerGlow->size, 0.0));
    if (e.innerShadow) {
        const auto& s = *e.innerShadow;
        m = std::max(m, 1.5 * s.blur + std::max(std::abs(s.offsetX), std::abs(s.offsetY)));
    }
    if (e.bevel) m = std::max(m, 1.75 * e.bevel->size);
    if (e.outline && !outlineOutside(*e.outline)) m = std::max(m, e.outline->width);
    if (!std::isfinite(m)) return 0;
    return m > 0 ? std::ceil(m) + 2 : 0;
}

Image renderEffects(const Effects& E, const Image& image, const ImageRect& canvas, double s,
                    double fillOpacity) {
    // Without a usable scale or picture no style is built; the input is just cropped.
    if (!std::isfinite(s) || image.isEmpty()) return image.cropped(canvas);
    // clamp would pass NaN on, so NaN is turned into 0 first.
    const double fill = std::isnan(fillOpacity) ? 0 : std::clamp(fillOpacity, 0.0, 1.0);
    const bool faded = fill < 0.999;

    // 1. Base.
    const Image N = image.over(clear().cropped(canvas)).cropped(image.extent());
    const ImageRect X = N.extent();
    // P collects the visible result and may be faded. N stays at full strength, so the styles take
    // their shape from the unfaded picture.
    Image P = faded ? multiplyAlpha(N, fill) : N;

    // 2. Matte, only for the styles that look inside the shape.
    const bool needsMatte =
        E.innerShadow || E.innerGlow || E.bevel || (E.outline && !outlineOutside(*E.outline));
    // Stays empty unless needsMatte holds. A new style that reads M must be added to that
    // condition.
    Image M;
    if (needsMatte) M = makeAlphaMatte(N, canvas);

    // 3. Bevel light.
    Image H, S;
    if (E.bevel) {
        const BevelEffect& b = *E.bevel;
        // Two copies of the blurred matte are shifted d pixels in opposite directions along the
        // angle and subtracted both ways. Flat areas cancel out, while edges across the angle
        // leave light on one side and shade on the other. With size 8 and s 2, sigma is 8 and d is
        // 4. The minimums keep a thin edge at size 0.
        const Image B = blurred(M.over(opaqueBlack()), std::max(0.5 * s * b.size, 0.5));
        const double theta = b.angle * M_PI / 180;
        const double d = std::max(0.25 * s * b.size, 1.0);
        const Image B1 = moved(B, -std::cos(theta) * d, -std::sin(theta) * d);
        const Image B2 = moved(B, std::cos(theta) * d, std::sin(theta) * d);
        const Image highlightMask = bevelGain(B1.blended(BlendOp::subtract, B2), b.depth, canvas);
        const Image shadowMask = bevelGain(B2.blended(BlendOp::subtract, B1), b.depth, canvas);
        H = fillMask(highlightMask, b.highlight, canvas, 1);
        S = fillMask(shadowMask, b.shadow, canvas, 1);
    }
    // Screens the highlight on first, then multiplies the shade over that result. H and S exist
    // only with a bevel, which the callers check. A null crop lets embossed light fall outside the
    // shape.
    const auto lightAndShade = [&](const Image& under, const ImageRect* crop) {
        const Image h = crop ? H.cropped(*crop) : H;
        const Image sh = crop ? S.cropped(*crop) : S;
        return blendImage(sh, blendImage(h, under, BlendMode::screen, 1), BlendMode::multiply, 1);
    };

    // 4. Inner pass.
    const bool embossed = E.bevel && E.bevel->emboss;
    const bool innerPass = E.colorOverlay || E.gradientOverlay || E.innerGlow || E.innerShadow ||
                           (E.bevel && !E.bevel->emboss);
    if (!innerPass) {
        if (embossed) P = lightAndShade(P, nullptr);
    } else {
        // The inner styles blend on opaque colours, and the alpha is put back once at the end.
        // Blending on the soft-edged picture would mix its partial alpha into each style.
        const Image O = makeOpaqueColors(N).cropped(X);
        Image C = faded ? multiplyAlpha(O, fill) : O;
        if (E.colorOverlay) {
            const auto& o = *E.colorOverlay;
            C = blendImage(silhouette(O, o.color, 1), C, o.blend, o.opacity);
        }
        // The gradient is made to the picture's size at the origin and then moved to X, which
        // needs a finite extent.
        if (E.gradientOverlay && X.isFinite()) {
            const auto& g = *E.gradientOverlay;
            const Image G =
                moved(makeFillImage(Fill::linear(g.stops, g.angle), X.width, X.height), X.x, X.y)
                    .cropped(X);
            C = blendImage(G, C, g.blend, g.opacity);
        }
        if (E.innerGlow) {
            const auto& g = *E.innerGlow;
            // The inverted matte is white outside the shape; blurring it leaks white inwards from
            // the edge, and that leak is the glow.
            const Image K =
                blurred(invertColors(M).over(opaqueWhite()), 0.5 * s * g.size).cropped(canvas);
            C = blendImage(fillMask(K, g.color, X, g.intensity), C, BlendMode::screen, 1);
        }
        if (E.innerShadow) {
            const auto& sh = *E.innerShadow;
            // offsetY grows downwards while image space has y up, hence the minus sign. The white
            // laid underneath fills the strip uncovered by the shift, so it counts as outside the
            // shape.
            const Image K =
                blurred(moved(invertColors(M), s * sh.offsetX, -s * sh.offsetY).over(opaqueWhite()),
                        0.5 * s * sh.blur)
                    .cropped(canvas);
            C = blendImage(fillMask(K, sh.color, X, 1), C, BlendMode::multiply, 1);
        }
        if (E.bevel && !E.bevel->emboss) C = lightAndShade(C, &X);
        // Masked with N rather than the faded P, so fill opacity leaves the inner styles at full
        // strength. Embossed light comes afterwards, since the mask would cut off its outer part.
        P = maskByAlpha(C.cropped(X), N);
        if (embossed) P = lightAndShade(P, nullptr);
    }

    // 5. Outline; T is the shape that casts the shadow and the glow.
    Image T = N;
    if (E.outline && E.outline->width > 0) {
        const OutlineEffect& o = *E.outline;
        const double w = s * o.width;
        // The grown silhouette lies under the layer. When the layer is faded, its shape is cut out
        // of the outline colour, which would otherwise show through; T keeps the uncut version for
        // the shadow and glow.
        if (outlineOutside(o)) {
            const Image D = N.morphology(w, true);
            Image R = silhouette(D, o.color, 1);
            if (faded) R = R.composited(Composite::sourceOut, N);
            P = P.over(R);
            T = N.over(silhouette(D, o.color, 1));
        } else {
            // The ring is the matte grown by r1 minus the matte shrunk by r2. For a width of 6
            // pixels, a centred outline grows 3 and shrinks 3, and an inside one grows 0 and
            // shrinks 6.
            const bool inside = o.getResolvedPosition() == StrokePosition::inside;
            const double r1 = inside ? 0 : w / 2;
            const double r2 = inside ? w : w / 2;
            const Image D = r1 > 0 ? M.morphology(r1, true) : M;
            // insetBy with a positive value enlarges the rectangle here. The black border gives
            // the erosion something dark to eat from, so a shape that fills the canvas is outlined
            // along the canvas edge too.
            const Image eroded = invertColors(M.over(opaqueBlack().cropped(canvas.insetBy(2 * r2)))
                                                  .morphology(r2, false)
                                                  .cropped(canvas));
            const Image ring = eroded.blended(BlendOp::multiply, D).cropped(canvas);
            const Image R = fillMask(ring, o.color, canvas, 1);
            P = R.over(P);
            T = R.over(N);
        }
    }

    // 6. Back layer.
    Image U = clear().cropped(canvas);
    if (E.shadow) {
        const auto& sh = *E.shadow;
        // Cutting N out keeps the shadow from showing through translucent or faded pixels.
        const Image Z =
            moved(blurred(silhouette(T, sh.color, 1), 0.5 * s * sh.blur).cropped(canvas),
                  s * sh.offsetX, -s * sh.offsetY)
                .composited(Composite::sourceOut, N);
        U = Z.over(U);
    }
    if (E.glow) {
        const auto& g = *E.glow;
        Image Z = blurred(silhouette(T, g.color, g.intensity), 0.5 * s * g.radius).cropped(canvas);
        // Unlike the shadow, the glow is cut out only under a faded layer. It is laid over the
        // shadow.
        if (faded) Z = Z.composited(Composite::sourceOut, N);
        U = Z.over(U);
    }

    // 7.
    return P.over(U.cropped(canvas)).cropped(canvas);
}

Image applyDuotone(const Image& image, const DuotoneEffect& effect) {
    const Color4 dark{float(effect.dark.r), float(effect.dark.g), float(effect.dark.b),
                      float(effect.dark.a)};
    const Color4 light{float(effect.light.r), float(effect.light.g), float(effect.light.b),
                       float(effect.light.a)};
    const Image mapped = image.mappedColors([dark, light](float* p, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i, p += 4) {
            // Luminance is taken before the channels are overwritten. A mid grey gives t = 0.5, so
            // black and (1, 0.5, 0) mix to (0.5, 0.25, 0).
            const float t =
                std::clamp(0.2126f * p[0] + 0.7152f * p[1] + 0.0722f * p[2], 0.0f, 1.0f);
            p[0] = dark.r + t * (light.r - dark.r);
            p[1] = dark.g + t * (light.g - dark.g);
            p[2] = dark.b + t * (light.b - dark.b);
            // The pixel's alpha is scaled by the mixed alpha of the two tones, so it is unchanged
            // when both are opaque.
            p[3] *= dark.a + t * (light.a - dark.a);
        }
    });
    return mapped.isEmpty() ? image : mapped.cropped(image.extent());
}

Image applyChromaKey(const Image& image, const ChromaKeyEffect& effect) {
    // The lambda below captures this pointer, so the cube survives until the lazy image is done
    // with it, even if the store is emptied.
    const std::shared_ptr<const std::vector<float>> cube = makeChromaKeyCube(effect);
    const Image keyed = image.mappedColors([cube](float* p, std::size_t n) {
        const float* data = cube->data();
        float e[4];
        for (std::size_t i = 0; i < n; ++i, p += 4) {
            lookupCube(data, p, e);
            // The entry is premultiplied: back to straight colour, alpha times the pixel's.
            if (e[3] > 0) {
                p[0] = e[0] / e[3];
                p[1] = e[1] / e[3];
                p[2] = e[2] / e[3];
            }
            // Where the entry's alpha is 0 the colour is left alone, as the pixel turns fully
            // transparent here.
            p[3] *= e[3];
        }
    });
    return keyed.isEmpty() ? image : keyed;
}

std::shared_ptr<const std::vector<float>> makeChromaKeyCube(const ChromaKeyEffect& effect) {
    // Held from lookup to store, so a key is built at most once even under contention.
    std::lock_guard lock(chromaKeyLock());
    auto& cubes = chromaKeyCubes();
    if (const auto found = cubes.find(effect); found != cubes.end()) return found->second;
    std::shared_ptr<const std::vector<float>> cube = buildCube(effect);
    // Clearing drops the store's references only; cubes still held by images stay alive.
    if (cubes.size() > 16) cubes.clear();
    cubes.emplace(effect, cube);
    return cube;
}

std::size_t chromaKeyCubeBuilds() {
    return cubeBuilds.load();
}

std::size_t chromaKeyCubeCount() {
    std::lock_guard lock(chromaKeyLock());
    return chromaKeyCubes().size();
}

}  // namespace pelmora
