// The montage tools on a real editor: shots laid on the beat, echo trails, speed ramps and
// exact placement, with their answers, the clips they change and the undo entries they leave.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "agent/families/MotionToolFixture.h"
#include "editor/ProjectEditor.h"
#include "support/MediaFixtures.h"

namespace pelmora::testing {
namespace {

// The exact text a tool must answer while no project is open. The test below compares whole
// strings, so any change of wording in the tools has to be made here too.
constexpr const char* montageNoProject =
    "No project is open. Call create_project or open_project first.";
// Passed as an argument, or negated, to reach the refusals of numbers that are not finite.
const double inf = std::numeric_limits<double>::infinity();

// The beats go in as given, without bounds, so that tests can pass 0.1 or 1e300 and see the tool's
// own limits at work.
Json colourShot(double beats) {
    return {{"color", "#336699"}, {"beats", beats}};
}

// The label alone makes a marker count as a beat; a marker with another label is passed over when
// the grid is built.
Marker beatMarker(double time) {
    Marker marker;
    marker.time = time;
    marker.label = std::string(ProjectEditor::beatLabel);
    return marker;
}

// Adds readers of the main track to the motion fixture. They look at the editor's current timeline
// on each call, so they show the state after the latest edit or the latest opened project.
class MontageToolTest : public MotionToolTest {
protected:
    // The index is used unchecked, so the timeline must hold a main track when this is called.
    // Fetch the reference again after an edit or after opening another project.
    const Track& mainTrack() { return timeline().tracks[timeline().findMainTrackIndex()]; }

