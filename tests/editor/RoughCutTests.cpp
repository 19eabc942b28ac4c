// The rough cut on a real editor: a clip replaced by the pieces of its source worth keeping,
// from ranges or from a plan, and a spoken movie transcribed, planned, cut and exported.

#include <cmath>
#include <limits>

#include "autoedit/RushPlan.h"
#include "autoedit/TalkPlan.h"
#include "cloud/ClaudeClient.h"
#include "cloud/MessagesTestServer.h"
#include "editor/MontageFixture.h"
#include "platform/ScratchFolder.h"
#include "platform/core/Task.h"
#include "platform/net/Endpoints.h"
#include "sound/TranscriptStore.h"
#include "support/WhisperTestModel.h"
#include "support/EventLoopWait.h"
#include "support/MediaReadback.h"
#include "support/SpeechFixtures.h"
#include "video/MontagePlayer.h"

namespace pelmora::testing {
namespace {

class RoughCutTest : public EditorTest {
protected:
    std::string toastText() const { return app->getToast() ? app->getToast()->message : ""; }
    std::optional<Toast::Style> toastStyle() const {
        return app->getToast() ? std::optional(app->getToast()->style) : std::nullopt;
    }
    // A main track of a 10 s clip, the 60 s clip at 10 (with an incoming fade) and a clip
    // after it; an overlay track with the same 60 s clip and one at 70.
    static Project makeCutProject(double speed = 1) {
        Project project = makeMontageProject();
        Clip talk = makeVideoClip(10, 60, "Talk");
        talk.speed = speed;
        talk.transition = Transition{TransitionKind::fade, 0.5};
        project.timeline.tracks.mutableAt(0).clips = {makeVideoClip(0, 10, "Intro"), talk,
                                                      makeVideoClip(70, 5, "Outro")};
        Clip over = makeVideoClip(0, 60, "Over");
        project.timeline.tracks.push_back(
            makeTrack(TrackKind::overlay, {over, makeVideoClip(70, 5, "Later")}));
        return project;
    }
    const Track& track(std::size_t index) { return editor().getProject().timeline.tracks[index]; }
    ProjectEditor& editor() { return *app->getEditor(); }
};

TEST_F(RoughCutTest, PiecesReplaceTheClipOnTheMainTrack) {
    const Project project = makeCutProject();
    ProjectEditor& e = open(project);
    const Clip talk = project.timeline.tracks[0].clips[1];
    e.applyRoughCut(talk.id, {{2, 12}, {20, 30}});

    const Track& main = track(0);
    ASSERT_EQ(main.clips.size(), 4u);
    EXPECT_EQ(startsOf(main), (std::vector<double>{0, 10, 20, 30}));
    for (std::size_t i : {1u, 2u}) {
        const Clip& piece = main.clips[i];
        EXPECT_NE(piece.id, talk.id);
        EXPECT_NE(piece.layer.id, talk.layer.id);
        EXPECT_EQ(piece.duration, 10);
        EXPECT_EQ(piece.transition, std::nullopt);
        // Everything else is the clip's own.
        Clip same = piece;
        same.id = talk.id;
        same.layer.id = talk.layer.id;
        same.start = talk.start;
        same.duration = talk.duration;
        same.trimIn = talk.trimIn;
        same.transition = talk.transition;
        EXPECT_EQ(same, talk);
    }
    EXPECT_EQ(main.clips[1].trimIn, 2);
    EXPECT_EQ(main.clips[2].trimIn, 20);
    EXPECT_NE(main.clips[1].id, main.clips[2].id);
    EXPECT_EQ(e.getSelectedClips(), (std::set<Uuid>{main.clips[1].id, main.clips[2].id}));
    EXPECT_EQ(toastText(), "Rough cut: 2 shots, 0:40 removed");
    EXPECT_EQ(toastStyle(), Toast::Style::success);
    // Over the overlay track, what starts over the intro stays, but ends with the pictures
    // (at 35 s, no longer at 60); what starts over the outro moved with it, 40 s earlier.
    ASSERT_EQ(track(1).clips.size(), 2u);
    Clip over = project.timeline.tracks[1].clips[0];
    over.duration = 35;
    EXPECT_EQ(track(1).clips[0], over);
    EXPECT_EQ(track(1).clips[1].start, 30);
    // One step: undo gives the clip back under its id.
    expectOneEntry(e, project, "Rough cut");
}

TEST_F(RoughCutTest, CaptionsAndClipsTimedToTheMainTrackFollowTheCut) {
    Project project = makeCutProject();
    // Caption words in timeline seconds: at 13 s (source 3, kept), 16 s (source 6, kept: piece
    // one), 18 s (source 8 ... 8.4), 25 s (source 15, removed), 31 s (source 21, piece two),
    // and one over the outro at 71 s.
    const auto word = [](const char* text, double start) {
        return CaptionWord{text, start, start + 0.4, std::nullopt};
    };
    const Clip first = makeCaptionClip(13, 6, {word("one", 0), word("two", 3), word("three", 5)});
    const Clip dropped = makeCaptionClip(25, 1, {word("gone", 0)});
    const Clip mixed = makeCaptionClip(24.5, 7, {word("cut", 0.5), word("kept", 6.5)});
    const Clip outro = makeCaptionClip(71, 1, {word("bye", 0)});
    const Clip title = makeTitleClip(15, 2, "Title");       // over kept speech
    const Clip card = makeTitleClip(24, 2, "Card");         // over removed speech
    project.timeline.tracks.push_back(makeTrack(TrackKind::caption, {first, dropped, mixed, outro}));
    project.timeline.tracks.push_back(makeTrack(TrackKind::text, {title, card}));
    ProjectEditor& e = open(project);
    const Clip talk = project.timeline.tracks[0].clips[1];
    e.applyRoughCut(talk.id, {{2, 12}, {20, 30}});

    // Pieces at 10 (source 2...12) and 20 (source 20...30), the outro at 30.
    const Track& captions = track(2);
    ASSERT_EQ(captions.clips.size(), 3u);  // the caption of removed words went
    const Clip& a = captions.clips[0];
    EXPECT_EQ(a.id, first.id);
    EXPECT_DOUBLE_EQ(a.start, 11);
    const CaptionContent& aw = *a.layer.content.get<LayerContent::Caption>();
    ASSERT_EQ(aw.words.size(), 3u);
    EXPECT_DOUBLE_EQ(aw.words[1].start, 3);
    EXPECT_DOUBLE_EQ(aw.words[2].start, 5);
    EXPECT_DOUBLE_EQ(aw.words[2].end, 5.4);
    const Clip& b = captions.clips[1];
    EXPECT_EQ(b.id, mixed.id);
    const CaptionContent& bw = *b.layer.content.get<LayerContent::Caption>();
    ASSERT_EQ(bw.words.size(), 1u);
    EXPECT_EQ(bw.words[0].text, "kept");
    EXPECT_DOUBLE_EQ(b.start + bw.words[0].start, 21);
    EXPECT_DOUBLE_EQ(captions.clips[2].start, 31);  // over the outro, 40 s earlier
    // A title over kept speech goes with it; one over removed speech waits for the next piece.
    EXPECT_EQ(startsOf(track(3)), (std::vector<double>{13, 20}));

    // The same single step takes it all back.
    expectOneEntry(e, project, "Rough cut");
}

TEST_F(RoughCutTest, PiecesPlayExactlyTheirRanges) {
    struct Case {
        std::string label;
        double speed;
        std::optional<SpeedRamp> ramp;
        double pieceDuration;  // of the range (2, 12); 0: by the ramp
    };
    const Case cases[] = {
        {"speed 1", 1, std::nullopt, 10},
        {"speed 2", 2, std::nullopt, 5},
        {"speed 0.5", 0.5, std::nullopt, 20},
        {"a ramp", 3, SpeedRamp{{{0, 0.5}, {0.5, 4}, {1, 1}}}, 0},
    };
    for (const Case& c : cases) {
        Project project = makeCutProject(c.speed);
        project.timeline.tracks.mutableAt(0).clips.edit(1, [&](Clip& clip) { clip.speedRamp = c.ramp; });
        ProjectEditor& e = open(project);
        const Clip talk = project.timeline.tracks[0].clips[1];
        e.applyRoughCut(talk.id, {{2, 12}, {20, 30}});
        for (std::size_t i : {1u, 2u}) {
            const Clip& piece = track(0).clips[i];
            // Each piece keeps the ramp and plays 10 s of source, neither more nor less.
            EXPECT_EQ(piece.speedRamp, c.ramp) << c.label;
            EXPECT_NEAR(piece.computeSourceDuration(), 10, 1e-9) << c.label;
            EXPECT_NEAR(piece.computeSourceTime(piece.duration), piece.trimIn + 10, 1e-9) << c.label;
            if (c.pieceDuration > 0) {
                EXPECT_DOUBLE_EQ(piece.duration, c.pieceDuration) << c.label;
            }
        }
    }
}

TEST_F(RoughCutTest, AnOverlayTrackKeepsLaterStarts) {
    const Project project = makeCutProject();
    ProjectEditor& e = open(project);
    const Clip over = project.timeline.tracks[1].clips[0];
    e.applyRoughCut(over.id, {{20, 30}, {2, 12}});  // in the order given
    const Track& overlay = track(1);
    ASSERT_EQ(overlay.clips.size(), 3u);
    EXPECT_EQ(startsOf(overlay), (std::vector<double>{0, 10, 70}));
    EXPECT_EQ(overlay.clips[0].trimIn, 20);
    EXPECT_EQ(overlay.clips[1].trimIn, 2);
    EXPECT_EQ(track(0), project.timeline.tracks[0]);
    EXPECT_EQ(toastText(), "Rough cut: 2 shots, 0:40 removed");
}

TEST_F(RoughCutTest, NothingPlayableLeavesTheClip) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const Project project = makeCutProject();
    ProjectEditor& e = open(project);
    const Clip talk = project.timeline.tracks[0].clips[1];
    const std::vector<KeptRange> unplayable[] = {
        {}, {{5, 3}}, {{4, 4}}, {{nan, 3}}, {{1, nan}}, {{1, inf}}, {{-inf, 2}}};
    for (const auto& ranges : unplayable) {
        app->setToast(std::nullopt);
        const std::int64_t revision = e.getRevision();
        e.applyRoughCut(talk.id, ranges);
        EXPECT_EQ(e.getRevision(), revision);
        EXPECT_EQ(e.getProject(), project);
        EXPECT_EQ(toastText(), "Nothing to keep in this shot.");
        EXPECT_EQ(toastStyle(), Toast::Style::error);
    }
    EXPECT_FALSE(e.canUndo());

