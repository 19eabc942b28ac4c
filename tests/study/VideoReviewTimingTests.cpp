// The timing and media checks read the timeline alone.

#include <gtest/gtest.h>

#include "study/ReviewFixtures.h"
#include "study/VideoChecks.h"

namespace pelmora {
namespace {

using namespace testing;
using Kind = VideoCheck::Kind;
using Weight = VideoCheck::Weight;

// Builds small projects in memory and compares what VideoChecks::checkTiming reports about them
// with the exact titles, details, times and clip ids expected. The tests start from reviewMontage,
// put clips on the main track or on added ones, then use ofKind to keep the findings of the one
// kind under test, so findings of other kinds can't upset the counts. Every check is tried on both
// sides: input that must be reported and close relatives that must not. The wording is compared as
// whole strings, so a changed message needs its expectation changed too.
const RGBA grey{0.5, 0.5, 0.5, 1};
// The media id is random and no file is made for it: the clip serves here for its start and
// duration.
Clip soundClip(double start, double duration) {
    Clip clip;
    clip.layer.name = "Music";
    clip.layer.content = LayerContent::audio(MediaContent{Uuid::random()});
    clip.start = start;
    clip.duration = duration;
    return clip;
}

TEST(VideoReviewTiming, BlackAtTheStartBetweenClipsAndAtTheTail) {
    struct Case {
        // Start and end of each picture in seconds, not start and duration: {4.5, 8} is a clip of
        // 3.5 s.
        std::vector<std::pair<double, double>> pictures;
        double soundEnd;  // 0: no sound
        // Empty when no finding is expected; the detail and time are then never compared.
        std::string title;
        std::string detail;
        double time;
    };
    const std::string gapDetail = "No picture is on screen there: close the gap, or put a clip in it.";
    const std::string tailDetail =
        "Sound or words carry on over a black frame: end them with the picture, or put a picture "
        "under them.";
    // An opening gap of 0.2 s passes and one of 0.3 s is reported. Times in the titles are whole
    // seconds, so the gap from 4.2 to 4.5 reads "0:04 to 0:04" while the finding's time keeps 4.2.
    // In the tail case sound to 23 outlasts the picture's end at 20 by 3.0 s.
    const Case cases[] = {
        {{{0.2, 5}}, 0, "", "", 0},
        {{{0.3, 5}}, 0, "It starts on black for 0.3 s", gapDetail, 0},
        // Sums of beat times leave -1.2e-17 where the first shot opens the film: that is 0. A
        // clip that truly starts before the film is left out, and black shows until the next.
        {{{-1.2e-17, 0.5}, {0.5, 5}}, 0, "", "", 0},
        {{{-0.01, 0.5}, {0.5, 5}}, 0, "It starts on black for 0.5 s", gapDetail, 0},
        {{{0, 4.2}, {4.5, 8}}, 0, "Black from 0:04 to 0:04", gapDetail, 4.2},
        {{{0, 20}}, 23, "The picture ends at 0:20, the film goes on for 3.0 s", tailDetail, 20},
    };
    for (const Case& c : cases) {
        Project project = reviewMontage(1080, 1920);
        std::vector<Clip> pictures;
        for (const auto& [from, to] : c.pictures) pictures.push_back(pictureClip(grey, fullFrame, from, to - from));
        // The pictures go on an overlay track, so pictures there must count as covering the black
        // too.
        addTrack(project, TrackKind::overlay, pictures);
        if (c.soundEnd > 0) addTrack(project, TrackKind::audio, {soundClip(0, c.soundEnd)});
        const auto black = ofKind(VideoChecks::checkTiming(project), Kind::black);
        // Asserted rather than expected, because black[0] is read below and must exist.
        ASSERT_EQ(black.size(), c.title.empty() ? 0u : 1u) << c.pictures[0].first;
        if (c.title.empty()) continue;
        EXPECT_EQ(black[0].title, c.title);
        EXPECT_EQ(black[0].detail, c.detail);
        EXPECT_DOUBLE_EQ(black[0].time, c.time);
        EXPECT_EQ(black[0].weight, Weight::fix);
        // Black belongs to a stretch of time, so the finding names no clip.
        EXPECT_TRUE(black[0].clips.empty());
    }
    // Words and sound without any picture: nothing is black.
    Project words = reviewMontage(1080, 1920);
    addTrack(words, TrackKind::text, {wordsClip("Only words", {{100, 800}, {800, 200}}, 0, 5)});
    EXPECT_TRUE(ofKind(VideoChecks::checkTiming(words), Kind::black).empty());
}

// Kinds are counted, not transitions. Five clips carry fade, dissolve, zoom and fade again: four
// transitions of three kinds, which pass. The sixth clip adds whip, the fourth kind, and brings
// the finding.
TEST(VideoReviewTiming, FourTransitionKindsNameEveryClipWithOne) {
    for (const bool fourth : {false, true}) {
        Project project = reviewMontage(1080, 1920);
        std::vector<Clip> clips;
        const TransitionKind kinds[] = {TransitionKind::fade, TransitionKind::dissolve,
                                        TransitionKind::zoom, TransitionKind::fade,
                                        TransitionKind::whip};
        for (int i = 0; i < (fourth ? 6 : 5); ++i) {
            Clip clip = pictureClip(grey, fullFrame, i * 2.0, 2);
            // The first clip gets no transition, so clip i takes kinds[i - 1] and must not be
            // missed or shifted in the ids expected below.
            if (i > 0) clip.transition = Transition{kinds[i - 1], 0.5};
            clips.push_back(clip);
        }
        putOnMain(project, clips);
        const auto many = ofKind(VideoChecks::checkTiming(project), Kind::manyTransitions);
        ASSERT_EQ(many.size(), fourth ? 1u : 0u);
        if (!fourth) continue;
        EXPECT_EQ(many[0].title, "4 kinds of transitions in one film");
        EXPECT_EQ(many[0].detail, "Films keep to two or three, one of them most of the time: the cut "
                                  "then reads as a style, not as a list of effects.");
        // Both fades are named, the repeated one included; the first clip, which has no
        // transition, is not.
        EXPECT_EQ(many[0].clips, (std::vector<Uuid>{clips[1].id, clips[2].id, clips[3].id,
                                                    clips[4].id, clips[5].id}));
        // The start of the first clip with a transition: 1 * 2.0.
        EXPECT_DOUBLE_EQ(many[0].time, 2);
        EXPECT_EQ(many[0].weight, Weight::look);
    }
}

// Time at rest is the duration less both motions. The restless clip keeps 1.2 - 0.5 - 0.4 = 0.3 s
// and is reported; the calm one keeps 1.5 - 0.9 = 0.6 s and passes.
TEST(VideoReviewTiming, RestlessTextsHaveNoTimeAtRest) {
    Project project = reviewMontage(1080, 1920);
    putOnMain(project, {pictureClip(grey, fullFrame, 0, 10)});
    Clip restless = wordsClip("Moving words", {{100, 800}, {800, 200}}, 2, 1.2);
    restless.motionIn = MotionPreset::fade;
    restless.motionInDuration = 0.5;
    restless.motionOut = MotionPreset::fade;
    restless.motionOutDuration = 0.4;
    Clip calm = restless;
    // A copied clip keeps its id; a new one lets the id check below tell which clip was reported.
    calm.id = Uuid::random();
    calm.duration = 1.5;
    // The same 0.3 s at rest, but a single word is not reported.
    Clip single = restless;
    single.id = Uuid::random();
    single.layer.content = LayerContent::text({"Alone", TextStyle{}});
    addTrack(project, TrackKind::text, {restless, calm, single});
    // The same restless clip on a hidden track must add no second finding.
    Track hidden = trackOf(TrackKind::text, {restless});
    hidden.clips.edit(0, [](Clip& c) { c.id = Uuid::random(); });
    hidden.isHidden = true;
    project.timeline.tracks.push_back(hidden);

    const auto found = ofKind(VideoChecks::checkTiming(project), Kind::restless);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].clips, std::vector<Uuid>{restless.id});
    EXPECT_EQ(found[0].title, "\u201CMoving words\u201D never holds still");
    EXPECT_EQ(found[0].detail, "It arrives for 0.5 s and leaves for 0.4 s of its 1.2 s on screen: "
                               "words need about a second at rest to be read.");
    EXPECT_DOUBLE_EQ(found[0].time, 2);
}

