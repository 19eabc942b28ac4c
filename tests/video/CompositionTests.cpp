// The composition's edits on the tick clock, the video composition's instructions, the
// orientation of a display matrix and the structure that decides between rebuilding and
// keeping a composition. Tables of plain values; no media.

#include <gtest/gtest.h>

#include "video/CompositionBuilder.h"

namespace pelmora {
namespace {

using namespace CompositionBuilder;

constexpr MediaTicks s = kMediaTicksPerSecond;

TEST(Composition, TicksFromSecondsRoundAtTheirTimescale) {
    EXPECT_EQ(ticksFromSeconds(1.5), 90000);
    EXPECT_EQ(ticksFromSeconds(1.0 / 15, 6000), 4000);
    // 0.00004 s is a fifth of a unit at 6000: rounded to 0 there, to 2 ticks at 60000.
    EXPECT_EQ(ticksFromSeconds(0.00004, 6000), 0);
    EXPECT_EQ(ticksFromSeconds(0.00004), 2);
    EXPECT_EQ(ticksFromSeconds(std::nan("")), std::nullopt);
    EXPECT_EQ(ticksFromSeconds(1e300), std::nullopt);
    EXPECT_DOUBLE_EQ(secondsFromTicks(30000), 0.5);
}

TEST(Composition, EditsAbutAndScaleInPlace) {
    Composition composition;
    CompositionTrack& track = composition.addTrack(CompositionMediaKind::video);
    EXPECT_EQ(track.trackID(), 1);
    EXPECT_EQ(composition.addTrack(CompositionMediaKind::audio).trackID(), 2);

    CompositionTrack& video = *composition.track(1);
    video.insertEmpty({0, 2 * s});
    video.insertSource("a.mp4", {1 * s, 6 * s}, 2 * s);  // 6 s of source from 2 s
    video.scale({2 * s, 6 * s}, 3 * s);                  // played at double speed
    video.insertSource("b.mp4", {0, 1 * s}, 5 * s);
    ASSERT_EQ(video.edits().size(), 3u);
    EXPECT_EQ(video.end(), 6 * s);
    EXPECT_EQ(trackEnd(video), 6 * s);
    EXPECT_EQ(composition.duration(), 6 * s);

    EXPECT_EQ(video.editAt(1 * s), nullptr);  // the gap
    ASSERT_NE(video.editAt(3 * s), nullptr);
    EXPECT_EQ(video.editAt(3 * s)->sourceTimeAt(3 * s), 3 * s);  // 1 s in, 2 s of source
    EXPECT_EQ(video.editAt(5 * s)->file, std::filesystem::path("b.mp4"));
    EXPECT_EQ(video.editAt(6 * s), nullptr);
    EXPECT_EQ(video.editAt(-1), nullptr);

    // An insertion in the middle splits the edit it lands in and moves the rest later.
    video.insertEmpty({3 * s, 1 * s});
    EXPECT_EQ(video.end(), 7 * s);
    EXPECT_EQ(video.editAt(3 * s + 1), nullptr);
    ASSERT_NE(video.editAt(4 * s), nullptr);
    EXPECT_EQ(video.editAt(4 * s)->sourceTimeAt(4 * s), 3 * s);
    EXPECT_EQ(composition.track(2)->end(), 0);
    EXPECT_TRUE(composition.hasTrack(CompositionMediaKind::audio));
    EXPECT_EQ(composition.track(3), nullptr);
}

std::vector<std::pair<double, double>> ranges(
    const std::vector<std::shared_ptr<const PLInstruction>>& instructions) {
    std::vector<std::pair<double, double>> out;
    for (const auto& instruction : instructions) {
        out.emplace_back(instruction->timeRange().start,
                         instruction->timeRange().start + instruction->timeRange().duration);
    }
    return out;
}

std::vector<std::vector<std::int32_t>> tracksOf(
    const std::vector<std::shared_ptr<const PLInstruction>>& instructions) {
    std::vector<std::vector<std::int32_t>> out;
    for (const auto& instruction : instructions) {
        auto ids = instruction->requiredSourceTrackIDs().value_or(std::vector<std::int32_t>{});
        std::sort(ids.begin(), ids.end());
        out.push_back(ids);
    }
    return out;
}

TEST(VideoComposition, InstructionsCoverTheDurationWithTheTracksUnderEachSpan) {
    struct Case {
        std::string name;
        std::vector<Segment> segments;
        MediaTicks duration;
        std::vector<std::pair<double, double>> ranges;
        std::vector<std::vector<std::int32_t>> tracks;
    };
    const std::vector<Case> cases = {
        {"no segments", {}, 10 * s, {{0, 10}}, {{}}},
        {"one clip", {{{2 * s, 3 * s}, 7}}, 10 * s, {{0, 2}, {2, 5}, {5, 10}}, {{}, {7}, {}}},
        {"overlap",
         {{{3 * s, 3 * s}, 1}, {{5 * s, 3 * s}, 2}},
         10 * s,
         {{0, 3}, {3, 5}, {5, 6}, {6, 8}, {8, 10}},
         {{}, {1}, {1, 2}, {2}, {}}},
        {"cut at the ends",
         {{{-1 * s, 2 * s}, 1}, {{4 * s, 9 * s}, 2}},
         5 * s,
         {{0, 1}, {1, 4}, {4, 5}},
         {{1}, {}, {2}}},
        {"same start",
         {{{1 * s, 1 * s}, 1}, {{1 * s, 2 * s}, 2}},
         3 * s,
         {{0, 1}, {1, 2}, {2, 3}},
         {{}, {1, 2}, {2}}},
        {"wholly before 0", {{{-3 * s, 1 * s}, 4}}, 2 * s, {{0, 2}}, {{}}},
        {"one track twice",
         {{{0, 2 * s}, 3}, {{1 * s, 2 * s}, 3}},
         3 * s,
         {{0, 1}, {1, 2}, {2, 3}},
         {{3}, {3}, {3}}},
    };
    const auto plan = RenderPlan::make(Project::create({.size = {64, 48}}), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto instructions = makeInstructions(plan, c.segments, c.duration);
        EXPECT_EQ(ranges(instructions), c.ranges);
        EXPECT_EQ(tracksOf(instructions), c.tracks);
        for (const auto& instruction : instructions) {
            EXPECT_FALSE(instruction->enablePostProcessing());
            EXPECT_TRUE(instruction->containsTweening());
            EXPECT_EQ(instruction->passthroughTrackID(), 0);
            EXPECT_EQ(instruction->plan(), plan);
            // None rather than an empty list.
            if (instruction->requiredSourceTrackIDs()) {
                EXPECT_FALSE(instruction->requiredSourceTrackIDs()->empty());
            }
        }
    }
}

TEST(VideoComposition, RenderSizeFrameRateAndLookup) {
    Project project = Project::create({.size = {1080, 1920}});
    for (const auto& [fps, expected] :
         std::vector<std::pair<int, int>>{{30, 30}, {0, 1}, {-5, 1}}) {
        project.timeline.fps = fps;
        const auto video = makeVideoComposition(RenderPlan::make(project, 0.5), {}, 10 * s);
        EXPECT_EQ(video->frameRate, expected);
        EXPECT_EQ(video->width, 540);
        EXPECT_EQ(video->height, 960);
    }
    const auto video =
        makeVideoComposition(RenderPlan::make(project, 1), {{{2 * s, 3 * s}, 7}}, 10 * s);
    ASSERT_EQ(video->instructions.size(), 3u);
    EXPECT_EQ(video->instructionAt(-0.1), nullptr);
    EXPECT_EQ(video->instructionAt(0), video->instructions[0]);
    EXPECT_EQ(video->instructionAt(2), video->instructions[1]);
    EXPECT_EQ(video->instructionAt(4.999), video->instructions[1]);
    EXPECT_EQ(video->instructionAt(10), video->instructions[2]);
    EXPECT_EQ(video->instructionAt(12), video->instructions[2]);
    EXPECT_EQ(VideoComposition{}.instructionAt(1), nullptr);
}

TEST(CompositionBuilder, OrientationOfADisplayMatrix) {
    const std::vector<std::pair<Transform, ImageOrientation>> cases = {
        {{0, 1, -1, 0, 1080, 0}, ImageOrientation::right},
        {{0, -1, 1, 0, 0, 1920}, ImageOrientation::left},
        {{-1, 0, 0, -1, 1920, 1080}, ImageOrientation::down},
        {{1, 0, 0, 1, 0, 0}, ImageOrientation::up},
        {{0.5, 0.5, -0.5, 0.5, 0, 0}, ImageOrientation::up},
        {{-1, 0, 0, 1, 0, 0}, ImageOrientation::up},
    };
    for (const auto& [transform, expected] : cases) EXPECT_EQ(orientation(transform), expected);
}

TEST(CompositionBuilder, SortedByStartKeepsTheOrderOfEqualStarts) {
    Clip a, b, c;
    a.start = 2, b.start = 1, c.start = 2;
    const auto sorted = sortedByStart({a, b, c});
    ASSERT_EQ(sorted.size(), 3u);
    EXPECT_EQ(sorted[0].id, b.id);
    EXPECT_EQ(sorted[1].id, a.id);
    EXPECT_EQ(sorted[2].id, c.id);
}

TEST(CompositionStructure, LooksAndMotionsLeaveItEqualTimingsDoNot) {
    Project project = Project::create({.size = {1080, 1920}});
    Clip clip;
    clip.layer.content = LayerContent::video(MediaContent{Uuid::random()});
    clip.duration = 4;
    clip.transition = Transition{TransitionKind::fade, 1};
    Track main;
    main.isMain = true;
    main.clips = {clip};
    project.timeline.tracks = {main};
    const CompositionStructure built(project);
    ASSERT_EQ(built.lanes.size(), 1u);
    ASSERT_EQ(built.lanes[0].pieces.size(), 1u);
    EXPECT_EQ(built.lanes[0].pieces[0].asset,
              clip.layer.content.get<LayerContent::Video>()->assetID);
    EXPECT_EQ(built.lanes[0].pieces[0].transition, 1.0);

    auto edited = [&](const std::function<void(Project&)>& edit) {
        Project copy = project;
        edit(copy);
        return CompositionStructure(copy);
    };
    auto first = [](Project& p) -> Clip& {
        return p.timeline.tracks.mutableAt(0).clips.mutableAt(0);
    };
    EXPECT_EQ(edited([&](Project& p) { first(p).layer.frame = {10, 10, 20, 20}; }), built);
    EXPECT_EQ(edited([&](Project& p) { first(p).motionIn = MotionPreset::fade; }), built);
    EXPECT_EQ(
        edited([&](Project& p) { first(p).speedRamp = SpeedRamp::makePreset("bullet", 0.5); }),
        built);
    EXPECT_NE(edited([&](Project& p) { first(p).speed = 2; }), built);
    EXPECT_NE(edited([&](Project& p) { first(p).transition->duration = 0.5; }), built);
    EXPECT_NE(edited([&](Project& p) { first(p).transition.reset(); }), built);
    EXPECT_NE(edited([&](Project& p) { p.timeline.fps = 60; }), built);
    EXPECT_NE(edited([&](Project& p) { p.format.size.width = 720; }), built);
    EXPECT_NE(edited([&](Project& p) { p.timeline.tracks.mutableAt(0).isMuted = true; }), built);
    EXPECT_NE(edited([&](Project& p) { first(p).layer.content = LayerContent::text({}); }), built);
}

}  // namespace
}  // namespace pelmora