    // The main track's clips as [start, end] pairs, in order.
    std::vector<std::pair<double, double>> spans() {
        // A clip stores its start and duration, so the end is worked out here.
        std::vector<std::pair<double, double>> out;
        for (const Clip& clip : mainTrack().clips) out.push_back({clip.start, clip.start + clip.duration});
        return out;
    }
    // The size check returns from this helper only, and the calling test goes on. It keeps the
    // loop from reading past the shorter list.
    static void expectSpans(const std::vector<std::pair<double, double>>& actual,
                            const std::vector<std::pair<double, double>>& expected) {
        ASSERT_EQ(actual.size(), expected.size());
        for (std::size_t i = 0; i < actual.size(); ++i) {
            // Times are sums of fractions such as 1/30 s, so they are compared with a tolerance
            // instead of exactly.
            EXPECT_NEAR(actual[i].first, expected[i].first, 1e-9) << i;
            EXPECT_NEAR(actual[i].second, expected[i].second, 1e-9) << i;
        }
    }
    // Imports one fixture file and returns its asset id. A function that returns a value cannot
    // use ASSERT, so a failed import is recorded as a failure and a default Uuid is returned in
    // place of reading an empty list.
    Uuid importMedia(const std::string& fixture) {
        const std::vector<Asset> assets =
            app->getLibrary().importFiles({MediaFixtures::get(fixture)}, AssetOrigin::imported());
        EXPECT_EQ(assets.size(), 1u);
        return assets.empty() ? Uuid() : assets.front().id;
    }
};

TEST_F(MontageToolTest, EveryToolNeedsAnOpenProject) {
    const std::string id = Uuid::random().toString();
    // The arguments hold ids of no clip, and one text that is no id. The answer must still be
    // about the project, which shows that this is checked before the ids are looked at.
    const std::vector<std::pair<std::string, Json>> calls{
        {"beat_sequence", {{"shots", Json::array()}}},
        {"check_layout", Json::object()},
        {"echo", {{"clip_id", id}}},
        {"speed_ramp", {{"clip_id", id}}},
        {"transform_clip", {{"clip_id", "not an id"}}}};
    for (const auto& [tool, arguments] : calls) {
        const ToolResult result = call(tool, arguments);
        EXPECT_TRUE(result.isError) << tool;
        EXPECT_EQ(result.text, montageNoProject) << tool;
    }
}

// --- beat_sequence -----------------------------------------------------------------------

TEST_F(MontageToolTest, ShotsLastTheirBeatsOnTheGridAndBeyondIt) {
    // Beats are counted from 0, so beat 0 is at 0.5 s and beat 3 at 2.0 s, with a mean interval of
    // 0.5 s. A shot's end is the time of its start beat plus its beats.
    const Json grid = {0.5, 1.0, 1.5, 2.0};
    struct Case {
        std::string what;
        Json shots;
        Json extra;
        std::vector<std::pair<double, double>> spans;
    };
    // In the first case the shots end at beats 1, 3 and 4: 1.0 s, 2.0 s and, one interval past the
    // grid, 2.5 s. In the third they end at beats 1, 1.5 and 1.625, which gives 1.0, 1.25 and
    // 1.3125 s. From beat -2 the second shot still lasts its 0.5 s and is moved back by the frame
    // the first one takes.
    const std::vector<Case> cases{
        // The last shot runs past the grid at its mean interval; the first covers the time
        // before the first beat.
        {"1, 2 and 1 beats", {colourShot(1), colourShot(2), colourShot(1)}, {}, {{0, 1}, {1, 2}, {2, 2.5}}},
        {"from beat 2", {colourShot(1)}, {{"start_beat", 2}}, {{0, 2}}},
        // A half beat ends half-way; a tenth of a beat is raised to an eighth.
        {"half and tiny", {colourShot(1), colourShot(0.5), colourShot(0.1)}, {},
         {{0, 1}, {1, 1.25}, {1.25, 1.3125}}},
        // Before the first beat the grid goes back at the mean interval too.
        // The first shot ends at the grid's beat -1 (0 s) but lasts at least a frame.
        {"from beat -2", {colourShot(1), colourShot(1)}, {{"start_beat", -2}},
         {{0, 1.0 / 30}, {1.0 / 30, 1.0 / 30 + 0.5}}},
        // A shot that does not say how many beats it lasts lasts one.
        {"no beats given", Json::array({Json{{"color", "#000000"}}}), {}, {{0, 1}}},
        {"one of two without beats", {Json{{"color", "#000000"}}, colourShot(2)}, {},
         {{0, 1}, {1, 2}}},
    };
    for (const Case& c : cases) {
        // The five-second clip must be gone afterwards: without append the new shots replace what
        // the main track held. Opening a project per case also starts the history afresh.
        openMontage({makeClip(0, 5)});
        Json arguments = {{"shots", c.shots}, {"beats", grid}};
        // An extra written as {} is a null JSON value and not an object, so such a case adds no
        // arguments.
        if (c.extra.is_object())
            for (const auto& [key, value] : c.extra.items()) arguments[key] = value;
        const Json answer = callJSON("beat_sequence", arguments);
        SCOPED_TRACE(c.what);
        expectSpans(spans(), c.spans);
        // Stops the test before the loop indexes the answer. The ids come in the order of the
        // shots, which is also the order on a replaced track.
        ASSERT_EQ(answer["clip_ids"].size(), c.shots.size());
        for (std::size_t i = 0; i < c.shots.size(); ++i)
            EXPECT_EQ(answer["clip_ids"][i], mainTrack().clips[i].id.toString());
        // The answer is rounded to milliseconds, so an end at 0.5333... s is reported as 0.533.
        EXPECT_DOUBLE_EQ(answer["ends_at"].get<double>(),
                         std::round(mainTrack().computeEndTime() * 1000) / 1000);
        // However many shots are laid, the user undoes them in one step.
        EXPECT_EQ(history(), std::vector<std::string>{"Beat sequence"});
    }
}

TEST_F(MontageToolTest, TheGridFallsBackToTheBeatMarkersAndFailsWithoutBeats) {
    Project project = makeMontageProject();
    // The beats are stored out of order and must be sorted before they form a grid. The intro
    // marker at 0.6 lies between them to show that it is left out; if it counted, the first shot
    // would end at 0.6.
    project.timeline.markers = {beatMarker(0.8), beatMarker(0.4), Marker{Uuid::random(), 0.6, "intro"}};
    open(std::move(project));
    // One given beat is not a grid: the markers at 0.4 and 0.8 are.
    callJSON("beat_sequence", {{"shots", {colourShot(1), colourShot(1)}}, {"beats", {3.0}}});
    // Beat 1 is the marker at 0.8 s. Beat 2 lies past the last marker, one interval of 0.4 s
    // later, at 1.2 s.
    expectSpans(spans(), {{0, 0.8}, {0.8, 1.2}});

    const std::string noBeats =
        "No beats: pass beats (from music_rhythm) or detect the beats of the song first.";
    // This project replaces the one with the markers, so a single given beat has nothing to fall
    // back on.
    openMontage({makeClip(0, 2)});
    expectRefused("beat_sequence", {{"shots", {colourShot(1)}}, {"beats", {1.0}}}, noBeats);
    // Times that are no numbers (JSON writes infinity as null) are refused by their place.
    expectRefused("beat_sequence", {{"shots", {colourShot(1)}}, {"beats", {inf, 1.0}}},
                  "beat_sequence: beats[0] must be a finite number, not Infinity.");
    // Numbers written as text are not converted, even when they would read as valid times.
    expectRefused("beat_sequence", {{"shots", {colourShot(1)}}, {"beats", {"0", "1"}}},
                  "beat_sequence: beats[0] must be a number, not \"0\".");
}

TEST_F(MontageToolTest, AShotWithoutContentFailsNamingItsNumberAndChangesNothing) {
    // Two clips stand on the track so that a replacement begun before the bad shot is found would
    // show up in the project comparison.
    openMontage({makeClip(0, 2), makeClip(2, 2)});
    const Json beats = {0.0, 0.5, 1.0};
    // The first shot is valid and the second names an asset that does not exist, so the whole list
    // has to be checked before the edit. This message counts shots from 1, while the argument
    // checks count places from 0, as in beats[0].
    expectRefused("beat_sequence",
                  {{"beats", beats},
                   {"shots", {colourShot(1), {{"beats", 1}, {"asset_id", Uuid::random().toString()}}}}},
                  "shot 2: give an asset_id, a color or a gradient");
    // A gradient needs two colours; with one it does not count as content.
    expectRefused("beat_sequence",
                  {{"beats", beats}, {"shots", Json::array({Json{{"beats", 1}, {"gradient", {"#FFFFFF"}}}})}},
                  "shot 1: give an asset_id, a color or a gradient");
    // Two entries are not enough either when one of them cannot be read as a colour.
    expectRefused("beat_sequence",
                  {{"beats", beats}, {"shots", Json::array({Json{{"beats", 1}, {"gradient", {"#fff", "nope"}}}})}},
                  "shot 1: give an asset_id, a color or a gradient");
}

TEST_F(MontageToolTest, ShotsHoldTheirAssetOrBackgroundAndTheirTransitions) {
    QImage poster(400, 300, QImage::Format_ARGB32);
    poster.fill(Qt::red);
    const Uuid picture = addPicture(poster, "Poster");
    const Uuid movie = importMedia("landscape.mp4");
    openMontage();
    // Five shots of one beat each mix valid values with names and numbers the tool has to ignore
    // or bound. None of these makes the call fail, so the oddities are checked on the clips below.
    const Json answer = callJSON(
        "beat_sequence",
        {{"beats", {0.0, 0.5, 1.0, 1.5}},
         {"shots",
          {{{"asset_id", picture.toString()}, {"beats", 1}, {"ken_burns", true},
            {"animation", "pop"}, {"transition", "shatter"}},
           {{"asset_id", movie.toString()}, {"beats", 1}, {"trim_in", 0.25}, {"transition", "shatter"}},
           {{"gradient", {"#FF0000", "#0000FF", "#00FF00"}}, {"beats", 1}, {"transition", "fade"},
            {"animation", "nothing"}},
           {{"color", " #00ff00 "}, {"beats", 1}, {"transition", "whip"}, {"transition_duration", 0.2},
            {"trim_in", -1}},
           {{"color", "#000000"}, {"beats", 1}, {"transition", "sideways"}}}}});
    // The checks below index the clips directly, so the test stops here if the count is wrong.
    ASSERT_EQ(mainTrack().clips.size(), 5u);
    const auto& clips = mainTrack().clips;

    const Clip& still = clips[0];
    EXPECT_EQ(still.layer.name, "Poster");
    ASSERT_TRUE(still.layer.content.get<LayerContent::Image>());
    EXPECT_EQ(still.layer.content.get<LayerContent::Image>()->assetID, picture);
    // The expected frame comes from the editor's own calculation for the poster's 400 x 300
    // pixels, so this test holds no second copy of that rule.
    EXPECT_EQ(still.layer.frame, editor().computeClipFrame(true, 400, 300));
    EXPECT_TRUE(still.kenBurns);
    EXPECT_EQ(still.motionIn, MotionPreset::pop);
    EXPECT_FALSE(still.transition) << "the first shot of a new sequence has none";

    const Clip& video = clips[1];
    ASSERT_TRUE(video.layer.content.get<LayerContent::Video>());
    EXPECT_EQ(video.layer.content.get<LayerContent::Video>()->assetID, movie);
    EXPECT_DOUBLE_EQ(video.trimIn, 0.25);
    // With no transition_duration given, the length depends on the kind: 0.7 s for shatter here
    // and 0.4 s for the fade below.
    EXPECT_EQ(video.transition, (Transition{TransitionKind::shatter, 0.7}));

    const Clip& gradient = clips[2];
    EXPECT_EQ(gradient.layer.name, "Background");
    EXPECT_EQ(gradient.layer.frame, (Rect{{0, 0}, {1080, 1920}}));
    // Three colours were given, but only the first two are used, as stops at 0 and 1 with an angle
    // of 90.
    EXPECT_EQ(gradient.layer.content,
              LayerContent::color(Fill::linear({GradientStop{RGBA{1, 0, 0, 1}, 0},
                                                GradientStop{RGBA{0, 0, 1, 1}, 1}},
                                               90)));
    // An animation name that is not known means no animation; it is not an error.
    EXPECT_EQ(gradient.motionIn, MotionPreset::none);
    EXPECT_EQ(gradient.transition, (Transition{TransitionKind::fade, 0.4}));

    // The colour was given in lower case with spaces around it, and both are accepted.
    EXPECT_EQ(clips[3].layer.content, LayerContent::color(Fill::color(RGBA{0, 1, 0, 1})));
    EXPECT_EQ(clips[3].transition, (Transition{TransitionKind::whip, 0.2}));
    // A negative trim_in is raised to the start of the source.
    EXPECT_DOUBLE_EQ(clips[3].trimIn, 0);
    // An unknown transition name leaves the cut plain, although this shot has one before it.
    EXPECT_FALSE(clips[4].transition);
    for (const Clip& clip : clips) {
        EXPECT_DOUBLE_EQ(clip.speed, 1);
        EXPECT_DOUBLE_EQ(clip.volume, 1);
        EXPECT_FALSE(clip.echo);
    }
    // The fifth shot ends at beat 5. The grid stops at beat 3 (1.5 s), so two mean intervals of
    // 0.5 s are added.
    EXPECT_DOUBLE_EQ(answer["ends_at"].get<double>(), 2.5);
}

TEST_F(MontageToolTest, AppendingPacksTheOldAndNewClipsTogether) {
    // The second clip starts at 1.5 s, after the new shot's 0.5 s. Ordering by start therefore
    // puts the new shot between the two, although it overlaps the first.
    Clip first = makeClip(0, 1.5), second = makeClip(1.5, 1);
    openMontage({first, second});
    const Json answer = callJSON("beat_sequence", {{"beats", {0.0, 0.5, 1.0}},
                                                   {"start_beat", 1},
                                                   {"append", true},
                                                   {"shots", Json::array({Json{{"color", "#FFFFFF"}, {"beats", 1}, {"transition", "fade"}}})}});
    // The new clip starts at beat 1 (0.5 s), between the old ones, and the track is packed.
    const auto& clips = mainTrack().clips;
    ASSERT_EQ(clips.size(), 3u);
    EXPECT_EQ(clips[0].id, first.id);
    EXPECT_EQ(clips[1].id.toString(), answer["clip_ids"][0]);
    EXPECT_EQ(clips[2].id, second.id);
    // The new shot lasts from beat 1 to beat 2, or 0.5 s. Packing keeps each duration and closes
    // up the starts: 1.5, then 0.5, then 1 second.
    expectSpans(spans(), {{0, 1.5}, {1.5, 2.0}, {2.0, 3.0}});
    // The end is that of the whole packed track, not of the new shot, which ends at 2.0 s.
    EXPECT_DOUBLE_EQ(answer["ends_at"].get<double>(), 3.0);
    // Appended, the first new shot comes in with its transition.
    EXPECT_EQ(clips[1].transition, (Transition{TransitionKind::fade, 0.4}));
}

TEST_F(MontageToolTest, EmptyShotsEmptyTheMainTrackAndOtherTracksStay) {
    openMontage({makeClip(0, 2), makeClip(2, 2)}, {makeTrack(TrackKind::text, {makeTitleClip(0, 1)})});
    // An empty list is a valid request that replaces the clips with nothing, so the call succeeds
    // and answers an end of 0.
    const Json answer = callJSON("beat_sequence", {{"shots", Json::array()}, {"beats", {0.0, 1.0}}});
    EXPECT_EQ(answer["clip_ids"], Json::array());
    EXPECT_EQ(answer["ends_at"], 0.0);
    EXPECT_TRUE(mainTrack().clips.empty());
    EXPECT_EQ(timeline().tracks[1].clips.size(), 1u);
    // A list that is not all shots is refused, naming the one that is not.
    openMontage({makeClip(0, 2)});
    // The valid first shot must not be laid before the second is refused.
    expectRefused("beat_sequence", {{"shots", {colourShot(1), "x"}}, {"beats", {0.0, 1.0}}},
                  "beat_sequence: shots[1] must be an object, not \"x\".");
    EXPECT_EQ(mainTrack().clips.size(), 1u);
}

TEST_F(MontageToolTest, GridPlacesFromTheModelAreBoundedAndATracklessTimelineGetsItsMainTrack) {
    // With append the first shot is not stretched back to 0, so its duration shows the bounded
    // beats alone.
    openMontage();
    // Far beyond any song, yet every time stays finite and the edit is made.
    callJSON("beat_sequence", {{"beats", {0.0, 1.0}},
                               {"start_beat", 1000000000000000000LL},
                               {"append", true},
                               {"shots", {colourShot(1e300), colourShot(-1e300)}}});
    ASSERT_EQ(mainTrack().clips.size(), 2u);
    // Beats are 1 s apart, so the durations show the limits directly: at most 100000 beats and at
    // least an eighth. The start beat must be bounded too: near 1e18 neighbouring doubles are 128
    // apart, and an eighth of a second would vanish in the subtraction.
    EXPECT_DOUBLE_EQ(mainTrack().clips[0].duration, 100000.0);
    EXPECT_DOUBLE_EQ(mainTrack().clips[1].duration, 0.125);
    EXPECT_EQ(history(), std::vector<std::string>{"Beat sequence"});

    Project project = makeMontageProject();
    // With no track at all, the tool has to create the main video track itself before it can lay
    // the shot.
    project.timeline.tracks.clear();
    open(std::move(project));
    const Json answer = callJSON("beat_sequence", {{"beats", {0.0, 1.0}}, {"shots", {colourShot(2)}}});
    ASSERT_EQ(timeline().tracks.size(), 1u);
    EXPECT_TRUE(timeline().tracks[0].isMain);
    EXPECT_EQ(timeline().tracks[0].kind, TrackKind::video);
    expectSpans(spans(), {{0, 2}});
    EXPECT_DOUBLE_EQ(answer["ends_at"].get<double>(), 2.0);
}

// --- echo ---------------------------------------------------------------------------------

TEST_F(MontageToolTest, EchoStoresClampedTrailsOrRemovesThem) {
    Clip clip = makeClip(0, 2);
    struct Case {
        Json arguments;
        std::string answer;
        std::optional<Echo> echo;
    };
    // The cases show the defaults (5 copies, delay 0.04, decay 0.6) and the limits: at most 10
    // copies, a delay from 0.01 to 0.3 and a decay from 0.1 to 0.95. A count written as 3.0 is
    // whole and is used. Zero or less removes the echo, whatever else is given.
    const std::vector<Case> cases{
        {Json::object(), "Echo on: 5 copies.", Echo{5, 0.04, 0.6}},
        {{{"count", 25}}, "Echo on: 10 copies.", Echo{10, 0.04, 0.6}},
        {{{"count", 1}, {"delay", 0.5}, {"decay", 1}}, "Echo on: 1 copies.", Echo{1, 0.3, 0.95}},
        {{{"count", 3.0}, {"delay", 0.001}, {"decay", 0.01}}, "Echo on: 3 copies.", Echo{3, 0.01, 0.1}},
        // A count that is no whole number counts as absent.
        {{{"count", 2.5}}, "Echo on: 5 copies.", Echo{5, 0.04, 0.6}},
        {{{"count", 0}, {"delay", 0.1}}, "Echo removed.", std::nullopt},
        {{{"count", -4}}, "Echo removed.", std::nullopt},
    };
    for (const Case& c : cases) {
        Clip start = clip;
        // The clip starts with an echo unlike any expected one. This proves that removal really
        // clears it and that missing values come from the defaults, not from the echo already
        // there.
        start.echo = Echo{2, 0.1, 0.5};
        openMontage({}, {makeTrack(TrackKind::overlay, {start})});
        Json arguments = c.arguments;
        arguments["clip_id"] = clip.id.toString();
        EXPECT_EQ(call("echo", arguments).text, c.answer) << arguments;
        EXPECT_EQ(timeline().findClip(clip.id)->echo, c.echo) << arguments;
        EXPECT_EQ(history(), std::vector<std::string>{"Echo"});
    }
    openMontage({}, {makeTrack(TrackKind::overlay, {clip})});
    expectRefused("echo", {{"clip_id", Uuid::random().toString()}}, "unknown clip_id");
    // A text that is no id gets the same answer as a well-formed id of no clip.
    expectRefused("echo", {{"clip_id", "clip-1"}}, "unknown clip_id");
    // Values of another type, or not finite (JSON writes them as null), are refused.
    const std::string id = clip.id.toString();
    expectRefused("echo", {{"clip_id", 12}}, "echo: clip_id must be a text, not 12.");
    // A count of the wrong type is refused, unlike 2.5 above, which is a number and is merely
    // ignored.
    expectRefused("echo", {{"clip_id", id}, {"count", "7"}}, "echo: count must be a whole number, not \"7\".");
    expectRefused("echo", {{"clip_id", id}, {"delay", inf}}, "echo: delay must be a finite number, not Infinity.");
    expectRefused("echo", {{"clip_id", id}, {"decay", "half"}}, "echo: decay must be a number, not \"half\".");
}

// --- speed_ramp -----------------------------------------------------------------------------

TEST_F(MontageToolTest, SpeedRampsAreForVideoClipsOnly) {
    QImage small(8, 8, QImage::Format_ARGB32);
    small.fill(Qt::blue);
    const Uuid picture = addPicture(small);
    const std::vector<Clip> others{
        makeContentClip(LayerContent::image(ImageContent{picture}), 0, 2),
        makeTitleClip(0, 2),
        makeContentClip(LayerContent::audio(MediaContent{Uuid::random()}), 0, 2)};
    for (const Clip& clip : others) {
        openMontage({}, {makeTrack(TrackKind::overlay, {clip})});
        // Clearing is refused as well, so the kind of clip is checked before the tool looks at
        // what is asked.
        for (const Json& extra : {Json::object(), Json{{"clear", true}}}) {
            Json arguments = extra;
            arguments["clip_id"] = clip.id.toString();
            expectRefused("speed_ramp", arguments, "speed ramps are for video clips");
        }
    }
    openMontage({makeVideoClip(0, 2)});
    expectRefused("speed_ramp", {{"clip_id", Uuid::random().toString()}}, "unknown clip_id");
}

TEST_F(MontageToolTest, SpeedRampsFromPointsOrPresets) {
    // The video's asset is not in the library: its source never runs out.
    const Clip video = makeVideoClip(2, 4);
    // Opens a fresh project whose clip already has a ramp named "old", runs the tool and returns
    // the ramp it leaves. The old ramp makes a call that changes nothing visible, and each call
    // gets a history of its own.
    const auto rampOf = [&](Json arguments) -> std::optional<SpeedRamp> {
        Clip start = video;
        start.speedRamp = SpeedRamp{{{0, 2}, {1, 2}}, std::string("old")};
        openMontage({start});
        arguments["clip_id"] = video.id.toString();
        const ToolResult result = call("speed_ramp", arguments);
        EXPECT_FALSE(result.isError) << arguments << result.text;
        return timeline().findClip(video.id)->speedRamp;
    };

    // Points are clamped and kept in their order; elements lacking a number are skipped.
    std::optional<SpeedRamp> ramp =
        rampOf({{"points", {{{"at", -1}, {"speed", 20}}, {{"at", 2}, {"speed", 0}}, {{"at", 0.5}}}},
                {"preset", "bullet"}});
    ASSERT_TRUE(ramp);
    // Places are held to 0 to 1 and speeds to 0.05 to 8. The third element has no speed and drops
    // out, which leaves the two points needed.
    EXPECT_EQ(ramp->points, (std::vector<SpeedRamp::Point>{{0, 8}, {1, 0.05}}));
    // Usable points win over the preset given with them, and the ramp then carries no preset name.
    EXPECT_FALSE(ramp->name);
    EXPECT_EQ(history(), std::vector<std::string>{"Speed ramp"});

    // One point is no list of points: the velocity preset at 0.55 of the clip.
    EXPECT_EQ(rampOf({{"points", {{{"at", 0.2}, {"speed", 3}}}}}), SpeedRamp::makePreset("velocity", 0.55));
    EXPECT_EQ(rampOf(Json::object()), SpeedRamp::makePreset("velocity", 0.55));
    // A hit on the timeline lands at its place in the clip; before the clip it is clamped.
    EXPECT_EQ(rampOf({{"preset", "bullet"}, {"hit_at", 5}}), SpeedRamp::makePreset("bullet", 0.75));
    // Here (0 - 2) / 4 = -0.5, which is raised to 0.1 and not to 0.
    EXPECT_EQ(rampOf({{"preset", "punch"}, {"hit_at", 0}}), SpeedRamp::makePreset("punch", 0.1));
    // Checks the stored point itself, since the comparison above would also hold if the preset
    // ignored its place.
    EXPECT_EQ(rampOf({{"preset", "punch"}, {"hit_at", 0}})->points[1].at, 0.1);
    // A hit that is not finite, or a list of other things than points, is refused.
    openMontage({video});
    expectRefused("speed_ramp", {{"clip_id", video.id.toString()}, {"preset", "ramp_up"}, {"hit_at", -inf}},
                  "speed_ramp: hit_at must be a finite number, not -Infinity.");
    expectRefused("speed_ramp", {{"clip_id", video.id.toString()}, {"points", {1, 2}}, {"preset", "slow_down"}},
                  "speed_ramp: points[0] must be an object, not 1.");

    // Clear ignores points and preset.
    Clip ramped = video;
    ramped.speedRamp = SpeedRamp{{{0, 2}, {1, 2}}, std::nullopt};
    openMontage({ramped});
    // The preset is unknown and the single point has no speed, yet the call succeeds because clear
    // is handled before either is read.
    EXPECT_EQ(call("speed_ramp", {{"clip_id", video.id.toString()},
                                  {"clear", true},
                                  {"preset", "nothing"},
                                  {"points", {{{"at", 0}}}}})
                  .text,
              "Back to constant speed.");
    EXPECT_FALSE(timeline().findClip(video.id)->speedRamp);
    // Clearing has an undo name of its own, apart from "Speed ramp".
    EXPECT_EQ(history(), std::vector<std::string>{"Constant speed"});
}

TEST_F(MontageToolTest, SpeedRampFailuresChangeNothing) {
    const Clip video = makeVideoClip(0, 2);
    openMontage({video});
    const std::string id = video.id.toString();
    // Shared by the cases where neither the points nor the preset yield a ramp.
    const std::string message = "give a preset or at least two points";
    // Two points, one without a speed: no fallback to a preset.
    expectRefused("speed_ramp", {{"clip_id", id}, {"preset", "velocity"},
                                 {"points", {{{"at", 0}, {"speed", 1}}, {{"at", 1}}}}}, message);
    // The argument check refuses this before the points are counted, so its message names the
    // exact field instead.
    expectRefused("speed_ramp", {{"clip_id", id}, {"points", {{{"at", 0}, {"speed", 1}}, {{"at", 1}, {"speed", inf}}}}},
                  "speed_ramp: points[1].speed must be a finite number, not Infinity.");
    // A missing preset means velocity, but an unknown one is refused.
    expectRefused("speed_ramp", {{"clip_id", id}, {"preset", "warp"}}, message);
}

TEST_F(MontageToolTest, SpeedRampAnswersWhatTheClipPlaysAndFitsItsSource) {
    // On an overlay track, where nothing packs it to the start.
    const Clip video = makeVideoClip(1, 3);
    openMontage({}, {makeTrack(TrackKind::overlay, {video})});
    // At a constant speed of 2, three seconds on the timeline use 3 x 2 = 6 seconds of the source.
    EXPECT_EQ(call("speed_ramp", {{"clip_id", video.id.toString()},
                                  {"points", {{{"at", 0}, {"speed", 2}}, {{"at", 1}, {"speed", 2}}}}})
                  .text,
              "Ramped: the clip now plays 6.00 s of its source in 3.00 s.");
    // Its cuts stay where they were.
    EXPECT_DOUBLE_EQ(timeline().findClip(video.id)->start, 1);
    EXPECT_DOUBLE_EQ(timeline().findClip(video.id)->duration, 3);

    // A one-second movie under a two-second clip: the speeds shrink to fit what is left.
    const Uuid movie = importMedia("landscape.mp4");
    const double length = app->getLibrary().findAsset(movie)->duration;
    Clip shot = makeContentClip(LayerContent::video(MediaContent{movie}), 0, 2);
    // The trim shortens what can be played to the movie's length less 0.25 s, and the fit has to
    // take that into account.
    shot.trimIn = 0.25;
    openMontage({shot});
    const std::string answer =
        call("speed_ramp", {{"clip_id", shot.id.toString()}, {"preset", "ramp_up"}}).text;
    const Clip fitted = *timeline().findClip(shot.id);
    // The integral over the whole clip is its mean speed, so multiplying it by the 2 s duration
    // gives the source time used.
    const double played = 2 * fitted.speedRamp->integrateSpeed(1);
    // The ramp must end short of the source's end, but by less than one percent, so that a
    // needlessly slow ramp fails too.
    EXPECT_LT(played, length - 0.25);
    EXPECT_GT(played, (length - 0.25) * 0.99);
    EXPECT_EQ(answer, fmt::format("Ramped: the clip now plays {:.2f} s of its source in 2.00 s.", played));
}

// --- transform_clip ---------------------------------------------------------------------------

TEST_F(MontageToolTest, TransformClipPlacesTheFrameExactly) {
    Clip sticker = makeClip(0, 2);
    // The centre is at (200, 350) and the sides are 2 to 1; the expected frames below follow from
    // these.
    sticker.layer.frame = {{100, 300}, {200, 100}};
    struct Case {
        Json arguments;
        Rect frame;
        double rotation = 0, opacity = 1;
        bool flip = false;
    };
    // x and width are fractions of the 1080 width and y of the 1920 height, and x and y name the
    // centre. A width of 0.5 gives 540 x 270, placed around (200, 350) from (-70, 215). Huge
    // places and widths stop at 1000 canvas widths, the rotation at 360000, and the opacity stays
    // within 0 to 1.
    const std::vector<Case> cases{
        // A width keeps the proportion and the centre.
        {{{"width", 0.5}}, {{200 - 270, 350 - 135}, {540, 270}}},
        // x alone moves the centre across; the size and height stay.
        {{{"x", 0.25}}, {{270 - 100, 300}, {200, 100}}},
        {{{"y", 0.5}}, {{100, 960 - 50}, {200, 100}}},
        // Width first, then the centre.
        {{{"width", 0.1}, {"x", 0.5}, {"y", 0.25}}, {{540 - 54, 480 - 27}, {108, 54}}},
        {{{"rotation", -30}, {"opacity", 1.7}, {"flip_x", true}}, {{100, 300}, {200, 100}}, -30, 1, true},
        {{{"opacity", -0.5}}, {{100, 300}, {200, 100}}, 0, 0},
        // Widths of nothing or less count as absent.
        {{{"width", 0}}, {{100, 300}, {200, 100}}},
        {{{"width", -2}}, {{100, 300}, {200, 100}}},
        // Huge numbers are bounded, so the edit is always made.
        {{{"x", 1e308}, {"rotation", 1e308}}, {{1080 * 1000 - 100, 300}, {200, 100}}, 360000},
        {{{"width", 1e308}}, {{200 - 540000, 350 - 270000}, {1080000, 540000}}},
    };
    for (const Case& c : cases) {
        openMontage({}, {makeTrack(TrackKind::overlay, {sticker})});
        Json arguments = c.arguments;
        arguments["clip_id"] = sticker.id.toString();
        EXPECT_EQ(call("transform_clip", arguments).text, "Placed.");
        const Layer layer = timeline().findClip(sticker.id)->layer;
        EXPECT_NEAR(layer.frame.origin.x, c.frame.origin.x, 1e-6) << arguments;
        EXPECT_NEAR(layer.frame.origin.y, c.frame.origin.y, 1e-6) << arguments;
        EXPECT_NEAR(layer.frame.size.width, c.frame.size.width, 1e-6) << arguments;
        EXPECT_NEAR(layer.frame.size.height, c.frame.size.height, 1e-6) << arguments;
        EXPECT_DOUBLE_EQ(layer.rotation, c.rotation) << arguments;
        EXPECT_DOUBLE_EQ(layer.opacity, c.opacity) << arguments;
        EXPECT_EQ(layer.flipX, c.flip) << arguments;
        // A width of 0 or -2 leaves the frame as it was, yet the call still records an entry,
        // unlike the unknown clip below.
        EXPECT_EQ(history(), std::vector<std::string>{"Place"}) << arguments;
    }

    // An id naming no clip records nothing and still answers.
    openMontage({}, {makeTrack(TrackKind::overlay, {sticker})});
    const Project before = editor().getProject();
    EXPECT_EQ(call("transform_clip", {{"clip_id", Uuid::random().toString()}, {"x", 0.1}}).text, "Placed.");
    EXPECT_EQ(editor().getProject(), before);
    EXPECT_TRUE(history().empty());
    // A text that is no id is refused, whereas a well-formed id of no clip is answered as placed.
    expectRefused("transform_clip", {{"clip_id", "sticker"}, {"x", 0.1}}, "unknown clip_id");
    // Numbers that are not finite (JSON writes them as null) are refused.
    const std::string id = sticker.id.toString();
    expectRefused("transform_clip", {{"clip_id", id}, {"x", inf}}, "transform_clip: x must be a finite number, not Infinity.");
    expectRefused("transform_clip", {{"clip_id", id}, {"rotation", -inf}},
                  "transform_clip: rotation must be a finite number, not -Infinity.");
}

}  // namespace
}  // namespace pelmora::testing
