// The beat tools against a real editor and a sound made by the ffmpeg tool.

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "agent/CoreToolFixture.h"

namespace pelmora::testing {
namespace {

// Calls detect_beats and cut_to_beats on an open project, then checks the answer, the project and
// the names in its history. The two tools meet in the timeline's markers: detect_beats replaces
// the ones labelled "beat" with what it hears, and cut_to_beats takes its cutting points from
// them. The detection tests therefore need a sound file, imported and placed on an audio track,
// while the cutting test writes its markers by hand. A project has to be open before either tool
// does any work.
class BeatToolsTest : public CoreToolTest {
protected:
    // 5 ms clicks every 0.5 s from 0.2 s on, imported into the library.
    Asset importClicks(double seconds) {
        const std::filesystem::path file = scratch / "clicks.wav";
        // The backslashes keep the commas inside the expression, because a bare comma would end
        // the filter for ffmpeg. The timeout turns a hung ffmpeg into a non-zero status, which the
        // check below reports.
        const std::string command =
            "timeout 60 ffmpeg -nostdin -v error -y -f lavfi -i "
            "\"aevalsrc=exprs='if(gte(t\\,0.2)*lt(mod(t-0.2\\,0.5)\\,0.005)\\,0.9\\,0)':s=11025\" "
            "-t " +
            std::to_string(seconds) + " '" + file.string() + "'";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        const std::vector<Asset> assets =
            app->getLibrary().importFiles({file}, AssetOrigin::imported());
        EXPECT_EQ(assets.size(), 1u);
        // An EXPECT does not stop the helper, so a failed import gives an empty asset here instead
        // of reading the front of an empty vector.
        return assets.empty() ? Asset{} : assets.front();
    }
    static Clip soundClip(const Asset& asset, double start, double duration) {
        Clip clip = makeClip(start, duration);
        clip.layer.content = LayerContent::audio(MediaContent{asset.id, {{0, 0}, {1, 1}}});
        return clip;
    }
};

TEST_F(BeatToolsTest, DetectBeatsMarksTheBeatsAndAnswersTempoAndTimes) {
    // The id is well formed, so the only thing in the way is that no project is open yet; both
    // calls must run before open().
    EXPECT_EQ(call("detect_beats", {{"clip_id", Uuid::random().toString()}}).text,
              "No project is open. Call create_project or open_project first.");
    EXPECT_EQ(call("cut_to_beats", {{"beats_per_clip", 2}}).text,
              "No project is open. Call create_project or open_project first.");

    const Asset clicks = importClicks(8);
    Project project = makeProject();
    // The clip plays the first 6 s of the sound from 1 s on. Clicks at 0.2, 0.7, up to 5.7 s fall
    // inside it, which makes 12; the next, at 6.2 s, is cut off.
    const Clip song = soundClip(clicks, 1, 6);
    project.timeline.tracks.push_back(makeTrack(TrackKind::audio, {song}));
    // The beat marker lies after the song's end at 7 s, so its removal later shows that detection
    // replaces old beats everywhere, not just under the clip. Its odd 9.004 also shows the
    // rounding to 9.0 in the answer.
    project.timeline.markers = {{Uuid::random(), 9.004, "beat"}, {Uuid::random(), 0.5, "intro"}};
    open(project);

    EXPECT_EQ(call("detect_beats", {{"clip_id", 3}}).text,
              "detect_beats: clip_id must be a text, not 3.");
    // Text that does not parse as an id is an error, whereas a well-formed id that matches no clip
    // gets a normal answer below.
    EXPECT_EQ(call("detect_beats", {{"clip_id", "not-a-uuid"}}).text, "unknown clip_id");

    // A clip that names nothing ends at once: no tempo, the markers the timeline holds.
    EXPECT_EQ(callJSON("detect_beats", {{"clip_id", Uuid::random().toString()}}),
              (Json{{"bpm", nullptr}, {"beats", {9.0}}}));
    EXPECT_TRUE(history().empty());

    // Upper or lower case ids alike; the clicks at 0.2 + 0.5 m land at 1.2 + 0.5 m.
    std::string id = song.id.toString();
    // tolower is undefined for negative values other than EOF, hence the cast to unsigned char
    // first.
    for (char& c : id) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const Json answer = callJSON("detect_beats", {{"clip_id", id}});
    EXPECT_EQ(history(), std::vector<std::string>{"Beats"});
    ASSERT_TRUE(answer["bpm"].is_number()) << answer;
    EXPECT_NEAR(answer["bpm"].get<double>(), 120, 1);
    const double bpm = answer["bpm"].get<double>();
    // Rounding to one decimal must change nothing, so the tool already answers the tempo in
    // tenths.
    EXPECT_DOUBLE_EQ(bpm, std::round(bpm * 10) / 10);
    const std::vector<double> beats = answer["beats"].get<std::vector<double>>();
    ASSERT_EQ(beats.size(), 12u) << answer;
    for (std::size_t m = 0; m < beats.size(); ++m) {
        // The 0.05 s leaves room for the detector's own precision; the next check is strict, since
        // the answer gives times in whole hundredths.
        EXPECT_NEAR(beats[m], 1.2 + 0.5 * m, 0.05) << m;
        EXPECT_DOUBLE_EQ(beats[m], std::round(beats[m] * 100) / 100) << m;
    }
    // The old beat marker went; the other marker stayed.
    EXPECT_EQ(editor().getBeatTimes().size(), 12u);
}

TEST_F(BeatToolsTest, DetectBeatsAnswersWhenTheProjectClosesMeanwhile) {
    const Asset clicks = importClicks(2);
    Project project = makeProject();
    const Clip song = soundClip(clicks, 0, 2);
    project.timeline.tracks.push_back(makeTrack(TrackKind::audio, {song}));
    open(project);

    std::optional<TaskResult<ToolOutput>> result;
    // Started as a task because call() hands back a finished result, leaving no moment in between
    // to close the editor. The callback stores into the local result, so the test has to pump
    // until it has run.
    startTask(AgentTools::callTool(*AgentTools::findTool("detect_beats"),
                                   {{"clip_id", song.id.toString()}}),
              std::function<void(TaskResult<ToolOutput>)>(
                  [&](TaskResult<ToolOutput> r) { result = std::move(r); }));
    ASSERT_FALSE(result);  // suspended while the sound is read
    app->closeEditor();
    ASSERT_TRUE(pumpUntil([&] { return result.has_value(); }));
    const ToolOutput output = result->get();
    const auto* json = std::get_if<ToolOutput::JsonValue>(&output.value);
    ASSERT_TRUE(json);
    // With the editor gone the tool still finishes with its usual JSON shape, and a null tempo
    // stands for nothing found.
    EXPECT_EQ(json->value["bpm"], nullptr);
    EXPECT_FALSE(app->getEditor());
}

// Every value of beats_per_clip reaches the editor as it asks: below 2 becomes 1; a value of
// another type is refused before anything is cut.
TEST_F(BeatToolsTest, CutToBeatsPassesBeatsPerClip) {
    struct Row {
        Json beatsPerClip;
        double duration;  // of each clip, with beats every 0.5 s
    };
    // With beats 0.5 s apart, 3 beats give 1.5 s, and -4 counts as 1 beat, so 0.5 s. The 2.0 shows
    // that a whole number written as a fraction is accepted.
    const std::vector<Row> rows{{0, 0.5}, {1, 0.5}, {-4, 0.5}, {2, 1},
                                {3, 1.5}, {2.0, 1}, {4, 2}};
    for (const Row& row : rows) {
        Project project = makeProject();
        project.timeline.tracks.mutableAt(0).clips = {makeClip(0, 5), makeClip(5, 5)};
        // Ten beats reach 5 s. Two clips of 4 beats, the longest row, need only 8 of them and end
        // at 4 s.
        for (int m = 1; m <= 10; ++m)
            project.timeline.markers.push_back({Uuid::random(), 0.5 * m, "beat"});
        open(project);
        EXPECT_EQ(call("cut_to_beats", {{"beats_per_clip", row.beatsPerClip}}).text,
                  "Main track cut to the beat.")
            << row.beatsPerClip;
        const Track& main = editor().getProject().timeline.tracks[0];
        for (const Clip& clip : main.clips)
            EXPECT_NEAR(clip.duration, row.duration, 1e-9) << row.beatsPerClip;
        // The whole cut is one history entry, however many clips it changes.
        EXPECT_EQ(history(), std::vector<std::string>{"Cut to the beat"});
    }
    // Neither value is converted: the text "4" is not read as 4, nor true as 1.
    const std::vector<std::pair<Json, std::string>> refused{
        {"4", "cut_to_beats: beats_per_clip must be a whole number, not \"4\"."},
        {true, "cut_to_beats: beats_per_clip must be a whole number, not true."}};
    for (const auto& [given, message] : refused) {
        Project project = makeProject();
        project.timeline.tracks.mutableAt(0).clips = {makeClip(0, 5), makeClip(5, 5)};
        for (int m = 1; m <= 10; ++m)
            project.timeline.markers.push_back({Uuid::random(), 0.5 * m, "beat"});
        open(project);
        // A copy, so the comparison after the call covers the whole project and not just the
        // clips.
        const Project before = editor().getProject();
        EXPECT_EQ(call("cut_to_beats", {{"beats_per_clip", given}}).text, message);
        EXPECT_EQ(editor().getProject(), before);
        EXPECT_TRUE(history().empty());
    }

    // Without beats nothing is cut, and the answer is the same.
    Project bare = makeProject();
    // No markers are added here, so the tool has no beats to cut at. It still answers with its
    // success text, and only the empty history tells that nothing was done.
    bare.timeline.tracks.mutableAt(0).clips = {makeClip(0, 5)};
    open(bare);
    EXPECT_EQ(call("cut_to_beats", {{"beats_per_clip", 2}}).text, "Main track cut to the beat.");
    EXPECT_TRUE(history().empty());
    EXPECT_EQ(call("cut_to_beats", Json::object()).text, "cut_to_beats: missing beats_per_clip.");
}

}  // namespace
}  // namespace pelmora::testing
