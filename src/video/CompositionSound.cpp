// The sound side of a composition build: which clips sound, where their sound lies on the
// composition's sound tracks, and what the mixer is told about each track (envelopes, ducking
// under speech, voice clean-up, pitch kept at every speed).

#include <algorithm>
#include <cmath>
#include <set>

#include "sound/AudioMix.h"
#include "sound/SoundProfiles.h"
#include "storage/AssetFiles.h"
#include "video/CompositionBuild.h"

namespace pelmora::CompositionBuilder {
namespace {

constexpr double kUnscaledSoundSpeed = 0.001;
constexpr double kShortestSoundSource = 0.01;

// The asset whose sound a clip could play: that of an audio or a video.
std::optional<Uuid> soundAsset(const Clip& clip) {
    if (const auto* audio = clip.layer.content.get<LayerContent::Audio>()) return audio->assetID;
    if (const auto* video = clip.layer.content.get<LayerContent::Video>()) return video->assetID;
    return std::nullopt;
}

bool cleansVoice(const Clip& clip) {
    return clip.voice && clip.voice->amount > 0;
}

// Clips that sound: any audio with volume, and a video whose library asset has sound (a video
// the library does not know stays silent).
bool sounds(const Clip& clip) {
    if (!(clip.volume > 0)) return false;
    if (clip.layer.content.is<LayerContent::Audio>()) return true;
    if (const auto* video = clip.layer.content.get<LayerContent::Video>()) {
        const std::optional<Asset> asset = AssetFiles::shared().lookupAsset(video->assetID);
        return asset && asset->hasAudio;
    }
    return false;
}

// One composition sound track of a timeline track, and what its mixer input collects.
struct SoundLane {
    std::int32_t trackID = 0;
    AudioMixInputParameters input;
    std::vector<VoiceProcessor::Span> voiceSpans;
};

}  // namespace

void loadProfiles(BuildState& state) {
    const Timeline& timeline = state.project.timeline;
    bool ducking = false;
    for (const Track& track : timeline.tracks) {
        if (track.isMuted) continue;
        for (const Clip& clip : track.clips) ducking = ducking || clip.duck.has_value();
    }
    // At most one load per asset per build, also when a load yields nothing.
    std::set<Uuid> asked;
    for (const Track& track : timeline.tracks) {
        if (track.isMuted) continue;
        for (const Clip& clip : track.clips) {
            if (!(clip.volume > 0)) continue;
            // Voice clean-up trims by the clip's own loudness; the speech of clips that are
            // not ducked is what the ducked ones dip under.
            if (!cleansVoice(clip) && !(ducking && !clip.duck)) continue;
            const std::optional<Uuid> asset = soundAsset(clip);
            if (!asset || !asked.insert(*asset).second) continue;
            const std::optional<Asset> record = AssetFiles::shared().lookupAsset(*asset);
            if (record && !record->hasAudio) continue;  // known to be silent: never analysed
            if (std::optional<SoundProfile> profile = SoundProfiles::shared().loadProfile(*asset)) {
                state.profiles.emplace(*asset, std::move(*profile));
            }
        }
    }
}

void placeSound(BuildState& state, const Track& track) {
    if (track.isMuted) return;
    std::vector<Clip> sounding;
    for (const Clip& clip : track.clips) {
        if (sounds(clip)) sounding.push_back(clip);
    }
    if (sounding.empty()) return;
    sounding = sortedByStart(sounding);

    const Timeline& timeline = state.project.timeline;
    const AudioMix::ProfileSource lookupProfile =
        [&profiles = state.profiles](const Uuid& asset) -> std::optional<SoundProfile> {
        const auto found = profiles.find(asset);
        if (found == profiles.end()) return std::nullopt;
        return found->second;
    };

    Composition& composition = state.composition;
    // Sound tracks are made only for a clip that is placed, so a timeline track whose every
    // clip is skipped adds no silent track (an export of the sound then finds none).
    std::vector<std::int32_t> lane;
    std::vector<SoundLane> lanes;
    for (const Clip& clip : sounding) {
        const std::optional<std::filesystem::path> file =
            AssetFiles::shared().lookupURL(*soundAsset(clip));
        if (!file) continue;
        const std::shared_ptr<const MediaAsset> asset = AssetCache::shared().asset(*file, clip.layer.name);
        if (!asset->hasAudio) continue;
        const std::optional<ClipTiming> timing = usableTiming(clip);
        if (!timing) continue;
        const double assetDuration = asset->duration;
        const double s = timing->speed, t = timing->trimIn, u = timing->duration;

        const double span =
            clip.speedRamp ? u * (u > 0 ? clip.speedRamp->integrateSpeed(1) : s) : u * s;
        const double usable = std::min(span, assetDuration - t);
        if (!(usable > kShortestSoundSource)) continue;
        const std::optional<MediaTicks> wanted = ticksFromSeconds(timing->start);
        if (!wanted) continue;

        const std::vector<RampPiece>* pieces = nullptr;
        std::optional<MediaTicks> sourceStart, sourceLength, played;
        if (clip.speedRamp) {
            pieces = &state.piecesOf(clip, assetDuration);
            if (pieces->empty()) continue;
        } else {
            sourceStart = ticksFromSeconds(t);
            sourceLength = ticksFromSeconds(usable);
            played = ticksFromSeconds(usable / s);
            if (!sourceStart || !sourceLength || !played || *played <= 0) continue;
        }

        const MediaTicks from = std::max<MediaTicks>(*wanted, 0);
        const std::int32_t trackID =
            laneTrack(composition, lane, 0, from, CompositionMediaKind::audio);
        auto found = std::find_if(lanes.begin(), lanes.end(),
                                  [&](const SoundLane& l) { return l.trackID == trackID; });
        if (found == lanes.end()) {
            lanes.push_back({trackID, {}, {}});
            found = lanes.end() - 1;
        }
        SoundLane& soundLane = *found;
        CompositionTrack& target = *composition.track(trackID);
        const MediaTicks at = reach(target, from);

        const std::vector<AudioMix::Span> ducking =
            clip.duck ? AudioMix::voiceSpans(timeline, clip, lookupProfile)
                      : std::vector<AudioMix::Span>{};
        MediaTicks placed = 0;
        if (clip.speedRamp) {
            placed = placePieces(target, *file, *pieces, at);
            AudioMix::applyGainPoints(AudioMix::makeGainPoints(clip, ducking, u),
                                      soundLane.input.volume);
        } else {
            target.insertSource(*file, {*sourceStart, *sourceLength}, at);
            if (std::abs(s - 1) > kUnscaledSoundSpeed) target.scale({at, *sourceLength}, *played);
            placed = *played;
            const double length = usable / s;
            if (std::isfinite(length) && length > 0) {
                AudioMix::applyGainPoints(AudioMix::makeGainPoints(clip, ducking, length),
                                          soundLane.input.volume);
            }
        }

        if (cleansVoice(clip)) {
            // The span covers the sound as placed: N / speed of a constant speed, the pieces
            // of a ramp.
            const double start = secondsFromTicks(at);
            const auto own = state.profiles.find(*soundAsset(clip));
            soundLane.voiceSpans.push_back(
                {start, start + secondsFromTicks(placed), std::min(clip.voice->amount, 1.0),
                 VoiceClean::trim(own == state.profiles.end() ? std::nullopt
                                                              : std::optional(own->second))});
        }
    }

    std::sort(lanes.begin(), lanes.end(),
              [](const SoundLane& a, const SoundLane& b) { return a.trackID < b.trackID; });
    for (SoundLane& soundLane : lanes) {
        soundLane.input.trackID = soundLane.trackID;
        // Sped-up and slowed-down sound keeps its pitch, at every speed.
        soundLane.input.keepsPitch = true;
        soundLane.input.tap = VoiceProcessor::makeTap(std::move(soundLane.voiceSpans));
        state.inputs.push_back(std::move(soundLane.input));
    }
}

}  // namespace pelmora::CompositionBuilder
