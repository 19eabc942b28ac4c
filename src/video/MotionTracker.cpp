#include "video/MotionTracker.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include <QImage>
#include <opencv2/imgproc.hpp>

#include "model/AIError.h"
#include "model/Curve.h"
#include "platform/media/FrameSequence.h"
#include "platform/media/MediaProbe.h"
#include "platform/vision/ObjectTracker.h"
#include "render/AssetImageCache.h"

namespace pelmora::MotionTracker {

namespace {

bool finiteBox(const UnitBox& box) {
    return std::isfinite(box.x) && std::isfinite(box.y) && std::isfinite(box.width) &&
           std::isfinite(box.height);
}

cv::Rect toPixels(const UnitBox& box, int width, int height) {
    const int x0 = int(std::lround(box.x * width));
    const int y0 = int(std::lround(box.y * height));
    const int x1 = int(std::lround((box.x + box.width) * width));
    const int y1 = int(std::lround((box.y + box.height) * height));
    return {x0, y0, x1 - x0, y1 - y0};
}

UnitBox toUnit(const cv::Rect& box, int width, int height) {
    return {double(box.x) / width, double(box.y) / height, double(box.width) / width,
            double(box.height) / height};
}

}  // namespace

std::vector<double> strideTimes(double from, double to, double perSecond) {
    if (!std::isfinite(from) || !std::isfinite(to) || !std::isfinite(perSecond) ||
        !(perSecond > 0))
        return {};
    const double end = std::max(from, to);
    const double step = 1 / perSecond;
    std::vector<double> times;
    for (std::size_t k = 0;; ++k) {
        const double t = std::fma(double(k), step, from);
        if (t > end) break;
        times.push_back(t);
    }
    return times;
}

double sourceTimeAt(const Clip& clip, double clipTime) {
    if (clip.speedRamp && clip.duration > 0)
        return clip.trimIn +
               clip.duration * clip.speedRamp->integrateSpeed(
                                   std::clamp(clipTime / clip.duration, 0.0, 1.0));
    return clip.trimIn + clipTime * clip.speed;
}

std::vector<Point> smoothBoxes(const std::vector<Point>& points) {
    if (points.size() < 3) return points;
    std::vector<Point> out;
    out.reserve(points.size());
    const std::size_t n = points.size();
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t from = i == 0 ? 0 : i - 1;
        const std::size_t to = std::min(i + 1, n - 1);
        double cx = 0, cy = 0, w = 0, h = 0;
        for (std::size_t j = from; j <= to; ++j) {
            cx += points[j].box.midX();
            cy += points[j].box.midY();
            w += points[j].box.width;
            h += points[j].box.height;
        }
        const double count = double(to - from + 1);
        cx /= count;
        cy /= count;
        w /= count;
        h /= count;
        out.push_back({points[i].time, {cx - w / 2, cy - h / 2, w, h}, points[i].confidence});
    }
    return out;
}

std::optional<UnitBox> fitBox(const UnitBox& box, int width, int height) {
    if (!finiteBox(box) || width < 1 || height < 1) return std::nullopt;
    // A negative size spans the other way.
    const double x0 = std::clamp(std::min(box.x, box.x + box.width), 0.0, 1.0);
    const double x1 = std::clamp(std::max(box.x, box.x + box.width), 0.0, 1.0);
    const double y0 = std::clamp(std::min(box.y, box.y + box.height), 0.0, 1.0);
    const double y1 = std::clamp(std::max(box.y, box.y + box.height), 0.0, 1.0);
    // A hair of slack: 4 / 640 of 640 pixels is four pixels.
    if ((x1 - x0) * width < kLeastBoxPixels - 1e-6 || (y1 - y0) * height < kLeastBoxPixels - 1e-6)
        return std::nullopt;
    return UnitBox{x0, y0, x1 - x0, y1 - y0};
}

