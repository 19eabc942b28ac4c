/*
 * Works out which part of the frame a clip covers at a moment, and from that which clips a drawn
 * mark touches. Text-like clips are measured by their rendered ink, with the plan and each result
 * kept for later calls; other clips use their layer frame, moved and scaled by keyframes.
 * clipsUnderMark asks at() about each clip on screen and so fills the same cache.
 */
#include "agent/ClipBoxes.h"

#include <algorithm>

#include "editor/ProjectEditor.h"
#include "study/VideoChecks.h"
#include "video/RenderPlan.h"

namespace pelmora {

namespace {

// Texts are measured on a render whose longer side is at most this many pixels.
constexpr double measureSide = 400;
// A mark reaches this much (frame fractions) beyond its points.
constexpr double markReach = 0.01;
// A clip covering more of the frame than this is a backdrop, touched only when nothing else is.
constexpr double largeArea = 0.85;

bool isMeasuredByInk(const Clip& clip) {
    const LayerContent& content = clip.layer.content;
    return content.is<LayerContent::Text>() || content.is<LayerContent::Caption>() ||
           content.is<LayerContent::Block>();
}

// Shared edges count as touching, so a box of zero width or height can still hit.
bool intersects(const Rect& a, const Rect& b) {
    return a.origin.x <= b.origin.x + b.size.width && b.origin.x <= a.origin.x + a.size.width &&
           a.origin.y <= b.origin.y + b.size.height && b.origin.y <= a.origin.y + a.size.height;
}

}  // namespace

ClipBoxes::ClipBoxes(const ProjectEditor& editor) : editor_(editor) {}

ClipBoxes::~ClipBoxes() = default;

// Tries the ink first for text-like clips and falls back to the layer frame when no ink can be
// measured. That failure is not cached, so the next call measures again. The box is not clamped
// and may reach outside 0 to 1.
Rect ClipBoxes::at(const Clip& clip, double time) {
    const Project& project = editor_.getProject();
    const Size frame = project.format.size;
    if (isMeasuredByInk(clip)) {
        const auto key = std::make_pair(clip.id, time);
        if (auto found = measured_.find(key); found != measured_.end()) return found->second;
        if (!plan_) {
            const double longer = std::max(frame.width, frame.height);
            // A 1920 x 1080 frame gets 400 / 1920, about 0.21; a 320 pixel frame stays at 1, as
            // small frames are not enlarged.
            const double scale = longer > 0 ? std::min(measureSide / longer, 1.0) : 1.0;
            plan_ = RenderPlan::make(project, scale);
        }
        if (const auto ink = VideoChecks::measureInkBounds(clip, *plan_, time)) {
            measured_.emplace(key, ink->box);
            return ink->box;
        }
    }
    Rect box = clip.layer.frame;
    if (clip.hasKeyframes()) {
        // Keyframes are sampled in clip time: a clip starting at 5 s and asked at 7 s is sampled
        // at 2 s. A 400 x 200 box at scale 0.5 centred on (960, 540) becomes 200 x 100 with its
        // origin at (860, 490).
        if (const std::optional<KeyframeSample> pose = clip.sampleKeyframes(time - clip.start)) {
            const double w = box.size.width * pose->scale, h = box.size.height * pose->scale;
            box = {{pose->center.x - w / 2, pose->center.y - h / 2}, {w, h}};
        }
    }
    // Up to here the box is in project units; the ink path returned earlier, already in fractions.
    return {{box.origin.x / frame.width, box.origin.y / frame.height},
            {box.size.width / frame.width, box.size.height / frame.height}};
}

std::vector<Clip> ClipBoxes::clipsUnderMark(const AgentMark& mark) {
    if (!mark.time) return {};
    const double time = *mark.time;
    const Rect bounds = mark.bounds();
    const Rect reach{{bounds.origin.x - markReach, bounds.origin.y - markReach},
                     {bounds.size.width + 2 * markReach, bounds.size.height + 2 * markReach}};
    std::vector<Clip> small, large;
    const auto& tracks = editor_.getProject().timeline.tracks;
    // Later tracks lie on top, so walking backwards puts the topmost clips first.
    for (std::size_t i = tracks.size(); i-- > 0;) {
        const Track& track = tracks[i];
        if (track.isHidden || track.kind == TrackKind::audio || track.kind == TrackKind::camera)
            continue;
        for (const Clip& clip : track.clips) {
            // The end is exclusive: at a cut the incoming clip matches and the outgoing one does
            // not.
            if (!(clip.start <= time && time < clip.start + clip.duration)) continue;
            const Rect box = at(clip, time);
            if (!intersects(box, reach)) continue;
            (box.size.width * box.size.height > largeArea ? large : small).push_back(clip);
        }
    }
    // A title over a full-frame video yields just the title. Without such smaller clips, the
    // topmost backdrop alone is returned.
    if (!small.empty()) return small;
    if (!large.empty()) return {large.front()};
    return {};
}

}  // namespace pelmora
