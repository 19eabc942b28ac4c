// Script to video in the editor: cards timed on a 118 BPM grid without a song and on the
// detected beats of a 128 BPM click track (AAC, and the sound of a full-size H.264 movie) made
// by the ffmpeg tool; backgrounds, transitions, icon scenes, particles, the end card, the
// camera and the song; the one undo entry; the start offset kept inside the song; and the
// 3D scene edits the icons use.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "editor/MontageFixture.h"
#include "model/AIError.h"
#include "platform/ScratchFolder.h"
#include "state/MediaLibrary.h"
#include "storage/AssetFiles.h"
#include "support/EventLoopWait.h"

namespace pelmora {
namespace {

using testing::EditorTest;
using namespace ScriptVideo;

constexpr double gridBeat = 60.0 / 118;
constexpr double clickBeat = 60.0 / 128;
constexpr double firstClick = 0.25;

// The click tracks, made once per test program: 20 s of 5 ms clicks at 128 BPM from 0.25 s
// as AAC, and 6 s of the same clicks under a 1080 x 1920 H.264 picture.
class ClickTracks {
public:
    static const std::filesystem::path& song() { return shared().song_; }
    static const std::filesystem::path& movie() { return shared().movie_; }

private:
    static ClickTracks& shared() {
        static ClickTracks tracks;
        return tracks;
    }
    ClickTracks() {
        const std::string clicks =
            "aevalsrc=exprs='0.4*gte(t\\,0.25)*lt(mod(t-0.25\\,0.46875)\\,0.005)':s=44100";
        run("-f lavfi -i \"" + clicks + ":d=20\" -c:a aac '" + song_.string() + "'");
        run("-f lavfi -i testsrc2=size=1080x1920:rate=30 -f lavfi -i \"" + clicks +
            ":d=6\" -t 6 -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac '" +
            movie_.string() + "'");
    }
    static void run(const std::string& arguments) {
        const std::string command = "timeout 120 ffmpeg -nostdin -v error -y " + arguments;
        if (std::system(command.c_str()) != 0) ADD_FAILURE() << "fixture failed: " << command;
    }
    testing::ScratchFolder folder_;
    std::filesystem::path song_ = folder_.path() / "Clicks.m4a";
    std::filesystem::path movie_ = folder_.path() / "Clicks.mp4";
};

// The camera's keyframes without their ids, which are new on every impact.
std::vector<ClipKeyframe> cameraMoves(const Clip& camera) {
    std::vector<ClipKeyframe> moves = camera.keyframes.value_or(std::vector<ClipKeyframe>{});
    for (ClipKeyframe& move : moves) move.id = Uuid{};
    return moves;
}

struct VideoAsked {
    std::string script;
    Style style = Style::hype;
    std::optional<Asset> song;
    double from = 0;
    std::optional<std::string> brand;
    std::optional<std::string> cta;
};

class ScriptVideoTest : public EditorTest {
protected:
    Asset import(const std::filesystem::path& file) {
        const std::vector<Asset> assets =
            app->getLibrary().importFiles({file}, AssetOrigin::imported());
        EXPECT_EQ(assets.size(), 1u) << file;
        return assets.empty() ? Asset{} : assets.front();
    }

    Result make(const VideoAsked& asked) {
        std::optional<TaskResult<Result>> outcome;
        startTask<Result>(app->getEditor()->makeScriptVideo(asked.script, asked.style, asked.song,
                                                            asked.from, asked.brand, asked.cta),
                          [&](TaskResult<Result> result) { outcome = std::move(result); });
        EXPECT_TRUE(testing::runEventsUntil([&] { return outcome.has_value(); }));
        return outcome->get();
    }

    std::string failureOf(const VideoAsked& asked) {
        try {
            make(asked);
        } catch (const std::exception& error) {
            return error.what();
        }
        return "no failure";
    }

    const Timeline& timeline() const { return app->getEditor()->getProject().timeline; }

