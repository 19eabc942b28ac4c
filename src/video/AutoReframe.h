#pragma once
// Auto reframe: a video clip scaled to cover the canvas and panned so that its subject (a
// face, or else the salient objects) stays near the canvas's centre without ever uncovering
// an edge. Frames are read every half second of the clip, the subject's centre in each is
// smoothed, and position keyframes are written where the framing moves.
//
// The editor's reframe action (ProjectEditor::autoReframe) runs the sampling off the main
// thread and writes the keyframes in one edit.

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <vector>

#include <QImage>

#include "model/Clip.h"
#include "model/ClipKeyframe.h"
#include "model/Geometry.h"
#include "video/SubjectKind.h"

namespace pelmora::AutoReframe {

// Frames are read at most this many pixels on their long side.
inline constexpr double kFrameSide = 480;
// Seconds between two samples.
inline constexpr double kStep = 0.5;
// Samples averaged on each side of a sample.
inline constexpr int kSmoothingRadius = 2;
// A keyframe is made when the framing moves by at least this share of the canvas width.
inline constexpr double kLeastMove = 0.015;

struct Sample {
    double time = 0;  // seconds from the clip's start, timeline time
    Point center;     // unit coordinates of the video picture, origin top-left
    // What this sample's frame showed; none when it showed no subject and kept the centre
    // before it.
    std::optional<SubjectKind> found;
    bool operator==(const Sample&) const = default;
};

// The clip times sampled: i x step while at most max(duration - 0.01, 0). None when the step
// is not above 0 or a number is not finite.
std::vector<double> sampleTimes(double duration, double step);

// Each sample's centre becomes the mean of the centres within `radius` samples of it; fewer
// than 3 samples are returned unchanged.
std::vector<Sample> smoothSamples(const std::vector<Sample>& samples, int radius);

struct Framing {
    std::vector<ClipKeyframe> keyframes;
    Size covering;  // the layer's size, covering the canvas
};
// The keyframes that put each sample's subject at the canvas centre, clamped so that the
// layer keeps covering the canvas; samples that move the framing by less than 1.5 % of the
// canvas width are skipped, except the last.
Framing makeKeyframes(const std::vector<Sample>& samples, const Size& video, const Size& canvas,
                      double opacity);

// The subject's centre: the widest face (the first of equally wide ones), else the centre of
// the subject's box (SubjectFinder::subjectBox); none without either.
std::optional<Point> subjectCenter(const QImage& picture);
// The same with what was found there.
struct SubjectFix {
    Point center;
    SubjectKind kind = SubjectKind::face;
};
std::optional<SubjectFix> findSubjectFix(const QImage& picture);

// What most samples that found a subject showed (faces first on a tie); none when no sample
// found one.
std::optional<SubjectKind> findFollowedKind(const std::vector<Sample>& samples);

// The smoothed subject samples of the clip's picture in `file`, at the clip's own source times
// (its speed ramp included). A frame that cannot be read or shows no subject keeps the
// previous centre (the picture's centre at first). Empty when no frame could be read at all.
// Stops early when `cancel` is set, returning what it has. Blocks: call it off the main thread.
std::vector<Sample> sampleSubject(const std::filesystem::path& file, const Clip& clip, double step,
                                  const std::atomic<bool>* cancel = nullptr);

// The same samples with how many frames were read and on how many a subject was found: the
// clip has a subject only when it was found on most frames read (SubjectFinder::foundOnMost).
struct Sampling {
    std::vector<Sample> samples;
    std::size_t read = 0, found = 0;
    bool subjectFound() const;
};
Sampling sampleSubjectFrames(const std::filesystem::path& file, const Clip& clip, double step,
                             const std::atomic<bool>* cancel = nullptr);

}  // namespace pelmora::AutoReframe
