// Lowering clips under voices, cleaning or levelling voices, the Auto mix, and the review of
// the montage before export.

#include <cmath>
#include <unordered_set>

#include "editor/ProjectEditor.h"
#include "sound/AudioMix.h"
#include "sound/SoundProfiles.h"
#include "state/MediaLibrary.h"
#include "study/VideoChecks.h"

namespace pelmora {
namespace {

// The static is created on first use and shared by the editors of the process. It stays empty
// until setSoundLoader is called, so callers test it before use.
ProjectEditor::SoundLoader& installedLoader() {
    static ProjectEditor::SoundLoader loader;
    return loader;
}

// Stamps the clips with a new switch; the switch later acts only on the clips it still owns.
std::set<Uuid> claim(std::map<Uuid, std::uint64_t>& pending, const std::set<Uuid>& ids,
                     std::uint64_t stamp) {
    // A later claim overwrites an earlier one. If a clip is stamped 1 and then 2, release with 1
    // passes it over and release with 2 gets it.
    for (const Uuid& id : ids) pending[id] = stamp;
    return ids;
}

// Hands back the clips whose latest stamp is still this one and forgets them, so a switch takes
// effect once. Clips claimed by a newer switch keep their entry for it.
std::set<Uuid> release(std::map<Uuid, std::uint64_t>& pending, const std::set<Uuid>& ids,
                       std::uint64_t stamp) {
    std::set<Uuid> owned;
    for (const Uuid& id : ids) {
        const auto found = pending.find(id);
        if (found == pending.end() || found->second != stamp) continue;
        owned.insert(id);
        pending.erase(found);
    }
    return owned;
}

// The clips among `ids` that are still on the timeline: a switch whose clips went while the
// sound was analysed changes nothing and leaves no empty undo entry.
std::set<Uuid> keepClipsOnTimeline(const Timeline& timeline, std::set<Uuid> ids) {
    std::erase_if(ids, [&](const Uuid& id) { return !timeline.locateClip(id); });
    return ids;
}

}  // namespace

// An empty loader turns analysis off: listenToSounds then goes straight to its callback and
// followDuckedSounds does nothing.
void ProjectEditor::setSoundLoader(SoundLoader loader) {
    installedLoader() = std::move(loader);
}

// Lists each asset once, in the order the timeline first uses it, leaving out those the library
// does not know or that have no sound.
std::vector<Uuid> ProjectEditor::collectSoundAssetIDs() const {
    std::vector<Uuid> ids;
    std::unordered_set<Uuid> seen;
    for (const Track& track : project_.timeline.tracks) {
        for (const Clip& clip : track.clips) {
            const MediaContent* media = clip.layer.content.get<LayerContent::Video>();
            if (!media) media = clip.layer.content.get<LayerContent::Audio>();
            // The id is marked as seen before the library is asked, so a rejected asset is not
            // looked up again for its other clips.
            if (!media || !seen.insert(media->assetID).second) continue;
            const std::optional<Asset> asset = app_.getLibrary().findAsset(media->assetID);
            if (asset && asset->hasAudio) ids.push_back(media->assetID);
        }
    }
    return ids;
}

// Calls `then` before returning when no profile is missing or no loader is set, otherwise after
// the background work. Callers must cope with both, and with profiles that are still missing,
// because the outcome of loading is not checked.
void ProjectEditor::listenToSounds(std::function<void()> then) {
    std::vector<Uuid> missing;
    for (const Uuid& id : collectSoundAssetIDs())
        if (!SoundProfiles::shared().lookupProfile(id)) missing.push_back(id);
    const SoundLoader& loader = installedLoader();
    if (missing.empty() || !loader) {
        then();
        return;
    }
    app_.showToast(std::string(listeningMessage), Toast::Style::info);
    runInBackground(
        [loader, missing = std::move(missing)] {
            // The lambda holds its own copy of the loader, so replacing the installed one does not
            // disturb work under way.
            for (const Uuid& id : missing) loader(id);
            return true;
        },
        [then = std::move(then)](bool) { then(); });
}

void ProjectEditor::setLowerUnderVoices(const std::set<Uuid>& clipIDs,
                                        const std::optional<Duck>& duck) {
    if (clipIDs.empty()) return;
    // The stamps come from one counter, but ducking and voice switches wait in separate maps, so
    // one kind does not cancel the other on the same clip.
    const std::uint64_t stamp = ++switchCount_;
    claim(pendingDuckSwitches_, clipIDs, stamp);
    // Removing the duck needs no sound profile and is done at once. The claim above still matters:
    // it takes the clips from an earlier switch that is waiting for analysis, which would
    // otherwise turn ducking back on afterwards.
    if (!duck) {
        const std::set<Uuid> owned = keepClipsOnTimeline(
            project_.timeline, release(pendingDuckSwitches_, clipIDs, stamp));
        if (!owned.empty()) editClips("Keep level", owned, [](Clip& clip) { clip.duck.reset(); });
        return;
    }
    listenToSounds([this, clipIDs, duck, stamp] {
        // Ownership is settled here, after the wait, because the clips may have been switched
        // again or deleted meanwhile.
        const std::set<Uuid> owned = keepClipsOnTimeline(
            project_.timeline, release(pendingDuckSwitches_, clipIDs, stamp));
        if (owned.empty()) return;
        editClips("Lower under voices", owned, [&](Clip& clip) { clip.duck = duck; });
    });
}

void ProjectEditor::setCleanVoice(const std::set<Uuid>& clipIDs,
                                  const std::optional<VoiceClean>& voice) {
    if (clipIDs.empty()) return;
    const std::uint64_t stamp = ++switchCount_;
    claim(pendingVoiceSwitches_, clipIDs, stamp);
    // Switching off waits for the profiles too, since setClipVoiceClean needs the measured level
    // to choose the volume of the untreated voice.
    listenToSounds([this, clipIDs, voice, stamp] {
        const std::set<Uuid> owned = keepClipsOnTimeline(
            project_.timeline, release(pendingVoiceSwitches_, clipIDs, stamp));
        if (owned.empty()) return;
        editClips(voice ? "Clean voice" : "As recorded", owned,
                  [&](Clip& clip) { setClipVoiceClean(clip, voice); });
    });
}

// Touches the volume only when cleaning goes on or off. New settings on a voice already being
// cleaned keep the volume the user chose.
void ProjectEditor::setClipVoiceClean(Clip& clip, const std::optional<VoiceClean>& voice) {
    const bool wasOn = clip.voice.has_value();
    clip.voice = voice;
    if (wasOn == voice.has_value()) return;
    if (voice) {
        clip.volume = 1;
        return;
    }
    // Full volume is the fallback that remains when the clip has no asset, the asset no profile or
    // the profile no measurable level.
    clip.volume = 1;
    const std::optional<Uuid> asset = clip.layer.content.getAssetID();
    if (!asset) return;
    const std::optional<SoundProfile> profile = SoundProfiles::shared().lookupProfile(*asset);
    if (!profile) return;
    const std::optional<double> level = AudioMix::measuredLevel(*profile, true);
    if (!level) return;
    // levelGain gives decibels and the clip stores a factor: -6 dB becomes 10^(-0.3), about 0.5.
    clip.volume =
        std::pow(10.0, AudioMix::levelGain(AudioMix::voiceTarget, *level, profile->peak) / 20);
}

// Fetches the profiles that duck curves depend on, without a toast or an edit. It does nothing
// unless a clip on an unmuted track is ducked.
void ProjectEditor::followDuckedSounds() {
    const SoundLoader& loader = installedLoader();
    if (!loader) return;
    const Timeline& timeline = project_.timeline;
    bool ducking = false;
    for (const Track& track : timeline.tracks)
        if (!track.isMuted)
            for (const Clip& clip : track.clips) ducking = ducking || clip.duck.has_value();
    if (!ducking) return;
    // The sounds the ducked clips dip under: heard, not ducked themselves.
    std::vector<Uuid> missing;
    for (const Track& track : timeline.tracks) {
        if (track.isMuted) continue;
        for (const Clip& clip : track.clips) {
            // Written as a negation so that a volume that is not a number is skipped along with
            // zero.
            if (clip.duck || !(clip.volume > 0)) continue;
            const LayerContent& content = clip.layer.content;
            if (!content.is<LayerContent::Video>() && !content.is<LayerContent::Audio>()) continue;
            const std::optional<Uuid> asset = content.getAssetID();
            if (!asset || listeningForDucks_.contains(*asset) ||
                SoundProfiles::shared().lookupProfile(*asset))
                continue;
            const std::optional<Asset> record = app_.getLibrary().findAsset(*asset);
            if (!record || !record->hasAudio) continue;
            // Marked before the work starts, so neither another clip of this asset nor a further
            // call queues it twice.
            listeningForDucks_.insert(*asset);
            missing.push_back(*asset);
        }
    }
    if (missing.empty()) return;
    runInBackground(
        [loader, missing] {
            for (const Uuid& id : missing) loader(id);
            return true;
        },
        [this, missing](bool) {
            // The ids are freed whether or not a profile came of it, so a later call can try
            // again.
            for (const Uuid& id : missing) listeningForDucks_.erase(id);
            // The project is the same, but what its duck curves read changed.
            announce(EditorField::project);
        });
}

// Works from profiles already in the cache and starts no analysis.
std::vector<SoundProfile::Span> ProjectEditor::getVoiceSpans(const Clip& clip) const {
    std::vector<SoundProfile::Span> spans;
    for (const AudioMix::Span& span :
         AudioMix::voiceSpans(project_.timeline, clip, AudioMix::cachedProfiles()))
        spans.push_back({span.lower, span.upper});
    return spans;
}

void ProjectEditor::autoMix(std::function<void(const AudioMix::Report&)> done) {
    listenToSounds([this, done = std::move(done)] {
        // Planned after the listening, on the timeline as it stands then, so edits made during the
        // analysis are taken into account.
        const AudioMix::MixPlan mix = AudioMix::planMix(project_.timeline);
        // An empty plan makes no undo entry; the report is still shown and passed on.
        if (!mix.plan.empty()) {
            editProject("Auto mix", [&](Project& p) { AudioMix::applyPlan(p.timeline, mix.plan); });
        }
        app_.showToast(mix.report.describe(),
                       mix.report.voices > 0 ? Toast::Style::success : Toast::Style::info);
        if (done) done(mix.report);
    });
}

void ProjectEditor::reviewVideo(bool sound, std::function<void(std::vector<VideoCheck>)> done) {
    // The job owns a copy of the project, so the findings describe the moment of the call, not
    // edits made while it runs.
    runInBackground([project = project_, sound] { return VideoChecks::reviewNow(project, sound); },
                    [done = std::move(done)](std::vector<VideoCheck> findings) {
                        if (done) done(std::move(findings));
                    });
}

}  // namespace pelmora
