/*
 * Finds the time span shared by a video clip, a follower clip and the caller's limits, tracks a
 * box through it on a worker, and merges the resulting keyframes into the follower. The project is
 * checked first, so a missing clip or too short a span throws before any frame is read. The
 * coroutine then suspends while the worker runs on its own copies. On resuming it looks the
 * follower up again and takes the start and base state from that fresh copy.
 */
#include "editor/MotionTrackerAction.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "editor/ProjectEditor.h"
#include "model/AIError.h"
#include "storage/AssetFiles.h"
#include "video/MotionTracker.h"

namespace pelmora::MotionTracker {

namespace {

// The follower's state at its local time t: its keyframes eased there, else its layer's own.
KeyframeSample followerBase(const Clip& follower, double t) {
    if (follower.hasKeyframes())
        if (std::optional<KeyframeSample> sample = follower.sampleKeyframes(t)) return *sample;
    // A sample is placed by its centre and a layer frame by its origin: origin x 100 and width 50
    // give centre x 125. The frame's present size counts as scale 1.
    const Rect& frame = follower.layer.frame;
    return {.center = {frame.origin.x + frame.size.width / 2,
                       frame.origin.y + frame.size.height / 2},
            .scale = 1,
            .rotation = follower.layer.rotation,
            .opacity = follower.layer.opacity};
}

struct Tracked {
    std::vector<Point> points;
    bool subjectFound = true;
    std::optional<SubjectKind> followed;
};

}  // namespace

Task<Result> trackMotion(std::shared_ptr<ProjectEditor> editor, Uuid videoClipID,
                         std::optional<UnitBox> box, Uuid followerClipID,
                         std::optional<double> from, std::optional<double> to, bool followScale) {
    const std::optional<Clip> video = editor->getProject().timeline.findClip(videoClipID);
    std::optional<std::filesystem::path> file;
    if (video && video->layer.content.is<LayerContent::Video>())
        if (const std::optional<Uuid> asset = video->layer.content.getAssetID())
            file = AssetFiles::shared().lookupURL(*asset);
    if (!file) throw AIError(std::string(kNoVideoMessage));
    const std::optional<Clip> follower = editor->getProject().timeline.findClip(followerClipID);
    if (!follower) throw AIError(std::string(kNoFollowerMessage));

    const double videoEnd = video->start + video->duration;
    const double followerEnd = follower->start + follower->duration;
    // The latest start and the earliest end win. A video over 2 to 10 s and a follower over 4 to
    // 12 s, with no limits given, share 4 to 10 s, which is 2 to 8 s in the video clip's own time.
    const double t0 = std::max({video->start, follower->start, from.value_or(follower->start)});
    const double t1 = std::min({videoEnd, followerEnd, to.value_or(followerEnd)});
    // Exactly 0.1 s fails, whatever the rounding of the subtraction.
    if (!(t1 - t0 > kLeastSpan + 1e-9)) throw AIError(std::string(kNoOverlapMessage));

    const double first = t0 - video->start, last = t1 - video->start;
    // A named awaiter: GCC 12 destroys temporaries of a co_await expression twice.
    auto tracking = onWorker([clip = *video, file = *file, box, first, last] {
        Tracked out;
        // A given box skips the search, and followed then stays empty.
        std::optional<UnitBox> start = box;
        if (!start) {
            if (const std::optional<FoundSubject> found =
                    findFootageSubject(clip, file, first, last)) {
                start = found->box;
                out.followed = found->kind;
            }
        }
        if (!start) {
            out.subjectFound = false;
            return out;
        }
        out.points = trackBox(clip, file, *start, first, last, kSamplesPerSecond);
        return out;
    });
    Tracked tracked = co_await tracking;
    // The worker only sets a flag; the error is thrown here, after the await.
    if (!tracked.subjectFound) throw AIError(std::string(kNoSubjectMessage));
    if (tracked.points.empty()) throw AIError(std::string(kNothingMessage));

    // Found again: the project may have changed while the frames were read.
    if (!editor->isAlive()) throw AIError(std::string(kNoFollowerMessage));
    const std::optional<Clip> now = editor->getProject().timeline.findClip(followerClipID);
    if (!now) throw AIError(std::string(kNoFollowerMessage));
    // The difference of the two starts turns video time into follower time: with starts at 2 and 4
    // s, video time 2 becomes 2 + 2 - 4 = 0.
    const std::vector<ClipKeyframe> added =
        makeFollowKeyframes(tracked.points, video->layer.frame, followerBase(*now, t0 - now->start),
                            video->start - now->start, followScale);
    const double low = t0 - now->start, high = t1 - now->start;
    editor->updateClip(followerClipID, kUndoName, [&](Clip& clip) {
        clip.keyframes = mergeKeyframes(clip.keyframes.value_or(std::vector<ClipKeyframe>{}),
                                        added, low, high);
    });

    std::size_t seen = 0;
    // Each comparison adds 1 or 0, so 45 found among 60 samples give a share of 0.75. The division
    // relies on the check above that refused an empty list.
    for (const Point& point : tracked.points) seen += point.confidence > 0;
    co_return Result{int(added.size()), double(seen) / double(tracked.points.size()),
                     tracked.followed};
}

}  // namespace pelmora::MotionTracker
