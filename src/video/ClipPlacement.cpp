// Placing a clip's picture on the output frame: its pose, fades, motion blur and echoes.

#include <algorithm>
#include <cmath>

#include "model/Curve.h"
#include "platform/imaging/DirectionalBlur.h"
#include "video/RenderPlan.h"

namespace pelmora {
namespace {

// Eases in and out alike, so the slow zoom in clipPose starts and ends gently.
const Curve kKenBurnsCurve = Curve::bezier(0.37, 0, 0.63, 1);
const Curve kFadeCurve = Curve::bezier(0.4, 0, 0.2, 1);

// At one sample per 2.5 px of travel, this cap is reached at 40 px; longer moves spread the same
// 16 samples further apart.
constexpr int kMaxBlurSamples = 16;
constexpr int kMaxEchoes = 12;

Affine toAffine(const AffineTransform& t) {
    return {t.a, t.b, t.c, t.d, t.tx, t.ty};
}

// Computed once per clip and handed to clipPose unchanged for the frame's own pose, its blur
// samples and its echoes, so that they are all evaluated alike.
bool glyphsAnimatedFor(const Layer& layer) {
    return layer.content.is<LayerContent::Text>() || layer.content.is<LayerContent::Caption>();
}

// The premultiplied picture times the weight, unclamped: the ringing of the placements'
// interpolation stays in the sum instead of being cut at zero.
Image weighted(const Image& image, double weight) {
    return image.dissolved(Image(), 1 - weight);
}

// A number read from a file that may not be finite counts as 0.
double finiteOrZero(double v) {
    return std::isfinite(v) ? v : 0;
}

}  // namespace

// The clip's pose at tau seconds after its start, worked on a copy of the layer. Keyframes replace
// the layer's position, rotation and opacity but keep its size. Their scale, the Ken Burns zoom
// and the motion's transform gather in pose.extra, which placement applies about the picture's
// centre. Blur sampling may ask for a tau slightly before the clip's start or after its end.
ClipPose RenderPlan::clipPose(const Clip& clip, double tau, bool glyphsAnimated) const {
    ClipPose pose{clip.layer, AffineTransform::identity(), MotionState{}};
    double zoom = 1;
    if (const std::optional<KeyframeSample> sample = clip.sampleKeyframes(tau)) {
        Rect& frame = pose.layer.frame;
        // A keyframe gives the centre while a frame stores its corner: centre x 500 with width 200
        // gives origin x 400.
        frame.origin = {sample->center.x - frame.size.width / 2,
                        sample->center.y - frame.size.height / 2};
        pose.layer.rotation = sample->rotation;
        pose.layer.opacity = sample->opacity;
        pose.extra = AffineTransform::scaling(sample->scale, sample->scale);
        zoom = sample->scale;
    }
    if (clip.kenBurns) {
        // Grows from 1 to 1.12 over the clip. The floor of 0.1 s keeps a clip of zero length from
        // dividing by zero.
        const double q = 1 + 0.12 * kKenBurnsCurve.evaluate(tau / std::max(clip.duration, 0.1));
        pose.extra = pose.extra.concatenating(AffineTransform::scaling(q, q));
    }
    const Size& size = pose.layer.frame.size;
    // The motion is told the size in output pixels with the keyframe's zoom but without the Ken
    // Burns factor: width 400, zoom 1.5 and scale 2 give 1200.
    pose.motion = MotionState::evaluate(clip, glyphsAnimated, tau, scale, zoom * size.width * scale,
                                        zoom * size.height * scale);
    pose.extra = pose.extra.concatenating(pose.motion.transform);
    return pose;
}

// Maps the unplaced picture to output pixels, or gives none when the extent or the resulting
// matrix is not finite. Callers treat none as nothing to draw.
std::optional<Affine> RenderPlan::placement(const ClipPose& pose,
                                            const ImageRect& sourceExtent) const {
    if (!sourceExtent.isFinite()) return std::nullopt;
    const Layer& layer = pose.layer;
    const double cx = sourceExtent.x + sourceExtent.width / 2;
    const double cy = sourceExtent.y + sourceExtent.height / 2;
    // The picture's centre goes to the origin first, so the flips, scales and rotation below pivot
    // about it; the move to the frame's place must therefore come last.
    Affine m = Affine::translation(-cx, -cy);
    if (layer.flipX) {
        m = m.then(Affine::scale(-1, layer.flipY ? -1 : 1));
    } else if (layer.flipY) {
        m = m.then(Affine::scale(1, -1));
    }
    m = m.then(toAffine(pose.extra));
    // Layer coordinates run downwards and the output runs upwards, hence the negated angle here
    // and the flipped height below. With a canvas height of 1080, midY 270 and scale 0.5, the
    // centre lands at 0.5 * (1080 - 270) = 405.
    if (layer.rotation != 0) m = m.then(Affine::rotation(-layer.rotation * M_PI / 180));
    const Rect& f = layer.frame;
    const double midX = f.origin.x + f.size.width / 2, midY = f.origin.y + f.size.height / 2;
    const double canvasHeight = project.format.size.height;
    m = m.then(Affine::translation(scale * midX, scale * (canvasHeight - midY)));
    if (!m.isFinite()) return std::nullopt;
    return m;
}

// The output positions of the corners of the picture proper, with the padding around it left out.
// The order of the corners is fixed, since cornerDistances pairs two such lists by index. Empty
// when the pose has no placement.
std::vector<ImagePoint> RenderPlan::placedCorners(const ClipPose& pose, const Image& source,
                                                  double padding) const {
    const ImageRect x = source.extent();
    const std::optional<Affine> m = placement(pose, x);
    if (!m) return {};
    const double x0 = x.x + padding, x1 = x.maxX() - padding;
    const double y0 = x.y + padding, y1 = x.maxY() - padding;
    std::vector<ImagePoint> corners;
    for (const auto& [px, py] : {std::pair{x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}}) {
        ImagePoint p;
        m->apply(px, py, p.x, p.y);
        corners.push_back(p);
    }
    return corners;
}

// Compares as many pairs as the shorter list has, so a pose without corners yields no distances
// and motionBlurSamples then sees no travel.
std::vector<double> cornerDistances(const std::vector<ImagePoint>& a,
                                    const std::vector<ImagePoint>& b) {
    std::vector<double> distances;
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        distances.push_back(std::hypot(a[i].x - b[i].x, a[i].y - b[i].y));
    }
    return distances;
}

