// Transform keyframes of clips at the playhead, and changes of clips' layers made at the
// playhead, which become keyframes on animated clips.

#include <algorithm>

#include "editor/LayerChanges.h"
#include "editor/ProjectEditor.h"
#include "editor/TimedClipCarry.h"
#include "video/MontagePlayer.h"

namespace pelmora {

namespace {

// Keyframes this close to the playhead do not count as the previous or next one.
constexpr double stepMargin = 0.01;

Rect centredRect(Point center, Size size) {
    return {{center.x - size.width / 2, center.y - size.height / 2}, size};
}

}  // namespace

void ProjectEditor::toggleKeyframe(const Uuid& clipID) {
    const std::optional<Clip> clip = project_.timeline.findClip(clipID);
    const std::optional<double> t = clip ? getPlayheadTimeInClip(*clip) : std::nullopt;
    if (!t) {
        app_.showToast(std::string(keyframeHintMessage), Toast::Style::info);
        return;
    }

    if (const std::optional<ClipKeyframe> existing = clip->findKeyframe(*t)) {
        updateClip(clipID, "Remove keyframe", [id = existing->id](Clip& c) {
            if (!c.keyframes) return;
            std::erase_if(*c.keyframes, [&id](const ClipKeyframe& k) { return k.id == id; });
            if (c.keyframes->empty()) c.keyframes.reset();
        });
        return;
    }

    // The new keyframe holds the look the clip has at t.
    const Layer& layer = clip->layer;
    const KeyframeSample pose = clip->sampleKeyframes(*t).value_or(
        KeyframeSample{{layer.frame.midX(), layer.frame.midY()}, 1, layer.rotation, layer.opacity});
    updateClip(clipID, "Keyframe", [&pose, t = *t](Clip& c) { c.setKeyframe(pose, t); });
}

void ProjectEditor::clearKeyframes(const Uuid& clipID) {
    const std::optional<Clip> clip = project_.timeline.findClip(clipID);
    if (!clip) return;
    // Off the clip, the look of its first frame is kept.
    const double t = getPlayheadTimeInClip(*clip).value_or(0);
    const std::optional<KeyframeSample> pose = clip->sampleKeyframes(t);

    updateClip(clipID, "Clear keyframes", [&pose](Clip& c) {
        c.keyframes.reset();
        if (!pose) return;
        Layer& layer = c.layer;
        // A text box keeps its size; only its place follows the pose.
        const double scale = layer.isTextLayer() ? 1 : pose->scale;
        layer.frame =
            centredRect(pose->center, {layer.frame.width() * scale, layer.frame.height() * scale});
        layer.rotation = pose->rotation;
        layer.opacity = pose->opacity;
    });
}

void ProjectEditor::jumpToKeyframe(const Uuid& clipID, bool forward) {
    const std::optional<Clip> clip = project_.timeline.findClip(clipID);
    if (!clip || !clip->hasKeyframes()) return;
    const double d = playhead_ - clip->start;

    std::optional<double> target;
    for (const ClipKeyframe& k : *clip->keyframes) {
        if (forward && k.time > d + stepMargin && (!target || k.time < *target)) target = k.time;
        if (!forward && k.time < d - stepMargin && (!target || k.time > *target)) target = k.time;
    }
    if (!target) return;
    MontagePlayer& player = getPlayer();
    player.pause();
    player.seek(clip->start + *target);
}

namespace {

// Applies a layer change to every target clip as it shows at time t, then lays the main track
// out again.
void changeClipsAt(Project& project, const std::set<Uuid>& targets, double t,
                   const std::function<void(Layer&)>& change) {
    Timeline& timeline = project.timeline;
    const TimedClipCarry carry(timeline);
    for (std::size_t i = 0; i < timeline.tracks.size(); ++i) {
        const std::size_t count = timeline.tracks[i].clips.size();
        for (std::size_t c = 0; c < count; ++c) {
            if (!targets.contains(timeline.tracks[i].clips[c].id)) continue;
            timeline.tracks.mutableAt(i).clips.edit(c, [&](Clip& clip) {
                clip.editLayerAt(t - clip.start, change);
                refitTextHeight(clip.layer);
            });
        }
    }
    timeline.packMainTrack();
    carry.apply(timeline);
}

}  // namespace

void ProjectEditor::updateSelectedClips(std::string_view name, bool live,
                                        const std::function<void(Layer&)>& change) {
    const std::set<Uuid> targets = selectedClips_;
    const double t = playhead_;
    const ProjectChange mutation = [&](Project& p) { changeClipsAt(p, targets, t, change); };
    if (live) {
        applyLiveEdit(name, mutation);
    } else {
        editProject(name, mutation);
    }
}

void ProjectEditor::updateClipAtPlayheadLive(const Uuid& clipID,
                                             const std::function<void(Layer&)>& change) {
    const double t = playhead_;
    editProjectLive([&](Project& p) { changeClipsAt(p, {clipID}, t, change); });
}

}  // namespace pelmora