bool readFrames(const std::filesystem::path& file, const std::vector<double>& sourceTimes,
                const FrameVisitor& visit, const std::atomic<bool>* cancel) {
    if (sourceTimes.empty()) return false;
    const std::optional<MediaProbe> probe = probeMediaFile(file);
    if (!probe || !probe->video) return false;
    const double longer = double(std::max(probe->video->width, probe->video->height));
    const double f = longer >= 1 ? std::min(kFrameSide / longer, 1.0) : 1.0;
    const int side = std::max(1, int(longer * f));
    std::unique_ptr<FrameSequence> sequence = FrameSequence::open(file, side);
    if (!sequence) return false;

    const double low = std::max(sourceTimes.front() - kReadMargin, 0.0);
    const double high = sourceTimes.back() + kReadMargin;
    if (low > 0) sequence->seek(low);

    cv::Mat previous, current;
    double previousTime = 0;
    bool hasPrevious = false;
    std::size_t next = 0;
    while (next < sourceTimes.size() && sequence->next()) {
        if (cancel && cancel->load()) return true;
        const double s = sequence->seconds();
        if (s < low) continue;
        if (s > high) break;
        const QImage& picture = sequence->picture();
        const cv::Mat view(picture.height(), picture.width(), CV_8UC4,
                           const_cast<uchar*>(picture.constBits()),
                           std::size_t(picture.bytesPerLine()));
        cv::cvtColor(view, current, cv::COLOR_BGRA2BGR);
        // Every time up to this frame is settled: its nearest frame is this one or the last.
        while (next < sourceTimes.size() && sourceTimes[next] <= s) {
            const double t = sourceTimes[next];
            const double before = hasPrevious ? std::abs(t - previousTime)
                                              : std::numeric_limits<double>::infinity();
            const double after = s - t;
            const cv::Mat* chosen = nullptr;
            if (before <= kNearestFrame) chosen = &previous;
            if (after <= kNearestFrame && after < before) chosen = &current;
            visit(next, chosen);
            ++next;
        }
        std::swap(previous, current);
        previousTime = s;
        hasPrevious = true;
    }
    for (; next < sourceTimes.size(); ++next) {
        if (cancel && cancel->load()) return true;
        const bool near = hasPrevious && std::abs(sourceTimes[next] - previousTime) <= kNearestFrame;
        visit(next, near ? &previous : nullptr);
    }
    return true;
}

std::vector<Point> trackBox(const Clip& video, const std::filesystem::path& file,
                            const UnitBox& start, double first, double last, double perSecond,
                            const std::atomic<bool>* cancel) {
    const std::vector<double> times = strideTimes(first, last, perSecond);
    if (times.empty()) return {};
    std::vector<double> sources;
    sources.reserve(times.size());
    for (double t : times) sources.push_back(sourceTimeAt(video, t));

    ObjectTracker tracker(kLeastConfidence);
    bool started = false;
    UnitBox lastBox = start;
    std::vector<Point> points;
    points.reserve(times.size());
    const bool read = readFrames(
        file, sources,
        [&](std::size_t i, const cv::Mat* frame) {
            if (!frame) {
                points.push_back({times[i], lastBox, 0});
                return;
            }
            if (!started) {
                // The caller's box, clamped to the picture; OpenCV throws on a degenerate one.
                const std::optional<UnitBox> fitted = fitBox(start, frame->cols, frame->rows);
                if (!fitted) throw AIError(std::string(kNoSubjectMessage));
                lastBox = *fitted;
                if (!tracker.start(*frame, toPixels(lastBox, frame->cols, frame->rows)))
                    throw AIError(std::string(kNoSubjectMessage));
                started = true;
                points.push_back({times[i], lastBox, 1});
                return;
            }
            if (const std::optional<ObjectTracker::Found> found = tracker.follow(*frame)) {
                lastBox = toUnit(found->box, frame->cols, frame->rows);
                points.push_back({times[i], lastBox, float(found->confidence)});
            } else {
                points.push_back({times[i], lastBox, 0});
            }
        },
        cancel);
    if (!read) return {};
    return smoothBoxes(points);
}

