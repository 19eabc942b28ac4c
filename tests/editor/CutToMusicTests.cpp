// The cut to music on a click track with a loud section (AAC) and footage made by the ffmpeg
// tool, imported into the library: the tracks it leaves, its flashes, camera, markers, clips
// and the one undo entry; and its failures, which leave the project as it was.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "autoedit/MusicEditMedia.h"
#include "editor/MontageFixture.h"
#include "model/AIError.h"
#include "state/MediaLibrary.h"
#include "study/VideoChecks.h"
#include "support/MediaReadback.h"
#include "video/MontagePlayer.h"
#include "support/EventLoopWait.h"

namespace pelmora {
namespace {

using testing::EditorTest;
using testing::makeTrack;
using testing::MusicEditMedia;

class CutToMusicTest : public EditorTest {
protected:
    // Reports a failed import and hands back an empty asset. ASSERT_EQ can't be used in a function
    // that returns a value, and front() on an empty list would be undefined.
    Asset import(const std::filesystem::path& file) {
        const std::vector<Asset> assets = app->getLibrary().importFiles({file}, AssetOrigin::imported());
        EXPECT_EQ(assets.size(), 1u) << file;
        return assets.empty() ? Asset{} : assets.front();
    }

    // Three videos and a still, in the order the sources take turns.
    std::vector<Asset> importFootage() {
        // The order is part of the tests: shot i is expected to show footage[i % 4], so the still
        // comes up in shots 1, 5, 9 and so on. A braced list is evaluated left to right, which
        // fixes the order of the imports too.
        return {import(MusicEditMedia::get("clip-3.mp4")), import(MusicEditMedia::get("still.png")),
                import(MusicEditMedia::get("clip-4.mp4")), import(MusicEditMedia::get("clip-5.mp4"))};
    }

    // A main video track with an old clip, a title overlay, a sound track, an audio track
    // marked main, a camera track and three markers.
    static Project makeBusyProject() {
        Project project = testing::makeMontageProject();
        // This reference is used up before the next track is added, since adding tracks may move
        // the existing ones.
        Track& main = project.timeline.tracks.mutableAt(0);
        main.isMain = true;
        main.clips.push_back(testing::makeVideoClip(0, 4));
        project.timeline.tracks.push_back(makeTrack(TrackKind::overlay, {testing::makeTitleClip(0, 2)}));
        project.timeline.tracks.push_back(makeTrack(TrackKind::audio, {testing::makeClip(0, 3)}));
        // The last argument marks the track as main. That mark decides its fate: this audio track
        // outlives the cut, while the unmarked one before it is replaced.
        project.timeline.tracks.push_back(makeTrack(TrackKind::audio, {testing::makeClip(0, 3)}, true));
        project.timeline.tracks.push_back(makeTrack(TrackKind::camera, {testing::makeClip(0, 3)}));
        // The cut may only replace the marker labelled "beat". The one at 50 s lies beyond the end
        // of any cut made here and must be kept all the same.
        project.timeline.markers = {{Uuid::random(), 1, "intro"},
                                    {Uuid::random(), 2, "beat"},
                                    {Uuid::random(), 50, "outro"}};
        return project;
    }

    // Runs the task to its end inside the test: the callback stores the result, and the event loop
    // turns until it has arrived. A failure of the task comes out as an exception.
    MusicEdit::Summary cut(const Asset& song, std::vector<Asset> footage,
                           MusicEdit::CutChoices choices) {
        // Empty until the task has finished, which is what the wait below checks.
        std::optional<TaskResult<MusicEdit::Summary>> outcome;
        startTask<MusicEdit::Summary>(app->getEditor()->cutToMusic(song, std::move(footage), choices),
                  [&](TaskResult<MusicEdit::Summary> result) { outcome = std::move(result); });
        EXPECT_TRUE(testing::runEventsUntil([&] { return outcome.has_value(); }));
        // Yields the summary or throws the error the task ended with; failureOf depends on that.
        return outcome->get();
    }

    // Returns the error's message, or "no failure" when the cut went through, so that a test can
    // compare either outcome as a plain string.
    std::string failureOf(const Asset& song, std::vector<Asset> footage,
                          MusicEdit::CutChoices choices) {
        try {
            cut(song, std::move(footage), choices);
        } catch (const std::exception& error) {
            return error.what();
        }
        return "no failure";
    }

