// The placement and size checks on tiny montages whose texts are set in the real faces.

#include <cstdio>

#include <gtest/gtest.h>

#include "render/TextLayout.h"
#include "study/ReviewFixtures.h"
#include "study/VideoChecks.h"

namespace pelmora {
namespace {

using namespace testing;
using Kind = VideoCheck::Kind;
using Weight = VideoCheck::Weight;

// Formats the expected durations as printf rounds them, so the cases needn't spell the digits out:
// 0.15 is stored a hair below itself and prints as 0.1 s, 0.71 prints as 0.7 s.
std::string printfSeconds(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", seconds);
    return text;
}

TEST(VideoReviewPlacement, SmallLimitFollowsTheShortSideAndTheShape) {
    struct Case {
        double w, h, size;
        bool small;
        const char* detail;
    };
    // The pairs straddle a limit: between 23.7 and 23.8 px on vertical video, between 19.4 and
    // 19.5 on wide. The short side is 1080 in all three shapes, so here the shape alone moves it.
    // Sizes are compared unrounded but printed rounded, which is why 23.7 reads as 24 px and is
    // still under "about 24 px".
    const Case cases[] = {
        {1080, 1920, 23.7, true,
         "Its letters are 24 px on a video 1080 px across; under about 24 px, words are hard to "
         "read in a feed."},
        {1080, 1920, 23.8, false, ""},
        {1920, 1080, 19.4, true,
         "Its letters are 19 px on a video 1080 px across; under about 19 px, words are hard to "
         "read in a feed."},
        {1920, 1080, 19.5, false, ""},
        {1080, 1080, 23.7, true,
         "Its letters are 24 px on a video 1080 px across; under about 24 px, words are hard to "
         "read in a feed."},
    };
    for (const Case& c : cases) {
        Project project = reviewMontage(c.w, c.h);
        const Clip title = wordsClip("Small words", {{c.w * 0.3, c.h * 0.4}, {c.w * 0.4, 200}}, 0, 4,
                                     c.size);
        putOnMain(project, {title});
        const auto small = ofKind(VideoChecks::checkPlacement(project), Kind::small);
        ASSERT_EQ(small.size(), c.small ? 1u : 0u) << c.w << " " << c.size;
        if (!c.small) continue;
        EXPECT_EQ(small[0].title, "\u201CSmall words\u201D is small for a phone");
        EXPECT_EQ(small[0].detail, c.detail);
        EXPECT_EQ(small[0].weight, Weight::look);
        EXPECT_EQ(small[0].clips, std::vector<Uuid>{title.id});
        EXPECT_DOUBLE_EQ(small[0].time, 2);
    }
}

TEST(VideoReviewPlacement, ButtonsZonesOnlyOnVerticalVideo) {
    struct Case {
        double w, h;
        bool flagged;
    };
    // The same box is used each time, y 10 to 150. On a frame 1920 high, 8 % is 153.6, so it lies
    // wholly in the top zone. 1080 x 1350 is also taller than wide and still gets no finding.
    for (const Case& c : {Case{1080, 1920, true}, Case{1080, 1350, false}, Case{1920, 1080, false},
                          Case{1080, 1080, false}}) {
        Project project = reviewMontage(c.w, c.h);
        putOnMain(project, {wordsClip("Top words", {{140, 10}, {800, 140}}, 0, 4)});
        const auto found = VideoChecks::checkPlacement(project);
        EXPECT_EQ(ofKind(found, Kind::underButtons).size(), c.flagged ? 1u : 0u) << c.h;
        EXPECT_TRUE(ofKind(found, Kind::offFrame).empty()) << c.h;
        if (c.flagged) {
            const VideoCheck check = ofKind(found, Kind::underButtons)[0];
            EXPECT_EQ(check.title, "\u201CTop words\u201D may sit under the app's buttons");
            EXPECT_EQ(check.detail,
                      "On a vertical video the apps lay their own text and buttons over the top 8 "
                      "%, the bottom 18 % and the right edge of the lower half.");
        }
    }
}

TEST(VideoReviewPlacement, OffTheFrameNamesItsEdgeAndIsNotAlsoUnderTheButtons) {
    Project project = reviewMontage(1080, 1920);
    // Low on the frame and half past the right edge: only the edge is reported.
    const Clip title = wordsClip("Far right words", {{700, 1700}, {800, 160}}, 1, 4);
    putOnMain(project, {title});
    const auto found = VideoChecks::checkPlacement(project);
    // Compares the whole list, so a second finding of any kind fails the test.
    ASSERT_EQ(kindsOf(found), std::vector<Kind>{Kind::offFrame});
    EXPECT_EQ(found[0].title, "\u201CFar right words\u201D leaves the frame");
    EXPECT_EQ(found[0].detail, "Part of it is past the right edge and won't be seen.");
    EXPECT_EQ(found[0].weight, Weight::fix);
    EXPECT_DOUBLE_EQ(found[0].time, 3);
}

TEST(VideoReviewPlacement, BriefTextsAreTimedByTheirWords) {
    struct Case {
        const char* text;
        double duration;
        bool brief;
        double reading;
    };
    // Being a little short of the reading time is allowed. For two words, read in 0.9 s, 0.73 s
    // (81 %) passes and 0.71 s (79 %) doesn't; for "Hi", read in 0.25 s, 0.2 s still passes.
    const Case cases[] = {
        {"Hi", 0.15, true, 0.25},
        {"Hi", 0.2, false, 0.25},
        {"Two words", 0.71, true, 0.9},
        {"Two words", 0.73, false, 0.9},
    };
    for (const Case& c : cases) {
        Project project = reviewMontage(1080, 1920);
        const Clip title = wordsClip(c.text, {{140, 800}, {800, 200}}, 1, c.duration);
        putOnMain(project, {title});
        const auto brief = ofKind(VideoChecks::checkPlacement(project), Kind::brief);
        ASSERT_EQ(brief.size(), c.brief ? 1u : 0u) << c.text << " " << c.duration;
        if (!c.brief) continue;
        // The message keeps the plural for one word too: "Hi" gives "1 words take about".
        const int words = std::string(c.text) == "Hi" ? 1 : 2;
        EXPECT_EQ(brief[0].title, "\u201C" + std::string(c.text) + "\u201D is gone before it can be read");
        EXPECT_EQ(brief[0].detail, "It is on screen for " + printfSeconds(c.duration) + "; " +
                                       std::to_string(words) + " words take about " +
                                       printfSeconds(c.reading) + " to read.");
        EXPECT_DOUBLE_EQ(brief[0].time, 1);
    }
}

TEST(VideoReviewPlacement, OverlapNeedsSharedTimeAndCoveredInk) {
    const Rect box{{140, 800}, {800, 200}};
    struct Case {
        double secondStart;
        Rect secondBox;
        bool overlap;
    };
    const Case cases[] = {
        {3.7, box, false},                        // 0.3 s together
        {3, box, true},                           // 1 s together, one on the other
        {3, {{140, 1100}, {800, 200}}, false},    // together, apart on the frame
    };
    for (const Case& c : cases) {
        Project project = reviewMontage(1080, 1920);
        const Clip a = wordsClip("First words", box, 0, 4);
        // Each clip lasts 4 s, so a start at 3 s shares only 3 to 4 s with the first clip, and
        // those are the two ends named in the detail. The box at y 1100 leaves 100 px below the
        // first one, which ends at 1000.
        const Clip b = wordsClip("Second words", c.secondBox, c.secondStart, 4);
        putOnMain(project, {a});
        addTrack(project, TrackKind::text, {b});
        const auto overlaps = ofKind(VideoChecks::checkPlacement(project), Kind::overlap);
        ASSERT_EQ(overlaps.size(), c.overlap ? 1u : 0u) << c.secondStart;
        if (!c.overlap) continue;
        EXPECT_EQ(overlaps[0].title,
                  "\u201CFirst words\u201D and \u201CSecond words\u201D are on top of each other");
        EXPECT_EQ(overlaps[0].detail, "From 0:03 to 0:04, one hides part of the other.");
        EXPECT_EQ(overlaps[0].clips, (std::vector<Uuid>{a.id, b.id}));
        EXPECT_DOUBLE_EQ(overlaps[0].time, 3);
        EXPECT_EQ(overlaps[0].weight, Weight::fix);
    }
}

TEST(VideoReviewPlacement, CutWhenTheLinesNeedMoreThanTheBox) {
    TextStyle style;
    // wordsClip gets no size below, so this has to match the size it gives by itself, or the
    // height is measured for other letters.
    style.size = 96;
    const std::string text = "A long title that wraps onto several lines";
    const double needed = measureHeight(TextContent{text, style}, 800).height;
    const double line = VideoChecks::lineHeight(style);
    // A box may fall short by up to 0.6 of a line before its words count as cut, and the two boxes
    // sit 2 px either side of that limit. With 300 px needed and a line of 100, the limit is 240
    // and the boxes are 238 and 242.
    for (const double boxHeight : {needed - 0.6 * line - 2, needed - 0.6 * line + 2}) {
        Project project = reviewMontage(1080, 1920);
        const Clip title = wordsClip(text, {{140, 700}, {800, boxHeight}}, 0, 6);
        putOnMain(project, {title});
        const auto cut = ofKind(VideoChecks::checkPlacement(project), Kind::cut);
        const bool expected = boxHeight < needed - 0.6 * line;
        ASSERT_EQ(cut.size(), expected ? 1u : 0u) << boxHeight;
        if (!expected) continue;
        // A long text is quoted up to a whole word and closed with an ellipsis: 28 of its 42
        // characters here.
        EXPECT_EQ(cut[0].title, "\u201CA long title that wraps onto\u2026\u201D is cut by its own box");
        EXPECT_EQ(cut[0].detail, "It needs more lines than the box holds: make the box taller or "
                                 "wider, or the letters smaller.");
    }
}

TEST(VideoReviewPlacement, TenSmallCaptionsGiveOneFindingForTheFirst) {
    Project project = reviewMontage(1080, 1920);
    std::vector<Clip> captions;
    // The captions run back to back, 2 s each, from 0 to 20 s. At 12 px each is well under the
    // limit by itself, yet the track yields one finding, tied to the caption at 0 s.
    for (int i = 0; i < 10; ++i)
        captions.push_back(captionClip({"tiny", "words"}, {{140, 900}, {800, 200}}, i * 2.0, 2, 12));
    addTrack(project, TrackKind::caption, captions);
    const auto small = ofKind(VideoChecks::checkPlacement(project), Kind::small);
    ASSERT_EQ(small.size(), 1u);
    EXPECT_EQ(small[0].clips, std::vector<Uuid>{captions[0].id});
}

}  // namespace
}  // namespace pelmora