// A picture of 6 s counts as still unless it has Ken Burns or a title comes or goes well inside
// it. The title from 1 to 3 s breaks the stillness; the one from 0.1 to 5.9 s does not, as it
// changes only next to the picture's ends.
TEST(VideoReviewTiming, LongStillsWithoutAnyChange) {
    struct Case {
        bool kenBurns;
        std::optional<std::pair<double, double>> title;  // start, duration
        bool still;
    };
    const Case cases[] = {
        {false, std::nullopt, true},
        {true, std::nullopt, false},
        {false, std::pair{1.0, 2.0}, false},
        {false, std::pair{0.1, 5.8}, true},  // its bounds 0.1 s inside the picture's ends
    };
    for (const Case& c : cases) {
        Project project = reviewMontage(1080, 1920);
        Clip picture = pictureClip(grey, fullFrame, 0, 6);
        picture.kenBurns = c.kenBurns;
        putOnMain(project, {picture});
        if (c.title)
            addTrack(project, TrackKind::text,
                     {wordsClip("Over it", {{100, 800}, {800, 200}}, c.title->first, c.title->second)});
        const auto still = ofKind(VideoChecks::checkTiming(project), Kind::still);
        ASSERT_EQ(still.size(), c.still ? 1u : 0u) << c.kenBurns;
        if (!c.still) continue;
        EXPECT_EQ(still[0].title, "Nothing moves for 6.0 s");
        EXPECT_EQ(still[0].detail, "A still picture from 0:00 to 0:06: a slow zoom (Ken Burns), a "
                                   "title or a cut keeps the eye.");
        EXPECT_EQ(still[0].clips, std::vector<Uuid>{picture.id});
    }
}

