// Cutting the footage to a song: the analysis and measurements off the main thread, then the
// planned shots turned into clips, the song, flashes, camera and beat markers in one edit.

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "editor/ProjectEditor.h"
#include "model/AIError.h"
#include "sound/AudioMix.h"
#include "sound/SoundProfiles.h"
#include "state/MediaLibrary.h"
#include "storage/AssetFiles.h"

namespace pelmora {
namespace {

// Seconds taken as left of the song at the least, so that a start at or past its end still gives a
// length to plan for.
constexpr double shortestRest = 0.5;
constexpr double flashLength = 0.12;
// Most of the flash is its fade: of 0.12 seconds, the last 0.1 fade out.
constexpr double flashFadeOut = 0.1;
// Accents this close to either end of the cut, in seconds, get no camera move.
constexpr double accentMargin = 0.05;
// How far, in seconds, an accent may lie from a cut and still count as falling on it.
constexpr double punchReach = 0.08;
constexpr double shakeDelay = 0.02;
constexpr double shakeLength = 0.4;
// The song fades out over 8 percent of the cut, at most one second: 0.8 seconds for a cut of 10,
// and the full second from 12.5 on.
constexpr double songFadeShare = 0.08;
constexpr double longestSongFade = 1;
constexpr std::string_view closedWhileCuttingMessage =
    "The project was closed while the song was being cut; nothing was changed.";

Layer makeMusicLayer(std::string name, LayerContent content, Rect frame) {
    Layer layer;  // the new-layer defaults
    layer.id = Uuid::random();
    layer.name = std::move(name);
    layer.content = std::move(content);
    layer.frame = frame;
    return layer;
}

Clip makeMusicClip(Layer layer, double start, double duration) {
    Clip clip;  // the new-clip defaults
    clip.id = Uuid::random();
    clip.layer = std::move(layer);
    clip.start = start;
    clip.duration = duration;
    return clip;
}

// The asset's picture scaled to fill (or fit) the canvas, centred.
Rect frameOnCanvas(const Asset& asset, Size canvas, bool fit) {
    double w0 = double(asset.pixelWidth);
    double h0 = double(asset.pixelHeight);
    // An asset without a known width is laid out as if it had the canvas's size, so it covers the
    // canvas exactly.
    if (w0 < 1) {
        w0 = canvas.width;
        h0 = canvas.height;
    }
    Size size = canvas;
    if (w0 > 0 && h0 > 0) {
        // Fitting takes the smaller ratio, filling the larger. A 1920 by 1080 picture on a 1080 by
        // 1920 canvas fits at 0.5625 as 1080 by 607.5; it fills at about 1.78 as 3413 by 1920,
        // with a negative x, so equal parts hang over on the left and right.
        const double scale =
            fit ? std::min(canvas.width / w0, canvas.height / h0)
                : std::max(canvas.width / w0, canvas.height / h0);
        size = {w0 * scale, h0 * scale};
    }
    return {{(canvas.width - size.width) / 2, (canvas.height - size.height) / 2}, size};
}

Clip makeShotClip(const MusicEdit::Shot& shot, const Asset& asset, Size canvas,
                  const MusicEdit::CutChoices& choices) {
    const bool video = asset.kind == AssetKind::video;
    LayerContent content = video ? LayerContent::video(MediaContent{asset.id})
                                 : LayerContent::image(ImageContent{asset.id});
    Clip clip = makeMusicClip(
        makeMusicLayer(asset.name, std::move(content), frameOnCanvas(asset, canvas, choices.fit)),
        shot.start, shot.end - shot.start);
    clip.trimIn = shot.trimIn;
    // Footage is silent under the song unless its sound is to be kept.
    clip.volume = video && !choices.keepSound ? 0 : 1;
    if (shot.transition)
        clip.transition = Transition{*shot.transition, MusicEdit::transitionLength(*shot.transition)};
    // Stills get the slow move; videos have motion of their own.
    clip.kenBurns = !video;
    clip.speedRamp = shot.ramp;
    return clip;
}

// Puts the moves on one transparent clip that spans the whole cut. `accents` are in song time,
// while the shots are in cut time from 0. With the camera switched off the clip comes back without
// moves.
Clip makeCameraMoves(const std::vector<MusicEdit::Shot>& shots, const std::vector<double>& accents,
                     double start, double length, Size canvas, int fps,
                     const MusicEdit::CutChoices& choices) {
    Clip camera = makeMusicClip(
        makeMusicLayer("Camera", LayerContent::color(Fill::color(RGBA{0, 0, 0, 0})),
                       {{0, 0}, canvas}),
        0, length);
    if (!choices.camera) return camera;
    std::vector<double> dropStarts;
    for (const MusicEdit::Shot& shot : shots)
        if (shot.onDrop) dropStarts.push_back(shot.start);
    std::vector<double> cutAccents;
    for (const double accent : accents) {
        // From song time to cut time: with a start of 30, an accent at 42.5 lands at 12.5.
        const double t = accent - start;
        if (t > accentMargin && t < length - accentMargin) cutAccents.push_back(t);
    }
    switch (choices.pace) {
        case MusicEdit::Pace::chill:
            // One slow zoom stretched over the whole cut, independent of drops and accents.
            camera.addImpact("zoom_in", length, fps, 0, 0.4);
            break;
        case MusicEdit::Pace::groove:
            // One punch at the start of each shot that begins on a drop; without drops the clip
            // stays without keyframes.
            for (const double d : dropStarts) camera.addImpact("punch", std::nullopt, fps, d, 0.9);
            break;
        case MusicEdit::Pace::hype:
            // Starts at the second shot, since the first one begins the film and has no cut before
            // it.
            for (std::size_t i = 1; i < shots.size(); ++i) {
                // A cut gets at most one punch however many accents are near. A cut at 8.00 with
                // an accent at 7.93 is punched; with the nearest at 7.90 it is not.
                const double cut = shots[i].start;
                if (std::any_of(cutAccents.begin(), cutAccents.end(),
                                [cut](double a) { return std::abs(a - cut) <= punchReach; }))
                    camera.addImpact("punch", std::nullopt, fps, cut, 0.8);
            }
            // The shake begins just after the drop's cut: for a drop at 16 it runs from 16.02 to
            // 16.42.
            for (const double d : dropStarts)
                camera.addImpact("shake", shakeLength, fps, d + shakeDelay, 1.1);
            break;
    }
    return camera;
}

Track makeMusicTrack(TrackKind kind, std::vector<Clip> clips) {
    Track track;
    track.id = Uuid::random();
    track.kind = kind;
    for (Clip& clip : clips) track.clips.push_back(std::move(clip));
    return track;
}

// The sound assets of the audio tracks the cut would replace (not the main one).
std::vector<Uuid> listAudioTrackAssets(const Timeline& timeline) {
    std::vector<Uuid> assets;
    for (const Track& track : timeline.tracks) {
        if (track.kind != TrackKind::audio || track.isMain) continue;
        for (const Clip& clip : track.clips) {
            const std::optional<Uuid> asset = clip.layer.content.getAssetID();
            // Each sound is listed once however many clips use it, so its profile is loaded once.
            if (asset && std::find(assets.begin(), assets.end(), *asset) == assets.end())
                assets.push_back(*asset);
        }
    }
    return assets;
}

// A track that carries someone speaking (a recorded, spoken or imported voice-over, a clip with
// its voice cleaned) is no music: the cut leaves it where it is.
bool carriesVoice(const Track& track, const std::vector<Uuid>& voices, const MediaLibrary& library) {
    // One speaking clip is enough to keep the whole track. The clip's own voice setting, the list
    // of sounds judged to be voices and the asset's origin are tried in turn; an asset the library
    // does not know is judged by the first two alone.
    for (const Clip& clip : track.clips) {
        if (clip.voice) return true;
        const std::optional<Uuid> asset = clip.layer.content.getAssetID();
        if (!asset) continue;
        if (std::find(voices.begin(), voices.end(), *asset) != voices.end()) return true;
        const std::optional<Asset> record = library.findAsset(*asset);
        if (record && (std::holds_alternative<AssetOrigin::Recording>(record->origin.value) ||
                       std::holds_alternative<AssetOrigin::Voice>(record->origin.value)))
            return true;
    }
    return false;
}

// False both when the watched flag is gone and when it still exists but has been set to false.
bool isStillOpen(const std::weak_ptr<const bool>& alive) {
    const std::shared_ptr<const bool> held = alive.lock();
    return held && *held;
}

}  // namespace

// Analysis, measuring and planning come first and the project is changed in one edit at the end,
// so an error thrown on the way leaves it as it was. The parameters are taken by value because a
// coroutine goes on after its caller's arguments may be gone.
Task<MusicEdit::Summary> ProjectEditor::cutToMusic(Asset song, std::vector<Asset> footage,
                                                   MusicEdit::CutChoices choices) {
    // A number that is not one counts as absent.
    if (!std::isfinite(choices.start)) choices.start = 0;
    // The finite check has to come first: std::max with a NaN as its first argument returns the
    // NaN.
    choices.start = std::max(choices.start, 0.0);
    if (!std::isfinite(choices.length)) choices.autoLength = true;

    const std::optional<std::filesystem::path> songFile = AssetFiles::shared().lookupURL(song.id);
    if (!songFile) throw AIError(std::string(MusicEdit::songMissingMessage));
    const std::weak_ptr<const bool> alive = watchAlive();

    // Named awaiters: GCC 12 destroys a temporary of a co_await expression twice.
    auto analysing = onWorker([file = *songFile] { return MusicEdit::analyzeSong(file); });
    const MusicEdit::SongAnalysis analysis = co_await analysing;

    std::vector<MusicEdit::Source> sources;
    // One source for each footage asset, in the same order, even when a video has no file to
    // measure: shot.source is later used as an index into `footage`.
    for (const Asset& asset : footage) {
        MusicEdit::Source source;
        source.id = asset.id;
        source.isVideo = asset.kind == AssetKind::video;
        source.duration = source.isVideo ? asset.duration : MusicEdit::stillDuration;
        if (source.isVideo) {
            if (const auto file = AssetFiles::shared().lookupURL(asset.id)) {
                auto measuring = MusicEdit::measureInterest(*file, asset.duration);
                source.interest = co_await measuring;
            }
        }
        sources.push_back(std::move(source));
    }
    // Which sounds on the audio tracks are voices, each analysed once and cached.
    auto listening = onWorker([assets = listAudioTrackAssets(project_.timeline)] {
        std::vector<Uuid> voices;
        for (const Uuid& asset : assets) {
            // A sound without a profile is not listed as a voice here; carriesVoice can still
            // recognise it by its origin.
            const std::optional<SoundProfile> profile = SoundProfiles::shared().loadProfile(asset);
            if (profile && AudioMix::classifyRole(*profile) == AudioMix::Role::voice)
                voices.push_back(asset);
        }
        return voices;
    });
    const std::vector<Uuid> voices = co_await listening;
    // Tested after the last wait; the rest runs through without another, up to and including the
    // edit.
    if (!isStillOpen(alive)) throw AIError(std::string(closedWhileCuttingMessage));

    const double songDuration = std::isfinite(song.duration) ? song.duration : 0;
    // With a song of 200 seconds and a start of 170, 30 are left, so a wanted length of 45 becomes
    // 30. A start at 200 leaves the minimum of 0.5.
    const double rest = std::max(songDuration - choices.start, shortestRest);
    const double wanted =
        choices.autoLength ? std::min(rest, MusicEdit::longestAutoLength) : choices.length;
    const double length = std::min(wanted, rest);
    const MusicEdit::Music& music = analysis.music;
    const std::vector<MusicEdit::Shot> shots =
        MusicEdit::plan(music.beats, music.accents, music.drops, music.energy, sources,
                        choices.pace, choices.ramps, choices.story, choices.start, length);
    // An empty plan must stop here, as the code below reads the last shot.
    if (shots.empty()) throw AIError(std::string(MusicEdit::nothingToCutMessage));

    const Size canvas = project_.format.size;
    const int fps = project_.timeline.fps;
    MusicEdit::Summary summary;
    summary.bpm = analysis.bpm;
    std::vector<Clip> mainClips;
    std::vector<Clip> flashes;
    for (const MusicEdit::Shot& shot : shots) {
        mainClips.push_back(makeShotClip(shot, footage[std::size_t(shot.source)], canvas, choices));
        ++summary.shots;
        if (shot.ramp) ++summary.ramps;
        if (shot.onDrop) ++summary.drops;
    }
    // The cut ends where the last shot ends, which need not be the length asked for. The song, the
    // camera and the beat markers all follow this value.
    const double cutLength = shots.back().end;
    summary.duration = cutLength;

    Clip songClip = makeMusicClip(
        makeMusicLayer(song.name, LayerContent::audio(MediaContent{song.id}), Rect{}), 0,
        cutLength);
    // The song clip sits at 0 on the timeline but plays from the chosen start, which keeps it in
    // step with the shots.
    songClip.trimIn = choices.start;
    songClip.fadeOut = std::min(songFadeShare * cutLength, longestSongFade);

    if (choices.pace == MusicEdit::Pace::hype) {
        for (const MusicEdit::Shot& shot : shots) {
            if (!shot.onDrop) continue;
            Clip flash = makeMusicClip(
                makeMusicLayer("Flash", LayerContent::color(Fill::color(RGBA{1, 1, 1, 1})),
                               {{0, 0}, canvas}),
                shot.start, flashLength);
            flash.fadeOut = flashFadeOut;
            flashes.push_back(std::move(flash));
        }
    }
    Clip camera =
        makeCameraMoves(shots, music.accents, choices.start, cutLength, canvas, fps, choices);
    // The camera track is added only when moves were really made; groove without a drop, for
    // instance, makes none.
    const bool addsCamera = choices.camera && camera.hasKeyframes();

    editProject(MusicEdit::editName, [&](Project& p) {
        Timeline& timeline = p.timeline;
        // A timeline without tracks gets its main video track first.
        const std::size_t main = timeline.ensureMainTrack();
        // Whatever the main track held before gives way to the planned shots.
        timeline.tracks.edit(main, [&](Track& track) {
            track.clips.clear();
            for (Clip& clip : mainClips) track.clips.push_back(std::move(clip));
        });
        // The track that took the cut stays, even when it is an audio track not marked main;
        // so do the voices: the cut replaces the music, not what is said over it.
        const Uuid mainID = timeline.tracks[main].id;
        const MediaLibrary& library = app_.getLibrary();
        const auto replaced = [&](const Track& track) {
            if (track.id == mainID) return false;
            // Camera tracks go even when this cut adds none, since their moves were timed to the
            // earlier cut.
            if (track.kind == TrackKind::camera) return true;
            return track.kind == TrackKind::audio && !track.isMain &&
                   !carriesVoice(track, voices, library);
        };
        // The new song keeps lowering under the voices as the music it replaces did.
        for (const Track& track : timeline.tracks) {
            // Has to run before the erase below, because it reads the tracks that are about to go.
            // The first ducking setting found is the one kept.
            if (songClip.duck || track.kind != TrackKind::audio || !replaced(track)) continue;
            for (const Clip& clip : track.clips)
                if (clip.duck && !songClip.duck) songClip.duck = clip.duck;
        }
        // Erased before the new tracks are added: a new camera track would match `replaced` itself
        // and be removed again.
        timeline.tracks.eraseIf(replaced);
        timeline.tracks.push_back(makeMusicTrack(TrackKind::audio, {std::move(songClip)}));
        if (!flashes.empty())
            timeline.tracks.push_back(makeMusicTrack(TrackKind::overlay, std::move(flashes)));
        if (addsCamera)
            timeline.tracks.push_back(makeMusicTrack(TrackKind::camera, {std::move(camera)}));

        // Beat markers of an earlier cut go, so repeated cuts do not pile them up; markers with
        // other labels stay.
        std::erase_if(timeline.markers,
                      [](const Marker& marker) { return marker.label == beatLabel; });
        for (const double beat : music.beats) {
            // With a start of 30, a beat at 30.5 is marked at 0.5, while one at 29.8 would fall at
            // -0.2 and is skipped.
            const double t = beat - choices.start;
            if (t >= 0 && t <= cutLength)
                timeline.markers.push_back({Uuid::random(), t, std::string(beatLabel)});
        }
    });
    co_return summary;
}

}  // namespace pelmora