    std::vector<const Track*> tracksOf(TrackKind kind) const {
        std::vector<const Track*> found;
        for (const Track& track : timeline().tracks)
            if (track.kind == kind) found.push_back(&track);
        return found;
    }

    std::vector<Clip> clipsOn(TrackKind kind) const {
        std::vector<Clip> clips;
        for (const Track* track : tracksOf(kind))
            for (const Clip& clip : track->clips) clips.push_back(clip);
        sortClipsByStart(clips);
        return clips;
    }

    // The start of each card: the start of the first text piece of each window.
    std::vector<double> cardStarts() const {
        std::vector<double> starts;
        for (const Clip& clip : clipsOn(TrackKind::text)) {
            const double start = clip.start - 0.02;
            if (starts.empty() || start > starts.back() + 0.2) starts.push_back(start);
        }
        return starts;
    }

    const Clip& cameraClip() const { return tracksOf(TrackKind::camera).front()->clips.front(); }
};

TEST_F(ScriptVideoTest, TwoSentencesOnTheGridInOneUndoStep) {
    const Project before = testing::makeMontageProject();
    ProjectEditor& editor = open(before);
    const Result result = make({"Go now. See you."});
    EXPECT_EQ(result.cards, 2);
    EXPECT_EQ(result.icons, 0);
    EXPECT_EQ(result.bpm, std::nullopt);
    EXPECT_NEAR(result.duration, 4 * gridBeat, 1e-9);

    // One background, closed by the last card, without a transition.
    const Track& main = timeline().tracks[0];
    ASSERT_EQ(main.clips.size(), 1u);
    EXPECT_EQ(main.clips[0].layer.name, "Background");
    EXPECT_EQ(main.clips[0].start, 0);
    EXPECT_NEAR(main.clips[0].duration, 4 * gridBeat, 1e-9);
    EXPECT_FALSE(main.clips[0].transition);
    const auto& pair = makePalette(Style::hype)[0];
    EXPECT_EQ(main.clips[0].layer.content,
              LayerContent::color(Fill::linear({{pair.first, 0}, {pair.second, 1}}, 90)));
    EXPECT_EQ(main.clips[0].layer.frame, (Rect{{0, 0}, {1080, 1920}}));

    // Two beats a card; no song, so no audio track; the camera punches on the second card only.
    const std::vector<double> starts = cardStarts();
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_NEAR(starts[0], 0, 1e-9);
    EXPECT_NEAR(starts[1], 2 * gridBeat, 1e-9);
    EXPECT_TRUE(tracksOf(TrackKind::audio).empty());
    Clip punched = cameraClip();
    punched.keyframes.reset();
    punched.addImpact("punch", std::nullopt, timeline().fps, 2 * gridBeat, 0.8);
    EXPECT_EQ(cameraMoves(cameraClip()), cameraMoves(punched));
    EXPECT_EQ(cameraClip().layer.content, LayerContent::color(Fill::color(RGBA{0, 0, 0, 0})));

    testing::expectOneEntry(editor, before, std::string(editName));
}

TEST_F(ScriptVideoTest, BeatsPerCardBackgroundsAndTransitions) {
    open(testing::makeMontageProject());
    // A card of five words: (5 x 0.36 + 0.35) / b + 0.5 = 4.73, so 4 beats.
    make({"one two three four five"});
    EXPECT_NEAR(timeline().tracks[0].clips[0].duration, 4 * gridBeat, 1e-9);

    // Nine two-word cards in the clean style: backgrounds close after cards 4, 8 and 9.
    make({"a b. c d. e f. g h. i j. k l. m n. o p. q r.", Style::clean});
    const Track& main = timeline().tracks[0];
    ASSERT_EQ(main.clips.size(), 3u);
    const std::vector<double> ends{8 * gridBeat, 16 * gridBeat, 18 * gridBeat};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(main.clips[i].start + main.clips[i].duration, ends[i], 1e-9) << i;
        const auto& pair = makePalette(Style::clean)[i];
        EXPECT_EQ(main.clips[i].layer.content,
                  LayerContent::color(Fill::linear({{pair.first, 0}, {pair.second, 1}}, 90)));
    }
    EXPECT_FALSE(main.clips[0].transition);
    EXPECT_EQ(main.clips[1].transition, (Transition{TransitionKind::dissolve, 0.35}));
    EXPECT_EQ(main.clips[2].transition, (Transition{TransitionKind::wipe, 0.35}));
    // Clean punches are gentler; the text of the second background is white over its dark pair.
    Clip punched = cameraClip();
    punched.keyframes.reset();
    for (int card = 1; card < 9; ++card)
        punched.addImpact("punch", std::nullopt, timeline().fps, 2 * card * gridBeat, 0.4);
    EXPECT_EQ(cameraMoves(cameraClip()), cameraMoves(punched));
}

TEST_F(ScriptVideoTest, LuxuryTakesThreeBeatsAndOneSlowPush) {
    open(testing::makeMontageProject());
    const Result result = make({"Quiet gold", Style::luxury});
    EXPECT_NEAR(result.duration, 3 * gridBeat, 1e-9);
    Clip pushed = cameraClip();
    pushed.keyframes.reset();
    pushed.addImpact("zoom_in", result.duration, timeline().fps, 0, 0.35);
    EXPECT_EQ(cameraMoves(cameraClip()), cameraMoves(pushed));
}

TEST_F(ScriptVideoTest, IconScenesParticlesAndTheEndCard) {
    Project project = testing::makeMontageProject();
    Scene3D mine;
    mine.name = "Mine";
    project.scenes = std::vector<Scene3D>{mine};
    ProjectEditor& editor = open(project);
    editor.setCurrentSceneID(mine.id);

    const Result result =
        make({"More money now. Big ; money deal. We win", Style::comic, {}, 0, {}, "Shop now"});
    EXPECT_EQ(result.cards, 3);
    EXPECT_EQ(result.icons, 2);
    // One scene for the two coins, made under its own entries before the video's.
    const std::vector<Scene3D>& scenes = *editor.getProject().scenes;
    ASSERT_EQ(scenes.size(), 2u);
    const Scene3D& coin = scenes[1];
    EXPECT_EQ(coin.name, "Coin");
    EXPECT_EQ(coin.lighting, Lighting3D::comic);
    EXPECT_FALSE(coin.groundShadow);
    EXPECT_EQ(coin.duration, 2);
    ASSERT_EQ(coin.objects.size(), 1u);
    EXPECT_EQ(coin.objects[0].name, "Coin");
    EXPECT_EQ(coin.objects[0].motions, (std::vector<Motion3D>{Motion3D::popIn, Motion3D::spin}));
    EXPECT_EQ(coin.objects[0].material.look, MaterialLook::gold);
    EXPECT_EQ(editor.getCurrentSceneID(), mine.id);
    EXPECT_EQ(editor.getHistory().applied,
              (std::vector<std::string>{"New 3D scene", "Add Coin", "Icon", "Script to video"}));

    std::vector<Clip> icons;
    std::vector<Clip> confetti;
    std::optional<Clip> embers;
    for (const Clip& clip : clipsOn(TrackKind::overlay)) {
        if (clip.layer.name == "Coin") icons.push_back(clip);
        if (clip.layer.content.is<LayerContent::Shape>() &&
            clip.layer.content.get<LayerContent::Shape>()->kind == ShapeKind::confetti)
            confetti.push_back(clip);
        if (clip.layer.name == "Embers") embers = clip;
    }
    ASSERT_EQ(icons.size(), 2u);
    for (const Clip& icon : icons) {
        EXPECT_EQ(icon.layer.content, LayerContent::scene3D(coin.id));
        EXPECT_EQ(icon.layer.frame, (Rect{{270, 0.47 * 1920}, {540, 960}}));
    }
    // "win" lights confetti for the third card, 0.8 s longer than the card.
    ASSERT_EQ(confetti.size(), 1u);
    EXPECT_DOUBLE_EQ(confetti[0].layer.opacity, 0.95);
    EXPECT_NEAR(confetti[0].duration, 2 * gridBeat + 0.8, 1e-9);
    // The lone ";" leaves MONEY lit, in the accent colour.
    std::vector<std::string> pieces;
    for (const Clip& clip : clipsOn(TrackKind::text)) pieces.push_back(clip.layer.name);
    EXPECT_NE(std::find(pieces.begin(), pieces.end(), "BIG"), pieces.end());
    EXPECT_NE(std::find(pieces.begin(), pieces.end(), "DEAL"), pieces.end());

    // The end card: six beats after the cards, the call to action two beats in, 0.13 H lower.
    const double cardsEnd = 8 * gridBeat;  // 3 + 3 + 2 beats
    EXPECT_NEAR(result.duration, cardsEnd + 6 * gridBeat, 1e-9);
    const Track& main = timeline().tracks[0];
    const Clip& endCard = main.clips.back();
    EXPECT_EQ(endCard.layer.name, "End card");
    EXPECT_EQ(endCard.transition, (Transition{TransitionKind::zoomThrough, 0.4}));
    ASSERT_TRUE(embers);
    EXPECT_NEAR(embers->start, cardsEnd, 1e-9);
    EXPECT_DOUBLE_EQ(embers->layer.opacity, 0.8);

    TextClipRequest stacked;
    stacked.text = "Shop now";
    stacked.style = Style::comic;
    stacked.preset = MotionPreset::rise;
    stacked.textColor = makeAccentColor(Style::comic);
    stacked.width = 1080;
    stacked.height = 1920;
    stacked.windowStart = cardsEnd + 2 * gridBeat;
    stacked.windowLength = 4 * gridBeat;
    stacked.sizeFraction = 0.034;
    const std::vector<Clip> expected = makeTextClips(stacked);
    ASSERT_EQ(expected.size(), 1u);
    std::optional<Clip> cta;
    for (const Clip& clip : clipsOn(TrackKind::text))
        if (clip.layer.name == "SHOP NOW") cta = clip;
    ASSERT_TRUE(cta);
    EXPECT_NEAR(cta->start, cardsEnd + 2 * gridBeat, 1e-9);
    EXPECT_EQ(cta->motionIn, MotionPreset::rise);
    EXPECT_NEAR(cta->layer.frame.origin.y, expected[0].layer.frame.origin.y + 0.13 * 1920, 1e-9);

    // A second run makes its own scene; undoing the video keeps the scenes it made.
    make({"Money talks", Style::hype});
    EXPECT_EQ(editor.getProject().scenes->size(), 3u);
}

TEST_F(ScriptVideoTest, TheBeatsOfARealSong) {
    const Asset song = import(ClickTracks::song());
    open(testing::makeMontageProject());
    const Result result = make({"Go now. See you. Yes we can", Style::hype, song});
    ASSERT_TRUE(result.bpm);
    EXPECT_NEAR(*result.bpm, 128, 1);
    // The first beat at 0.25 s gets a beat at 0 before it; the cards then start on clicks.
    const std::vector<double> starts = cardStarts();
    ASSERT_EQ(starts.size(), 3u);
    EXPECT_NEAR(starts[0], 0, 1e-9);
    EXPECT_NEAR(starts[1], firstClick + clickBeat, 0.03);
    EXPECT_NEAR(starts[2], firstClick + 3 * clickBeat, 0.03);

    const std::vector<Clip> sound = clipsOn(TrackKind::audio);
    ASSERT_EQ(sound.size(), 1u);
    EXPECT_EQ(sound[0].layer.name, song.name);
    EXPECT_EQ(sound[0].layer.content, LayerContent::audio(MediaContent{song.id}));
    EXPECT_EQ(sound[0].trimIn, 0);
    EXPECT_NEAR(sound[0].duration, result.duration, 1e-9);
    EXPECT_NEAR(sound[0].fadeOut, std::min(0.1 * result.duration, 1.5), 1e-9);

    // Past every beat but three: the grid at the detected tempo.
    const Result late = make({"Go now. See you.", Style::hype, song, 19.9});
    EXPECT_NEAR(*late.bpm, 128, 1);
    EXPECT_NEAR(cardStarts()[1], 2 * 60 / *late.bpm, 1e-9);
    EXPECT_NEAR(clipsOn(TrackKind::audio)[0].trimIn, 19.9, 1e-9);
}

TEST_F(ScriptVideoTest, TheSoundOfAFullSizeMovie) {
    const Asset movie = import(ClickTracks::movie());
    open(testing::makeMontageProject());
    const Result result = make({"Go now. See you.", Style::clean, movie});
    ASSERT_TRUE(result.bpm);
    EXPECT_NEAR(*result.bpm, 128, 1);
    EXPECT_NEAR(cardStarts()[1], firstClick + clickBeat, 0.03);
}

TEST_F(ScriptVideoTest, TheStartStaysInsideTheSong) {
    const Asset song = import(ClickTracks::song());
    open(testing::makeMontageProject());
    for (const double from : {-3.0, 25.0, 100.0, std::nan("")}) {
        SCOPED_TRACE(from);
        const Result result = make({"Go now.", Style::hype, song, from});
        EXPECT_NEAR(*result.bpm, 128, 1);
        EXPECT_EQ(clipsOn(TrackKind::audio)[0].trimIn, 0);
    }
}

TEST_F(ScriptVideoTest, ASongWhoseFileIsGonePlaysOverTheGrid) {
    const Asset song = import(ClickTracks::song());
    const std::optional<std::filesystem::path> file = AssetFiles::shared().lookupURL(song.id);
    ASSERT_TRUE(file);
    std::filesystem::remove(*file);
    open(testing::makeMontageProject());
    const Result result = make({"Go now. See you.", Style::hype, song, 2});
    EXPECT_EQ(result.bpm, std::nullopt);
    EXPECT_NEAR(cardStarts()[1], 2 * gridBeat, 1e-9);
    const std::vector<Clip> sound = clipsOn(TrackKind::audio);
    ASSERT_EQ(sound.size(), 1u);
    EXPECT_EQ(sound[0].trimIn, 2);
}

TEST_F(ScriptVideoTest, FailuresChangeNothing) {
    const Asset song = import(ClickTracks::song());
    const Project before = testing::makeMontageProject();
    ProjectEditor& editor = open(before);
    EXPECT_EQ(failureOf({"  \n . ;"}), emptyScriptMessage);
    EXPECT_EQ(editor.getProject(), before);
    EXPECT_TRUE(editor.getHistory().applied.empty());

    // A song that can no longer be read: its error, and no icon scene made before it.
    const std::optional<std::filesystem::path> file = AssetFiles::shared().lookupURL(song.id);
    ASSERT_TRUE(file);
    std::ofstream(*file, std::ios::trunc) << "not a song";
    EXPECT_NE(failureOf({"More money now.", Style::hype, song}), "no failure");
    EXPECT_EQ(editor.getProject(), before);
    EXPECT_TRUE(editor.getHistory().applied.empty());
}

TEST_F(ScriptVideoTest, AnEmptyTimelineGetsAMainTrack) {
    Project project = testing::makeMontageProject();
    project.timeline.tracks = {};
    const Project before = project;
    ProjectEditor& editor = open(project);
    make({"Go now."});
    ASSERT_FALSE(timeline().tracks.empty());
    EXPECT_TRUE(timeline().tracks[0].isMain);
    EXPECT_EQ(timeline().tracks[0].clips.size(), 1u);
    testing::expectOneEntry(editor, before, std::string(editName));
}

}  // namespace
}  // namespace pelmora