std::optional<FoundSubject> findSubjectOf(const std::filesystem::path& file, double sourceTime) {
    if (!std::isfinite(sourceTime)) return std::nullopt;
    const std::optional<QImage> picture =
        grabVideoFrame(file, std::max(sourceTime, 0.0), kSubjectSide);
    if (!picture || picture->isNull()) return std::nullopt;
    const std::vector<UnitBox> faces = SubjectFinder::faces(*picture);
    if (!faces.empty()) {
        const UnitBox* widest = &faces.front();
        for (const UnitBox& face : faces)
            if (face.width > widest->width) widest = &face;
        return FoundSubject{*widest, SubjectKind::face};
    }
    const std::optional<UnitBox> subject = SubjectFinder::subjectBox(*picture);
    if (!subject) return std::nullopt;
    return FoundSubject{*subject, SubjectKind::standsOut};
}

std::optional<UnitBox> findSubject(const std::filesystem::path& file, double sourceTime) {
    if (const std::optional<FoundSubject> found = findSubjectOf(file, sourceTime)) return found->box;
    return std::nullopt;
}

std::optional<FoundSubject> findFootageSubject(const Clip& video, const std::filesystem::path& file,
                                               double first, double last) {
    if (!std::isfinite(first) || !std::isfinite(last)) return std::nullopt;
    const int looks = last > first ? kSubjectLooks : 1;
    std::optional<FoundSubject> start;
    std::size_t found = 0;
    for (int i = 0; i < looks; ++i) {
        const double t = looks == 1 ? first : first + (last - first) * i / (looks - 1);
        const std::optional<FoundSubject> subject = findSubjectOf(file, sourceTimeAt(video, t));
        if (!subject) continue;
        ++found;
        if (!start) start = subject;
    }
    if (!SubjectFinder::foundOnMost(found, std::size_t(looks))) return std::nullopt;
    return start;
}

std::vector<ClipKeyframe> makeFollowKeyframes(const std::vector<Point>& points,
                                              const Rect& videoFrame, const KeyframeSample& base,
                                              double shift, bool followScale) {
    std::vector<ClipKeyframe> keyframes;
    if (points.empty()) return keyframes;
    const double vx = videoFrame.origin.x, vy = videoFrame.origin.y;
    const double vw = videoFrame.size.width, vh = videoFrame.size.height;
    const UnitBox& b0 = points.front().box;
    const double w0 = std::max(b0.width, kLeastReferenceWidth);
    const double dx = base.center.x - (vx + b0.midX() * vw);
    const double dy = base.center.y - (vy + b0.midY() * vh);
    keyframes.reserve(points.size());
    for (const Point& point : points) {
        const double k = followScale ? point.box.width / w0 : 1;
        keyframes.push_back(ClipKeyframe{
            .id = Uuid::random(),
            .time = point.time + shift,
            .center = {vx + point.box.midX() * vw + dx * k, vy + point.box.midY() * vh + dy * k},
            .scale = base.scale * k,
            .rotation = base.rotation,
            .opacity = base.opacity,
            .curve = Curve::linear()});
    }
    return keyframes;
}

std::vector<ClipKeyframe> mergeKeyframes(const std::vector<ClipKeyframe>& current,
                                         const std::vector<ClipKeyframe>& added, double from,
                                         double to) {
    std::vector<ClipKeyframe> merged;
    merged.reserve(current.size() + added.size());
    for (const ClipKeyframe& keyframe : current)
        if (keyframe.time < from - kSpanTolerance || keyframe.time > to + kSpanTolerance)
            merged.push_back(keyframe);
    merged.insert(merged.end(), added.begin(), added.end());
    std::stable_sort(merged.begin(), merged.end(),
                     [](const ClipKeyframe& a, const ClipKeyframe& b) { return a.time < b.time; });
    return merged;
}

}  // namespace pelmora::MotionTracker
