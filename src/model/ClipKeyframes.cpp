// Sampling and setting a clip's transform keyframes, and edits of a keyframed clip's layer.

#include "model/ClipKeyframes.h"

#include <algorithm>
#include <cmath>

#include "model/Clip.h"

namespace pelmora {

namespace {

constexpr double keyframeTolerance = 0.03;  // seconds

void sortByTime(std::vector<ClipKeyframe>& list) {
    std::stable_sort(list.begin(), list.end(),
                     [](const ClipKeyframe& a, const ClipKeyframe& b) { return a.time < b.time; });
}

KeyframeSample sampleOf(const ClipKeyframe& k) {
    return {k.center, k.scale, k.rotation, k.opacity};
}

double mix(double a, double b, double e) {
    return a + (b - a) * e;
}

Rect centredRect(Point center, double width, double height) {
    return {{center.x - width / 2, center.y - height / 2}, {width, height}};
}

double finiteOr(double v, double fallback) {
    return std::isfinite(v) ? v : fallback;
}

}  // namespace

std::optional<KeyframeSample> Clip::sampleKeyframes(double t) const {
    if (!hasKeyframes()) return std::nullopt;
    std::vector<ClipKeyframe> list = *keyframes;
    sortByTime(list);
    if (t <= list.front().time) return sampleOf(list.front());
    if (t >= list.back().time) return sampleOf(list.back());
    auto b =
        std::find_if(list.begin(), list.end(), [t](const ClipKeyframe& k) { return k.time > t; });
    // Only a time that is not a number gets here without a later keyframe.
    if (b == list.end()) return sampleOf(list.back());
    const ClipKeyframe& a = *(b - 1);
    double p = (t - a.time) / std::max(b->time - a.time, 0.0001);
    double e = a.curve ? a.curve->evaluate(p) : p * p * (3 - 2 * p);
    return KeyframeSample{{mix(a.center.x, b->center.x, e), mix(a.center.y, b->center.y, e)},
                          mix(a.scale, b->scale, e),
                          mix(a.rotation, b->rotation, e),
                          mix(a.opacity, b->opacity, e)};
}

std::optional<ClipKeyframe> Clip::findKeyframe(double t) const {
    if (!keyframes) return std::nullopt;
    for (const ClipKeyframe& k : *keyframes)
        if (std::abs(k.time - t) < keyframeTolerance) return k;
    return std::nullopt;
}

void Clip::setKeyframe(const KeyframeSample& sample, double t) {
    // A time that is not a number would make the project unwritable; it counts as the start.
    t = std::isnan(t) ? 0 : std::max(std::min(t, duration), 0.0);
    std::vector<ClipKeyframe> list = keyframes.value_or(std::vector<ClipKeyframe>{});
    auto near = std::find_if(list.begin(), list.end(), [t](const ClipKeyframe& k) {
        return std::abs(k.time - t) < keyframeTolerance;
    });
    if (near != list.end()) {
        near->center = sample.center;
        near->scale = sample.scale;
        near->rotation = sample.rotation;
        near->opacity = sample.opacity;
    } else {
        list.push_back({Uuid::random(), t, sample.center, sample.scale, sample.rotation,
                        sample.opacity, std::nullopt});
    }
    sortByTime(list);
    keyframes = std::move(list);
}

void Clip::editLayerAt(double t, const std::function<void(Layer&)>& edit) {
    if (!hasKeyframes()) {
        edit(layer);
        return;
    }
    const KeyframeSample s = *sampleKeyframes(t);
    const Layer base = layer;

    // The layer as shown at t.
    Layer shown = base;
    shown.frame =
        centredRect(s.center, base.frame.width() * s.scale, base.frame.height() * s.scale);
    shown.rotation = s.rotation;
    shown.opacity = s.opacity;
    const Layer before = shown;
    edit(shown);

    Layer next = shown;
    next.frame = base.frame;
    next.rotation = base.rotation;
    next.opacity = base.opacity;

    const bool sizeChanged = shown.frame.size != before.frame.size;
    if (sizeChanged && shown.isTextLayer()) {
        // A text box resized at t resizes its base box, unscaled.
        const double k = s.scale > 0.0001 ? s.scale : 0.0001;
        const double width = shown.frame.width() / k;
        const double height = shown.frame.height() / k;
        if (std::isfinite(width) && std::isfinite(height))
            next.frame = centredRect({base.frame.midX(), base.frame.midY()}, width, height);
    }
    layer = next;

    const bool geometryChanged = sizeChanged || shown.frame.origin != before.frame.origin ||
                                 shown.rotation != before.rotation ||
                                 shown.opacity != before.opacity;
    if (!geometryChanged) return;
    // The scale is relative to the new base box; guard that divisor, not the old one, so a
    // text box edited to width 0 keeps scale 1. Numbers that are not finite are never stored.
    const double baseWidth = next.frame.width();
    const double scale = baseWidth > 0 ? shown.frame.width() / baseWidth : 1;
    setKeyframe(
        {{finiteOr(shown.frame.midX(), s.center.x), finiteOr(shown.frame.midY(), s.center.y)},
         finiteOr(scale, 1),
         finiteOr(shown.rotation, s.rotation),
         finiteOr(shown.opacity, s.opacity)},
        t);
}

}  // namespace pelmora
