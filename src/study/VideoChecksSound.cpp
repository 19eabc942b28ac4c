/*
 * Checks a project's sound in two stages. The first reads the timeline: it gathers the clips that
 * can be heard, loads their profiles, and looks for music that holds its level under a voice. The
 * second exports the whole mix to a temporary file through the seams and judges its measured
 * loudness and peak. A film without sound ends before either judgement, and a long film or a
 * failed export ends with the findings made so far.
 */
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>
#include <system_error>

#include <fmt/format.h>

#include "sound/AudioMix.h"
#include "sound/SoundProfiles.h"
#include "storage/AssetFiles.h"
#include "study/VideoChecks.h"
#include "video/MontagePlayer.h"

namespace pelmora::VideoChecks {

namespace sound_detail {

// The longest film, in seconds, whose mix is exported and measured: 15 minutes.
constexpr double measuredLimit = 900;
constexpr double quietLimit = -20;
constexpr double loudLimit = -10;
constexpr double peakLimit = -0.3;

std::optional<Uuid> soundAssetOf(const Clip& clip) {
    if (const MediaContent* video = clip.layer.content.get<LayerContent::Video>()) return video->assetID;
    if (const MediaContent* audio = clip.layer.content.get<LayerContent::Audio>()) return audio->assetID;
    return std::nullopt;
}

// Deletes the file, whatever happens, when the check leaves the scope.
struct TemporaryFile {
    std::filesystem::path path;
    ~TemporaryFile() {
        // The overload with an error code doesn't throw, which a destructor must not do, and a
        // file that was never written is no error to it.
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
    }
};

}  // namespace sound_detail

SoundSeams SoundSeams::makeDefault() {
    SoundSeams seams;
    seams.exportMix = [](const Project& project, const std::filesystem::path& file) {
        MontagePlayer::exportSound(project, file);
    };
    seams.analyze = [](const std::filesystem::path& file) { return SoundProfile::analyze(file); };
    return seams;
}

std::vector<VideoCheck> checkSoundNow(const Project& project, const SoundSeams& seams) {
    using namespace sound_detail;
    std::vector<VideoCheck> findings;
    const Timeline& timeline = project.timeline;

    // These point into the project's own tracks, so the project must stay unchanged until the
    // check returns.
    std::vector<const Clip*> sounding;
    std::vector<Uuid> assets;
    for (const Track& track : timeline.tracks) {
        if (track.isMuted) continue;
        for (const Clip& clip : track.clips) {
            // The negated comparisons also skip a volume or duration that is NaN.
            if (!hasSaneTimes(clip) || !(clip.volume > 0.001) || !(clip.duration > 0)) continue;
            const std::optional<Uuid> asset = soundAssetOf(clip);
            if (!asset) continue;
            const std::optional<Asset> record = AssetFiles::shared().lookupAsset(*asset);
            // An asset the library doesn't know still counts as sound.
            if (record && !record->hasAudio) continue;
            sounding.push_back(&clip);
            // An asset used by several clips is listed once, so its profile is loaded once.
            if (std::find(assets.begin(), assets.end(), *asset) == assets.end())
                assets.push_back(*asset);
        }
    }
    const double duration = timeline.computeDuration();
    if (sounding.empty() || !(duration > 0) || !std::isfinite(duration)) {
        // An empty timeline gets no finding; silence is reported only for a film that has a
        // length.
        if (duration > 0 && std::isfinite(duration)) {
            findings.push_back({VideoCheck::Kind::silent, VideoCheck::Weight::look, 0, {},
                                "This video has no sound",
                                "People stay longer with a voice or music. If silence is meant, "
                                "there is nothing to do."});
        }
        return findings;
    }

    // Every sound gets its profile, one after the other, before the mix is judged.
    for (const Uuid& asset : assets) SoundProfiles::shared().loadProfile(asset);

    // The level plan and the voice spans both read from this one source, so they judge by the same
    // profiles.
    const AudioMix::ProfileSource profiles = AudioMix::cachedProfiles();
    const AudioMix::Plan plan = AudioMix::planMix(timeline, profiles).plan;
    for (const Clip* clip : sounding) {
        // A clip that already gives way needs no advice.
        if (clip->duck) continue;
        const auto entry = plan.find(clip->id);
        // In the level plan a voice keeps level and all else is lowered under voices.
        if (entry == plan.end() || !entry->second.duck) continue;
        const double end = clip->start + clip->duration;
        std::optional<AudioMix::Span> first;
        for (const AudioMix::Span& span : AudioMix::voiceSpans(timeline, *clip, profiles)) {
            // Strict on both sides, so a voice that merely touches the clip doesn't count. For a
            // clip from 5 to 10 s, speech from 3 to 5 s is passed over, while speech from 3 to 7 s
            // gives a finding placed at 5 s.
            if (span.lower < end && span.upper > clip->start) {
                first = span;
                break;
            }
        }
        if (!first) continue;
        findings.push_back({VideoCheck::Kind::unbalanced, VideoCheck::Weight::look,
                            std::max(first->lower, clip->start), {clip->id},
                            "The music doesn't make room for the voice",
                            "It keeps one level while someone speaks. Auto mix lowers it under the "
                            "words and lets it come back in the pauses."});
        // One clip is enough to make the point; the rest are not examined.
        break;
    }

    if (duration > measuredLimit) return findings;

    std::error_code error;
    std::filesystem::path folder = std::filesystem::temp_directory_path(error);
    if (error) return findings;
    // Created before the export so that every way out deletes the file, even one left half written
    // by a failure. The random id keeps checks that run at the same time apart.
    const TemporaryFile mix{folder / ("check-" + Uuid::random().toString() + ".m4a")};
    std::optional<SoundProfile> profile;
    try {
        seams.exportMix(project, mix.path);
        profile = seams.analyze(mix.path);
    } catch (const std::exception&) {
        return findings;
    }

    // A mix without a finite loudness skips this judgement but still has its peak tested below.
    if (profile->loudness && std::isfinite(*profile->loudness)) {
        const double level = *profile->loudness;
        const std::string text = fmt::format("{:.0f}", level);
        // The test uses the exact level, the text a rounded one: -20.4 is quiet and is shown as
        // -20. From -20 to -10, both included, nothing is said.
        if (level < quietLimit) {
            findings.push_back({VideoCheck::Kind::quiet, VideoCheck::Weight::look, 0, {},
                                "The sound is quiet next to other videos",
                                "The mix measures " + text +
                                    " LUFS; the apps play around -14. Auto mix brings the voices "
                                    "to -16."});
        } else if (level > loudLimit) {
            findings.push_back({VideoCheck::Kind::loud, VideoCheck::Weight::look, 0, {},
                                "The sound is louder than the apps play it",
                                "The mix measures " + text +
                                    " LUFS; the apps turn down what is above about -14, and it "
                                    "loses its punch."});
        }
    }
    // Separate from loudness, so a quiet mix with one sharp moment can get both findings.
    if (profile->peak > peakLimit) {
        findings.push_back({VideoCheck::Kind::peaks, VideoCheck::Weight::look, 0, {},
                            "The sound hits the ceiling",
                            fmt::format("Its loudest moment reaches {:.1f} dBFS: on a phone that can "
                                        "crackle. Lower the loudest clip a little.",
                                        profile->peak)});
    }
    return findings;
}

}  // namespace pelmora::VideoChecks
