// The cutting tools on a real editor: keep_segments re-cuts a clip to the model's ranges, and
// remove_silences cuts a recording heard on this computer (or already heard by get_transcript)
// down to its sentences.

#include <cstdlib>
#include <filesystem>

#include "agent/ClipWords.h"
#include "agent/CoreToolFixture.h"
#include "agent/CuttingTools.h"
#include "agent/ToolJSON.h"
#include "support/WhisperTestModel.h"
#include "support/SpeechFixtures.h"

namespace pelmora::testing {
namespace {

namespace fs = std::filesystem;

// Runs keep_segments and remove_silences on a montage where a "Talk" clip stands between an intro
// and an outro, then reads the cut back from the main track. The fixture keeps that clip in talk,
// whose id the calls use, and pieces() gives the source ranges left between the two neighbours.
// Words heard by get_transcript stay in a store shared through clipWords(), so the tests that
// depend on it clear it first. The last test starts the tool without waiting and closes the
// project under it.
class CuttingToolsTest : public CoreToolTest {
protected:
    // A clip playing 8 s of its source from 12 s in, between two others on the main track.
    Project makeTrimmedProject(const Uuid& asset = Uuid::random()) {
        // talk is replaced on every call, so its id belongs to the project made last. The clip
        // stands at 2 to 10 s on the timeline and shows 12 to 20 s of its source.
        Project project = makeMontageProject();
        talk = makeContentClip(LayerContent::video(MediaContent{asset, {{0, 0}, {1, 1}}}), 2, 8, "Talk");
        talk.trimIn = 12;
        project.timeline.tracks.mutableAt(0).clips = {makeVideoClip(0, 2, "Intro"), talk,
                                                      makeVideoClip(10, 3, "Outro")};
        return project;
    }
    std::string toastText() const { return app->getToast() ? app->getToast()->message : ""; }
    const Track& mainTrack() { return editor().getProject().timeline.tracks[0]; }
    // The trims and durations of the main track's clips between the first and the last.
    std::vector<KeptRange> pieces() {
        // Counts on the intro and outro still being first and last, and on clips at normal speed,
        // where the duration equals the length of source played. Writing i + 1 < size avoids an
        // unsigned underflow on an empty track.
        std::vector<KeptRange> out;
        const Track& main = mainTrack();
        for (std::size_t i = 1; i + 1 < main.clips.size(); ++i)
            out.push_back({main.clips[i].trimIn, main.clips[i].trimIn + main.clips[i].duration});
        return out;
    }

    Clip talk;
};

TEST_F(CuttingToolsTest, KeepSegmentsCutsTheClipToTheRangesInTheirOrder) {
    // No project has been opened yet, so this refusal comes before the unknown id matters.
    EXPECT_EQ(call("keep_segments", {{"clip_id", Uuid::random().toString()}, {"segments", Json::array()}}).text,
              "No project is open. Call create_project or open_project first.");
    const Project project = makeTrimmedProject();
    struct Case {
        std::string label;
        Json segments;
        std::vector<KeptRange> kept;  // none: nothing to keep, the clip unchanged
    };
    // Segment times count from the clip's trim, so 1.5 to 3 becomes 13.5 to 15 in the source. They
    // are held within the 8 s span: -1 becomes 0, giving 12, and 100 becomes 8, giving 20. A
    // segment that has no start, ends before it starts or begins at 8, the very end, is left out
    // without failing the call.
    const Case cases[] = {
        {"times from the trim", Json::parse(R"([{"start": 1.5, "end": 3}])"), {{13.5, 15}}},
        {"the given order", Json::parse(R"([{"start": 5, "end": 6}, {"start": 1, "end": 2}])"),
         {{17, 18}, {13, 14}}},
        {"a negative start", Json::parse(R"([{"start": -1, "end": 1}])"), {{12, 13}}},
        {"an end past the span", Json::parse(R"([{"start": 7, "end": 100}])"), {{19, 20}}},
        {"integers", Json::parse(R"([{"start": 2, "end": 5}])"), {{14, 17}}},
        {"start at end and odd segments are dropped",
         Json::parse(R"([{"start": 3, "end": 3}, {"end": 2}, {"start": 4, "end": 3},
                         {"start": 8, "end": 9}, {"start": 1, "end": 1.5}])"),
         {{13, 13.5}}},
        {"nothing left", Json::parse(R"([{"start": 3, "end": 3}])"), {}},
        {"no segments", Json::array(), {}},
    };
    for (const Case& c : cases) {
        // Opening the project anew gives every case the uncut clip and an empty history; the toast
        // belongs to the application and has to be cleared by hand.
        ProjectEditor& e = open(project);
        app->setToast(std::nullopt);
        const ToolResult answer = call("keep_segments", {{"clip_id", talk.id.toString()}, {"segments", c.segments}});
        ASSERT_FALSE(answer.isError) << c.label << ": " << answer.text;
        // The answer is the timeline as it stands after the call, also when nothing was kept.
        EXPECT_EQ(answer.json, AgentTools::projectJSON(e)["timeline"]) << c.label;
        if (c.kept.empty()) {
            // Keeping nothing does not delete the clip: the project stays equal to the one opened,
            // and a toast tells the user why.
            EXPECT_EQ(e.getProject(), project) << c.label;
            EXPECT_EQ(toastText(), "Nothing to keep in this shot.") << c.label;
            continue;
        }
        const std::vector<KeptRange> got = pieces();
        ASSERT_EQ(got.size(), c.kept.size()) << c.label;
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_NEAR(got[i].start, c.kept[i].start, 1e-9) << c.label;
            EXPECT_NEAR(got[i].end, c.kept[i].end, 1e-9) << c.label;
        }
        // Laid end to end where the clip stood, the outro right after.
        EXPECT_EQ(mainTrack().clips[1].start, 2) << c.label;
        // The outro moves with the length kept. With the two segments of 1 s in "the given order"
        // it starts at 2 + 2 = 4 s.
        double summed = 0;
        for (const KeptRange& r : got) summed += r.end - r.start;
        EXPECT_NEAR(mainTrack().clips.back().start, 2 + summed, 1e-9) << c.label;
        // However many pieces result, the cut is a single step in the history, so one undo takes
        // it back.
        EXPECT_EQ(history(), std::vector<std::string>{"Rough cut"}) << c.label;
    }

