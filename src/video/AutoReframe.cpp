/*
 * Turns a clip's frames into position keyframes that keep its subject in view.
 * sampleSubjectFrames() picks times, grabs a frame at each, looks for a subject and smooths the
 * centres; makeKeyframes() then converts those centres into layer positions on a canvas. The two
 * halves share only the Sample list, so the slow reading can run apart from the quick geometry.
 * Centres are in unit coordinates until makeKeyframes() scales them.
 */
#include "video/AutoReframe.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Finite.h"
#include "platform/vision/SubjectFinder.h"
#include "render/AssetImageCache.h"
#include "video/CompositionStills.h"

namespace pelmora::AutoReframe {

std::vector<double> sampleTimes(double duration, double step) {
    if (!finite(duration) || !finite(step) || !(step > 0)) return {};
    // Stops just short of the end: 2 seconds at a step of 0.5 gives 0, 0.5, 1 and 1.5. A duration
    // of 0 still gives one sample at 0.
    const double end = std::max(duration - 0.01, 0.0);
    std::vector<double> times;
    for (std::size_t i = 0;; ++i) {
        // Multiplying instead of adding up steps keeps rounding errors from building up over a
        // long clip.
        const double t = double(i) * step;
        if (t > end) break;
        times.push_back(t);
    }
    return times;
}

std::vector<Sample> smoothSamples(const std::vector<Sample>& samples, int radius) {
    if (samples.size() < 3) return samples;
    const std::ptrdiff_t n = std::ptrdiff_t(samples.size());
    const std::ptrdiff_t r = std::max(radius, 0);
    std::vector<Sample> out;
    out.reserve(samples.size());
    for (std::ptrdiff_t i = 0; i < n; ++i) {
        // The window is cut short at both ends, and the sum is divided by what remains: with
        // radius 2 the first sample averages three centres. Reading from the input and not from
        // out keeps smoothed values from being averaged again.
        const std::ptrdiff_t from = std::max<std::ptrdiff_t>(i - r, 0);
        const std::ptrdiff_t to = std::min(i + r, n - 1);
        Point sum;
        for (std::ptrdiff_t j = from; j <= to; ++j) {
            sum.x += samples[std::size_t(j)].center.x;
            sum.y += samples[std::size_t(j)].center.y;
        }
        const double count = double(to - from + 1);
        out.push_back({samples[std::size_t(i)].time, {sum.x / count, sum.y / count},
                       samples[std::size_t(i)].found});
    }
    return out;
}

Framing makeKeyframes(const std::vector<Sample>& samples, const Size& video, const Size& canvas,
                      double opacity) {
    const double cw = canvas.width, ch = canvas.height;
    Framing out;
    if (video.width > 0 && video.height > 0) {
        // The larger ratio covers both sides. A 1920 by 1080 video on a 1080 by 1920 canvas takes
        // 1.778 and becomes about 3413 by 1920.
        const double s = std::max(cw / video.width, ch / video.height);
        out.covering = {video.width * s, video.height * s};
    } else {
        out.covering = canvas;
    }
    const double W = out.covering.width, H = out.covering.height;
    const double lastTime = samples.empty() ? 0 : samples.back().time;
    for (const Sample& sample : samples) {
        // p is the layer's centre, so it moves opposite to the subject. In that example a subject
        // at x 0.9 asks for 540 - 3413 * 0.4, about -825, and the clamp below holds it at 1080 -
        // 1706.7, about -627, where the right edges meet. The layer is at least as large as the
        // canvas, so the lower limit never passes the upper one.
        Point p{cw / 2 - W * (sample.center.x - 0.5), ch / 2 - H * (sample.center.y - 0.5)};
        p.x = std::min(std::max(p.x, cw - W / 2), W / 2);
        p.y = std::min(std::max(p.y, ch - H / 2), H / 2);
        if (!out.keyframes.empty()) {
            const Point& q = out.keyframes.back().center;
            const double moved = std::hypot(p.x - q.x, p.y - q.y);
            // The distance is measured from the last keyframe kept, not the last sample, so a slow
            // drift adds up until it passes the limit. On a canvas 1080 wide that is 16.2.
            if (moved < kLeastMove * cw && sample.time != lastTime) continue;
        }
        ClipKeyframe keyframe;
        keyframe.id = Uuid::random();
        keyframe.time = sample.time;
        keyframe.center = p;
        // The covering size already holds the enlargement.
        keyframe.scale = 1;
        keyframe.rotation = 0;
        keyframe.opacity = opacity;
        out.keyframes.push_back(keyframe);
    }
    return out;
}

std::optional<SubjectFix> findSubjectFix(const QImage& picture) {
    const std::vector<UnitBox> faces = SubjectFinder::faces(picture);
    if (!faces.empty()) {
        const UnitBox* widest = &faces.front();
        for (const UnitBox& face : faces) {
            // The strict comparison keeps the first of equally wide faces.
            if (face.width > widest->width) widest = &face;
        }
        return SubjectFix{{widest->midX(), widest->midY()}, SubjectKind::face};
    }
    const std::optional<UnitBox> subject = SubjectFinder::subjectBox(picture);
    if (!subject) return std::nullopt;
    return SubjectFix{{subject->midX(), subject->midY()}, SubjectKind::standsOut};
}

std::optional<Point> subjectCenter(const QImage& picture) {
    if (const std::optional<SubjectFix> fix = findSubjectFix(picture)) return fix->center;
    return std::nullopt;
}

std::optional<SubjectKind> findFollowedKind(const std::vector<Sample>& samples) {
    std::size_t faces = 0, others = 0;
    for (const Sample& sample : samples) {
        if (!sample.found) continue;
        ++(*sample.found == SubjectKind::face ? faces : others);
    }
    if (faces + others == 0) return std::nullopt;
    return faces >= others ? SubjectKind::face : SubjectKind::standsOut;
}

bool Sampling::subjectFound() const {
    return SubjectFinder::foundOnMost(found, read);
}

Sampling sampleSubjectFrames(const std::filesystem::path& file, const Clip& clip, double step,
                             const std::atomic<bool>* cancel) {
    Point last{0.5, 0.5};
    Sampling out;
    for (const double t : sampleTimes(clip.duration, step)) {
        // Checked before each frame, so a cancel takes effect once the frame in progress is done.
        if (cancel && cancel->load()) break;
        // The source time through the clip's speed ramp, as the montage shows it.
        const double source = CompositionBuilder::sourceTimeAt(clip, clip.start + t);
        std::optional<QImage> frame;
        std::optional<SubjectFix> fix;
        if (finite(source)) frame = grabVideoFrame(file, std::max(source, 0.0), kFrameSide);
        if (frame && !frame->isNull()) {
            ++out.read;
            fix = findSubjectFix(*frame);
            if (fix) {
                last = fix->center;
                ++out.found;
            }
        }
        // A sample is added even without a frame or a subject, so the times stay evenly spaced and
        // the smoothing window spans a constant length.
        out.samples.push_back({t, last, fix ? std::optional(fix->kind) : std::nullopt});
    }
    // With nothing read, the samples would all hold the starting centre and look like a real
    // result.
    if (out.read == 0) {
        out.samples.clear();
        return out;
    }
    out.samples = smoothSamples(out.samples, kSmoothingRadius);
    return out;
}

std::vector<Sample> sampleSubject(const std::filesystem::path& file, const Clip& clip, double step,
                                  const std::atomic<bool>* cancel) {
    return sampleSubjectFrames(file, clip, step, cancel).samples;
}

}  // namespace pelmora::AutoReframe
