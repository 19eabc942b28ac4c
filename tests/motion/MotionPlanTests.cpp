// Motion plans written onto clips: every clamp, every "keep", caption tracks styled as one, and
// transitions only from the second clip of the main track.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "model/Json.h"
#include "motion/MotionPlan.h"
#include "motion/MotionProjects.h"

namespace pelmora::testing {
namespace {

using MotionDirector::decodeMotion;
using MotionDirector::decodePlan;
using MotionDirector::readPlanEntries;

// Gathers the three values decodeMotion writes through its reference arguments, so one comparison
// covers them all. An empty duration or options means the side has no value of its own there.
struct Side {
    MotionPreset preset = MotionPreset::none;
    std::optional<double> duration;
    std::optional<MotionOptions> options;
    bool operator==(const Side&) const = default;
};

// Starts from default MotionOptions, so a case names only the fields it expects; the whole result
// is compared, and an extra field set by the decoder fails it.
MotionOptions options(const std::function<void(MotionOptions&)>& edit) {
    MotionOptions o;
    edit(o);
    return o;
}

// A recognised preset replaces all three values: what its object lacks or gets wrong is cleared,
// not kept. "pop" with duration 0 ends with no duration, though the side started with 1.0.
TEST(MotionPlanTest, MotionObjectsAreClampedFieldByField) {
    // A side already set, so that "keep" and cleared values show.
    const Side before{MotionPreset::fade, 1.0, options([](auto& o) { o.intensity = 2; })};
    struct Case {
        const char* motion;
        Side after;
    };
    // Curve names are matched with their case: "Back" gives this curve, while "back" in a later
    // case gives none.
    const Curve back = Curve::bezier(0.34, 1.56, 0.64, 1);
    // Durations are held between 0.1 and 3 and intensities between 0.2 and 2.5, but zero counts as
    // absent for both. An intensity close to 1 is dropped too: 1.01 leaves no options, 1.03 is
    // stored. For overlap 0 is a real value: -1 is dropped, 0 stays and 4 becomes 1.
    const std::vector<Case> cases{
        {R"({"preset":"pop","duration":10})", {MotionPreset::pop, 3.0, std::nullopt}},
        {R"({"preset":"pop","duration":0.05})", {MotionPreset::pop, 0.1, std::nullopt}},
        {R"({"preset":"pop","duration":0})", {MotionPreset::pop, std::nullopt, std::nullopt}},
        {R"({"preset":"pop","duration":-2})", {MotionPreset::pop, std::nullopt, std::nullopt}},
        {R"({"preset":"pop","duration":"1"})", {MotionPreset::pop, std::nullopt, std::nullopt}},
        {R"({"preset":"pop","intensity":1.01})", {MotionPreset::pop, std::nullopt, std::nullopt}},
        {R"({"preset":"pop","intensity":1.03})",
         {MotionPreset::pop, std::nullopt, options([](auto& o) { o.intensity = 1.03; })}},
        {R"({"preset":"pop","intensity":9})",
         {MotionPreset::pop, std::nullopt, options([](auto& o) { o.intensity = 2.5; })}},
        {R"({"preset":"pop","intensity":0.1})",
         {MotionPreset::pop, std::nullopt, options([](auto& o) { o.intensity = 0.2; })}},
        {R"({"preset":"pop","intensity":0})", {MotionPreset::pop, std::nullopt, std::nullopt}},
        {R"({"preset":"pop","overlap":-1})", {MotionPreset::pop, std::nullopt, std::nullopt}},
        {R"({"preset":"pop","overlap":4})",
         {MotionPreset::pop, std::nullopt, options([](auto& o) { o.overlap = 1; })}},
        {R"({"preset":"pop","overlap":0})",
         {MotionPreset::pop, std::nullopt, options([](auto& o) { o.overlap = 0; })}},
        {R"({"preset":"words","curve":"Back","unit":"word","order":"center"})",
         {MotionPreset::words, std::nullopt, options([&](auto& o) {
              o.curve = back;
              o.unit = TextUnit::word;
              o.order = TextOrder::center;
          })}},
        {R"({"preset":"words","curve":"Bouncy"})",
         {MotionPreset::words, std::nullopt,
          options([](auto& o) { o.curve = Curve::spring(0.38); })}},
        {R"({"preset":"words","curve":"back","unit":"auto","order":"sideways"})",
         {MotionPreset::words, std::nullopt, std::nullopt}},
        {R"({"preset":"words","curve":"auto","intensity":"big","overlap":true})",
         {MotionPreset::words, std::nullopt, std::nullopt}},
        // No motion keeps no options.
        {R"({"preset":"none","duration":1,"curve":"Back"})", {MotionPreset::none, 1.0, std::nullopt}},
        // "keep", unknown, missing or mistyped presets leave all three alone.
        {R"({"preset":"keep","duration":2,"curve":"Back"})", before},
        {R"({"preset":"sparkle","duration":2})", before},
        {R"({"duration":2})", before},
        {R"({"preset":3,"duration":2})", before},
    };
    for (const Case& c : cases) {
        // Each case needs its own copy, because decodeMotion changes its arguments in place and
        // the "keep" cases compare with the starting values.
        Side side = before;
        decodeMotion(Json::parse(c.motion), side.preset, side.duration, side.options);
        EXPECT_EQ(side, c.after) << c.motion;
    }
}

// The list is taken whole or not at all: one element that is no object, such as the 3 after a good
// entry, gives zero entries. An empty object still counts, as ids are not looked at here.
TEST(MotionPlanTest, EntriesAreReadOnlyFromAnArrayOfObjects) {
    const struct {
        const char* plan;
        std::size_t count;
    } cases[] = {
        {R"({})", 0},
        {R"({"clips":"all"})", 0},
        {R"({"clips":[{"clip_id":"x"},3]})", 0},
        {R"({"clips":[{"clip_id":"x"},{}]})", 2},
        {R"([1])", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(readPlanEntries(Json::parse(c.plan)).size(), c.count) << c.plan;
}

class MotionPlanProjectTest : public ::testing::Test {
protected:
    void SetUp() override {
        project = makeCanvasProject();
        // The tests rely on this order: track 0 is the main track with two adjoining pictures,
        // track 1 holds one text and track 2 three captions.
        project.timeline.tracks = {
            makeMotionTrack(TrackKind::video, {makePicture(0, 2), makePicture(2, 2)}, true),
            makeMotionTrack(TrackKind::text, {makeText(0.5, 2, 80)}),
            makeMotionTrack(TrackKind::caption,
                            {makeCaption(0, 1), makeCaption(1, 1), makeCaption(2, 1)}),
        };
    }
    const Clip& clip(std::size_t track, std::size_t index) const {
        return project.timeline.tracks[track].clips[index];
    }
    std::string id(std::size_t track, std::size_t index) const {
        return clip(track, index).id.toString();
    }
    // Runs both decoding steps, changes the fixture's project in place and returns the count
    // decodePlan reports. The count starts at 0 on each call, so several plans do not add up.
    int apply(const Json& plan) {
        int applied = 0;
        decodePlan(project, plan, readPlanEntries(plan), applied);
        return applied;
    }
    Project project;
};

TEST_F(MotionPlanProjectTest, WithoutClipsOnlyMotionBlurChanges) {
    // A full copy lets the comparison catch a change anywhere in the project, even one caused by
    // the unrelated "notes" key.
    const Project before = project;
    EXPECT_EQ(apply({{"motion_blur", false}, {"notes", "x"}}), 0);
    Project expected = before;
    expected.timeline.motionBlur = false;
    EXPECT_EQ(project, expected);
    // On is stored as absent; a blur that is no Boolean leaves the setting.
    EXPECT_EQ(apply({{"motion_blur", true}, {"clips", "all"}}), 0);
    EXPECT_EQ(project, before);
    // Set to false first: from the absent state, a setting left alone could not be told from one
    // read as on.
    project.timeline.motionBlur = false;
    apply({{"motion_blur", "on"}});
    EXPECT_EQ(project.timeline.motionBlur, std::optional(false));
}

// An entry naming the middle caption sets the entrance of all three. The result is 1 because
// entries are counted, not clips, and "whip" has no effect on a caption track.
TEST_F(MotionPlanProjectTest, OneCaptionEntryStylesItsWholeTrack) {
    const Json plan = {{"clips",
                        {{{"clip_id", id(2, 1)},
                          {"in", {{"preset", "words"}, {"duration", 0.5}, {"overlap", 0.55}}},
                          {"out", {{"preset", "none"}, {"duration", 0}}},
                          {"loop", "keep"},
                          {"transition", "whip"}}}}};
    EXPECT_EQ(apply(plan), 1);
    for (const Clip& caption : project.timeline.tracks[2].clips) {
        EXPECT_EQ(caption.motionIn, MotionPreset::words);
        EXPECT_EQ(caption.motionInDuration, std::optional(0.5));
        EXPECT_EQ(caption.motionInOptions->overlap, std::optional(0.55));
        EXPECT_FALSE(caption.transition);
    }
    // The other tracks are untouched.
    EXPECT_EQ(clip(1, 0).motionIn, MotionPreset::none);
    EXPECT_EQ(clip(0, 1).motionIn, MotionPreset::none);
}

TEST_F(MotionPlanProjectTest, TransitionsOnlyFromTheSecondMainTrackClip) {
    struct Case {
        Json transition;
        Json duration;
        std::optional<Transition> after;
    };
    // The cases build on each other, since they write to the same clip. "keep" and the mistyped 7
    // expect the dissolve set just before them, and "push" gives the unknown "sparkle" something
    // to remove. Durations are held between 0.15 and 1.2; zero, negative or non-numeric ones fall
    // back to the kind's default, such as 0.35 for whip.
    const std::vector<Case> cases{
        {"whip", 5, Transition{TransitionKind::whip, 1.2}},
        {"whip", 0.05, Transition{TransitionKind::whip, 0.15}},
        {"whip", 0, Transition{TransitionKind::whip, 0.35}},
        {"lightLeak", "long", Transition{TransitionKind::lightLeak, 0.8}},
        {"dissolve", -3, Transition{TransitionKind::dissolve, 0.4}},
        {"keep", 1, Transition{TransitionKind::dissolve, 0.4}},
        {7, 1, Transition{TransitionKind::dissolve, 0.4}},
        {"none", 1, std::nullopt},
        {"push", 0.6, Transition{TransitionKind::push, 0.6}},
        {"sparkle", 1, std::nullopt},
    };
    for (const Case& c : cases) {
        const Json plan = {{"clips",
                            {{{"clip_id", id(0, 0)}, {"transition", "whip"}},
                             {{"clip_id", id(0, 1)},
                              {"transition", c.transition},
                              {"transition_duration", c.duration}},
                             {{"clip_id", id(1, 0)}, {"transition", "whip"}}}}};
        // All three entries name existing clips and so count, even the two whose transition is
        // ignored.
        EXPECT_EQ(apply(plan), 3);
        EXPECT_EQ(clip(0, 1).transition, c.after) << c.transition << " " << c.duration;
        EXPECT_FALSE(clip(0, 0).transition);
        EXPECT_FALSE(clip(1, 0).transition);
    }
}

TEST_F(MotionPlanProjectTest, MistypedFieldsAreSkippedOneByOne) {
    // A loop set beforehand shows that the mistyped "loop":7 leaves the old value in place.
    project.timeline.tracks.edit(1, [](Track& t) {
        t.clips.edit(0, [](Clip& c) { c.motionLoop = LoopMotion::pulse; });
    });
    // Only the first entry matches a clip. The others carry text that is no id, a well-formed id
    // of no clip, and a number; none of them stops the plan or raises the count.
    const Json plan = Json::parse(R"({"clips":[
        {"clip_id":")" + id(1, 0) + R"(","in":"fade","out":{"preset":"fade","duration":0.3},
         "loop":7,"transition":3},
        {"clip_id":"not a clip"},
        {"clip_id":")" + Uuid::random().toString() + R"(","loop":"float"},
        {"clip_id":42}]})");
    EXPECT_EQ(apply(plan), 1);
    EXPECT_EQ(clip(1, 0).motionIn, MotionPreset::none);
    EXPECT_EQ(clip(1, 0).motionOut, MotionPreset::fade);
    EXPECT_EQ(clip(1, 0).motionOutDuration, std::optional(0.3));
    EXPECT_EQ(clip(1, 0).motionLoop, std::optional(LoopMotion::pulse));

    struct Case {
        const char* loop;
        std::optional<LoopMotion> after;
    };
    // Order matters here too: "keep" must find the float loop, and "spin" comes before "none" so
    // that there is a loop to clear. An unknown name clears as well, and "none" is stored as an
    // empty value, not as LoopMotion::none.
    for (const Case& c : std::vector<Case>{{"float", LoopMotion::float_},
                                           {"keep", LoopMotion::float_},
                                           {"disco", std::nullopt},
                                           {"spin", LoopMotion::spin},
                                           {"none", std::nullopt}}) {
        apply({{"clips", {{{"clip_id", id(1, 0)}, {"loop", c.loop}}}}});
        EXPECT_EQ(clip(1, 0).motionLoop, c.after) << c.loop;
    }
}

}  // namespace
}  // namespace pelmora::testing