    // Values of another type than the segments' schema are refused before anything changes.
    ProjectEditor& e = open(project);
    const std::pair<Json, std::string> refusals[] = {
        {Json::parse(R"([{"start": "1", "end": 2}])"),
         "keep_segments: segments[0].start must be a number, not \"1\"."},
        {Json::parse(R"([{"start": 1, "end": 2}, 5])"),
         "keep_segments: segments[1] must be an object, not 5."},
        {Json::parse(R"({"start": 1, "end": 2})"), "keep_segments: segments must be a list"},
        {Json::parse(R"([{"start": 1, "end": 2, "speed": 2}])"),
         "keep_segments: unknown argument segments[0].speed. Expected: end, start."},
    };
    for (const auto& [segments, refusal] : refusals) {
        const ToolResult answer =
            call("keep_segments", {{"clip_id", talk.id.toString()}, {"segments", segments}});
        // Only the beginning of the message is compared, which leaves room for what follows "must
        // be a list". The project must be untouched after each refusal.
        EXPECT_TRUE(answer.isError) << segments;
        EXPECT_EQ(answer.text.substr(0, refusal.size()), refusal) << answer.text;
        EXPECT_EQ(e.getProject(), project) << segments;
    }
    EXPECT_TRUE(history().empty());
    // An id that is no Uuid and a proper one that matches no clip get the same answer. A value
    // that is not a text, below, is refused earlier, by the check on argument types.
    for (const Json& id : {Json("nope"), Json(Uuid::random().toString())})
        EXPECT_EQ(call("keep_segments", {{"clip_id", id}, {"segments", Json::array()}}).text,
                  "unknown clip_id")
            << id;
    EXPECT_EQ(call("keep_segments", {{"clip_id", 7}, {"segments", Json::array()}}).text,
              "keep_segments: clip_id must be a text, not 7.");
}

TEST_F(CuttingToolsTest, SegmentsOfASpedClipCoverItsSource) {
    // Segment times are seconds of source, not of timeline: 4 s at speed 2 cover source 1 to 9. So
    // 6 becomes 7, and 20 is held at 8, which becomes 9. A start at 8 leaves nothing, and a null
    // start gives no range.
    Clip sped = makeVideoClip(0, 4);
    sped.trimIn = 1;
    sped.speed = 2;  // plays 8 s of source
    const std::optional<KeptRange> range =
        AgentTools::segmentRange(Json::parse(R"({"start": 6, "end": 20})"), sped);
    ASSERT_TRUE(range);
    EXPECT_EQ(*range, (KeptRange{7, 9}));
    EXPECT_FALSE(AgentTools::segmentRange(Json::parse(R"({"start": 8, "end": 20})"), sped));
    EXPECT_FALSE(AgentTools::segmentRange(Json::parse(R"({"start": null, "end": 2})"), sped));
}

