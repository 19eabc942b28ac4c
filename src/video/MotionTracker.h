#pragma once
// The motion tracker's steps: a box around a subject followed through a video's frames, and
// the keyframes that make another clip keep its place relative to it. Everything here reads
// only the values and files it is given; the editor's run (editor/MotionTrackerAction.h)
// reads the project, calls these off the main thread and writes the result.
//
// Boxes are UnitBoxes of the upright video picture (origin top left, y down). Frames are read
// upright, as the subject is found: a phone's turned footage is tracked as it is shown.

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include <opencv2/core.hpp>

#include "video/SubjectKind.h"
#include "model/Clip.h"
#include "model/ClipKeyframe.h"
#include "model/ClipKeyframes.h"
#include "model/Geometry.h"
#include "platform/vision/SubjectFinder.h"

namespace pelmora::MotionTracker {

inline constexpr double kSamplesPerSecond = 15;
inline constexpr double kLeastSpan = 0.1;
inline constexpr double kReadMargin = 0.1;
inline constexpr double kNearestFrame = 0.5;
inline constexpr int kFrameSide = 640;
inline constexpr double kSubjectSide = 720;
// Frames looked at for the footage's subject.
inline constexpr int kSubjectLooks = 5;
inline constexpr double kLeastConfidence = 0.3;
inline constexpr double kLeastReferenceWidth = 0.001;
inline constexpr double kSpanTolerance = 0.001;
// A starting box must keep this many pixels a side of the tracked frame once clamped to it.
inline constexpr int kLeastBoxPixels = 4;
inline constexpr std::string_view kUndoName = "Track motion";

inline constexpr std::string_view kNoVideoMessage = "Choose a video clip to track.";
inline constexpr std::string_view kNoFollowerMessage = "Choose the clip that should follow.";
inline constexpr std::string_view kNoOverlapMessage = "The video and the clip don't overlap in time.";
inline constexpr std::string_view kNoSubjectMessage = "No subject found to follow: give a box.";
inline constexpr std::string_view kNothingMessage = "Nothing to track.";

struct Point {
    double time = 0;  // seconds from the video clip's start on the timeline
    UnitBox box;
    float confidence = 0;  // 1 for the start, the tracker's for a found box, 0 when lost
    bool operator==(const Point&) const = default;
};

// from + k / perSecond (one fused multiply-add each) for k = 0, 1, ... while at most
// max(from, to). None for numbers that are not finite or a rate not above 0.
std::vector<double> strideTimes(double from, double to, double perSecond);

// The source time of the clip's file played at clip time t: through the speed ramp (t over
// the duration clamped to 0...1) when there is one and the duration is above 0, else by the
// clip's speed.
double sourceTimeAt(const Clip& clip, double clipTime);

// Each box the mean of its window of three (cut at the ends): mean centre, mean size. Fewer
// than three points come back unchanged; times and confidences stay.
std::vector<Point> smoothBoxes(const std::vector<Point>& points);

// The box clamped to a picture of width x height pixels; none when it is not finite or a
// side then holds fewer than kLeastBoxPixels pixels.
std::optional<UnitBox> fitBox(const UnitBox& box, int width, int height);

// Reads the file's frames once, upright, at most kFrameSide pixels on their longer side (never
// enlarged), from kReadMargin before the first source time to kReadMargin after the last, and
// calls `visit` once per time in order with the frame nearest to it (8-bit BGR) or null when
// no frame lies within kNearestFrame (the earlier of two equally near frames wins). Times must
// not decrease. False, without a call, when there are no times or the file has no readable
// video. The frame given is overwritten after the call. Stops when `cancel` is set.
using FrameVisitor = std::function<void(std::size_t index, const cv::Mat* frame)>;
bool readFrames(const std::filesystem::path& file, const std::vector<double>& sourceTimes,
                const FrameVisitor& visit, const std::atomic<bool>* cancel = nullptr);

// The smoothed track of `start` through the video clip's frames from clip time `first` to
// `last`, `perSecond` samples a second: the first sample with a frame holds the starting box
// (confidence 1); a sample without a frame, or whose box the tracker loses or finds with
// confidence not above kLeastConfidence, keeps the last box with confidence 0. Empty when
// there are no times or no readable video. Throws AIError(kNoSubjectMessage) when the
// starting box does not fit the frames (fitBox). Blocks: call it off the main thread.
std::vector<Point> trackBox(const Clip& video, const std::filesystem::path& file,
                            const UnitBox& start, double first, double last, double perSecond,
                            const std::atomic<bool>* cancel = nullptr);

// The subject of the upright picture at the source time (at most kSubjectSide a side): the
// widest face (the first of equal widths), else the subject's box (SubjectFinder::subjectBox);
// none without a picture or either. Blocks.
std::optional<UnitBox> findSubject(const std::filesystem::path& file, double sourceTime);
// The same with what the box holds.
struct FoundSubject {
    UnitBox box;
    SubjectKind kind = SubjectKind::face;
};
std::optional<FoundSubject> findSubjectOf(const std::filesystem::path& file, double sourceTime);

// The subject of the video clip's footage from clip time `first` to `last`: looked for on
// kSubjectLooks frames spread over the span (one when it has no length) and kept only when
// found on most of them (SubjectFinder::foundOnMost); then its box on the earliest frame it
// was found on, with what it holds. None otherwise: a subject seen now and then is not
// followed. Blocks.
std::optional<FoundSubject> findFootageSubject(const Clip& video, const std::filesystem::path& file,
                                               double first, double last);

// The follower's keyframes for the smoothed track: `videoFrame` is the video layer's frame on
// the canvas, `base` the follower's state at the first point, `shift` the video clip's start
// minus the follower's start. The follower keeps its offset from the subject; with
// `followScale` it grows with the subject's width, and so does the offset. Linear curves.
std::vector<ClipKeyframe> makeFollowKeyframes(const std::vector<Point>& points,
                                              const Rect& videoFrame, const KeyframeSample& base,
                                              double shift, bool followScale);

// The follower's keyframes after the run: those of `current` outside from - kSpanTolerance ...
// to + kSpanTolerance (follower times), then `added`, sorted by time (stable).
std::vector<ClipKeyframe> mergeKeyframes(const std::vector<ClipKeyframe>& current,
                                         const std::vector<ClipKeyframe>& added, double from,
                                         double to);

}  // namespace pelmora::MotionTracker
