// The demo films, title reels and the layout-checks project of the screenshot scenes: the
// numbers their scenes and sheets rely on.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

#include "automation/ChecksProject.h"
#include "automation/DemoFilms.h"
#include "automation/TitleReels.h"
#include "model/CaptionLooks.h"
#include "model/LayerContent.h"
#include "model/Timeline.h"
#include "render/TextLayout.h"
#include "study/VideoChecks.h"

namespace pelmora {
namespace {

// The clip must hold a block: get returns a pointer that is dereferenced here without a check, so
// a text or caption clip may not be passed.
const BlockContent& blockOf(const Clip& clip) {
    return *clip.layer.content.get<LayerContent::Block>();
}

// Needs at least one track, because size() - 1 wraps around on an empty list. The result points
// into the project, so the project has to outlive it; the tests below hold theirs in named locals.
const Track& lastTrack(const Project& project) {
    return project.timeline.tracks[project.timeline.tracks.size() - 1];
}

TEST(DemoFilms, BlockSizesFollowTheKindAndTheCanvasOrientation) {
    struct Case {
        BlockKind kind;
        double width, height, unit, maxWidth;
    };
    // On the wide page a comment block is 920 wide. On the portrait page 920 × 1.2 = 1104 would
    // pass 0.86 × 1080 = 928.8, so the smaller number is expected. A notification gets 950.4 on
    // the portrait page but 475.2 on the square one of the same width, so the height takes part in
    // the choice.
    const Case cases[] = {
        {BlockKind::follow, 1080, 1920, 1.2, 0.86 * 1080},
        {BlockKind::underline, 1080, 1920, 1.3, 0.86 * 1080},
        {BlockKind::follow, 1920, 1080, 1.0, 0.86 * 1920},
        {BlockKind::underline, 1920, 1080, 1.0, 0.86 * 1920},
        {BlockKind::progress, 1080, 1920, 1.3, 0.86 * 1080},  // 760 × 1.3 = 988 > 928.8
        {BlockKind::progress, 1920, 1080, 1.0, 760},
        {BlockKind::comment, 1920, 1080, 1.0, 920},
        {BlockKind::comment, 1080, 1920, 1.2, 0.86 * 1080},
        {BlockKind::notification, 1080, 1920, 1.2, 0.88 * 1080},
        {BlockKind::notification, 1920, 1080, 1.0, 760},
        {BlockKind::notification, 1080, 1080, 1.0, 0.44 * 1080},  // square is not portrait
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(getTitle(c.kind)) + " " + std::to_string(c.width));
        // The film comes back together with its block clip; the comparison with the last track's
        // first clip below proves that the two are equal.
        const auto [project, clip] = Seed::makeBlockFilm(c.kind, c.width, c.height);
        EXPECT_NEAR(blockOf(clip).unit, c.unit, 1e-9);
        EXPECT_NEAR(blockOf(clip).maxWidth, c.maxWidth, 1e-9);
        EXPECT_EQ(project.format.id, "blocks");
        EXPECT_EQ(project.format.symbol, "film");
        EXPECT_TRUE(project.format.prefersVideo);
        // Fatal, because the lookups after it index into the tracks it counts.
        ASSERT_EQ(project.timeline.tracks.size(), 2u);
        EXPECT_EQ(lastTrack(project).kind, TrackKind::overlay);
        EXPECT_EQ(lastTrack(project).clips[0], clip);
        EXPECT_EQ(clip.duration, Seed::blockFilmDuration(c.kind));
        const Track& main = project.timeline.tracks[project.timeline.findMainTrackIndex()];
        ASSERT_EQ(main.clips.size(), 1u);
        EXPECT_EQ(main.clips[0].layer.name, "Ground");
        // The ground lasts exactly as long as the block, so the film has a background up to its
        // last frame.
        EXPECT_EQ(main.clips[0].duration, clip.duration);
    }
    // The loop compares the clip with blockFilmDuration itself, so wrong durations would pass
    // there. These literals pin the function's own numbers, one of them for a kind that has no row
    // in the table.
    EXPECT_EQ(Seed::blockFilmDuration(BlockKind::comment), 6.0);
    EXPECT_EQ(Seed::blockFilmDuration(BlockKind::kicker), 4.8);
}

// The times add up from the clips: 0.3 before the first and 14 gaps of 0.15, which make 2.1, leave
// 52.5 seconds for the blocks themselves in a reel that ends at 54.9. Lengthening one kind moves
// the starts after it and both end times.
TEST(DemoFilms, TheBlocksReelPlaysAllFifteenKindsAndEndsOnTime) {
    const Project reel = Seed::makeBlocksReelProject(1080, 1920);
    EXPECT_EQ(reel.name, "Blocks");
    EXPECT_EQ(reel.format.id, "blocks-reel");
    const Track& blocks = lastTrack(reel);
    ASSERT_EQ(blocks.clips.size(), 15u);
    EXPECT_DOUBLE_EQ(blocks.clips[0].start, 0.3);
    // Begins at 1 because a start is measured from the end of the clip before it. The tolerance
    // takes up the rounding of the added times.
    for (std::size_t k = 1; k < 15; ++k)
        EXPECT_NEAR(blocks.clips[k].start,
                    blocks.clips[k - 1].start + blocks.clips[k - 1].duration + 0.15, 1e-9);
    EXPECT_EQ(blockOf(blocks.clips[0]).kind, BlockKind::underline);
    EXPECT_EQ(blocks.clips[0].duration, 3.0);
    EXPECT_EQ(blockOf(blocks.clips[14]).kind, BlockKind::progress);
    EXPECT_NEAR(blocks.clips[14].start + blocks.clips[14].duration, 54.9, 1e-9);
    const Track& main = reel.timeline.tracks[reel.timeline.findMainTrackIndex()];
    // The ground runs 0.45 seconds past the end of the last block: 54.9 + 0.45.
    EXPECT_NEAR(main.clips[0].duration, 55.35, 1e-9);
}

TEST(DemoFilms, CaptionLooksPlayTheSampleWordsWithTheKeyWord) {
    // The arguments are the first start and the step from word to word. The third word starts at
    // 0.25 + 2 × 0.42 = 1.09 and lasts 0.357, which is 0.85 of a step, so 0.063 seconds stay free
    // before the next word.
    const std::vector<CaptionWord> words = Seed::makeSampleWords(0.25, 0.42);
    ASSERT_EQ(words.size(), 5u);
    EXPECT_EQ(words[3].text, "40");
    EXPECT_EQ(words[3].key, std::optional<bool>(true));
    // An ordinary word leaves its key mark unset instead of setting it to false, so the two states
    // must be told apart when reading it.
    EXPECT_FALSE(words[0].key.has_value());
    EXPECT_NEAR(words[2].start, 0.25 + 0.84, 1e-9);
    EXPECT_NEAR(words[2].end - words[2].start, 0.357, 1e-9);

    const Project looks = Seed::makeCaptionLooksProject(1080, 1920);
    EXPECT_EQ(looks.name, "Caption looks");
    const Track& captions = lastTrack(looks);
    EXPECT_EQ(captions.kind, TrackKind::caption);
    ASSERT_EQ(captions.clips.size(), 9u);
    // Clips start 2.8 seconds apart and last 2.6, which leaves 0.2 between them. The last one
    // starts at 0.2 + 2.8 × 8 = 22.6 and ends at 25.2, so the ground of 25.6 outlasts it by 0.4.
    for (std::size_t i = 0; i < 9; ++i) {
        const Clip& clip = captions.clips[i];
        const CaptionContent& content = *clip.layer.content.get<LayerContent::Caption>();
        EXPECT_NEAR(clip.start, 0.2 + 2.8 * i, 1e-9);
        EXPECT_EQ(clip.duration, 2.6);
        // The cast ties the clip order to the enum's values: they have to run from 0 to 8 in the
        // order the looks play. A preset inserted in the middle shifts the ones behind it.
        EXPECT_EQ(content.preset, static_cast<CaptionPreset>(i));
        EXPECT_EQ(content.wordsPerLine, content.preset == CaptionPreset::slam ? 1 : 5);
        EXPECT_EQ(clip.layer.name, getTitle(content.preset));
        // The expected frame comes from makeCaptionFrame with the clip's own font size, so this
        // proves that the project uses that function, not that the function's numbers are right.
        EXPECT_EQ(clip.layer.frame,
                  makeCaptionFrame(content.preset, 1080, 1920, content.style.size));
    }
    EXPECT_NEAR(looks.timeline.tracks[looks.timeline.findMainTrackIndex()].clips[0].duration, 25.6,
                1e-9);

    const auto [film, clip] = Seed::makeCaptionLookFilm(CaptionPreset::neon, 1920, 1080);
    EXPECT_EQ(film.format.id, "captions");
    // A look in a film of its own plays for 3 seconds, longer than its 2.6 in the project of nine.
    EXPECT_EQ(clip.duration, 3);
    EXPECT_EQ(lastTrack(film).clips[0], clip);
}

TEST(DemoFilms, TheTalkProjectCaptionsEachLineWordByWord) {
    const Project talk = Seed::makeTalkProject(1080, 1920);
    EXPECT_EQ(talk.name, "Talk");
    ASSERT_EQ(talk.timeline.tracks.size(), 3u);
    EXPECT_TRUE(talk.timeline.tracks[0].clips[0].kenBurns);
    EXPECT_EQ(talk.timeline.tracks[0].clips[0].duration, 16);
    const Clip& title = talk.timeline.tracks[1].clips[0];
    EXPECT_EQ(title.layer.name, "Cut sooner");
    EXPECT_EQ(title.start, 0.5);
    const TextContent& text = *title.layer.content.get<LayerContent::Text>();
    EXPECT_EQ(text.style.size, 110);
    // Measured again at a wrap width of 800, so the box must be just as high as the wrapped title
    // needs. The expectation follows the font and the wording instead of a fixed number.
    EXPECT_DOUBLE_EQ(title.layer.frame.size.height, measureHeight(text, 800).height);
    const Track& captions = talk.timeline.tracks[2];
    ASSERT_EQ(captions.clips.size(), 6u);
    EXPECT_EQ(captions.clips[5].layer.name, "then watch it again");
    // The last line ends at 13.0 + 2.4 = 15.4, inside the 16 seconds of the first track's clip.
    EXPECT_NEAR(captions.clips[5].start, 13.0, 1e-9);
    EXPECT_EQ(captions.clips[5].duration, 2.4);
    const CaptionContent& first = *captions.clips[0].layer.content.get<LayerContent::Caption>();
    ASSERT_EQ(first.words.size(), 5u);
    EXPECT_EQ(first.words[4].text, "hours");
    EXPECT_NEAR(first.words[4].start, 1.7, 1e-9);
    EXPECT_NEAR(first.words[4].end, 2.05, 1e-9);
}

TEST(DemoFilms, TheBehindWordStaysInsideTheVideoAndRefusesAVideoWithoutSize) {
    Asset video = Asset::make(AssetKind::video, "walk", "walk.mp4");
    video.pixelWidth = 1080;
    video.pixelHeight = 1920;
    video.duration = 10;
    struct Case {
        double start, length, trimIn, duration;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // With 10 seconds of video the start is held between 0 and 9, and the length between 1 and
    // what is left after the start. A start of 12 becomes 9 and leaves 1 second; 8.5 with a length
    // of 5 is cut to 1.5; 0.4 is raised to 1. Not-a-number falls to the lower bounds, 0 and 1.
    const Case cases[] = {{12, 3, 9, 1}, {2, 0.4, 2, 1},   {2, 3, 2, 3},
                          {-4, 3, 0, 3}, {nan, nan, 0, 1}, {8.5, 5, 8.5, 1.5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        const auto made = Seed::makeBehindProject(video, c.start, c.length, "WALK");
        ASSERT_TRUE(made);
        const Clip& videoClip = made->project.timeline.tracks[0].clips[0];
        EXPECT_DOUBLE_EQ(videoClip.trimIn, c.trimIn);
        EXPECT_DOUBLE_EQ(videoClip.duration, c.duration);
        // The word lasts as long as the trimmed video, also when the length asked for was changed.
        EXPECT_DOUBLE_EQ(made->clip.duration, c.duration);
    }
    const auto made = Seed::makeBehindProject(video, 0, 3, "WALK");
    EXPECT_EQ(made->project.format.size, (Size{1080, 1920}));
    EXPECT_EQ(made->project.name, "Behind the subject");
    EXPECT_EQ(made->clip.behindSubject, std::optional<bool>(true));
    const Rect frame = made->clip.layer.frame;
    // The word's middle, not its top edge, sits at 0.3 of the page height, here 576. Its font size
    // follows the page width instead: 0.24 × 1080 = 259.2.
    EXPECT_NEAR(frame.origin.y + frame.size.height / 2, 0.3 * 1920, 1e-9);
    EXPECT_EQ(made->clip.layer.content.get<LayerContent::Text>()->style.size, 0.24 * 1080);

    // Differs from the accepted video in one field, so the refusal can be put down to the width
    // alone; the height is still 1920.
    Asset sizeless = video;
    sizeless.pixelWidth = 0;
    EXPECT_FALSE(Seed::makeBehindProject(sizeless, 0, 3, "WALK"));
    // A length of zero is refused too: it has no room for the one second that is the shortest clip
    // in the cases above.
    Asset timeless = video;
    timeless.duration = 0;
    EXPECT_FALSE(Seed::makeBehindProject(timeless, 0, 3, "WALK"));
}

TEST(DemoFilms, TheCarouselScriptHasSevenSlidesAndFourHashtags) {
    const CarouselScript& script = Seed::fiveMistakesScript();
    ASSERT_EQ(script.slides.size(), 7u);
    EXPECT_EQ(script.slides[0].title, "5 mistakes that ruin your video edits");
    EXPECT_TRUE(script.slides[6].text.empty());
    EXPECT_NE(script.slides[0].id, script.slides[1].id);
    EXPECT_EQ(script.hashtags.size(), 4u);
    // Equal addresses mean that repeated calls return one shared object, so the slide ids stay the
    // same from call to call.
    EXPECT_EQ(&script, &Seed::fiveMistakesScript());
}

TEST(TitleReels, NineReelsWithTheirLabelsTracksAndMotions) {
    const std::vector<Seed::LabelledReel> reels = Seed::makeMotionTextReels();
    // The order is part of the test: the lookups by index after the loop take 1 as kinetic, 5 as
    // blur-in and 6 as punch.
    const char* labels[] = {"line-reveal", "kinetic", "spring", "tracking", "decode",
                            "blur-in",     "punch",   "flip",   "whip-pan"};
    ASSERT_EQ(reels.size(), 9u);
    for (std::size_t i = 0; i < 9; ++i) {
        SCOPED_TRACE(labels[i]);
        const Project& project = reels[i].project;
        EXPECT_EQ(reels[i].label, labels[i]);
        EXPECT_EQ(project.format.size, (Size{1080, 1080}));
        EXPECT_EQ(project.timeline.canvas, CanvasFill::color(RGBA{0.02, 0.03, 0.09, 1}));
        ASSERT_EQ(project.timeline.tracks.size(), 2u);
        const Track& main = project.timeline.tracks[0];
        // The first eight reels share one shape, a background with a single visual over it. The
        // ninth needs several cards to pan between, so it is checked apart.
        if (i < 8) {
            ASSERT_EQ(main.clips.size(), 1u);
            EXPECT_EQ(main.clips[0].layer.name, "Night");
            EXPECT_EQ(main.clips[0].duration, 3.4);
            ASSERT_EQ(project.timeline.tracks[1].clips.size(), 1u);
            const Clip& visual = project.timeline.tracks[1].clips[0];
            // The visual runs from 0.15 to 3.25 on a background of 3.4, which leaves 0.15 seconds
            // bare at both ends.
            EXPECT_EQ(visual.start, 0.15);
            EXPECT_EQ(visual.duration, 3.1);
        } else {
            ASSERT_EQ(main.clips.size(), 3u);
            EXPECT_EQ(main.clips[0].layer.name, "Card");
            // The first card has no clip before it to change from, so it carries no transition;
            // the third one does.
            EXPECT_FALSE(main.clips[0].transition);
            EXPECT_EQ(main.clips[2].transition, (Transition{TransitionKind::whip, 0.4}));
            const Track& titles = project.timeline.tracks[1];
            ASSERT_EQ(titles.clips.size(), 3u);
            EXPECT_EQ(titles.clips[1].layer.name, "Pan");
            EXPECT_EQ(titles.clips[1].motionInDuration, std::optional<double>(0.3));
            EXPECT_EQ(titles.clips[1].motionOutDuration, std::optional<double>(0.25));
            EXPECT_EQ(titles.clips[0].motionIn, MotionPreset::none);
        }
    }
    const Clip& kinetic = reels[1].project.timeline.tracks[1].clips[0];
    EXPECT_EQ(kinetic.motionIn, MotionPreset::kinetic);
    EXPECT_EQ(kinetic.motionOut, MotionPreset::whip);
    const Clip& blurIn = reels[5].project.timeline.tracks[1].clips[0];
    EXPECT_EQ(blurIn.layer.content.get<LayerContent::Text>()->style.weight, FontWeight::bold);
    EXPECT_EQ(reels[6].project.timeline.tracks[1].clips[0].layer.cornerRadius, 64);
}

TEST(TitleReels, AWideTitleWrapsAt980AndStaysCentred) {
    // The cap of 980 leaves 50 on either side of the 1080 page.
    const Layer wide = Seed::makeTitleLayer("A title far too wide for one line of the reel",
                                            Fill::color(RGBA{1, 1, 1, 1}), FontWeight::heavy, 200);
    EXPECT_DOUBLE_EQ(wide.frame.size.width, 980);
    const TextContent& text = *wide.content.get<LayerContent::Text>();
    // One letter in the same style gives the height of a single line. More than 1.5 times that can
    // only be a wrapped title, whatever the font's exact metrics are.
    EXPECT_GT(wide.frame.size.height,
              1.5 * measureHeight(TextContent{"A", text.style}, 980).height);
    EXPECT_DOUBLE_EQ(wide.frame.origin.x + wide.frame.size.width / 2, 540);
    EXPECT_DOUBLE_EQ(wide.frame.origin.y + wide.frame.size.height / 2, 540);

    const Layer narrow =
        Seed::makeTitleLayer("Hi", Fill::color(RGBA{1, 1, 1, 1}), FontWeight::heavy, 100);
    EXPECT_LT(narrow.frame.size.width, 980);
    // A short title gets its measured width, so 980 is an upper limit and not a fixed box width.
    EXPECT_DOUBLE_EQ(narrow.frame.size.width,
                     measureWidth(*narrow.content.get<LayerContent::Text>()));
}

TEST(ChecksProject, HoldsEveryFaultTheChecksLookFor) {
    const Project project = Seed::makeChecksProject();
    EXPECT_EQ(project.name, "Before export");
    EXPECT_EQ(project.format.id, "tiktok");
    ASSERT_EQ(project.timeline.tracks.size(), 4u);
    EXPECT_EQ(project.timeline.tracks[0].clips[0].layer.name, "Wall");
    std::size_t clips = 0;
    // Starts at 1 to leave out the wall. The indexes used below reach clip 3 of the first track,
    // clip 2 of the second and clip 0 of the captions, which needs 4 + 3 + 1 = 8 clips.
    for (std::size_t t = 1; t < 4; ++t) clips += project.timeline.tracks[t].clips.size();
    EXPECT_EQ(clips, 8u);

    const Track& a = project.timeline.tracks[1];
    const Track& b = project.timeline.tracks[2];
    // The first two texts differ on purpose: one has no stroke, the other has one.
    EXPECT_FALSE(a.clips[0].layer.content.get<LayerContent::Text>()->style.strokeColor);
    EXPECT_TRUE(a.clips[1].layer.content.get<LayerContent::Text>()->style.strokeColor);
    EXPECT_EQ(a.clips[3].layer.frame.size.height, 90);  // the box too short stays short
    // The text needs more than 90 at a width of 700, so it cannot fit its box. A smaller font or
    // shorter wording could take this fault away.
    EXPECT_GT(measureHeight(*a.clips[3].layer.content.get<LayerContent::Text>(), 700).height, 90);
    EXPECT_EQ(a.clips[2].layer.name, "source: a study of ten thousand videos");
    const Rect offFrame = b.clips[0].layer.frame;
    // The right edge passes the page width of 1080, which puts part of the layer outside the
    // picture.
    EXPECT_GT(offFrame.origin.x + offFrame.size.width, 1080);
    EXPECT_EQ(b.clips[2].duration, 0.5);

    const Track& captions = project.timeline.tracks[3];
    EXPECT_EQ(captions.kind, TrackKind::caption);
    const Rect box = captions.clips[0].layer.frame;
    // In fractions of the 1080 × 1920 page: x is 0.12, y 0.84, the width 0.76 and the height 0.16.
    // The box is centred, as 2 × 129.6 + 820.8 = 1080, and touches the bottom edge, as 1612.8 +
    // 307.2 = 1920.
    EXPECT_NEAR(box.origin.x, 129.6, 1e-9);
    EXPECT_NEAR(box.origin.y, 1612.8, 1e-9);
    EXPECT_NEAR(box.size.width, 820.8, 1e-9);
    EXPECT_NEAR(box.size.height, 307.2, 1e-9);
}

TEST(ChecksProject, TheReviewBeforeExportFindsEachOfItsSixFaults) {
    const Project project = Seed::makeChecksProject();
    std::set<VideoCheck::Kind> found;
    // Collecting the kinds in a set drops repeats and order, so several findings of one kind count
    // once and findings of further kinds do not fail the test.
    for (const VideoCheck& check : VideoChecks::reviewNow(project, false)) found.insert(check.kind);
    using enum VideoCheck::Kind;
    // The expectation is not fatal, so one run names every kind that is missing.
    for (VideoCheck::Kind fault : {offFrame, overlap, small, brief, cut, underButtons})
        EXPECT_TRUE(found.contains(fault)) << getRawValue(fault);
}

}  // namespace
}  // namespace pelmora
