/*
 * Picks out timeline clips that may carry speech, judging by volume and the asset's record rather
 * than by the sound itself. collectSpeechClips runs isSpeechClip over the unmuted tracks and
 * returns copies in order of start time.
 */
#include "editor/SpeechClips.h"

#include <algorithm>
#include <variant>

#include "editor/ProjectEditor.h"
#include "storage/AssetFiles.h"

namespace pelmora {

bool isSpeechClip(const Clip& clip) {
    // Written as a negated test so that a NaN volume is refused along with zero and negative ones.
    if (!(clip.volume > 0)) return false;
    const std::optional<Uuid> assetID = clip.layer.content.getAssetID();
    if (!assetID) return false;
    const std::optional<Asset> asset = AssetFiles::shared().lookupAsset(*assetID);
    if (!asset) return false;
    // A video's origin is not looked at; the origin test below applies to audio clips only.
    if (clip.layer.content.is<LayerContent::Video>()) return asset->hasAudio;
    if (clip.layer.content.is<LayerContent::Audio>()) {
        // Generated music and effects, stock sounds and elements hold no speech.
        const auto& origin = asset->origin.value;
        return std::holds_alternative<AssetOrigin::Edited>(origin) ||
               std::holds_alternative<AssetOrigin::Voice>(origin) ||
               std::holds_alternative<AssetOrigin::Imported>(origin) ||
               std::holds_alternative<AssetOrigin::Recording>(origin);
    }
    return false;
}

std::vector<Clip> collectSpeechClips(const Timeline& timeline) {
    std::vector<Clip> clips;
    for (const Track& track : timeline.tracks) {
        if (track.isMuted) continue;
        for (const Clip& clip : track.clips)
            if (isSpeechClip(clip)) clips.push_back(clip);
    }
    // Stable, so clips with equal starts keep track order: two starting at 2.0 on tracks 0 and 1
    // stay that way round.
    std::stable_sort(clips.begin(), clips.end(),
                     [](const Clip& a, const Clip& b) { return a.start < b.start; });
    return clips;
}

std::vector<Clip> collectSpeechClips(const ProjectEditor& editor) {
    return collectSpeechClips(editor.getProject().timeline);
}

}  // namespace pelmora
