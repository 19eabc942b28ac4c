// Punch-ins over the jump cuts of a cut talk: every other piece a little closer, alternating
// two zooms, centred so that the speaker's face stays where it was.

#include <optional>
#include <vector>

#include "autoedit/TalkDesigner.h"
#include "render/AssetImageCache.h"
#include "video/AutoReframe.h"

namespace pelmora::TalkDesigner {

namespace {
constexpr double subjectFrameSide = 640;
}  // namespace

// The subject comes from a single frame, grabbed at `time`. A nullopt result, when no frame could
// be read, is accepted by applyPunchIns, which then uses a default focus.
std::optional<Point> findTalkSubject(const std::filesystem::path& file, double time) {
    const std::optional<QImage> frame = grabVideoFrame(file, time, subjectFrameSide);
    if (!frame) return std::nullopt;
    return AutoReframe::subjectCenter(*frame);
}

// Even pieces stay unzoomed so that each cut changes the framing: pieces 0 to 4 get none, 1.12,
// none, 1.2, none.
std::optional<double> punchInZoom(std::size_t index) {
    if (index % 2 == 0) return std::nullopt;
    return index % 4 == 1 ? 1.12 : 1.2;
}

void applyPunchIns(Project& project, const std::vector<Uuid>& pieces,
                   const std::optional<Point>& subject) {
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const std::optional<double> zoom = punchInZoom(i);
        if (!zoom) continue;
        const std::optional<ClipLocation> location = project.timeline.locateClip(pieces[i]);
        // A piece no longer on the timeline still uses up its index, so the others keep their
        // zoom.
        if (!location) continue;
        Clip& clip = project.timeline.tracks.mutableAt(location->trackIndex)
                         .clips.mutableAt(location->clipIndex);
        const Rect& F = clip.layer.frame;
        // The subject is a fraction of the layer's frame. Without one, the focus sits a tenth of
        // the height above the middle.
        const Point focus = subject ? Point{F.minX() + F.width() * subject->x,
                                            F.minY() + F.size.height * subject->y}
                                    : Point{F.midX(), F.midY() - 0.1 * F.size.height};
        ClipKeyframe keyframe;
        keyframe.id = Uuid::random();
        keyframe.time = 0;
        // Scaling about the focus moves the centre away from it. With a frame from 0 to 1000,
        // focus 300 and zoom 1.2, the centre goes from 500 to 540, and the focus still lands on
        // 300.
        keyframe.center = Point{focus.x + *zoom * (F.midX() - focus.x),
                                focus.y + *zoom * (F.midY() - focus.y)};
        keyframe.scale = *zoom;
        keyframe.rotation = clip.layer.rotation;
        keyframe.opacity = clip.layer.opacity;
        keyframe.curve = Curve::hold();
        // Replaces the clip's earlier keyframes; one held keyframe at 0 keeps the zoom constant.
        clip.keyframes = std::vector<ClipKeyframe>{keyframe};
    }
}

}  // namespace pelmora::TalkDesigner
