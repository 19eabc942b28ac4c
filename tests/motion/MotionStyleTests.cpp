// The quick style pass: plans by fixed rules per style, transitions picked per cut and
// entrances settled on beats.

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "model/Json.h"
#include "motion/MotionPlan.h"
#include "motion/MotionProjects.h"
#include "motion/MotionStyle.h"

namespace pelmora::testing {
namespace {

using MotionDirector::makeQuickPlan;
using MotionDirector::pickTransition;
using MotionDirector::snapToBeat;

// The plan entry naming a clip, or null.
Json entryFor(const Json& plan, const Clip& clip) {
    // The match is returned by value, so the entry stays usable after its plan is gone.
    for (const Json& entry : plan["clips"])
        if (entry["clip_id"] == clip.id.toString()) return entry;
    return nullptr;
}

double lengthOf(MotionPreset preset) {
    return getDefaultDuration(preset);
}

// Builds a whole entrance or exit as the plan writes it, so that one EXPECT_EQ compares all seven
// keys and a missing, extra or changed key fails the test. A case that expects another curve or
// overlap than the defaults has to pass it.
Json motion(const char* preset, double duration, const char* curve = "auto",
            double overlap = -1) {
    return {{"preset", preset}, {"duration", duration}, {"curve", curve}, {"intensity", 1},
            {"unit", "auto"},   {"order", "auto"},      {"overlap", overlap}};
}

TEST(MotionStyleTest, TransitionsAndBeats) {
    using T = TransitionKind;
    const std::vector<T> punchy{T::whip, T::zoomThrough, T::spin};
    // The first kind of the list fills the ordinary cuts, and each third one (n = 2, 5, 8) takes
    // the next of the remaining kinds. Nine cuts are needed to see those wrap: zoomThrough at 2,
    // spin at 5, zoomThrough again at 8.
    const std::vector<T> punchyCuts{T::whip, T::whip, T::zoomThrough, T::whip, T::whip,
                                    T::spin, T::whip, T::whip, T::zoomThrough};
    for (int n = 0; n < static_cast<int>(punchyCuts.size()); ++n)
        EXPECT_EQ(pickTransition(punchy, n), punchyCuts[n]) << n;
    // An empty list falls back to a fade. This and the one-kind list below are asked for n = 2,
    // the place of an accent, where there is no second kind to take.
    EXPECT_EQ(pickTransition({}, 2), T::fade);
    EXPECT_EQ(pickTransition(std::vector<T>{T::dissolve}, 2), T::dissolve);
    // n = 5 is the second accent, so a list with a single accent has to wrap back to it.
    EXPECT_EQ(pickTransition(std::vector<T>{T::dissolve, T::push}, 5), T::push);

    const std::vector<double> beats{1.0, 1.6};
    // The expected length is the chosen beat minus the start, or the default of 0.7. The row
    // starting at 0.7 also depends on rounding: in doubles 0.7 + 0.3 is 1.0, but 1.0 - 0.7 comes
    // out just above 0.3, so a check on the difference would accept the beat at 1.0 and fail here.
    const struct {
        std::vector<double> beats;
        double start;
        double length;
    } cases[] = {
        {beats, 0.8, 0.8},      // 1.0 is too close; the entrance settles on 1.6
        {beats, 3.0, 0.7},      // none after the start: the default
        {beats, 0.7, 0.9},      // 1.0 is exactly 0.3 after: not strictly later
        {beats, 0.0, 1.0},      // the first beat inside the window
        {{1.6, 1.0}, 0.5, 1.1}, // the list's order, not the earliest
        {{}, 0.8, 0.7},
    };
    for (const auto& c : cases) EXPECT_NEAR(snapToBeat(c.beats, c.start, 0.7), c.length, 1e-9) << c.start;
}

TEST(MotionStyleTest, TextsOfEveryStyle) {
    EXPECT_EQ(makeTitle(MotionStyle::premium), "Premium");
    EXPECT_EQ(blurb(MotionStyle::glitch), "RGB splits, decodes and hard cuts.");
    EXPECT_EQ(direction(MotionStyle::minimal),
              "Minimal and clean: fades and short slides only, smooth curves, one transition "
              "type at most.");
    // Without clips a plan still carries its notes and motion blur, and its clips are an empty
    // array, not a missing key.
    const Project empty = makeCanvasProject();
    for (MotionStyle style : allCases<MotionStyle>()) {
        const Json plan = makeQuickPlan(empty, style, {}, std::nullopt);
        EXPECT_EQ(plan["notes"], std::string(makeTitle(style)) + ": " + std::string(blurb(style)));
        EXPECT_EQ(plan["motion_blur"], style != MotionStyle::minimal);
        EXPECT_EQ(plan["clips"], Json::array());
    }
    // Spelled out in full because the loop builds its expectation from makeTitle and blurb
    // themselves and would not notice a changed text.
    EXPECT_EQ(makeQuickPlan(empty, MotionStyle::premium, {}, std::nullopt)["notes"],
              "Premium: Masked reveals, long expo glides, calm captions.");
}

TEST(MotionStyleTest, PunchyCutsTheMainTrack) {
    Project project = makeCanvasProject();
    std::vector<Clip> shots;
    // Each shot starts where the one before it ends, so seven shots make six cuts.
    for (int i = 0; i < 7; ++i) shots.push_back(makePicture(i, 1, {{0, 0}, {1080, 1920}}));
    project.timeline.tracks = {makeMotionTrack(TrackKind::video, shots, true)};
    const Json plan = makeQuickPlan(project, MotionStyle::punchy, {}, std::nullopt);
    ASSERT_EQ(plan["clips"].size(), 7u);
    // Entry i describes the cut before shot i, so it holds the pick for n = i - 1: zoomThrough at
    // 3 and spin at 6. The first shot has no cut before it and says keep. Fewer than seven shots
    // would never reach spin.
    const std::vector<std::string> transitions{"keep", "whip",  "whip", "zoomThrough",
                                               "whip", "whip", "spin"};
    for (std::size_t i = 0; i < shots.size(); ++i) {
        const Json& entry = plan["clips"][i];
        EXPECT_EQ(entry["clip_id"], shots[i].id.toString());
        // Only the first shot gets an entrance of its own; the later ones come in through their
        // transition.
        EXPECT_EQ(entry["in"], i == 0 ? motion("fade", 0.4) : motion("none", 0));
        EXPECT_EQ(entry["out"], motion("none", 0));
        EXPECT_EQ(entry["transition"], transitions[i]) << i;
        EXPECT_EQ(entry["transition_duration"], 0);
        EXPECT_EQ(entry["loop"], "keep");
    }
}

TEST(MotionStyleTest, TitlesOtherTextAndPictures) {
    Project project = makeCanvasProject(1080, 1920);  // 5 % of the height: 96
    const Clip hero = makeText(0.8, 3, 150, "Hero");  // the largest font is the hero
    const Clip late = makeText(3.0, 3, 100, "Late");  // over 5 %: a title too
    const Clip other = makeText(5.0, 3, 40, "Other");
    // The two pictures lie on either side of half the canvas height at full width: 1000 of 1920 is
    // about 52 %, 900 about 47 %.
    const Clip wide = makePicture(0, 3, {{0, 0}, {1080, 1000}});
    const Clip sticker = makePicture(0, 3, {{0, 0}, {1080, 900}});
    project.timeline.tracks = {
        makeMotionTrack(TrackKind::video, {}, true),
        makeMotionTrack(TrackKind::text, {hero, late, other}),
        makeMotionTrack(TrackKind::overlay, {wide, sticker}),
    };
    // Beats at 1.0 and 1.6: the hero starting at 0.8 settles on 1.6, the title at 3.0 finds
    // no beat and keeps its preset's length.
    const std::vector<double> beats{1.0, 1.6};
    const Json punchy = makeQuickPlan(project, MotionStyle::punchy, beats, std::nullopt);
    // An exit lasts 0.7 of its preset's default length, capped at 0.5 for punchy. Computing it
    // from the preset lets the defaults change without breaking this test, while a changed factor
    // or cap does break it.
    const double whipOut = std::min(0.7 * lengthOf(MotionPreset::whip), 0.5);
    // The exact comparison with 0.8 works because the double 1.6 is exactly twice the double 0.8,
    // so 1.6 - 0.8 has no rounding error.
    EXPECT_EQ(entryFor(punchy, hero)["in"], motion("kinetic", 0.8));
    EXPECT_EQ(entryFor(punchy, hero)["out"], motion("whip", whipOut, "Expo in"));
    EXPECT_EQ(entryFor(punchy, late)["in"], motion("kinetic", lengthOf(MotionPreset::kinetic)));
    // 40 is under the limit of 96, so this text gets the preset for other text; it starts after
    // the last beat and keeps the default length.
    EXPECT_EQ(entryFor(punchy, other)["in"], motion("slideWords", lengthOf(MotionPreset::slideWords)));
    EXPECT_EQ(entryFor(punchy, other)["out"],
              motion("fade", std::min(0.7 * lengthOf(MotionPreset::fade), 0.5), "Expo in"));

    // A font over 5 % of the height makes a title; one exactly at 5 % does not.
    for (const auto& [size, preset] : {std::pair{96.1, "lineReveal"}, std::pair{96.0, "blurIn"}}) {
        Project sized = project;
        // Both sizes stay below the hero's 150, so the clip can become a title only by the 5 %
        // rule and not by being the largest.
        const Clip big = makeText(3.0, 3, size, "Sized");
        // Index 1 is the text track in the list above; reordering the tracks there means changing
        // it here.
        sized.timeline.tracks.mutableAt(1).clips.push_back(big);
        const Json premium = makeQuickPlan(sized, MotionStyle::premium, {}, std::nullopt);
        EXPECT_EQ(entryFor(premium, big)["in"]["preset"], preset) << size;
    }

    // More than half of the canvas is a big picture; playful loops only the small ones. Both
    // start at 0, so their entrances settle on the beat at 1.0.
    const Json playful = makeQuickPlan(project, MotionStyle::playful, beats, std::nullopt);
    // Playful caps its exits at 0.45, lower than punchy's 0.5, and leaves their curve on auto.
    const double popOut = std::min(0.7 * lengthOf(MotionPreset::pop), 0.45);
    EXPECT_EQ(entryFor(playful, wide)["in"], motion("elastic", 1.0));
    EXPECT_EQ(entryFor(playful, wide)["out"], motion("pop", popOut));
    EXPECT_EQ(entryFor(playful, wide)["loop"], "keep");
    EXPECT_EQ(entryFor(playful, sticker)["loop"], "float");
    const Json premium = makeQuickPlan(project, MotionStyle::premium, {}, std::nullopt);
    // Premium uses the same size rule for exits: the big picture fades, the small one slides down.
    EXPECT_EQ(entryFor(premium, wide)["out"]["preset"], "fade");
    EXPECT_EQ(entryFor(premium, sticker)["out"]["preset"], "slideDown");
}

TEST(MotionStyleTest, CaptionsBlocksHiddenTracksAndOnly) {
    Project project = makeCanvasProject();
    // Out of time order on purpose: the earliest caption, at 0.5, is at index 1, so taking the
    // first of the list would name the wrong clip.
    const std::vector<Clip> captions{makeCaption(2, 1), makeCaption(0.5, 1), makeCaption(1, 1)};
    const Clip block = makeMotionClip(LayerContent::block(BlockContent{}), 0, 2, "Strap");
    // These two pictures are made alike, so only the hidden flag of its track can keep the first
    // one out of the plan.
    const Clip hidden = makePicture(0, 2);
    const Clip shown = makePicture(0, 2);
    Track hiddenTrack = makeMotionTrack(TrackKind::overlay, {hidden});
    hiddenTrack.isHidden = true;
    // The block, the hidden picture and the picture on the audio track must all stay without an
    // entry. Since a picture on a shown overlay track does get one, it is the kind of track that
    // rules out the last.
    project.timeline.tracks = {
        makeMotionTrack(TrackKind::video, {}, true),
        makeMotionTrack(TrackKind::caption, captions),
        makeMotionTrack(TrackKind::overlay, {block, shown}),
        hiddenTrack,
        makeMotionTrack(TrackKind::audio, {makePicture(0, 2)}),
    };
    struct Case {
        MotionStyle style;
        Json in;
        Json out;
    };
    // Caption lengths are fixed per style. The 0.55 overlap goes with words and blurIn, while
    // minimal's plain fade keeps -1.
    const std::vector<Case> cases{
        {MotionStyle::playful, motion("words", 0.5, "auto", 0.55), motion("none", 0)},
        {MotionStyle::premium, motion("blurIn", 0.5, "auto", 0.55), motion("fade", 0.2)},
        {MotionStyle::minimal, motion("fade", 0.25), motion("none", 0)},
    };
    for (const Case& c : cases) {
        const Json plan = makeQuickPlan(project, c.style, {}, std::nullopt);
        // One entry for the caption track, naming its earliest clip, and the shown picture.
        ASSERT_EQ(plan["clips"].size(), 2u);
        const Json& caption = plan["clips"][0];
        EXPECT_EQ(caption["clip_id"], captions[1].id.toString());
        EXPECT_EQ(caption["in"], c.in);
        EXPECT_EQ(caption["out"], c.out);
        EXPECT_EQ(caption["loop"], "keep");
        EXPECT_EQ(caption["transition"], "keep");
        // Entries follow the order of the tracks, so the caption track comes before the overlay.
        EXPECT_EQ(plan["clips"][1]["clip_id"], shown.id.toString());
    }

    // With only: a caption track counts when any of its clips is chosen.
    const Json some = makeQuickPlan(project, MotionStyle::premium, {},
                                    std::set<Uuid>{captions[2].id, hidden.id});
    // The entry names captions[1] although only captions[2] was chosen: the choice lets the track
    // in, and its earliest clip still stands for it. The hidden picture stays out even when it is
    // asked for by id.
    ASSERT_EQ(some["clips"].size(), 1u);
    EXPECT_EQ(some["clips"][0]["clip_id"], captions[1].id.toString());
    EXPECT_EQ(makeQuickPlan(project, MotionStyle::premium, {}, std::set<Uuid>{shown.id})["clips"].size(),
              1u);
    // An empty set chooses nothing, whereas nullopt above means no restriction at all.
    EXPECT_EQ(makeQuickPlan(project, MotionStyle::premium, {}, std::set<Uuid>{})["clips"].size(), 0u);
}

}  // namespace
}  // namespace pelmora::testing
