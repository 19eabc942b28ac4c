// The shot plan on beat lists, energies and sources made here.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "autoedit/MusicEdit.h"

namespace pelmora {
namespace {

using MusicEdit::Pace;
using MusicEdit::Shot;
using MusicEdit::Source;

// Beats every `interval` from `first` up to `last`.
std::vector<double> beatsEvery(double first, double last, double interval = 0.5) {
    std::vector<double> beats;
    for (int k = 0; first + k * interval <= last + 1e-9; ++k) beats.push_back(first + k * interval);
    return beats;
}

Source video(double duration, std::vector<double> interest = {}) {
    Source source;
    source.id = Uuid::random();
    source.isVideo = true;
    source.duration = duration;
    source.interest = std::move(interest);
    return source;
}

Source still() {
    Source source;
    source.id = Uuid::random();
    source.duration = MusicEdit::stillDuration;
    return source;
}

struct PlanCall {
    std::vector<double> beats;
    std::vector<double> accents;
    std::vector<double> drops;
    std::vector<double> energy;
    std::vector<Source> sources{video(60)};
    Pace pace = Pace::groove;
    bool ramps = false;
    bool story = false;
    double start = 0;
    double length = 10;

    std::vector<Shot> run() const {
        return MusicEdit::plan(beats, accents, drops, energy, sources, pace, ramps, story, start,
                               length);
    }
};

std::vector<double> startsOf(const std::vector<Shot>& shots) {
    std::vector<double> starts;
    for (const Shot& shot : shots) starts.push_back(std::round(shot.start * 1000) / 1000);
    return starts;
}

TEST(MusicEditPlanTest, BeatGridMaths) {
    const MusicEdit::BeatGrid grid = MusicEdit::BeatGrid::make({2, 1, 1.5, 2.6});
    EXPECT_DOUBLE_EQ(grid.interval, 0.5);  // differences 0.5, 0.5, 0.6: the middle one
    struct Case {
        double position;
        double time;
    };
    for (const Case& c : {Case{0, 1}, Case{2.5, 2.3}, Case{-1, 0.5}, Case{4, 3.1}, Case{-0.5, 0.75},
                          Case{3.5, 2.85}}) {
        EXPECT_NEAR(grid.beatTime(c.position), c.time, 1e-12) << c.position;
        EXPECT_NEAR(grid.beatPosition(c.time), c.position, 1e-12) << c.time;
    }
    EXPECT_DOUBLE_EQ(MusicEdit::BeatGrid::make({1, 1.05}).interval, 0.2);

    const std::vector<double> energy{0.1, 0.3, 0.5, 0.7};
    EXPECT_DOUBLE_EQ(MusicEdit::meanEnergy(energy, 0.1, 0.35), 0.4);
    EXPECT_DOUBLE_EQ(MusicEdit::meanEnergy(energy, 0.35, 0.35), 0.7);  // at least one value
    EXPECT_DOUBLE_EQ(MusicEdit::meanEnergy(energy, -1, 9), 0.4);
    EXPECT_DOUBLE_EQ(MusicEdit::meanEnergy({}, 0, 1), 0.6);
    EXPECT_EQ(MusicEdit::makeGrid(1, 2, 0.5), (std::vector<double>{1, 1.5, 2}));
}

TEST(MusicEditPlanTest, TheFirstShotOpensTheCutAndTheFirstCutIsAWholeBeatAtLeastHalfABeatIn) {
    struct Case {
        double start;
        double firstCut;  // seconds after the start of the cut
    };
    for (const Case& c : {Case{1.2, 0.3}, Case{1.3, 0.7}, Case{1.0, 0.5}}) {
        PlanCall call;
        call.beats = beatsEvery(1, 30);
        call.start = c.start;
        const std::vector<Shot> shots = call.run();
        ASSERT_GE(shots.size(), 2u);
        // No black before the first picture: the first shot starts with the cut.
        EXPECT_EQ(shots[0].start, 0) << c.start;
        EXPECT_NEAR(shots[0].end, c.firstCut, 1e-9) << c.start;
        EXPECT_NEAR(shots[1].start, c.firstCut, 1e-9) << c.start;
    }
}

TEST(MusicEditPlanTest, FewerThanTwoBeatsCutOnAHalfSecondGrid) {
    for (const std::vector<double>& beats : {std::vector<double>{}, std::vector<double>{2.1}}) {
        PlanCall call;
        call.beats = beats;
        call.pace = Pace::hype;
        call.start = 3;
        call.length = 4;
        const std::vector<Shot> shots = call.run();
        EXPECT_EQ(startsOf(shots), (std::vector<double>{0, 0.5, 1, 1.5, 2, 2.5, 3, 3.5}));
        EXPECT_NEAR(shots.back().end, 4, 1e-9);
    }
}

TEST(MusicEditPlanTest, QuietPassagesHoldLongerShots) {
    PlanCall call;
    call.beats = beatsEvery(0, 30);
    call.energy = std::vector<double>(300, 0.1);  // quiet throughout
    call.pace = Pace::groove;
    call.length = 6;
    // After the opening, four beats a shot instead of two.
    EXPECT_EQ(startsOf(call.run()), (std::vector<double>{0, 0.5, 2.5, 4.5}));
}

TEST(MusicEditPlanTest, CutsComeEveryHalfBeatIntoADropAndLandOnIt) {
    PlanCall call;
    call.beats = beatsEvery(0, 30);
    call.drops = {6.0};
    call.pace = Pace::groove;
    const std::vector<Shot> shots = call.run();
    EXPECT_EQ(startsOf(shots),
              (std::vector<double>{0, 0.5, 1.5, 2.5, 3.5, 4.5, 5.5, 5.75, 6, 7, 8, 9}));
    for (const Shot& shot : shots) {
        EXPECT_EQ(shot.onDrop, shot.start == 6) << shot.start;
        EXPECT_EQ(shot.transition, shot.start == 6 ? std::optional(TransitionKind::zoomThrough)
                                                   : std::nullopt)
            << shot.start;
    }
    EXPECT_NEAR(shots.back().end, 10, 1e-9);

    // Chill never passes a drop either: a drop on a half beat cuts a shot short there, and the
    // quiet drop shot lasts eight beats.
    call.pace = Pace::chill;
    call.drops = {5.25};
    call.energy = std::vector<double>(300, 0.2);
    EXPECT_EQ(startsOf(call.run()), (std::vector<double>{0, 0.5, 4.5, 5.25, 9.25}));
    // A drop too close to either end of the cut is no drop.
    call.drops = {0.2, 9.8};
    for (const Shot& shot : call.run()) EXPECT_FALSE(shot.onDrop);
}

TEST(MusicEditPlanTest, TinyShotsAreSkippedWithoutTakingATurn) {
    PlanCall call;
    call.beats = {0, 0.5, 1, 1.04, 1.5, 2, 2.5, 3, 3.5, 4};
    call.pace = Pace::hype;
    call.length = 3;
    call.sources = {video(60), still()};
    const std::vector<Shot> shots = call.run();
    EXPECT_EQ(startsOf(shots), (std::vector<double>{0, 0.5, 1.04, 1.5, 2, 2.5}));
    std::vector<int> turns;
    for (const Shot& shot : shots) turns.push_back(shot.source);
    EXPECT_EQ(turns, (std::vector<int>{0, 1, 0, 1, 0, 1}));
}

TEST(MusicEditPlanTest, BulletOnDropsAndVelocityOnEveryOtherAccentShot) {
    PlanCall call;
    call.beats = beatsEvery(0, 30);
    call.pace = Pace::groove;
    call.ramps = true;
    call.accents = {1.0, 2.0, 3.0, 4.0, 5.0};  // the middle of the first five shots
    call.drops = {8.0};
    call.length = 12;
    call.sources = {video(600)};
    const std::vector<Shot> shots = call.run();
    ASSERT_GE(shots.size(), 11u);
    std::vector<std::string> ramps;
    for (const Shot& shot : shots) ramps.push_back(shot.ramp ? *shot.ramp->name : "-");
    // Shots at 0 (the opening half beat, no accent in it) 0.5 1.5 2.5 3.5 4.5 5.5 6.5 7.5 7.75
    // 8 (the drop) 9 10 11; the two quarter seconds before the drop are too short for a ramp.
    EXPECT_EQ(ramps, (std::vector<std::string>{"-", "velocity", "-", "velocity", "-", "velocity",
                                               "-", "-", "-", "-", "bullet", "-", "-", "-"}));
    EXPECT_EQ(*shots[1].ramp, *SpeedRamp::makePreset("velocity", 0.5));
    EXPECT_EQ(*shots[10].ramp, *SpeedRamp::makePreset("bullet", 0.3));
    // Played sequentially: each shot begins where the last one's source ended, plus a gap.
    EXPECT_EQ(shots[0].trimIn, 0);
    EXPECT_NEAR(shots[1].trimIn, 0.5 + 0.5, 1e-9);
    const double need = 1.0 * shots[1].ramp->integrateSpeed(1);
    EXPECT_NEAR(shots[2].trimIn, shots[1].trimIn + need + 0.5, 1e-9);

    // Still pictures never ramp and always start at 0.
    call.sources = {still()};
    for (const Shot& shot : call.run()) {
        EXPECT_FALSE(shot.ramp);
        EXPECT_EQ(shot.trimIn, 0);
    }
}

TEST(MusicEditPlanTest, InPointsFromLivelinessAndStoryOrder) {
    PlanCall call;
    call.beats = beatsEvery(0, 30);
    call.pace = Pace::groove;
    call.length = 4.5;  // the opening half second, then four shots of one second
    call.story = true;
    call.sources = {video(40, std::vector<double>(160, 0.5))};
    std::vector<double> trims;
    for (const Shot& shot : call.run()) trims.push_back(shot.trimIn);
    // Five uses from the five fifths in turn.
    EXPECT_EQ(trims, (std::vector<double>{0, 8, 16, 24, 32}));

    // Best moments: the stretch whose liveliness is nearest the target, a dark one never, and
    // a stretch used once is avoided the next time.
    std::vector<double> interest(160, 0.0);
    for (int i = 40; i < 60; ++i) interest[std::size_t(i)] = 0.74;  // 10...15 s
    call.story = false;
    call.sources = {video(40, interest)};
    const std::vector<Shot> lively = call.run();
    ASSERT_EQ(lively.size(), 5u);
    EXPECT_EQ(lively[0].trimIn, 10);
    for (std::size_t i = 0; i < lively.size(); ++i) {
        const double need = lively[i].end - lively[i].start;
        EXPECT_GE(lively[i].trimIn, 10) << i;
        EXPECT_LE(lively[i].trimIn + need, 15) << i;
        for (std::size_t j = 0; j < i; ++j) {
            const double other = lively[j].end - lively[j].start;
            const double overlap = std::min(lively[i].trimIn + need, lively[j].trimIn + other) -
                                   std::max(lively[i].trimIn, lively[j].trimIn);
            EXPECT_LE(overlap, 1e-9) << i << " " << j;
        }
    }
    // A source shorter than the shot starts at 0.
    call.sources = {video(0.5, std::vector<double>(2, 0.5))};
    for (const Shot& shot : call.run()) EXPECT_EQ(shot.trimIn, 0);
}

TEST(MusicEditPlanTest, NothingToPlan) {
    PlanCall call;
    call.beats = beatsEvery(0, 30);
    call.sources = {};
    EXPECT_TRUE(call.run().empty());
    call.sources = {video(10)};
    call.length = 0.2;
    EXPECT_TRUE(call.run().empty());
    call.length = NAN;
    EXPECT_TRUE(call.run().empty());
}

}  // namespace
}  // namespace pelmora
