// The "sound" group: two spoken lines and a music tone on their own audio tracks of a
// landscape video, the automatic mix and its report, the music lowered under the voices and a
// voice cleaned (one window shot each), then muted playback from 1.5 s for 3 s and where it got.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include <QPointer>

#include "appmodel/AppModel.h"
#include "automation/SceneReports.h"
#include "automation/ShotCapture.h"
#include "automation/ShotGroups.h"
#include "automation/ShotSession.h"
#include "automation/ToneWav.h"
#include "automation/UITestDriver.h"
#include "editor/ProjectEditor.h"
#include "platform/core/AwaitCompletion.h"
#include "sound/LocalVoices.h"
#include "sound/SoundProfiles.h"
#include "state/MediaLibrary.h"
#include "video/MontagePlayer.h"

namespace pelmora {

namespace Shots {

namespace {

constexpr const char* kFirstLine = "Here is the first thing to know about sound.";
constexpr const char* kSecondLine =
    "And this is the second one: the music makes room for a voice.";
constexpr double kMusicSeconds = 16.0;
constexpr double kFirstVoiceStart = 2.0;
// Seconds of silence between the end of the first voice and the start of the second.
constexpr double kGapBetweenVoices = 3.5;

CanvasFormat soundSceneFormat() {
    return CanvasFormat{"youtube", "YouTube video", Size{1920, 1080}, "play.rectangle", true};
}

// The system's American English voice: eSpeak's "en-us" when listed, else the first.
std::optional<LocalVoices::Voice> findAmericanVoice() {
    // The list is searched in full for the preferred voice before its first entry is used, so the
    // order of the list matters only when no id matches.
    const std::vector<LocalVoices::Voice> voices = LocalVoices::listVoices(std::string("en-US"));
    for (const LocalVoices::Voice& voice : voices)
        if (voice.id == "en-us" || voice.id.ends_with("/en-us")) return voice;
    if (voices.empty()) return std::nullopt;
    return voices.front();
}

// Runs on a worker. A speech failure becomes an empty result here, so the group can end early
// instead of failing the whole run.
std::optional<std::filesystem::path> speakSoundLine(const std::string& text,
                                                    const std::string& voiceID) {
    try {
        return LocalVoices::synthesize(text, voiceID, LocalVoices::defaultRate);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The spoken file in the library; the temporary file goes either way (the library copied it).
Task<std::optional<Asset>> importSpokenFile(MediaLibrary& library, std::filesystem::path file) {
    // The library is passed as a QPointer, which becomes null if the library is destroyed while
    // the import is under way.
    auto importing =
        MediaLibrary::importFilesOffMain(QPointer<MediaLibrary>(&library), {file},
                                         AssetOrigin::imported());
    const std::vector<Asset> assets = co_await importing;
    std::error_code ignored;
    // The file may go only after the import has been awaited, as the import reads from it. An
    // error while removing it is ignored, since it does not change what was imported.
    std::filesystem::remove(file, ignored);
    if (assets.empty()) co_return std::nullopt;
    co_return assets.front();
}

// Start and duration are in seconds on the timeline. The clip refers to its sound by the asset's
// id, so the asset has to be in the library already.
Clip makeSoundClip(const Asset& asset, std::string name, double start, double duration,
                   double volume) {
    Layer layer;
    layer.name = std::move(name);
    layer.content = LayerContent::audio(MediaContent{asset.id});
    Clip clip;
    clip.layer = std::move(layer);
    clip.start = start;
    clip.duration = duration;
    clip.volume = volume;
    return clip;
}

Track makeAudioTrack(std::vector<Clip> clips) {
    Track track;
    track.kind = TrackKind::audio;
    for (Clip& clip : clips) track.clips.push_back(std::move(clip));
    return track;
}

// Wraps the editor's callback in something a coroutine can await. The lambda captures the shared
// pointer, which keeps the editor alive while the mix is being started, and the empty Stop means
// there is nothing to call on cancellation. The report goes into alternative 1 of the outcome, the
// place of a successful value.
AwaitCompletion<AudioMix::Report> runAutoMix(std::shared_ptr<ProjectEditor> editor) {
    return AwaitCompletion<AudioMix::Report>(
        [editor](AwaitCompletion<AudioMix::Report>::Done done)
            -> AwaitCompletion<AudioMix::Report>::Stop {
            editor->autoMix([done](const AudioMix::Report& report) {
                TaskResult<AudioMix::Report> result;
                result.outcome.emplace<1>(report);
                done(std::move(result));
            });
            return {};
        });
}

// 1 ready, 2 failed, 0 still open; -1 without a current item.
int playerStatus(MontagePlayer& player) {
    if (!player.player().currentItem()) return -1;
    if (player.lastError()) return 2;
    return player.isReady() ? 1 : 0;
}

}  // namespace

// Each awaited task is named: GCC 12 destroys temporaries of a co_await expression twice.
Task<void> runSoundGroup(std::shared_ptr<ShotSession> session,
                         std::shared_ptr<const Seed::Result> /*demo*/) {
    AppModel& app = session->app();
    Scheduler& clock = session->clock();
    app.closeEditor();
    Project project = Project::create(soundSceneFormat(), std::string("Sound"));

    const std::optional<LocalVoices::Voice> voice = findAmericanVoice();
    // Without a voice the group ends here, before it has printed a line or taken a shot; the early
    // returns below do the same.
    if (!voice) co_return;
    std::optional<std::filesystem::path> firstFile;
    {
        // The id is copied into the closure, so the worker does not reach into this coroutine's
        // variables.
        auto speaking = onWorker([id = voice->id] { return speakSoundLine(kFirstLine, id); });
        firstFile = co_await speaking;
    }
    if (!firstFile) co_return;
    std::optional<std::filesystem::path> secondFile;
    {
        auto speaking = onWorker([id = voice->id] { return speakSoundLine(kSecondLine, id); });
        secondFile = co_await speaking;
    }
    if (!secondFile) {
        std::error_code ignored;
        // The first line is already on disk as a temporary file and will not be imported now, so
        // it is removed here.
        std::filesystem::remove(*firstFile, ignored);
        co_return;
    }

    MediaLibrary& library = app.getLibrary();
    std::optional<Asset> firstVoice;
    {
        auto importing = importSpokenFile(library, *firstFile);
        firstVoice = co_await importing;
    }
    if (!firstVoice) {
        std::error_code ignored;
        // Only the second file is left to remove: importSpokenFile has already deleted the first
        // one, even though its import gave nothing.
        std::filesystem::remove(*secondFile, ignored);
        co_return;
    }
    std::optional<Asset> secondVoice;
    {
        auto importing = importSpokenFile(library, *secondFile);
        secondVoice = co_await importing;
    }
    if (!secondVoice) co_return;
    const std::optional<Asset> music = library.addData(
        Seed::makeToneWAV(kMusicSeconds), AssetKind::audio, "Music", "wav", AssetOrigin::imported(), {});
    if (!music) co_return;

    // With a first voice of 4 s the second starts at 4 + 2 + 3.5 = 9.5 s, which is 3.5 s after the
    // first one ends at 6 s.
    const double secondStart = firstVoice->duration + kFirstVoiceStart + kGapBetweenVoices;
    // The voices go in first and the music second. The steps below rely on this order: they find
    // the music on the last track and the voices on the one before it. The voices start at unequal
    // volumes, 0.5 and 1.0.
    project.timeline.tracks.push_back(makeAudioTrack(
        {makeSoundClip(*firstVoice, "Voice 1", kFirstVoiceStart, firstVoice->duration, 0.5),
         makeSoundClip(*secondVoice, "Voice 2", secondStart, secondVoice->duration, 1.0)}));
    project.timeline.tracks.push_back(
        makeAudioTrack({makeSoundClip(*music, "Music", 0, kMusicSeconds, 1.0)}));

    app.openEditor(std::move(project));
    std::shared_ptr<ProjectEditor> editor = app.shareEditor();
    // The editor is asked for again after opening, and the group ends if there is none.
    if (!editor) co_return;
    editor->setWorkspace(Workspace::montage);
    AudioMix::Report report;
    {
        auto mixing = runAutoMix(editor);
        report = co_await mixing;
    }
    session->print("SOUND " + report.describe());
    for (const Uuid& id : editor->collectSoundAssetIDs()) {
        const std::optional<SoundProfile> profile = SoundProfiles::shared().lookupProfile(id);
        // A sound without a stored profile gets no line; one whose asset is no longer found is
        // still printed, under the name "?".
        if (!profile) continue;
        const std::optional<Asset> asset = library.findAsset(id);
        session->print(formatSoundLine(asset ? asset->name : std::string("?"), *profile));
    }

    const CowVector<Track> tracks = editor->getProject().timeline.tracks;
    if (!tracks.empty() && !tracks.back().clips.empty()) {
        const Clip musicClip = tracks.back().clips.front();
        // The mix may already have lowered the music, and then its setting is kept. Otherwise it
        // is set here, with a pause before the shot, so the picture shows lowered music in both
        // cases.
        if (!musicClip.duck) {
            editor->setLowerUnderVoices({musicClip.id}, Duck{AudioMix::musicDuckDepth});
            auto settle = UITest::wait(clock, 0.5);
            co_await settle;
        }
        editor->setSelectedClips({musicClip.id});
    }
    // Clears the toast so that it does not cover part of the window in the shot.
    app.setToast(std::nullopt);
    {
        auto shot = snapWindow(session, "20-sound-music-under-voices", 1.5);
        co_await shot;
    }

    // The project is read again because `tracks` was taken before the music was changed.
    const CowVector<Track> later = editor->getProject().timeline.tracks;
    // The size is checked first because it is unsigned: with fewer than two tracks, size() - 2
    // would wrap to a huge index.
    if (later.size() >= 2 && !later[later.size() - 2].clips.empty()) {
        const Uuid voiceClip = later[later.size() - 2].clips.front().id;
        editor->setCleanVoice({voiceClip}, VoiceClean{1.0});
        {
            auto settle = UITest::wait(clock, 0.5);
            co_await settle;
        }
        editor->setSelectedClips({voiceClip});
        auto shot = snapWindow(session, "20a-sound-clean-voice", 1.2);
        co_await shot;
    }

    MontagePlayer& player = editor->getPlayer();
    player.setMuted(true);
    // Half a second before the first voice at 2 s, so the 3 s of playback run into it; at normal
    // speed the playhead ends near 4.5 s.
    player.seek(1.5);
    {
        auto settle = UITest::wait(clock, 0.6);
        co_await settle;
    }
    player.togglePlayback();
    {
        auto playing = UITest::wait(clock, 3.0);
        co_await playing;
    }
    // The error is read only when there is a current item, in step with playerStatus, which
    // answers -1 without one.
    const std::string error = player.player().currentItem() && player.lastError()
                                  ? *player.lastError()
                                  : std::string();
    // Printed before the pause below, which would change the playing state and the rate being
    // reported.
    session->print(formatPlaybackLine(editor->getPlayhead(), editor->getIsPlaying(),
                                      player.player().rate(), playerStatus(player), error));
    player.pause();
    // Takes the muting back, so that it does not stay on for whatever uses this player next.
    player.setMuted(false);
}

}  // namespace Shots

}  // namespace pelmora