// Averages the picture over poses spread evenly across the shutter, centred on tau. Needs at least
// two samples, because the spacing divides by samples - 1; compositeLayer calls it only then. With
// 5 samples and a shutter of 0.02 s the offsets are -0.01, -0.005, 0, 0.005 and 0.01 s.
Image RenderPlan::motionBlurred(const Image& processed, const ImageRect& sourceExtent,
                                const Clip& clip, double tau, bool glyphs, int samples) const {
    const double s = shutter();
    std::vector<std::optional<Affine>> maps;
    for (int i = 0; i < samples; ++i) {
        const double ti = tau + s * (double(i) / (samples - 1) - 0.5);
        maps.push_back(placement(clipPose(clip, ti, glyphs), sourceExtent));
    }
    // A picture that only slides over the shutter is placed once and averaged over its moves:
    // the same sum as placing every sample, for a fraction of the work.
    const std::optional<Affine> reference = placement(clipPose(clip, tau, glyphs), sourceExtent);
    // The shortcut holds only if the reference and every sample have a placement and share the
    // same scale, rotation and flip. A single exception sends the whole frame to the slower sum
    // below.
    bool slides = reference.has_value();
    std::vector<ImagePoint> moves;
    for (const std::optional<Affine>& m : maps) {
        if (!slides || !m) {
            slides = false;
            break;
        }
        const double linear = std::abs(m->a - reference->a) + std::abs(m->b - reference->b) +
                              std::abs(m->c - reference->c) + std::abs(m->d - reference->d);
        slides = linear < 1e-9;
        moves.push_back({m->tx - reference->tx, m->ty - reference->ty});
    }
    if (slides) {
        return averagedMoves(processed.transformed(*reference, Sampling::highQuality), moves);
    }
    Image sum;
    for (const std::optional<Affine>& m : maps) {
        if (!m) continue;
        // Each sample carries an equal share, so a spot covered in 4 of 8 samples ends at half
        // strength.
        const Image sample =
            weighted(processed.transformed(*m, Sampling::highQuality), 1.0 / samples);
        sum = sum.isEmpty() ? sample : sample.composited(Composite::addition, sum);
    }
    return sum;
}