TEST_F(CuttingToolsTest, RemoveSilencesUsesTheWordsGetTranscriptHeard) {
    EXPECT_EQ(call("remove_silences", {{"clip_id", Uuid::random().toString()}}).text,
              "No project is open. Call create_project or open_project first.");
    // The recording comes from a separate data package; without its folder the test is skipped,
    // not failed.
    if (!fs::exists(speechTestData / "librivox")) GTEST_SKIP() << "no pocketsphinx-testdata";
    const std::vector<Asset> assets =
        app->getLibrary().importFiles({SpeechFixtures::get("at14.mp4")}, AssetOrigin::imported());
    ASSERT_EQ(assets.size(), 1u);
    const Project project = makeTrimmedProject(assets.front().id);
    // The added title gives the loop below the id of a clip that exists but has no sound to cut;
    // it is answered like an unknown one.
    Project withText = project;
    const Clip text = makeTitleClip(0, 2);
    withText.timeline.tracks.push_back(makeTrack(TrackKind::overlay, {text}));
    open(withText);
    // The words are heard for this language, and the first remove_silences names none, so it can
    // use them again. The store is cleared to keep out words left by another test.
    app->getSettings().setTranscriptionLocale("en-US");
    AgentTools::clipWords().clear();
    for (const Json& id : {Json("nope"), Json(Uuid::random().toString()), Json(text.id.toString())})
        EXPECT_EQ(call("remove_silences", {{"clip_id", id}}).text, "unknown clip_id") << id;

    const Json sentences = callJSON("get_transcript", {{"clip_id", talk.id.toString()}});
    ASSERT_FALSE(sentences.empty()) << sentences.dump();
    // From here on the file is silent: only the words heard before can place the cut.
    const fs::path file = *MediaLibrary::makeAssetURL(assets.front());
    const std::string silence = "timeout 60 ffmpeg -nostdin -v error -y -f lavfi -i "
                                "testsrc=size=64x48:rate=10 -f lavfi -i anullsrc=r=48000:cl=stereo "
                                "-t 20 -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac -f mp4 '" +
                                file.string() + "'";
    ASSERT_EQ(std::system(silence.c_str()), 0) << silence;

    const ToolResult answer = call("remove_silences", {{"clip_id", talk.id.toString()}});
    ASSERT_FALSE(answer.isError) << answer.text;
    EXPECT_EQ(answer.text, "Silences removed.");
    EXPECT_EQ(history(), std::vector<std::string>{"Rough cut"});
    const std::vector<KeptRange> got = pieces();
    // The sentences lie close enough together to stay in one piece, so a single range is expected.
    ASSERT_EQ(got.size(), 1u);
    const double start = sentences.front()["start"].get<double>();
    const double end = sentences.back()["end"].get<double>();
    // Transcript times count from the trim, hence the 12. The cut leaves 0.14 s before the first
    // word and 0.2 s after the last: a sentence starting at 1 s would begin the piece at 12.86.
    EXPECT_NEAR(got[0].start, 12 + start - 0.14, 0.006);
    EXPECT_NEAR(got[0].end, 12 + end + 0.2, 0.006);

    // Without heard words (another language) it listens again: to silence now, so nothing is
    // kept; the answer is the same.
    editor().undo();
    // The toast is cleared so that the message checked below can only come from the second call,
    // after the undo has brought the clip back.
    app->setToast(std::nullopt);
    const ToolResult again = call("remove_silences", {{"clip_id", talk.id.toString()}, {"language", "en-GB"}});
    ASSERT_FALSE(again.isError) << again.text;
    EXPECT_EQ(again.text, "Silences removed.");
    EXPECT_EQ(toastText(), "Nothing to keep in this shot.");
    // Shows two things at once: the undo restored the project fully, and listening to silence
    // changed nothing.
    EXPECT_EQ(editor().getProject(), withText);
}

TEST_F(CuttingToolsTest, AProjectClosedWhileItsClipIsHeardIsNotCut) {
    if (!fs::exists(speechTestData / "librivox")) GTEST_SKIP() << "no pocketsphinx-testdata";
    const std::vector<Asset> assets =
        app->getLibrary().importFiles({SpeechFixtures::get("at14.mp4")}, AssetOrigin::imported());
    ASSERT_EQ(assets.size(), 1u);
    open(makeTrimmedProject(assets.front().id));
    // With words already in the store the tool would not need to listen, and there would be no
    // wait during which to close the project.
    AgentTools::clipWords().clear();
    std::optional<TaskResult<ToolOutput>> result;
    // The fixture's call() waits for the answer, so the task is started directly here and its
    // callback fills result later. result is captured by reference and has to stay alive until
    // then.
    startTask(AgentTools::callTool(*AgentTools::findTool("remove_silences"),
                                   {{"clip_id", talk.id.toString()}, {"language", "en-US"}}),
              std::function<void(TaskResult<ToolOutput>)>(
                  [&](TaskResult<ToolOutput> r) { result = std::move(r); }));
    // The words are being heard off the main thread: the project closes meanwhile.
    ASSERT_FALSE(result.has_value());
    // The tool must notice on its return that its project is gone and fail with its own message
    // instead of cutting.
    app->closeEditor();
    // Lets the main thread's events run until the callback has come. Both checks are ASSERTs
    // because the lines after them read the result and then its error.
    ASSERT_TRUE(pumpUntil([&] { return result.has_value(); }));
    ASSERT_TRUE(result->failed());
    EXPECT_EQ(AgentTools::describeFailure(result->error()),
              "The project was closed before its silences were removed.");
}

}  // namespace
}  // namespace pelmora::testing
