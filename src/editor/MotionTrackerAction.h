#pragma once
// "Track motion" on the open project: one clip (the follower) follows a subject through a video
// clip of the montage. The project is read on the main thread, the subject found and its
// frames read and tracked off it, and the keyframes written as one edit when the run resumes.

#include <memory>
#include <optional>

#include "model/Uuid.h"
#include "platform/core/Task.h"
#include "platform/vision/SubjectFinder.h"
#include "video/SubjectKind.h"

namespace pelmora {
class ProjectEditor;
}

namespace pelmora::MotionTracker {

struct Result {
    int keyframes = 0;       // keyframes written
    double foundShare = 0;   // samples with the subject found over all samples
    // What the search for a subject settled on; none when a box was given.
    std::optional<SubjectKind> followed;
};

// Fails with AIError: no video clip with a file under `videoClipID`, no follower, a span of
// 0.1 s or less, no box and no subject found (or a box that does not fit the picture), nothing
// tracked. At resume the follower is found again by id: when it or the editor is gone, it
// fails with the follower's message and writes nothing.
Task<Result> trackMotion(std::shared_ptr<ProjectEditor> editor, Uuid videoClipID,
                         std::optional<UnitBox> box, Uuid followerClipID,
                         std::optional<double> from, std::optional<double> to, bool followScale);

}  // namespace pelmora::MotionTracker