// How many poses to average: 0 when the shutter is closed or the clip is all but invisible, 1 when
// the corners move too little, otherwise 2 to 16. The caller places the picture once for both 0
// and 1.
int RenderPlan::motionBlurSamples(const Clip& clip, const Image& source, double padding, double tau,
                                  double alpha) const {
    const double s = shutter();
    // Written as negated comparisons so that a NaN shutter or alpha also returns 0.
    if (!(s > 0) || !(alpha > 0.001)) return 0;
    const bool glyphs = glyphsAnimatedFor(clip.layer);
    const std::vector<double> travels =
        cornerDistances(placedCorners(clipPose(clip, tau - s / 2, glyphs), source, padding),
                        placedCorners(clipPose(clip, tau + s / 2, glyphs), source, padding));
    double travel = 0;
    // std::max would drop a NaN given as its second argument, so it is stored explicitly; once
    // there it stays, and the check below sees it.
    for (double d : travels) travel = std::isnan(d) ? d : std::max(travel, d);
    if (!std::isfinite(travel)) return 1;
    // A hair of tolerance so that a travel of exactly 30 px is not read as 29.999...
    const double n = std::floor(travel / 2.5 + 1e-9);
    // A travel of 4 px gives 1, 12 px gives 4 and 100 px gives 16. The minimum is taken as a
    // double, so a huge travel never reaches the conversion to int.
    return n < 2 ? 1 : int(std::min(n, double(kMaxBlurSamples)));
}

// Alpha is worked out first because the blur needs it to skip invisible clips. It is returned
// beside the picture and not multiplied into it.
PlacedLayer RenderPlan::compositeLayer(const Image& source, double padding, const Clip& clip,
                                       double t) const {
    const double tau = t - clip.start;
    const bool glyphs = glyphsAnimatedFor(clip.layer);
    const ClipPose pose = clipPose(clip, tau, glyphs);

    double alpha = pose.layer.opacity;
    // Both fades multiply the opacity, so they combine where they overlap in a short clip. Testing
    // for a positive length first also avoids dividing by zero.
    if (clip.fadeIn > 0 && tau < clip.fadeIn) alpha *= kFadeCurve.evaluate(tau / clip.fadeIn);
    const double remaining = clip.start + clip.duration - t;
    if (clip.fadeOut > 0 && remaining < clip.fadeOut) {
        alpha *= kFadeCurve.evaluate(remaining / clip.fadeOut);
    }
    alpha = finiteOrZero(alpha * pose.motion.opacity);

    const Image processed = applyMotionEffects(pose.motion, source, padding);
    // Every placement uses the extent of the source, not of the processed picture, so an effect
    // that enlarges the picture cannot shift the centre it turns about.
    const ImageRect sourceExtent = source.extent();
    auto place = [&](const ClipPose& p) -> Image {
        const std::optional<Affine> m = placement(p, sourceExtent);
        return m ? processed.transformed(*m, Sampling::highQuality) : Image();
    };

    Image placed;
    const int samples = motionBlurSamples(clip, source, padding, tau, alpha);
    if (samples > 1) placed = motionBlurred(processed, sourceExtent, clip, tau, glyphs, samples);
    if (samples <= 1) placed = place(pose);
    return {addEchoes(placed, clip, tau, glyphs, source, pose, processed), alpha};
}

// Lays earlier poses of the clip beneath the placed picture, each older one under the last. They
// reuse the picture processed for the present moment and are placed once, without motion blur.
Image RenderPlan::addEchoes(const Image& placed, const Clip& clip, double tau, bool glyphsAnimated,
                            const Image& source, const ClipPose& pose,
                            const Image& processed) const {
    if (!clip.echo || clip.echo->count < 1) return placed;
    const Echo& echo = *clip.echo;
    const ImageRect sourceExtent = source.extent();
    const std::optional<Affine> now = placement(pose, sourceExtent);
    if (!now) return placed;
    const double width = sourceExtent.isFinite() ? sourceExtent.width : 0;
    Image result = placed;
    const int n = std::min(echo.count, kMaxEchoes);
    for (int j = 1; j <= n; ++j) {
        const double tj = tau - j * echo.delay;
        // Echoes never reach back before the clip's start: at tau 0.25 with a delay of 0.1, those
        // at 0.15 and 0.05 are considered and the third ends the loop.
        if (!(tj >= 0)) break;
        const double weight = finiteOrZero(std::pow(echo.decay, j));
        const ClipPose then = clipPose(clip, tj, glyphsAnimated);
        const std::optional<Affine> m = placement(then, sourceExtent);
        if (!m) continue;
        // Multiplying the matrix differences by the width expresses them roughly in pixels: a
        // scale differing by 0.01 in both a and d on a 400 px picture counts as 8.
        const double difference = std::abs(m->tx - now->tx) + std::abs(m->ty - now->ty) +
                                  (std::abs(m->a - now->a) + std::abs(m->b - now->b) +
                                   std::abs(m->c - now->c) + std::abs(m->d - now->d)) *
                                      width;
        // An echo less than a pixel from the present pose would only thicken its edges. The loop
        // goes on, since an older pose may lie further away.
        if (!(difference >= 1) || weight <= 0) continue;
        result = result.over(weighted(processed.transformed(*m, Sampling::highQuality), weight));
    }
    return result;
}

}  // namespace pelmora
