// The composition built from a timeline over real media files made by the ffmpeg tool: where
// each video clip's source frames lie, on which track, and what is left out.

#include <gtest/gtest.h>

#include <thread>

#include "platform/core/CachePurges.h"
#include "video/BuilderFixtures.h"
#include "video/CompositionBuilder.h"

namespace pelmora {
namespace {

using namespace CompositionBuilder;
using testing::BuilderMedia;
using testing::lane;
using testing::mediaClip;
using testing::montage;

constexpr MediaTicks kBuilderSecond = kMediaTicksPerSecond;

// Dereferences the conversion result without a check, so pass only times that have a tick count;
// the non-finite cases further down set the clip's fields directly instead.
MediaTicks ticks(double seconds) {
    return *ticksFromSeconds(seconds);
}

// Asks the shared cache for the probed length. The tests compute trims from it, so a clip can end
// exactly where the real file ends, whatever length the encoder gave it.
double fileDuration(const std::string& name) {
    return AssetCache::shared().asset(BuilderMedia::file(name))->duration;
}

// The non-empty edits of a track.
std::vector<CompositionEdit> mediaEdits(const Composition& composition, std::int32_t track) {
    // The track must exist, as its pointer is used unchecked. Gaps are edits too, so a clip that
    // starts late would otherwise add to the counts and shift edits[0].
    std::vector<CompositionEdit> edits;
    for (const CompositionEdit& edit : composition.track(track)->edits()) {
        if (!edit.isEmpty()) edits.push_back(edit);
    }
    return edits;
}

// With no clips there is still one instruction to render, covering the whole half second, but it
// asks for no source track and the composition holds no tracks.
TEST(CompositionBuild, EmptyTimelineLastsHalfASecond) {
    const Output output = build(montage({}), nullptr, 1);
    EXPECT_EQ(output.duration, kBuilderSecond / 2);
    EXPECT_TRUE(output.segments.empty());
    EXPECT_TRUE(output.composition->tracks().empty());
    ASSERT_EQ(output.videoComposition->instructions.size(), 1u);
    // Instruction ranges are in seconds, while the output's duration above is in ticks: 0.5 here
    // and kBuilderSecond / 2 there are the same length.
    EXPECT_EQ(output.videoComposition->instructions[0]->timeRange(),
              (CompositionTimeRange{0, 0.5}));
    EXPECT_FALSE(output.videoComposition->instructions[0]->requiredSourceTrackIDs());
    EXPECT_TRUE(output.audioMix->inputParameters.empty());
    EXPECT_EQ(output.videoComposition->width, 64);
    EXPECT_EQ(output.videoComposition->height, 48);
}

// Two clips of 3 s meet at 3 s with a transition of 1 s centred on the cut, so it spans 2.5 s to
// 3.5 s. Each clip is extended by half a second into the other where its file has frames to spare.
TEST(CompositionBuild, TransitionLeadAndTailOnTheMainTrack) {
    const Asset movie = BuilderMedia::asset("silent.mp4");
    const double a = fileDuration("silent.mp4");
    struct Case {
        std::string name;
        double firstTrimIn;
        double secondTrimIn;
        bool firstTransition;
        // A TickRange is a start and a length, not a start and an end: {2.5 s, 3.5 s} runs from
        // 2.5 s to 6 s.
        TickRange first, second;
    };
    // With a trim of a - 3 the first clip uses up its file at the cut and gets no tail. With a
    // trim of 0 the second has nothing before its in point and starts at 3 s. The last case gives
    // the first clip a transition with no clip before it, which must not move its start from 0.
    const std::vector<Case> cases = {
        {"source on both sides", 2, 2, false, {0, ticks(3.5)}, {ticks(2.5), ticks(3.5)}},
        {"first ends at its out point",
         a - 3,
         2,
         false,
         {0, 3 * kBuilderSecond},
         {ticks(2.5), ticks(3.5)}},
        {"second starts at its in point",
         2,
         0,
         false,
         {0, ticks(3.5)},
         {3 * kBuilderSecond, 3 * kBuilderSecond}},
        {"the first clip gets no lead", 2, 2, true, {0, ticks(3.5)}, {ticks(2.5), ticks(3.5)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Clip first = mediaClip(movie, 0, 3, c.firstTrimIn);
        // Set only in the last case; the expected ranges there equal those of the first case.
        if (c.firstTransition) first.transition = Transition{TransitionKind::fade, 1};
        Clip second = mediaClip(movie, 3, 3, c.secondTrimIn);
        second.transition = Transition{TransitionKind::fade, 1};
        const Output output =
            build(montage({lane(TrackKind::video, {first, second}, true)}), nullptr, 1);
        ASSERT_EQ(output.segments.size(), 2u);
        EXPECT_EQ(output.segments[0].range, c.first);
        EXPECT_EQ(output.segments[1].range, c.second);
        // The two ranges overlap around the cut, and a track plays one source at a time, so the
        // clips need different tracks.
        EXPECT_NE(output.segments[0].track, output.segments[1].track);
        // The plan's map from clip to track must agree with the segments, or a clip would be drawn
        // from the other clip's frames.
        EXPECT_EQ(output.plan->clipTracks.at(first.id), output.segments[0].track);
        EXPECT_EQ(output.plan->clipTracks.at(second.id), output.segments[1].track);
        // The incoming clip shows the source from half the transition before its in point.
        const CompositionEdit* edit =
            output.composition->track(output.segments[1].track)->editAt(c.second.start);
        // An assert, because the next line reads through the pointer.
        ASSERT_NE(edit, nullptr);
        // With a trim of 2 s and a start at 2.5 s this is 2 - (3 - 2.5) = 1.5 s. Without a lead,
        // trim 0 and start 3 s, it is 0.
        EXPECT_EQ(edit->sourceTimeAt(c.second.start),
                  ticks(c.secondTrimIn) - (3 * kBuilderSecond - c.second.start));
        // The overlap does not shorten the timeline: two clips of 3 s still last 6 s.
        EXPECT_EQ(output.duration, 6 * kBuilderSecond);
        // Overlapping ranges split time into first alone, both, and second alone, for example 0 to
        // 2.5, 2.5 to 3.5 and 3.5 to 6 s. Ranges that merely touched would need two instructions.
        EXPECT_EQ(output.videoComposition->instructions.size(),
                  c.first.end() == c.second.start ? 2u : 3u);
    }
}

// A clip takes duration times speed from its source and that piece is then scaled to the clip's
// length, unless the speed is so close to 1 that scaling is skipped.
TEST(CompositionBuild, ConstantSpeedsScaleTheSourceExceptNearOne) {
    const Asset movie = BuilderMedia::asset("silent.mp4");
    struct Case {
        double speed;
        double duration;
        MediaTicks source;   // inserted
        MediaTicks edit;     // its length on the composition
        MediaTicks segment;  // the clip's source frames: always N / speed
    };
    // Speed 2 over 3 s reads 6 s. At 1.0005 the 4.002 s read stay 4.002 s long on the track, while
    // the segment keeps to 4 s; at 1.002 the 4.008 s read are squeezed into 4 s. Zero and negative
    // speeds read 0.3 s for 3 s, which is a speed of 0.1.
    const std::vector<Case> cases = {
        {2, 3, 6 * kBuilderSecond, 3 * kBuilderSecond, 3 * kBuilderSecond},
        {1.0005, 4, ticks(4 * 1.0005), ticks(4 * 1.0005), 4 * kBuilderSecond},  // unscaled
        {1.002, 4, ticks(4 * 1.002), 4 * kBuilderSecond, 4 * kBuilderSecond},   // scaled
        {0.5, 2, 1 * kBuilderSecond, 2 * kBuilderSecond, 2 * kBuilderSecond},
        // Only a file written elsewhere holds these: the editor's slowest speed.
        {0, 3, ticks(0.3), 3 * kBuilderSecond, 3 * kBuilderSecond},
        {-2, 3, ticks(0.3), 3 * kBuilderSecond, 3 * kBuilderSecond},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        Clip clip = mediaClip(movie, 1, c.duration);
        clip.speed = c.speed;
        const Output output = build(montage({lane(TrackKind::overlay, {clip})}), nullptr, 1);
        ASSERT_EQ(output.segments.size(), 1u);
        // The segment follows the clip's own length, so in the unscaled case it is slightly
        // shorter than the edit checked below.
        EXPECT_EQ(output.segments[0].range, (TickRange{1 * kBuilderSecond, c.segment}));
        const auto edits = mediaEdits(*output.composition, output.segments[0].track);
        ASSERT_EQ(edits.size(), 1u);
        // The source starts at 0 because the clip has no trim, though it is placed at 1 s on the
        // timeline.
        EXPECT_EQ(edits[0].source, (TickRange{0, c.source}));
        EXPECT_EQ(edits[0].target, (TickRange{1 * kBuilderSecond, c.edit}));
    }
}

// One bad number must cost only its own clip: the build neither throws nor loses the valid clip on
// the other track.
TEST(CompositionBuild, NonFiniteTimesLeaveTheClipOut) {
    const Asset movie = BuilderMedia::asset("silent.mp4");
    const double nan = std::nan(""), inf = INFINITY;
    for (const auto& change : std::vector<std::function<void(Clip&)>>{
             [&](Clip& c) { c.start = nan; }, [&](Clip& c) { c.duration = inf; },
             [&](Clip& c) { c.trimIn = nan; }, [&](Clip& c) { c.speed = inf; },
             [&](Clip& c) {
                 // A finite length can be unusable too: 1e300 s is far beyond what a tick count
                 // can hold. The ramp matters here, as ramped clips are placed piece by piece.
                 c.duration = 1e300;
                 c.speedRamp = SpeedRamp{{{0, 1}, {1, 1}}, std::nullopt};
             }}) {
        // Made afresh for each change, so the bad values do not add up from one round to the next.
        Clip odd = mediaClip(movie, 0, 2);
        change(odd);
        const Clip fine = mediaClip(movie, 0, 2);
        const Output output =
            build(montage({lane(TrackKind::overlay, {odd}), lane(TrackKind::overlay, {fine})}),
                  nullptr, 1);
        ASSERT_EQ(output.segments.size(), 1u);
        EXPECT_FALSE(output.plan->clipTracks.contains(odd.id));
        EXPECT_TRUE(output.plan->clipTracks.contains(fine.id));
        // Only a lower bound: the valid clip's 2 s must be included, and how a clip that was left
        // out counts towards the length is not fixed here.
        EXPECT_GE(output.duration, 2 * kBuilderSecond);
    }
}

// A ramp is approximated by short pieces, each with one speed. Their number follows from the
// clip's length, with a lower limit for very short clips and an early stop where the source runs
// out.
TEST(CompositionBuild, SpeedRampsArePlacedInPiecesOfAFifteenthOfASecond) {
    const Asset movie = BuilderMedia::asset("silent.mp4");
    // A ramp at a steady speed of 1 still goes through the piecewise placement, and keeps the
    // expected source lengths easy to work out.
    const SpeedRamp even{{{0, 1}, {1, 1}}, std::nullopt};
    struct Case {
        std::string name;
        double duration;
        double trimIn;
        std::size_t pieces;
        MediaTicks length;
    };
    // 2 s times 15 gives 30 pieces. 0.1 s would give only 1.5, yet 4 are expected. In the last
    // case 1 s of source is left at speed 1, so 15 pieces are placed instead of the 45 that 3 s
    // would take.
    const std::vector<Case> cases = {
        {"2 s", 2, 0, 30, 2 * kBuilderSecond},
        {"0.1 s", 0.1, 0, 4, ticks(0.1)},
        // The source runs out after 1 s: the clip and its segment end with the pieces.
        {"source ends early", 3, fileDuration("silent.mp4") - 1, 15, 1 * kBuilderSecond},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Clip clip = mediaClip(movie, 0.5, c.duration, c.trimIn);
        clip.speedRamp = even;
        const Output output = build(montage({lane(TrackKind::overlay, {clip})}), nullptr, 1);
        ASSERT_EQ(output.segments.size(), 1u);
        EXPECT_EQ(output.segments[0].range.start, kBuilderSecond / 2);
        // Each piece is rounded to whole ticks, so the sum may be a few ticks off the ideal
        // length.
        EXPECT_NEAR(static_cast<double>(output.segments[0].range.duration),
                    static_cast<double>(c.length), 10);
        const auto edits = mediaEdits(*output.composition, output.segments[0].track);
        EXPECT_EQ(edits.size(), c.pieces);
        // Exact, unlike the length above: the segment must end on the very tick where the placed
        // pieces end, or it would ask for frames the track does not have.
        EXPECT_EQ(output.composition->track(output.segments[0].track)->end(),
                  output.segments[0].range.end());
    }

    // A ramp that speeds up reads more source per piece towards the end.
    Clip faster = mediaClip(movie, 0, 2);
    // The speed goes from 0.5 to 2 over the clip, so the first piece reads the least source and
    // the last one the most, while both fill the same time on the track.
    faster.speedRamp = SpeedRamp{{{0, 0.5}, {1, 2}}, std::nullopt};
    const Output output = build(montage({lane(TrackKind::overlay, {faster})}), nullptr, 1);
    const auto edits = mediaEdits(*output.composition, output.segments[0].track);
    ASSERT_EQ(edits.size(), 30u);
    EXPECT_LT(edits.front().source.duration, edits.back().source.duration);
    EXPECT_EQ(edits.front().target.duration, edits.back().target.duration);
    // The source used in total is the clip's 2 s times the integral of the speed over the whole
    // ramp.
    EXPECT_NEAR(secondsFromTicks(edits.back().source.end()),
                2 * faster.speedRamp->integrateSpeed(1), 0.001);
}

// Hiding and muting are independent: one drops the picture and keeps the sound, the other does the
// reverse. The file has both, so whatever is absent was left out by the flag.
TEST(CompositionBuild, HiddenTracksHaveNoPictureMutedTracksStillShow) {
    const Asset movie = BuilderMedia::asset("movie.mp4");
    Track hidden = lane(TrackKind::overlay, {mediaClip(movie, 0, 2)});
    hidden.isHidden = true;
    Track muted = lane(TrackKind::overlay, {mediaClip(movie, 0, 2)});
    muted.isMuted = true;

    const Output hiddenOutput = build(montage({hidden}), nullptr, 1);
    EXPECT_TRUE(hiddenOutput.segments.empty());
    EXPECT_FALSE(hiddenOutput.composition->hasTrack(CompositionMediaKind::video));
    EXPECT_EQ(hiddenOutput.audioMix->inputParameters.size(), 1u);  // it still sounds

    const Output mutedOutput = build(montage({muted}), nullptr, 1);
    EXPECT_EQ(mutedOutput.segments.size(), 1u);
    // No empty sound track is left behind either, which is why the mix below has no parameters.
    EXPECT_FALSE(mutedOutput.composition->hasTrack(CompositionMediaKind::audio));
    EXPECT_TRUE(mutedOutput.audioMix->inputParameters.empty());

    // Sound tracks carry no pictures.
    const Output soundTrack =
        build(montage({lane(TrackKind::audio, {mediaClip(movie, 0, 2)})}), nullptr, 1);
    EXPECT_TRUE(soundTrack.segments.empty());
    EXPECT_EQ(soundTrack.audioMix->inputParameters.size(), 1u);
}

// An asset the library knows but whose file is gone stops the build with an error. An asset the
// library does not know only loses its clip.
TEST(CompositionBuild, MissingFileFailsUnknownAssetIsSkipped) {
    const Asset movie = BuilderMedia::asset("silent.mp4");
    const Asset gone = BuilderMedia::missing();
    // The first clip is readable, so this also shows that one missing file fails the whole build
    // and no partial output is returned.
    EXPECT_THROW(build(montage({lane(TrackKind::video,
                                     {mediaClip(movie, 0, 2), mediaClip(gone, 2, 2)}, true)}),
                       nullptr, 1),
                 CompositionBuildError);

    // The error names the clip as the timeline shows it, not the library's file (a picture and
    // a sound alike).
    for (const TrackKind kind : {TrackKind::video, TrackKind::audio}) {
        Clip named = mediaClip(gone, 0, 2);
        // The fixture's clip is switched to sound content of the same missing asset, so the error
        // has to come from the sound side of the build.
        if (kind == TrackKind::audio) named.layer.content = LayerContent::audio(MediaContent{gone.id});
        named.layer.name = "Beach walk";
        try {
            build(montage({lane(kind, {named}, kind == TrackKind::video)}), nullptr, 1);
            // Reached only when the build did not throw; without it, a missing error would pass
            // unnoticed.
            ADD_FAILURE() << "no error";
        } catch (const CompositionBuildError& error) {
            EXPECT_STREQ(error.what(), "The media file \"Beach walk\" could not be read.");
        }
    }

    // Made on the spot and not handed to the library, unlike the assets that come from the
    // fixtures.
    Asset unknown = Asset::make(AssetKind::video, "elsewhere", "elsewhere.mp4");
    const Clip stray = mediaClip(unknown, 2, 2);
    const Output output =
        build(montage({lane(TrackKind::video, {mediaClip(movie, 0, 2), stray}, true)}), nullptr, 1);
    EXPECT_EQ(output.segments.size(), 1u);
    EXPECT_FALSE(output.plan->clipTracks.contains(stray.id));
    // The skipped clip keeps its place in time: 2 s for the first clip and 2 s for the stray one.
    EXPECT_EQ(output.duration, 4 * kBuilderSecond);
}

// Clips that overlap within one timeline track are neither moved nor cut. Each goes to a
// composition track that is free at its start, and a new one is added when none is.
TEST(CompositionBuild, OverlappingClipsPlayAtTheirOwnStartOnTracksOfTheirOwn) {
    const Asset movie = BuilderMedia::asset("movie.mp4");
    const Clip first = mediaClip(movie, 0, 4);
    const Clip second = mediaClip(movie, 2, 4, 1);
    const Clip third = mediaClip(movie, 4, 1, 3);  // fits after the first again
    const Output output =
        build(montage({lane(TrackKind::overlay, {second, first, third})}), nullptr, 1);
    // The clips were passed as second, first, third; the segments come out ordered by start.
    ASSERT_EQ(output.segments.size(), 3u);
    EXPECT_EQ(output.segments[0].range, (TickRange{0, 4 * kBuilderSecond}));
    EXPECT_EQ(output.segments[1].range, (TickRange{2 * kBuilderSecond, 4 * kBuilderSecond}));
    EXPECT_EQ(output.segments[2].range, (TickRange{4 * kBuilderSecond, 1 * kBuilderSecond}));
    EXPECT_NE(output.segments[0].track, output.segments[1].track);
    // The first clip ends at 4 s and the third starts at 4 s. Ranges exclude their end, so the two
    // can share a track.
    EXPECT_EQ(output.segments[0].track, output.segments[2].track);
    // The second clip's frame at 3 s is its source at 2 s.
    const CompositionEdit* edit =
        output.composition->track(output.segments[1].track)->editAt(3 * kBuilderSecond);
    ASSERT_NE(edit, nullptr);
    // Trim 1 s plus the 1 s played since the clip's start at 2 s.
    EXPECT_EQ(edit->sourceTimeAt(3 * kBuilderSecond), 2 * kBuilderSecond);

    // Its sound plays at its start too, on a second sound track.
    const auto& inputs = output.audioMix->inputParameters;
    // Two for three clips: the sounds share tracks as the pictures do.
    ASSERT_EQ(inputs.size(), 2u);
    const CompositionTrack* sound = output.composition->track(inputs[1].trackID);
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->kind(), CompositionMediaKind::audio);
    ASSERT_NE(sound->editAt(3 * kBuilderSecond), nullptr);
    EXPECT_EQ(sound->editAt(3 * kBuilderSecond)->sourceTimeAt(3 * kBuilderSecond),
              2 * kBuilderSecond);
    // Before the clip's start its track has only a gap, and editAt gives null there.
    EXPECT_EQ(sound->editAt(1 * kBuilderSecond), nullptr);
}

// The turn is read from the file's own transform and passed on in the plan by clip id. The level
// clip shows that a file without a turn is left as it is.
TEST(CompositionBuild, PhoneClipIsTurnedUpright) {
    const Asset phone = BuilderMedia::asset("phone.mp4");
    const Asset flat = BuilderMedia::asset("silent.mp4");
    const Clip upright = mediaClip(phone, 0, 1);
    const Clip level = mediaClip(flat, 0, 1);
    const Output output =
        build(montage({lane(TrackKind::overlay, {upright}), lane(TrackKind::overlay, {level})}),
              nullptr, 1);
    EXPECT_EQ(output.plan->orientations.at(upright.id), ImageOrientation::right);
    EXPECT_EQ(output.plan->orientations.at(level.id), ImageOrientation::up);
    const auto probed = AssetCache::shared().asset(BuilderMedia::file("phone.mp4"));
    // The off-diagonal terms 1 and -1 are those of a quarter turn.
    EXPECT_EQ(probed->preferredTransform.b, 1);
    EXPECT_EQ(probed->preferredTransform.c, -1);
}

TEST(CompositionBuild, EachFileIsProbedOnceUntilTheCachesArePurged) {
    const Asset movie = BuilderMedia::asset("movie.mp4");
    // The cache is shared by the whole process, so entries from earlier tests would spoil the
    // counts.
    AssetCache::shared().removeAll();
    const Project project =
        montage({lane(TrackKind::overlay, {mediaClip(movie, 0, 1), mediaClip(movie, 1, 1)})});
    const Output output = build(project, nullptr, 1);
    // Two clips use the file, but it has one entry.
    EXPECT_EQ(AssetCache::shared().count(), 1u);
    const auto kept = AssetCache::shared().asset(BuilderMedia::file("movie.mp4"));
    build(project, nullptr, 1);
    // Compares pointers: the same object means the second build did not probe the file again.
    EXPECT_EQ(AssetCache::shared().asset(BuilderMedia::file("movie.mp4")), kept);
    CachePurges::shared().run(CacheSlot::compositionAssets, PurgeLevel::critical);
    EXPECT_EQ(AssetCache::shared().count(), 0u);
    // The output built before keeps what it holds.
    EXPECT_EQ(output.segments.size(), 2u);

    // Two threads asking for one new file share one probe.
    std::shared_ptr<const MediaAsset> first, second;
    std::thread one([&] { first = AssetCache::shared().asset(BuilderMedia::file("movie.mp4")); });
    std::thread two([&] { second = AssetCache::shared().asset(BuilderMedia::file("movie.mp4")); });
    // Both threads write to the locals captured by reference, so they must be joined before the
    // results are compared.
    one.join();
    two.join();
    EXPECT_EQ(first, second);
    EXPECT_EQ(AssetCache::shared().count(), 1u);
    EXPECT_THROW(AssetCache::shared().asset(BuilderMedia::folder() / "nothing.mp4"),
                 CompositionBuildError);
    // The failed probe left no entry behind; the one counted is the film's.
    EXPECT_EQ(AssetCache::shared().count(), 1u);
}

}  // namespace
}  // namespace pelmora
