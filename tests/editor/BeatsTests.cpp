/*
 * Beat detection and cutting to the beat are checked from sound to timeline: sounds synthesised by
 * ffmpeg are imported, their beats become timeline markers labelled "beat", and cutToBeat then
 * trims the main track's clips to such markers. Detection finishes in background work, so the
 * tests that call detectBeats drain that work before they read markers, toasts or the tempo
 * callback. The mapping from beat times in a clip's sound to timeline times is tested alone,
 * without an open project. The cutting test writes its markers by hand, so its results don't
 * depend on detection.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>

#include "editor/MontageFixture.h"
#include "sound/AudioMix.h"
#include "state/MediaLibrary.h"

namespace pelmora {
namespace {

using testing::drainBackgroundWork;
using testing::EditorTest;
using testing::makeClip;
using testing::makeTrack;

class BeatsTest : public EditorTest {
protected:
    // A sound made by the ffmpeg tool and imported into the library: 5 ms clicks every
    // 0.5 s from 0.2 s on, or silence, or a movie without sound.
    Asset importSound(const std::string& name, const std::string& input, double seconds) {
        const std::filesystem::path file = scratch / name;
        // The input stands in double quotes because filter expressions contain single quotes
        // themselves. The file path gets single quotes, and the timeout ends an ffmpeg run that
        // hangs.
        const std::string command = "timeout 60 ffmpeg -nostdin -v error -y -f lavfi -i \"" +
                                    input + "\" -t " + std::to_string(seconds) + " '" +
                                    file.string() + "'";
        // EXPECT rather than ASSERT: a fatal assertion returns without a value, which a function
        // returning an Asset can't do. That is also why an empty import falls back to a blank
        // Asset below.
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        const std::vector<Asset> assets =
            app->getLibrary().importFiles({file}, AssetOrigin::imported());
        EXPECT_EQ(assets.size(), 1u);
        return assets.empty() ? Asset{} : assets.front();
    }
    Asset importClicks(double seconds) {
        return importSound(
            "clicks.wav",
            "aevalsrc=exprs='if(gte(t\\,0.2)*lt(mod(t-0.2\\,0.5)\\,0.005)\\,0.9\\,0)':s=11025",
            seconds);
    }
    // Duration is timeline time, so at speed 2 a clip of 3 s plays 6 s of its sound.
    static Clip makeSoundClip(const Asset& asset, double start, double duration, double speed = 1) {
        Clip clip = makeClip(start, duration);
        clip.layer.content = LayerContent::audio(MediaContent{asset.id, {{0, 0}, {1, 1}}});
        clip.speed = speed;
        return clip;
    }
    std::vector<std::string> labels() const {
        std::vector<std::string> out;
        for (const Marker& m : app->getEditor()->getProject().timeline.markers)
            out.push_back(m.label);
        return out;
    }
    // Without a toast this is the empty string, so a missing toast fails a comparison instead of
    // dereferencing nothing.
    std::string toastText() const { return app->getToast() ? app->getToast()->message : ""; }
};

TEST_F(BeatsTest, MarksTheBeatsOfASoundClip) {
    const Asset clicks = importClicks(6);
    // The 6 s sound holds 12 clicks, at 0.2, 0.7 and so on up to 5.7 s.
    Project project = makeProject();
    // Played at double speed from 10 s: the clicks at 0.2 + 0.5 m s land at 10.1 + 0.25 m.
    const Clip song = makeSoundClip(clicks, 10, 3, 2);
    const Clip other = makeSoundClip(clicks, 0, 4);
    project.timeline.tracks.push_back(makeTrack(TrackKind::audio, {song, other}));
    // The "beat" marker at 2 s stands for an earlier detection. It has to disappear, or 13 beats
    // would be counted below.
    project.timeline.markers = {{Uuid::random(), 1, "intro"}, {Uuid::random(), 2, "beat"}};
    ProjectEditor& editor = open(project);

    std::optional<double> tempo;
    editor.detectBeats(song.id, [&](std::optional<double> bpm) { tempo = bpm; });
    // The callback writes to a local variable by reference, so the work must have run before the
    // value is read and before the test ends.
    drainBackgroundWork();
    // Clicks every 0.5 s played at double speed.
    ASSERT_TRUE(tempo);
    // One click every 0.5 s is 120 beats per minute in the source, and double speed makes that
    // 240.
    EXPECT_NEAR(*tempo, 240, 2);
    EXPECT_EQ(editor.getHistory().applied, std::vector<std::string>{"Beats"});
    const std::vector<double> beats = editor.getBeatTimes();
    ASSERT_EQ(beats.size(), 12u);
    // The last click, at 5.7 s in the sound, lands at 10 + 5.7 / 2 = 12.85 s, just inside the
    // clip's end at 13 s.
    for (std::size_t m = 0; m < beats.size(); ++m) EXPECT_NEAR(beats[m], 10.1 + 0.25 * m, 0.02);
    EXPECT_EQ(labels().front(), "intro");
    // The tempo shown is the one heard at the clip's speed.
    std::smatch match;
    // The match results point into this string, so it needs a name and must live as long as they
    // are read.
    const std::string text = toastText();
    ASSERT_TRUE(std::regex_match(text, match, std::regex("(\\d+) BPM · 12 beats marked"))) << text;
    EXPECT_NEAR(std::stoi(match[1]), 240, 1);
    EXPECT_EQ(app->getToast()->style, Toast::Style::success);

    // A second song's beats replace the first's; other markers stay.
    editor.detectBeats(other.id);
    drainBackgroundWork();
    // This clip plays 4 s at normal speed: clicks at 0.2 to 3.7 s give 8 beats, and none of the 12
    // earlier ones remain.
    EXPECT_EQ(editor.getBeatTimes().size(), 8u);
    EXPECT_NEAR(editor.getBeatTimes().front(), 0.2, 0.02);
    EXPECT_EQ(labels().front(), "intro");

    editor.clearBeats();
    EXPECT_EQ(labels(), std::vector<std::string>{"intro"});
    EXPECT_EQ(editor.getUndoName(), "Clear beats");
}

TEST_F(BeatsTest, HintsAndFailures) {
    const Asset silence = importSound("silence.wav", "anullsrc=r=11025:cl=mono", 2);
    const Asset mute = importSound("mute.mp4", "testsrc=size=32x32:rate=10", 1);
    Project project = makeProject();
    const Clip quiet = makeSoundClip(silence, 0, 2);
    Clip picture = makeSoundClip(mute, 0, 1);
    // The clip is built as sound and then given video content, so detection is asked to read a
    // movie that has no audio stream.
    picture.layer.content = LayerContent::video(MediaContent{mute.id, {{0, 0}, {1, 1}}});
    const Clip lost = makeSoundClip(Asset{}, 0, 1);
    project.timeline.tracks.push_back(makeTrack(TrackKind::audio, {quiet, picture, lost}));
    ProjectEditor& editor = open(project);

    editor.detectBeats(quiet.id);
    drainBackgroundWork();
    EXPECT_EQ(toastText(), "No beat found in this sound");
    EXPECT_EQ(app->getToast()->style, Toast::Style::info);

    editor.detectBeats(picture.id);
    drainBackgroundWork();
    EXPECT_EQ(toastText(), "This sound can't be read");
    EXPECT_EQ(app->getToast()->style, Toast::Style::error);

    // No clip, or an asset without a file: nothing at all.
    app->setToast(std::nullopt);
    bool finished = false;
    editor.detectBeats(Uuid::random());
    // The flag turns true only when the callback runs with an empty tempo, so a callback that
    // never comes is caught as well.
    editor.detectBeats(lost.id, [&](std::optional<double> bpm) { finished = !bpm; });
    drainBackgroundWork();
    EXPECT_TRUE(finished);
    EXPECT_FALSE(app->getToast());

    editor.cutToBeat(1);
    EXPECT_EQ(toastText(), "Detect the beats of a song first (select it, Audio tab)");
    // None of the failed detections, nor the refused cut, may leave an undo entry.
    EXPECT_TRUE(editor.getHistory().applied.empty());
}

TEST_F(BeatsTest, MapsBeatsOntoTheTimeline) {
    Clip clip = makeClip(10, 4);
    clip.speed = 2;
    // Three seconds into the sound is 1.5 s of timeline at double speed, counted from the clip's
    // start at 10 s.
    EXPECT_EQ(ProjectEditor::mapBeatsToTimeline(clip, {3}), std::vector<double>{11.5});
    EXPECT_EQ(ProjectEditor::getShownTempo(clip, 60), 120);

    // Beats up to 0.01 s after the end count; later ones are dropped.
    clip = makeClip(0, 4);
    EXPECT_EQ(ProjectEditor::mapBeatsToTimeline(clip, {0, 3.98, 4, 4.009, 4.02, 5}),
              (std::vector<double>{0, 3.98, 4, 4.009}));
    // A speed of 0 plays at the slowest usable speed.
    clip.speed = 0;
    // The expected 2 s means a speed of 0.1 is used: 0.2 / 0.1 = 2. Dividing by the raw speed of 0
    // would give no usable time.
    EXPECT_EQ(ProjectEditor::mapBeatsToTimeline(clip, {0.2}), std::vector<double>{2});

    // A ramp plays each beat where the ramp reaches it; the tempo is the one at its mean rate.
    clip = makeClip(5, 8);
    // Beat times count from the first sound the clip plays, not from the start of the file, so
    // this trim must not shift the results.
    clip.trimIn = 1;
    clip.speed = 3;  // overridden by the ramp
    clip.speedRamp = SpeedRamp::makePreset("slow_down", 0.5);
    const double mean = clip.speedRamp->integrateSpeed(1);
    // The clip plays 8 * mean seconds of sound in its 8 s, so the fourth beat falls exactly on the
    // end and the fifth, a second later, is dropped.
    const std::vector<double> beats = {0.5, 2, 6, 8 * mean, 8 * mean + 1};
    const std::vector<double> times = ProjectEditor::mapBeatsToTimeline(clip, beats);
    ASSERT_EQ(times.size(), 4u);
    for (std::size_t i = 0; i < times.size(); ++i) {
        // The mapping is checked by running it backwards: the sound played up to each returned
        // time must equal the beat that was put in.
        const double played = 8 * clip.speedRamp->integrateSpeed((times[i] - 5) / 8);
        EXPECT_NEAR(played, beats[i], 1e-6) << i;
    }
    EXPECT_NEAR(times.back(), 13, 1e-6);
    EXPECT_DOUBLE_EQ(ProjectEditor::getShownTempo(clip, 100), 100 * mean);
}

TEST_F(BeatsTest, CutsTheMainTrackToTheBeat) {
    Asset short_ = testing::makeAsset(AssetKind::video, "short", 64, 48, 0.7);
    app->getLibrary().setAssets({short_});
    // Asks for 3 s from a source of only 0.7 s, so the source's length limits which beats its cut
    // can reach.
    const auto limited = [&] {
        Clip clip = makeClip(0, 3);
        clip.layer.content = LayerContent::video(MediaContent{short_.id, {{0, 0}, {1, 1}}});
        return clip;
    };
    const std::vector<double> halves = {0.5, 1, 1.5, 2, 2.5, 3, 3.5, 4};
    // k is the number of beats each clip should last, and durations holds one expected length per
    // clip, in order.
    struct Row {
        const char* name;
        std::vector<double> beats;
        int k;
        std::vector<Clip> clips;
        std::vector<double> durations;
    };
    // Beats less than about 0.1 s from a clip's start are passed over, as the rows at 0.05 s show.
    // With beats at 0.5 and 1.25 s, the clips left after the last beat repeat the last length,
    // 0.75 s. A 0.7 s source with k = 2 can't reach the second beat at 1 s and ends on 0.6 s; when
    // no beat is usable it keeps its full 0.7 s.
    const std::vector<Row> rows = {
        {"one beat each",
         halves,
         1,
         {makeClip(0, 5), makeClip(5, 5), makeClip(10, 5)},
         {0.5, 0.5, 0.5}},
        {"two beats each", halves, 2, {makeClip(0, 5), makeClip(5, 5), makeClip(10, 5)}, {1, 1, 1}},
        {"below k = 1", halves, 0, {makeClip(0, 5)}, {0.5}},
        {"a beat at 0.05 s", {0.05, 0.5, 1, 1.5}, 1, {makeClip(0, 5), makeClip(5, 5)}, {0.5, 0.5}},
        {"a beat 0.05 s after the end",
         {0.5, 0.55, 1, 1.5},
         1,
         {makeClip(0, 5), makeClip(5, 5), makeClip(10, 5)},
         {0.5, 0.5, 0.5}},
        {"more clips than beats",
         {0.5, 1.25},
         1,
         {makeClip(0, 5), makeClip(5, 5), makeClip(10, 5), makeClip(15, 5)},
         {0.5, 0.75, 0.75, 0.75}},
        {"a short source takes a reachable beat", {0.6, 1, 2, 3}, 2, {limited()}, {0.6}},
        {"a short source without one", {0.04, 1, 2}, 1, {limited()}, {0.7}},
    };
    for (const Row& row : rows) {
        Project project = makeProject();
        project.timeline.tracks.mutableAt(0).clips = row.clips;
        project.timeline.tracks.push_back(makeTrack(TrackKind::audio, {makeClip(0, 1)}));
        for (const double t : row.beats)
            project.timeline.markers.push_back({Uuid::random(), t, "beat"});
        // A marker with another label must not count as a beat; if it did, the first cut would
        // come at 0.3 s.
        project.timeline.markers.push_back({Uuid::random(), 0.3, "chorus"});
        ProjectEditor& editor = open(project);
        editor.cutToBeat(row.k);
        const Track& main = editor.getProject().timeline.tracks[0];
        ASSERT_EQ(main.clips.size(), row.durations.size()) << row.name;
        // Running sum of the expected lengths: each clip must begin where the one before it ends,
        // leaving no gap.
        double start = 0;
        for (std::size_t i = 0; i < row.durations.size(); ++i) {
            EXPECT_NEAR(main.clips[i].duration, row.durations[i], 1e-9) << row.name << " " << i;
            EXPECT_NEAR(main.clips[i].start, start, 1e-9) << row.name << " " << i;
            // Clips are shortened at their end, so the first picture shown stays the same.
            EXPECT_EQ(main.clips[i].trimIn, row.clips[i].trimIn);
            start += row.durations[i];
        }
        // The sound over the first clip stays, ending with the pictures when they now end
        // before it does.
        Track sound = project.timeline.tracks[1];
        const double picturesEnd = main.computeEndTime();
        // With one clip cut to 0.5 s, for example, the 1 s sound is shortened to 0.5 s; in rows
        // whose pictures last 1 s or more it stays whole.
        if (picturesEnd < 1) sound.clips.mutableAt(0).duration = picturesEnd;
        EXPECT_EQ(editor.getProject().timeline.tracks[1], sound) << row.name;
        testing::expectOneEntry(editor, project, "Cut to the beat");
        EXPECT_EQ(toastText(), "Cuts now land on the beat");
    }

    // Without a clip on the main track nothing is cut and nothing is claimed.
    Project empty = makeProject();
    // Beats are present here, so the hint to detect them first has no reason to appear either.
    empty.timeline.markers = {{Uuid::random(), 0.5, "beat"}, {Uuid::random(), 1, "beat"}};
    ProjectEditor& editor = open(empty);
    app->setToast(std::nullopt);
    editor.cutToBeat(1);
    EXPECT_TRUE(editor.getHistory().applied.empty());
    EXPECT_FALSE(app->getToast());
}

}  // namespace
}  // namespace pelmora
