// A clip's constant speed and speed ramp.

#include <algorithm>
#include <limits>
#include <map>
#include <set>

#include "editor/ProjectEditorClipSpeed.h"

#include "editor/ProjectEditor.h"
#include "model/PlaybackRate.h"
#include "state/MediaLibrary.h"

namespace pelmora {

namespace {

// A refitted ramp ends this much before the source does, so the last frame is still there.
constexpr double rampHeadroom = 0.995;

}  // namespace

void ProjectEditor::setClipSpeed(const Uuid& clipID, double speed) {
    updateClip(clipID, "Speed", [speed](Clip& clip) {
        // The clip keeps playing the same stretch of source.
        // Taken as a product, not as a difference of source times, which can be a unit in
        // the last place off.
        const double played = clip.speedRamp && clip.duration > 0
                                  ? clip.duration * clip.speedRamp->integrateSpeed(1)
                                  : clip.duration * getUsableSpeed(clip.speed);
        // A speed that is not a number counts as the slowest rather than spoiling the clip.
        clip.speed = std::clamp(getUsableSpeed(speed), minClipSpeed, maxClipSpeed);
        clip.duration = played / clip.speed;
        clip.speedRamp.reset();
    });
}

void ProjectEditor::applySpeedRamp(const Uuid& clipID, const std::optional<SpeedRamp>& ramp) {
    const std::optional<Clip> clip = project_.timeline.findClip(clipID);
    if (!clip) return;
    if (!ramp) {
        updateClip(clipID, "Constant speed", [](Clip& c) { c.speedRamp.reset(); });
        return;
    }
    SpeedRamp fitted = *ramp;
    if (const std::optional<double> factor = findRampSlowdown(*this, *clip, *ramp)) {
        for (SpeedRamp::Point& point : fitted.points) point.speed *= *factor;
    }
    updateClip(clipID, "Speed ramp", [&fitted](Clip& c) { c.speedRamp = fitted; });
}

std::optional<double> findRampSlowdown(const ProjectEditor& editor, const Clip& clip,
                                       const SpeedRamp& ramp) {
    const MediaContent* video = clip.layer.content.get<LayerContent::Video>();
    if (!video) return std::nullopt;
    const std::optional<Asset> asset = editor.getApp().getLibrary().findAsset(video->assetID);
    const double available = asset ? asset->duration : std::numeric_limits<double>::infinity();
    const double left = available - clip.trimIn;
    const double need = ramp.integrateSpeed(1) * clip.duration;
    // Slow the whole ramp down so it ends just before the source does.
    if (left > 0 && left < need) return left / need * rampHeadroom;
    return std::nullopt;
}

void ProjectEditor::refitSpeedRamp(const Uuid& clipID) {
    const std::optional<Clip> clip = project_.timeline.findClip(clipID);
    if (!clip || !clip->speedRamp) return;
    const MediaContent* video = clip->layer.content.get<LayerContent::Video>();
    if (!video) return;
    const std::optional<Asset> asset = app_.getLibrary().findAsset(video->assetID);
    if (!asset) return;
    if (asset->duration - clip->trimIn < clip->speedRamp->integrateSpeed(1) * clip->duration)
        applySpeedRamp(clipID, clip->speedRamp);
}

void refitSpeedRamps(ProjectEditor& editor, const std::set<Uuid>& clipIDs) {
    std::map<Uuid, double> factors;
    for (const Track& track : editor.getProject().timeline.tracks) {
        for (const Clip& clip : track.clips) {
            if (!clipIDs.contains(clip.id) || !clip.speedRamp) continue;
            if (const std::optional<double> factor = findRampSlowdown(editor, clip, *clip.speedRamp))
                factors[clip.id] = *factor;
        }
    }
    if (factors.empty()) return;
    std::set<Uuid> ids;
    for (const auto& [id, factor] : factors) ids.insert(id);
    editor.editClips("Speed ramp", ids, [&factors](Clip& clip) {
        const auto found = factors.find(clip.id);
        if (found == factors.end() || !clip.speedRamp) return;
        for (SpeedRamp::Point& point : clip.speedRamp->points) point.speed *= found->second;
    });
}

double findPresetPlace(const Clip& clip, double playhead) {
    if (clip.duration > 0 && clip.start <= playhead && playhead < clip.start + clip.duration)
        return (playhead - clip.start) / clip.duration;
    return 0.55;
}

void applySpeedPreset(ProjectEditor& editor, const Uuid& clipID, std::string_view preset) {
    const std::optional<Clip> clip = editor.getProject().timeline.findClip(clipID);
    if (!clip) return;
    const std::optional<SpeedRamp> ramp =
        SpeedRamp::makePreset(preset, findPresetPlace(*clip, editor.getPlayhead()));
    if (ramp) editor.applySpeedRamp(clipID, ramp);
}

void setSelectedSpeedRampsLive(ProjectEditor& editor, const SpeedRamp& ramp) {
    editor.editSelectedClipsLive("Speed curve", [&ramp](Clip& clip) { clip.speedRamp = ramp; });
}

}  // namespace pelmora