    // Looks the project up on every call, so it shows the state after the latest cut or undo. Use
    // it afresh rather than holding a reference across an edit.
    const Timeline& timeline() const { return app->getEditor()->getProject().timeline; }

    std::vector<TrackKind> kinds() const {
        std::vector<TrackKind> out;
        for (const Track& track : timeline().tracks) out.push_back(track.kind);
        return out;
    }
};

TEST_F(CutToMusicTest, HypeCutsTheWholeTimelineInOneUndoStep) {
    const Asset song = import(MusicEditMedia::get("drop-song.m4a"));
    const std::vector<Asset> footage = importFootage();
    const Project before = makeBusyProject();
    ProjectEditor& editor = open(before);

    MusicEdit::CutChoices choices;
    choices.pace = MusicEdit::Pace::hype;
    // No camera track is wanted from this cut, and the one in the busy project must go as well.
    choices.camera = false;
    choices.autoLength = true;
    // autoLength takes precedence. Were the 5 s used, the lower bound of 29 s below would fail.
    choices.length = 5;  // ignored
    const MusicEdit::Summary summary = cut(song, footage, choices);

    // The rest of a 36 s song from the top, at most 30 s.
    EXPECT_LE(summary.duration, 30);
    EXPECT_GT(summary.duration, 29);
    EXPECT_NEAR(summary.bpm, 120, 1.5);
    EXPECT_GE(summary.drops, 1);
    EXPECT_GE(summary.ramps, 1);

    // Main, the overlay, the main audio track, then the song and the flashes; no camera.
    EXPECT_EQ(kinds(), (std::vector<TrackKind>{TrackKind::video, TrackKind::overlay,
                                               TrackKind::audio, TrackKind::audio,
                                               TrackKind::overlay}));
    // The main track is the same track with new clips, so only its id is compared; the overlay
    // must be equal in full.
    EXPECT_EQ(timeline().tracks[0].id, before.timeline.tracks[0].id);
    EXPECT_EQ(timeline().tracks[1], before.timeline.tracks[1]);
    // The main audio track moves from index 3 to 2, because the unmarked audio track in front of
    // it was removed.
    EXPECT_EQ(timeline().tracks[2], before.timeline.tracks[3]);

    const Track& main = timeline().tracks[0];
    ASSERT_EQ(int(main.clips.size()), summary.shots);
    int ramps = 0;
    int drops = 0;
    for (std::size_t i = 0; i < main.clips.size(); ++i) {
        const Clip& clip = main.clips[i];
        // The sources take turns without end: with four of them, shot 4 is back at the first and
        // shot 5 shows the still again.
        const Asset& asset = footage[i % footage.size()];
        EXPECT_EQ(clip.layer.content.getAssetID(), asset.id) << i;
        EXPECT_EQ(clip.layer.name, asset.name);
        const bool isStill = asset.kind == AssetKind::image;
        EXPECT_EQ(clip.kenBurns, isStill) << i;
        // keepSound is left unset here, and the video shots come out silent. A still has no sound
        // to mute and stays at 1.
        EXPECT_EQ(clip.volume, isStill ? 1 : 0) << i;
        EXPECT_EQ(clip.layer.content.is<LayerContent::Image>(), isStill) << i;
        // Filling takes the larger of 1080 / 640 = 1.6875 and 1920 / 480 = 4. That makes the
        // picture 2560 wide, and centring it puts its left edge at (1080 - 2560) / 2 = -740.
        if (isStill) {
            // 640 x 480 filling 1080 x 1920: four times, centred.
            EXPECT_EQ(clip.layer.frame, (Rect{{-740, 0}, {2560, 1920}}));
            EXPECT_FALSE(clip.speedRamp);
            EXPECT_EQ(clip.trimIn, 0);
        } else {
            EXPECT_EQ(clip.layer.frame, (Rect{{0, 0}, {1080, 1920}}));
            // A shot must not read past the end of its file. The length in the source is computed
            // by the clip, since a speed ramp uses up a different stretch of footage than the time
            // it shows; 2 ms are allowed for rounding.
            EXPECT_LE(clip.trimIn + clip.computeSourceDuration(), asset.duration + 0.002) << i;
        }
        if (clip.speedRamp) ++ramps;
        // A transition marks a drop here, so every one found must be the short flash, and their
        // number is compared with the summary further down.
        if (clip.transition) {
            ++drops;
            EXPECT_EQ(*clip.transition, (Transition{TransitionKind::flash, 0.2}));
        }
        // Each shot begins where the one before it ends. A gap would show black and an overlap
        // would hide footage; the tolerance only covers sums of floating point numbers.
        if (i > 0) {
            EXPECT_NEAR(clip.start, main.clips[i - 1].start + main.clips[i - 1].duration, 1e-9);
        }
    }
    EXPECT_EQ(ramps, summary.ramps);
    EXPECT_EQ(main.clips.front().start, 0);  // a picture from the first instant
    EXPECT_NEAR(main.clips.back().start + main.clips.back().duration, summary.duration, 1e-9);

    const Clip& songClip = timeline().tracks[3].clips.at(0);
    EXPECT_EQ(songClip.layer.content, LayerContent::audio(MediaContent{song.id}));
    EXPECT_EQ(songClip.layer.name, song.name);
    EXPECT_EQ(songClip.start, 0);
    // The song is as long as the cut, so sound and picture end together, and its last second fades
    // out.
    EXPECT_EQ(songClip.duration, summary.duration);
    EXPECT_EQ(songClip.trimIn, 0);
    EXPECT_EQ(songClip.fadeOut, 1);
    EXPECT_FALSE(timeline().tracks[3].isMain);

    // A white flash on every drop shot.
    const Track& flashes = timeline().tracks[4];
    ASSERT_EQ(int(flashes.clips.size()), summary.drops);
    for (const Clip& flash : flashes.clips) {
        EXPECT_EQ(flash.layer.name, "Flash");
        EXPECT_EQ(flash.layer.content, LayerContent::color(Fill::color(RGBA{1, 1, 1, 1})));
        // With a fade of 0.1 s in a clip of 0.12 s, the white stands in full for 0.02 s and then
        // clears.
        EXPECT_EQ(flash.duration, 0.12);
        EXPECT_EQ(flash.fadeOut, 0.1);
        // The start is compared exactly, so a flash has to carry the very time of its shot; one
        // that was worked out separately and lands close by would fail.
        EXPECT_TRUE(std::any_of(main.clips.begin(), main.clips.end(), [&](const Clip& c) {
            return c.start == flash.start && c.transition;
        }));
    }
    EXPECT_GE(drops, summary.drops - 1);  // the very first shot takes no transition

    // Markers: the others kept, the old beat gone, the cut's beats marked within it.
    std::vector<std::string> others;
    int beats = 0;
    for (const Marker& marker : timeline().markers) {
        if (marker.label != "beat") {
            others.push_back(marker.label);
            continue;
        }
        ++beats;
        EXPECT_GE(marker.time, 0);
        EXPECT_LE(marker.time, summary.duration);
    }
    EXPECT_EQ(others, (std::vector<std::string>{"intro", "outro"}));
    // At 120 beats a minute there are two beats a second, so a cut of 30 s has about 60. Two
    // either way allow for the ends and for the tempo being only near 120.
    EXPECT_NEAR(beats, summary.duration * 2, 2);

    testing::expectOneEntry(editor, before, "Edit to the music");
}

TEST_F(CutToMusicTest, CameraAndFlashesFollowThePace) {
    const Asset song = import(MusicEditMedia::get("drop-song.m4a"));
    const std::vector<Asset> footage = importFootage();
    const Project before = makeBusyProject();
    ProjectEditor& editor = open(before);

    struct Case {
        MusicEdit::Pace pace;
        double start;
        double length;
        // Whether a camera is asked for; cameraTrack below is whether one should appear. They
        // differ for groove from 12 s, where the camera is asked for but no drop gives it anything
        // to do.
        bool camera;
        bool keepSound;
        bool cameraTrack;
        bool flashTrack;
    };
    // From 8.25 s the drop lands within the cut; from 12 s there is none.
    for (const Case& c : {Case{MusicEdit::Pace::chill, 0, 12, true, true, true, false},
                          Case{MusicEdit::Pace::groove, 8.25, 6, true, false, true, false},
                          Case{MusicEdit::Pace::groove, 12, 6, true, false, false, false},
                          Case{MusicEdit::Pace::hype, 8.25, 6, true, false, true, true}}) {
        SCOPED_TRACE(std::string(MusicEdit::rawValue(c.pace)) + " from " + std::to_string(c.start));
        MusicEdit::CutChoices choices;
        choices.pace = c.pace;
        choices.start = c.start;
        choices.length = c.length;
        choices.camera = c.camera;
        choices.keepSound = c.keepSound;
        const MusicEdit::Summary summary = cut(song, footage, choices);
        EXPECT_LE(summary.duration, c.length + 1e-9);
        // Stands for "the drop is inside the cut": true for the starts at 0 and 8.25 s, false for
        // 12 s. The chill cut has a drop too and still gets no flashes, as those come with hype.
        EXPECT_EQ(summary.drops > 0, c.start < 10);
        const std::vector<TrackKind> made = kinds();
        // Skips the three tracks kept from the busy project: main, title overlay and main audio.
        // Without the offset the title's overlay track would be taken for the flashes.
        const auto has = [&](TrackKind kind) {
            return std::count(made.begin() + 3, made.end(), kind) > 0;
        };
        EXPECT_EQ(has(TrackKind::camera), c.cameraTrack);
        EXPECT_EQ(has(TrackKind::overlay), c.flashTrack);
        if (c.cameraTrack) {
            // The camera track is added last, after the flashes when there are any, so back()
            // finds it in both cases.
            const Clip& camera = timeline().tracks.back().clips.at(0);
            EXPECT_EQ(camera.layer.name, "Camera");
            // Fully transparent, so the clip paints nothing over the picture; what it contributes
            // are its keyframes.
            EXPECT_EQ(camera.layer.content, LayerContent::color(Fill::color(RGBA{0, 0, 0, 0})));
            EXPECT_EQ(camera.duration, summary.duration);
            EXPECT_TRUE(camera.hasKeyframes());
        }
        const Clip& songClip = timeline().tracks[3].clips.at(0);
        // The chosen start is where the song is entered, as a trim of its clip.
        EXPECT_EQ(songClip.trimIn, c.start);
        for (const Clip& clip : timeline().tracks[0].clips) {
            if (clip.layer.content.is<LayerContent::Video>()) {
                EXPECT_EQ(clip.volume, c.keepSound ? 1 : 0);
            }
        }
        for (const Marker& marker : timeline().markers) {
            if (marker.label == "beat") {
                EXPECT_LE(marker.time, summary.duration);
            }
        }
        // Takes the cut back, so that the next case starts from the same busy project and its
        // three kept tracks stay at the same indices.
        editor.undo();
        EXPECT_EQ(editor.getProject(), before);
    }
}

TEST_F(CutToMusicTest, TheVoiceOverStaysAndTheCutOpensOnAPicture) {
    const Asset song = import(MusicEditMedia::get("steady-song.m4a"));
    const std::vector<Asset> footage{import(MusicEditMedia::get("clip-3.mp4"))};
    // A voice-over spoken by espeak-ng and an older song, each on an audio track of its own.
    const std::filesystem::path spoken = scratch / "Voice over.wav";
    // The quotes keep the space in the file name from splitting the argument, and the timeout ends
    // a speech tool that hangs, which then fails the assertion below.
    const std::string command = "timeout 60 espeak-ng -w '" + spoken.string() +
                                "' 'Here is the beach where we spent the summer, and the sea was warm.'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const Asset voice = import(spoken);
    const Asset oldSong = import(MusicEditMedia::get("drop-song.m4a"));
    Project project = testing::makeMontageProject();
    project.timeline.tracks.mutableAt(0).clips.push_back(testing::makeVideoClip(0, 4));
    // Kept as a value of its own, so the track can be compared in full after the cut.
    const Track voiceTrack = makeTrack(
        TrackKind::audio,
        {testing::makeContentClip(LayerContent::audio(MediaContent{voice.id}), 0.5, voice.duration, "Voice over")});
    project.timeline.tracks.push_back(voiceTrack);
    // Neither this track nor the voice's is marked main, so that mark can't be what saves the
    // voice: the old song has to go and the voice has to stay.
    project.timeline.tracks.push_back(makeTrack(
        TrackKind::audio,
        {testing::makeContentClip(LayerContent::audio(MediaContent{oldSong.id}), 0, 8, "Old song")}));
    ProjectEditor& editor = open(project);

    MusicEdit::CutChoices choices;
    choices.pace = MusicEdit::Pace::groove;
    choices.length = 6;
    choices.camera = false;
    const MusicEdit::Summary summary = cut(song, footage, choices);
    // One video is enough footage for several shots.
    EXPECT_GT(summary.shots, 1);
    // The sheet replaces the main track, the music and the camera: the voice is none of them.
    ASSERT_EQ(kinds(), (std::vector<TrackKind>{TrackKind::video, TrackKind::audio, TrackKind::audio}));
    EXPECT_EQ(timeline().tracks[1], voiceTrack);
    // Both songs would leave an audio track here, so the asset tells the new one from the old.
    EXPECT_EQ(timeline().tracks[2].clips.at(0).layer.content.getAssetID(), song.id);
    // The first picture shows from the first instant: no black before the first beat.
    EXPECT_EQ(timeline().tracks[0].clips.at(0).start, 0);
    testing::expectOneEntry(editor, project, "Edit to the music");
}

// With a voice-over and the old song lowered under it, the new song keeps lowering under the
// voice; the cut opens on a picture from the first frame and the review finds no black.
TEST_F(CutToMusicTest, TheNewSongKeepsLoweringUnderTheVoiceAndOpensOnAPicture) {
    const Asset song = import(MusicEditMedia::get("steady-song.m4a"));
    const std::vector<Asset> footage{import(MusicEditMedia::get("clip-3.mp4")),
                                     import(MusicEditMedia::get("clip-4.mp4"))};
    const std::filesystem::path spoken = scratch / "Voice over.wav";
    const std::string command = "timeout 60 espeak-ng -w '" + spoken.string() +
                                "' 'We walked along the harbour at sunset and talked for hours.'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const Asset voice = import(spoken);
    const Asset oldSong = import(MusicEditMedia::get("drop-song.m4a"));
    Project project = testing::makeMontageProject();
    project.timeline.tracks.mutableAt(0).clips.push_back(testing::makeVideoClip(0, 4));
    project.timeline.tracks.push_back(makeTrack(
        TrackKind::audio,
        {testing::makeContentClip(LayerContent::audio(MediaContent{voice.id}), 0.5, voice.duration, "Voice over")}));
    Clip ducked = testing::makeContentClip(LayerContent::audio(MediaContent{oldSong.id}), 0, 8, "Old song");
    // The setting sits on the old song's clip, which the cut removes; it has to be carried over to
    // the clip that takes its place.
    ducked.duck = Duck{-9};
    project.timeline.tracks.push_back(makeTrack(TrackKind::audio, {ducked}));
    ProjectEditor& editor = open(project);

    MusicEdit::CutChoices choices;
    choices.pace = MusicEdit::Pace::groove;
    choices.start = 0.75;  // off the song's first beat: the plan's sums land near, not on, 0
    choices.length = 6;
    choices.camera = false;
    cut(song, footage, choices);
    ASSERT_EQ(kinds(), (std::vector<TrackKind>{TrackKind::video, TrackKind::audio, TrackKind::audio}));
    const Clip& newSong = timeline().tracks[2].clips.at(0);
    EXPECT_EQ(newSong.layer.content.getAssetID(), song.id);
    // The amount must match too, not merely the fact that the song is lowered.
    EXPECT_EQ(newSong.duck, Duck{-9}) << "the song no longer lowers under the voice";
    // Exact on purpose: even a tiny positive start would leave the first instant without a
    // picture. The loop after it rules out a start that falls slightly below 0.
    EXPECT_EQ(timeline().tracks[0].clips.at(0).start, 0.0);
    for (const Clip& shot : timeline().tracks[0].clips) EXPECT_GE(shot.start, 0.0);
    // Other findings are allowed; only black ones fail the test.
    for (const VideoCheck& finding : VideoChecks::reviewNow(editor.getProject(), false))
        EXPECT_NE(finding.kind, VideoCheck::Kind::black) << finding.title;

    // The first exported frame shows the footage.
    const std::filesystem::path out = scratch / "cut.mp4";
    ExportSettings settings;
    // A short side of 108, a tenth of the page's 1080, and half a second of film keep the export
    // small; only its first frame is examined.
    settings.exactShortSide = 108;
    settings.maxLength = 0.5;
    MontagePlayer::exportMovie(editor.getProject(), settings, out, {});
    const std::vector<testing::DecodedPicture> pictures = testing::decodePictures(out);
    ASSERT_FALSE(pictures.empty());
    double sum = 0;
    // Every fourth byte is alpha and is skipped. In an opaque black frame those bytes are 255 and
    // would lift the mean over all bytes to about 64, which would pass as a picture.
    for (std::size_t i = 0; i < pictures.front().bgra.size(); ++i)
        if (i % 4 != 3) sum += pictures.front().bgra[i];
    // Three of every four bytes were summed, hence 0.75: 400 bytes hold 300 colour values. A mean
    // of 8 out of 255 or less counts as black.
    EXPECT_GT(sum / (pictures.front().bgra.size() * 0.75), 8.0) << "the first frame is black";
}

TEST_F(CutToMusicTest, FailuresLeaveTheProjectAsItWas) {
    const Asset steady = import(MusicEditMedia::get("steady-song.m4a"));
    const std::vector<Asset> footage{import(MusicEditMedia::get("clip-3.mp4"))};
    const std::filesystem::path brokenFile = scratch / "broken.m4a";
    // The stream is a temporary that closes at the end of the statement, so the text is on disk
    // before the import reads the file.
    std::ofstream(brokenFile) << "not a song";
    // The import itself takes the file, so the error has to come from the cut.
    const Asset broken = import(brokenFile);
    const Project before = makeBusyProject();
    ProjectEditor& editor = open(before);

    MusicEdit::CutChoices choices;
    choices.length = 4;
    // Equal to the steady song in everything but the id, which the library doesn't know.
    Asset unknown = steady;
    unknown.id = Uuid::random();
    EXPECT_EQ(failureOf(unknown, footage, choices), "The song's file is missing.");
    // Only the failure is checked here, not its wording.
    EXPECT_NE(failureOf(broken, footage, choices), "no failure");
    EXPECT_EQ(failureOf(steady, {}, choices), "Nothing to cut: add footage and a song.");
    // Footage and song are both there, but a tenth of a second leaves no shot to place, and the
    // message is the same as for missing footage.
    choices.length = 0.1;
    EXPECT_EQ(failureOf(steady, footage, choices), "Nothing to cut: add footage and a song.");
    EXPECT_EQ(editor.getProject(), before);
    // Equality alone would also hold after an edit that was undone; the empty history shows that
    // nothing was entered.
    EXPECT_TRUE(editor.getHistory().applied.empty());
}

TEST_F(CutToMusicTest, ATimelineWithoutTracksGetsItsMainTrack) {
    const Asset steady = import(MusicEditMedia::get("steady-song.m4a"));
    // A single still is enough footage for a cut.
    const std::vector<Asset> footage{import(MusicEditMedia::get("still.png"))};
    Project project = testing::makeMontageProject();
    // Without any track there is no main one to refill, so the cut has to create it and mark it as
    // main.
    project.timeline.tracks.clear();
    open(project);

    MusicEdit::CutChoices choices;
    choices.pace = MusicEdit::Pace::chill;
    choices.length = NAN;  // counts as absent: the rest of the song
    choices.start = NAN;   // from the top
    const MusicEdit::Summary summary = cut(steady, footage, choices);
    // NaN compares false with every number, so one that leaked from the choices into the duration
    // would fail both bounds.
    EXPECT_GT(summary.duration, 7);
    EXPECT_LE(summary.duration, 8);
    // The slow push-in of chill makes the camera track.
    ASSERT_EQ(kinds(), (std::vector<TrackKind>{TrackKind::video, TrackKind::audio, TrackKind::camera}));
    EXPECT_TRUE(timeline().tracks[0].isMain);
    EXPECT_EQ(int(timeline().tracks[0].clips.size()), summary.shots);
    // Shows that the absent start became 0.
    EXPECT_EQ(timeline().tracks[1].clips.at(0).trimIn, 0);
}

}  // namespace
}  // namespace pelmora