    // Those beside a playable range are dropped; an unknown clip is ignored without a word.
    e.applyRoughCut(talk.id, {{nan, 1}, {5, 3}, {1, 2}, {3, inf}});
    ASSERT_EQ(track(0).clips.size(), 3u);
    EXPECT_EQ(track(0).clips[1].trimIn, 1);
    EXPECT_EQ(track(0).clips[1].duration, 1);
    EXPECT_EQ(toastText(), "Rough cut: 1 shots, 0:59 removed");
    app->setToast(std::nullopt);
    const Project cut = e.getProject();
    e.applyRoughCut(Uuid::random(), {{1, 2}});
    EXPECT_EQ(e.getProject(), cut);
    EXPECT_EQ(toastText(), "");
}

TEST_F(RoughCutTest, APlanIsCutWithinItsClipsSourceWindow) {
    Project project = makeCutProject();
    project.timeline.tracks.mutableAt(0).clips.edit(1, [](Clip& clip) {
        clip.trimIn = 12;
        clip.duration = 4;
    });
    ProjectEditor& e = open(project);
    const Clip talk = project.timeline.tracks[0].clips[1];
    Sentence spoken{.id = 0, .text = "hello there", .start = 1.5, .end = 3.5,
                    .words = {{"hello", 1.5, 2.5}, {"there", 2.6, 3.5}}};
    Sentence late{.id = 1, .text = "late", .start = 3.85, .end = 5, .words = {{"late", 3.85, 5}}};
    e.applyRushPlan(RushPlan::makeSilenceOnlyPlan(talk.id, {spoken, late}));
    // The second sentence joins the first and runs past the 4 s the clip plays: one piece, cut
    // at the window's end.
    const Track& main = track(0);
    ASSERT_EQ(main.clips.size(), 3u);
    EXPECT_NEAR(main.clips[1].trimIn, 12 + 1.36, 1e-9);
    EXPECT_NEAR(main.clips[1].duration, 16 - 13.36, 1e-9);  // merged with "late"

    // Only short pieces: nothing to keep; a clip that is gone: nothing at all.
    e.undo();
    app->setToast(std::nullopt);
    // 3.81 s to the end of the window at 4 s: 0.19 s.
    Sentence blip{.id = 0, .text = "a", .start = 3.95, .end = 3.96, .words = {{"a", 3.95, 3.96}}};
    e.applyRushPlan(RushPlan::makeSilenceOnlyPlan(talk.id, {blip}));
    EXPECT_EQ(toastText(), "Nothing to keep in this shot.");
    app->setToast(std::nullopt);
    e.applyRushPlan(RushPlan::makeSilenceOnlyPlan(Uuid::random(), {spoken}));
    EXPECT_EQ(toastText(), "");
    EXPECT_EQ(e.getProject(), project);
}

// The model's plan as the rush sheet uses it: a refusal changes nothing; a plan is applied.
TEST_F(RoughCutTest, TheModelsPlanCutsOrLeavesTheClip) {
    Provider provider;
    ScopedEnvironment endpoint{Endpoints::anthropicVariable, provider.url()};
    ClaudeClient claude(*settings, *account, HttpClient::shared());
    const Project project = makeCutProject();
    ProjectEditor& e = open(project);
    const Clip talk = project.timeline.tracks[0].clips[1];
    const std::vector<Sentence> sentences{
        {.id = 0, .text = "first try", .start = 1, .end = 2, .words = {{"first", 1, 1.5}, {"try", 1.5, 2}}},
        {.id = 1, .text = "um the take", .start = 5, .end = 7,
         .words = {{"um", 5, 5.5}, {"the", 5.6, 6}, {"take", 6.1, 7}}}};
    const auto ask = [&] {
        std::optional<TaskResult<RushPlan>> result;
        startTask(RushPlan::requestFromModel(talk.id, sentences, {"sk-test", "claude-haiku-5"}, &claude),
                  std::function<void(TaskResult<RushPlan>)>(
                      [&](TaskResult<RushPlan> r) { result = std::move(r); }));
        EXPECT_TRUE(runEventsUntil([&] { return result.has_value(); }));
        return std::move(*result);
    };
    const auto reply = [](const Json& object, const std::string& stop) {
        return Json{{"content", Json::array({{{"type", "text"}, {"text", object.dump()}}})},
                    {"stop_reason", stop}}
            .dump();
    };
    const Json decisions{
        {"decisions",
         {{{"id", 0}, {"keep", false}, {"reason", "earlier take"}, {"drop_words", Json::array()}},
          {{"id", 1}, {"keep", true}, {"reason", "best take"}, {"drop_words", {0}}}}},
        {"title", "The take"},
        {"summary", "Kept the last take"}};

    provider.answer(200, reply(decisions, "refusal"));
    TaskResult<RushPlan> refused = ask();
    ASSERT_TRUE(refused.failed());
    EXPECT_EQ(e.getProject(), project);
    EXPECT_FALSE(e.canUndo());

    provider.answer(200, reply(decisions, "end_turn"));
    TaskResult<RushPlan> planned = ask();
    ASSERT_FALSE(planned.failed());
    e.applyRushPlan(planned.get());
    const Clip& piece = track(0).clips[1];
    EXPECT_NEAR(piece.trimIn, 5.6 - 0.14, 1e-9);
    EXPECT_NEAR(piece.duration, 7.2 - 5.46, 1e-9);
    EXPECT_EQ(toastText(), "Rough cut: 1 shots, 0:58 removed");
}

// A full-size spoken movie heard on this computer, planned by the talk rules, cut, and
// exported; the movie lasts what its pieces add up to.
TEST_F(RoughCutTest, ASpokenMovieIsHeardPlannedCutAndExported) {
    if (!std::filesystem::exists(speechTestData / "goforward.raw"))
        GTEST_SKIP() << "pocketsphinx-testdata is not installed";
    const std::vector<Asset> assets =
        app->getLibrary().importFiles({SpeechFixtures::get("takes.mp4")}, AssetOrigin::imported());
    ASSERT_EQ(assets.size(), 1u);
    const Asset& movie = assets.front();
    ASSERT_EQ(movie.pixelWidth, 1080);
    ASSERT_EQ(movie.pixelHeight, 1920);

    Project project = makeMontageProject(1080, 1920);
    Clip clip = makeContentClip(LayerContent::video(MediaContent{movie.id, {{0, 0}, {1, 1}}}), 0,
                                10.6, "Takes");
    clip.layer.frame = {{0, 0}, {1080, 1920}};
    clip.trimIn = 1;
    project.timeline.tracks.mutableAt(0).clips = {clip};
    // Fewer frames to draw from the full-size source: the sanitizers make each one slow.
    project.timeline.fps = 15;
    ProjectEditor& e = open(project);

    const std::vector<TranscriptWord> words = TranscriptStore::shared().loadWords(
        movie.id, *MediaLibrary::makeAssetURL(movie), "en-US", {}, clip.trimIn,
        clip.trimIn + clip.computeSourceDuration());
    const std::vector<Sentence> sentences = Transcriber::groupSentences(words, 0.7);
    std::string heard;
    for (const TranscriptWord& w : words)
        heard += w.text + " [" + std::to_string(w.start) + ", " + std::to_string(w.end) + "] ";
    ASSERT_EQ(sentences.size(), 2u) << heard;
    EXPECT_EQ(sentences[0].text, "Go forward 10 meters.");
    EXPECT_EQ(sentences[1].text, sentences[0].text);

    // The rules drop the first take for the second.
    const RushPlan plan = TalkEditor::makePlan(clip.id, sentences, std::nullopt);
    EXPECT_FALSE(plan.decisions[0].keep);
    EXPECT_EQ(plan.decisions[0].reason,
              "Earlier take (said again at " + std::to_string(std::lround(sentences[1].start)) + " s)");
    EXPECT_TRUE(plan.decisions[1].keep);
    e.applyRushPlan(plan);
    ASSERT_EQ(track(0).clips.size(), 1u);
    EXPECT_NEAR(track(0).clips[0].trimIn, 1 + sentences[1].start - 0.14, 1e-9);

    // Silences only: both takes, laid end to end.
    e.undo();
    e.applyRushPlan(RushPlan::makeSilenceOnlyPlan(clip.id, sentences));
    const Track& main = track(0);
    const std::vector<KeptRange> ranges = RushPlan::findKeptRanges(
        RushPlan::makeSilenceOnlyPlan(clip.id, sentences), 1, 11.6);
    ASSERT_EQ(ranges.size(), 2u);
    ASSERT_EQ(main.clips.size(), 2u);
    double summed = 0;
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(main.clips[i].trimIn, ranges[i].start);
        EXPECT_NEAR(main.clips[i].duration, ranges[i].end - ranges[i].start, 1e-9);
        summed += main.clips[i].duration;
    }
    EXPECT_GT(summed, 2 * 1.5);
    EXPECT_LT(summed, 7);

    ScratchFolder folder;
    const std::filesystem::path out = folder / "cut.mp4";
    ExportSettings settings;
    settings.exactShortSide = 108;
    MontagePlayer::exportMovie(e.getProject(), settings, out, {});
    const MediaReadback readback = readMedia(out);
    ASSERT_TRUE(readback.opened);
    const StreamReadback* video = readback.first(AVMEDIA_TYPE_VIDEO);
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->width, 108);
    EXPECT_EQ(video->height, 192);
    EXPECT_NEAR(video->duration, summed, 1.0 / 15 + 1e-6);
    const StreamReadback* sound = readback.first(AVMEDIA_TYPE_AUDIO);
    ASSERT_NE(sound, nullptr);
    EXPECT_NEAR(sound->duration, summed, 1.0 / 15 + 0.03);
}

}  // namespace
}  // namespace pelmora::testing