// The clips share one image id that no file was made for, yet only the visible clip with a usable
// start is reported. The copies starting at NaN or before 0, and the one on a hidden track, are
// passed over.
TEST(VideoReviewTiming, MissingFilesAndBrokenTimes) {
    Project project = reviewMontage(1080, 1920);
    Clip gone;
    gone.layer.name = "Beach";
    gone.layer.content = LayerContent::image(ImageContent{Uuid::random()});
    gone.layer.frame = fullFrame;
    // 65 s is written as 1:05 in the detail, while the finding's time stays 65.
    gone.start = 65;
    gone.duration = 3;
    Clip broken = gone;
    broken.id = Uuid::random();
    // NaN compares false with every number, so a plain "start < 0" test would not catch it; the
    // negative start below is a case of its own.
    broken.start = std::nan("");
    Clip backwards = gone;
    backwards.id = Uuid::random();
    backwards.start = -2;
    putOnMain(project, {gone, broken, backwards});
    Track hidden = trackOf(TrackKind::overlay, {gone});
    hidden.clips.edit(0, [](Clip& c) { c.id = Uuid::random(); });
    hidden.isHidden = true;
    project.timeline.tracks.push_back(hidden);

    const auto missing = ofKind(VideoChecks::checkTiming(project), Kind::missing);
    ASSERT_EQ(missing.size(), 1u);
    EXPECT_EQ(missing[0].title, "A file of this video is missing");
    EXPECT_EQ(missing[0].detail,
              "\u201C" "Beach\u201D at 1:05 can't be found on this computer: its place will be empty.");
    EXPECT_EQ(missing[0].clips, std::vector<Uuid>{gone.id});
    EXPECT_DOUBLE_EQ(missing[0].time, 65);
    EXPECT_EQ(missing[0].weight, Weight::fix);
}

}  // namespace
}  // namespace pelmora
