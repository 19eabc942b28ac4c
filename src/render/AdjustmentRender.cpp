/*
 * Turns a set of adjustments into a chain of image filters: apply starts from the input and
 * replaces it stage by stage, so the order of the stages is part of the result. orKeep carries the
 * chain past a filter that yields an empty image. The tone stages share evaluateCurve, which fills
 * the 256-entry table and resamples curves to five points. Film grain needs the time of the frame;
 * GrainTimeScope binds it to the thread, and the three-argument applyGrain reads it while the
 * graph is being built, so the scope must be alive at that moment.
 */
#include "render/AdjustmentRender.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "motion/Noise.h"
#include "platform/imaging/ColorFilters.h"
#include "platform/imaging/DetailFilters.h"
#include "platform/imaging/EdgeRepeatedBlur.h"
#include "platform/imaging/ImageCombine.h"
#include "platform/imaging/kernels/GrainKernels.h"
#include "render/ColorCubes.h"
#include "render/ImageOps.h"

namespace pelmora {
namespace {

// Starts empty on every thread, so a graph built on another thread sees no time unless a scope is
// opened there too.
thread_local std::optional<double> boundGrainTime;

// The stream of the grain's noise.
constexpr std::int64_t kGrainStream = 7;

// A step's result, or the image before it when the step yields none.
Image orKeep(const Image& result, const Image& before) {
    return result.isEmpty() ? before : result;
}

double round2(double v) {  // half away from zero
    return std::round(v);
}

// The grain's noise hash, as hashToUnit(index, kGrainStream * 4 + 1) mixes it.
constexpr kernels::NoiseHash kGrainHash{kNoiseA, std::uint64_t(kGrainStream * 4 + 1) * kNoiseB,
                                        kNoiseMix};

// The grain's pixels of the row at height y from column x: the noise grey at `alpha`,
// premultiplied.
void grainRow(std::int64_t x, std::int64_t y, std::size_t n, float alpha, float* out) {
    // The kernel returns how many pixels it has written; the loop finishes the row from there with
    // the same hash inputs, so the seam does not show.
    std::size_t i = kernels::grainRow(x, y, n, alpha, out, nullptr, kGrainHash);
    for (out += 4 * i; i < n; ++i, out += 4) {
        const std::uint64_t px = static_cast<std::uint64_t>(x + std::int64_t(i));
        // One index per position: y fills the upper 32 bits and the low half of x the lower ones,
        // with the high half of x folded in. At x = 3, y = 2 it is 2 * 2^32 + 3 = 8589934595. The
        // unsigned casts keep the shifts well defined for negative coordinates.
        const auto index = static_cast<std::int64_t>((static_cast<std::uint64_t>(y) << 32) ^
                                                     (px & 0xFFFFFFFFull) ^ (px >> 32));
        const float v = static_cast<float>(hashToUnit(index, kGrainStream * 4 + 1));
        out[0] = out[1] = out[2] = v * alpha;
        out[3] = alpha;
    }
}

// grainRow's pixels kept inside the alpha of `inside` (source in: grain times that alpha).
void grainInsideRow(std::int64_t x, std::int64_t y, std::size_t n, float alpha,
                    const float* inside, float* out) {
    std::size_t i = kernels::grainRow(x, y, n, alpha, out, inside, kGrainHash);
    // The kernel has already applied the alpha of `inside` to its first i pixels. The remainder is
    // written plain, starting at x + i so the pattern continues, and multiplied in the loop below.
    grainRow(x + std::int64_t(i), y, n - i, alpha, out + 4 * i);
    for (i *= 4; i < 4 * n; i += 4) {
        const float ab = inside[i + 3];
        // The zero term is the backdrop's share in source in. It adds nothing for finite values,
        // but a value that is not finite still comes through as not a number.
        for (int c = 0; c < 4; ++c) out[i + c] = out[i + c] * ab + inside[i + c] * 0.0f;
    }
}

}  // namespace

// The initialiser saves the outer time before the body replaces it, so nested scopes must end in
// reverse order for each to restore the right one.
GrainTimeScope::GrainTimeScope(std::optional<double> seconds) : previous_(boundGrainTime) {
    boundGrainTime = seconds;
}

GrainTimeScope::~GrainTimeScope() {
    boundGrainTime = previous_;
}

std::optional<double> currentGrainTime() {
    return boundGrainTime;
}

Image apply(const Adjustments& a, const Image& image, double s) {
    if (a == Adjustments::makeDefault() || image.isEmpty()) return image;
    // Taken before any stage runs, since a blur can change the extent; the last step crops back to
    // it.
    const ImageRect E = image.extent();
    Image C = image;

    if (a.exposure != 0) C = orKeep(exposureAdjusted(C, a.exposure), C);
    if (a.brightness != 0 || a.contrast != 0 || a.saturation != 0) {
        // The two directions have their own slopes: a contrast of 0.5 gives a factor of 1.3, one
        // of -0.5 gives 0.75.
        const double contrast = 1 + a.contrast * (a.contrast > 0 ? 0.6 : 0.5);
        C = orKeep(colorControls(C, 0.25 * a.brightness, contrast, 1 + a.saturation), C);
    }
    if (a.highlights != 0 || a.shadows != 0) {
        // The filter handles only the lowering of highlights: -1 gives an amount of 0.1. Raising
        // them leaves the amount at 1 and is done by the curve below.
        const double amount = a.highlights <= 0 ? 1 + 0.9 * a.highlights : 1;
        C = orKeep(highlightShadowAdjusted(C, amount, a.shadows, 10 * s), C);
        if (a.highlights > 0) {
            // These are four points, so applyToneCurve resamples them. At highlights 1 the value
            // 0.75 rises to 0.87, and the sample at 0.25 comes out as 0.235 because the tangent at
            // 0.5 has steepened.
            C = applyToneCurve(C, {{0, 0}, {0.5, 0.5}, {0.75, 0.75 + 0.12 * a.highlights}, {1, 1}});
        }
    }
    if (a.vibrance != 0) C = orKeep(vibranceAdjusted(C, a.vibrance), C);
    if (a.temperature != 0 || a.tint != 0) {
        C = orKeep(temperatureAndTint(C, 6500, 0, 6500 + 3000 * a.temperature, 60 * a.tint), C);
    }
    if (a.hue != 0) C = orKeep(hueAdjusted(C, a.hue * M_PI / 180), C);
    // Five settings share one table, so the stage is skipped only when all of them are neutral.
    if (!(a.curves.isIdentity() && a.levels.isIdentity() && a.whites == 0 && a.blacks == 0 &&
          a.fade == 0)) {
        C = applyToneTable(C, a);
    }
    // Positive clarity is an unsharp mask with a wide radius, negative clarity a mix towards a
    // blurred copy: -0.5 mixes in 0.3 of the blur.
    if (a.clarity > 0) {
        C = orKeep(unsharpMasked(C, 24 * s, 0.7 * a.clarity), C);
    } else if (a.clarity < 0) {
        const Image blurred = edgeRepeatedBlur(C, 6 * s);
        C = orKeep(mixImages(C, blurred, -0.6 * a.clarity), C);
    }
    if (a.sharpen > 0) C = orKeep(sharpenedLuminance(C, 1.2 * a.sharpen, 1.5 * s), C);
    if (a.blur > 0) {
        C = orKeep(edgeRepeatedBlur(C, 30 * a.blur * s), C);
    }
    // Centre and radius are derived from the extent, so an infinite image gets no vignette. An
    // extent of 400 x 300 has a diagonal of 500 and a radius of 210.
    if (a.vignette != 0 && E.isFinite()) {
        const ImagePoint centre{E.x + E.width / 2, E.y + E.height / 2};
        const double radius = 0.42 * std::hypot(E.width, E.height);
        C = orKeep(vignetted(C, centre, radius, a.vignette, 0.6), C);
    }
    // The grain goes in before the mixer, the grading and the inversion, so these act on the grain
    // as well.
    if (a.grain > 0) C = applyGrain(C, a.grain, s);
    if (a.mixer && !a.mixer->isNeutral()) {
        C = applyColorMixer(C, mixerKey(*a.mixer), *a.mixer);
    }
    if (a.grading && !a.grading->isNeutral()) {
        C = applyGrading(C, gradingKey(*a.grading), *a.grading);
    }
    if (a.invert) C = orKeep(colorInverted(C), C);
    return C.cropped(E);
}

Image applyToneTable(const Image& image, const Adjustments& a) {
    auto table = std::make_shared<std::vector<float>>(768);
    const Levels& lv = a.levels;
    for (int i = 0; i < 256; ++i) {
        const double x = i / 255.0;
        // The floors keep equal black and white points from dividing by zero, and a gamma of 0
        // from giving an infinite exponent. With full input and output ranges and gamma 2, an
        // input of 0.25 becomes 0.5.
        double l = (x - lv.inBlack) / std::max(lv.inWhite - lv.inBlack, 0.001);
        l = std::clamp(l, 0.0, 1.0);
        const double p = std::pow(l, 1 / std::max(lv.gamma, 0.05));
        double t = lv.outBlack + (lv.outWhite - lv.outBlack) * p;
        // The squared weights confine each setting to its end: whites act fully at t = 1 and not
        // at all at 0, blacks the other way round.
        t = t + 0.12 * a.whites * t * t + 0.12 * a.blacks * (1 - t) * (1 - t);
        // Fade lifts black and lowers white: at fade 1, t = 0 becomes 0.22 and t = 1 becomes 0.92.
        t = std::clamp(0.22 * a.fade + (1 - 0.3 * a.fade) * t, 0.0, 1.0);
        // The shared curve runs first and the channel curves take its output. That value is not
        // clamped in between, because evaluateCurve holds its end values outside the points.
        const double v = evaluateCurve(a.curves.rgb, t);
        (*table)[3 * i] = float(std::clamp(evaluateCurve(a.curves.red, v), 0.0, 1.0));
        (*table)[3 * i + 1] = float(std::clamp(evaluateCurve(a.curves.green, v), 0.0, 1.0));
        (*table)[3 * i + 2] = float(std::clamp(evaluateCurve(a.curves.blue, v), 0.0, 1.0));
    }
    return orKeep(colorCurves(image, std::move(table), 256), image);
}

double evaluateCurve(const std::vector<Point>& points, double x) {
    if (points.empty()) return x;
    std::vector<Point> p = points;
    std::stable_sort(p.begin(), p.end(), [](const Point& a, const Point& b) { return a.x < b.x; });
    // A single point answers here with its own y for any number x; the secants below need two
    // points.
    if (x <= p.front().x) return p.front().y;
    if (x >= p.back().x) return p.back().y;
    const std::size_t n = p.size();
    // Secants, then tangents (Fritsch-Carlson style: 0 at a change of direction).
    std::vector<double> d(n - 1), m(n);
    for (std::size_t i = 0; i + 1 < n; ++i) {
        // Points at the same x get a very steep but finite secant instead of a division by zero.
        d[i] = (p[i + 1].y - p[i].y) / std::max(p[i + 1].x - p[i].x, 1e-6);
    }
    m[0] = d[0];
    m[n - 1] = d[n - 2];
    for (std::size_t i = 1; i + 1 < n; ++i) {
        m[i] = d[i - 1] * d[i] > 0 ? 0.5 * (d[i - 1] + d[i]) : 0;
    }
    for (std::size_t i = 0; i + 1 < n; ++i) {
        // A flat segment needs zero tangents at both ends, or the curve would bulge between two
        // equal values.
        if (d[i] == 0) m[i] = m[i + 1] = 0;
    }
    // The search stops with x above p[i].x and at or below p[i + 1].x, so h is above 0 even when
    // other points share an x.
    std::size_t i = 0;
    while (i + 2 < n && x > p[i + 1].x) ++i;
    const double h = p[i + 1].x - p[i].x;
    const double u = (x - p[i].x) / h;
    const double u2 = u * u, u3 = u2 * u;
    return p[i].y * (2 * u3 - 3 * u2 + 1) + m[i] * h * (u3 - 2 * u2 + u) +
           p[i + 1].y * (3 * u2 - 2 * u3) + m[i + 1] * h * (u3 - u2);
}

std::array<Point, 5> resampleCurve(const std::vector<Point>& points) {
    std::array<Point, 5> out;
    for (int k = 0; k < 5; ++k) {
        const double x = 0.25 * k;
        out[k] = {x, evaluateCurve(points, x)};
    }
    return out;
}

Image applyToneCurve(const Image& image, const std::vector<Point>& points) {
    std::array<Point, 5> p;
    // Exactly five points pass through in the order given and at their own x. Another count is
    // replaced by samples at quarter steps; an empty list thus gives the straight line.
    if (points.size() == 5) {
        std::copy(points.begin(), points.end(), p.begin());
    } else {
        p = resampleCurve(points);
    }
    std::array<ImagePoint, 5> q;
    for (int k = 0; k < 5; ++k) q[k] = {p[k].x, p[k].y};
    return orKeep(toneCurve(image, q), image);
}

Image applyGrain(const Image& image, double amount, double s, std::optional<double> grainTime) {
    if (image.isEmpty()) return image;
    const ImageRect E = image.extent();
    if (!std::isfinite(amount)) return image;
    // The noise's green channel (makeNoiseImage's) as a grey at alpha 0.35 x amount (the colour
    // matrix of the grain).
    const float alpha = std::clamp(float(0.35 * amount), 0.0f, 1.0f);
    // The pattern's move for this 1/24 s step, in whole pixels.
    std::int64_t dx = 0, dy = 0;
    // Times within the same 1/24 s step give the same move, so drawing a frame again repeats its
    // grain: 1.5 s is step 36. The two seeds move x and y separately.
    if (grainTime && std::isfinite(*grainTime)) {
        const std::int64_t n = floorToStep(24 * *grainTime);
        dx = std::int64_t(round2(4096 * hashToUnit(n, 11)));
        dy = std::int64_t(round2(4096 * hashToUnit(n, 12)));
    }
    // std::max returns a scale that is not a number as it is, so the next line tests for that and
    // treats it as unscaled.
    const double k = std::max(s, 1.0);
    const bool scaled = std::isfinite(k) && k != 1;
    // At pixel scale on whole pixels: the grain, kept inside the image's alpha and soft-lit over
    // it in one pass, with the very arithmetic of the separate steps below.
    const std::optional<PixelRect> covered = E.isFinite() ? coveringPixels(E) : std::nullopt;
    if (!scaled && covered && covered->toImageRect() == E) {
        return combineImages(
            {image}, E,
            [alpha, dx, dy](const float* const* in, float* o, std::size_t n, std::int64_t x,
                            std::int64_t y) {
                // One buffer per thread, reused from row to row to spare an allocation each time.
                thread_local std::vector<float> row;
                row.resize(4 * n);
                float* g = row.data();
                const float* b = in[0];
                // Subtracting the move here matches translating the pattern by (dx, dy) in the
                // steps below.
                grainInsideRow(x - dx, y - dy, n, alpha, b, g);
                blendRow(BlendOp::softLight, g, b, o, n);
            });
    }
    // The pattern has no edges, so moving and scaling it cannot leave a bare strip inside E.
    Image grain = Image::generated(
        ImageRect::infinite(), [alpha](std::int64_t x, std::int64_t y, std::size_t n, float* out) {
            grainRow(x, y, n, alpha, out);
        });
    if (grain.isEmpty()) return image;
    // Moved before it is scaled, so the move counts in grains: dx = 3 at k = 2 shifts the pattern
    // by 6 output pixels.
    if (dx != 0 || dy != 0) {
        grain = grain.transformed(Affine::translation(double(dx), double(dy)));
    }
    if (scaled) grain = grain.transformed(Affine::scale(k, k));
    // Kept inside the image's alpha, so clear parts of a cut-out gain no grey veil.
    grain = grain.cropped(E).composited(Composite::sourceIn, image);
    const Image blended = grain.blended(BlendOp::softLight, image);
    return (blended.isEmpty() ? image : blended).cropped(E);
}

Image applyGrain(const Image& image, double amount, double scale) {
    return applyGrain(image, amount, scale, currentGrainTime());
}

}  // namespace pelmora
