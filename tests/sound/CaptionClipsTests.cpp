// Timed text made into caption clips: words split and spread, records and groups copied from
// a template.

#include "sound/CaptionClips.h"

#include <gtest/gtest.h>

#include <cmath>

#include "model/CaptionLooks.h"

namespace pelmora {
namespace {

const CaptionContent& captionOf(const Clip& clip) {
    return *clip.layer.content.get<LayerContent::Caption>();
}

TEST(CaptionClips, WordsAreSplitAndSpreadByLength) {
    EXPECT_EQ(splitWords(" a\tb\r\nc\u2028d\u0085e\u3000f  "),
              (std::vector<std::string>{"a", "b", "c", "d", "e", "f"}));
    EXPECT_TRUE(splitWords(" \n\t").empty());

    // Three one-letter words count 2 each: a second apiece.
    const std::vector<CaptionWord> spread = spreadWords("a  b\nc", 3);
    ASSERT_EQ(spread.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(spread[i].start, static_cast<double>(i), 1e-12);
        EXPECT_NEAR(spread[i].end, static_cast<double>(i + 1), 1e-12);
        EXPECT_EQ(spread[i].key, std::nullopt);
    }
    // Characters, not bytes: "été" is 3 long.
    const std::vector<CaptionWord> accented = spreadWords("\u00E9t\u00E9 a", 6);
    ASSERT_EQ(accented.size(), 2u);
    EXPECT_NEAR(accented[0].end, 4, 1e-12);
    EXPECT_TRUE(spreadWords("", 3).empty());
    EXPECT_TRUE(spreadWords("word", 0).empty());
    EXPECT_TRUE(spreadWords("word", NAN).empty());
}

TEST(CaptionClips, GroupsAndRecordsBecomeClipsOfTheTemplate) {
    Clip templateClip =
        makeCaptionTemplate(CaptionPreset::pill, makeCaptionStyle(CaptionPreset::pill, 1080, 1920),
                            1080, 1920, 5, "Captions");
    templateClip.keyframes = std::vector<ClipKeyframe>{ClipKeyframe{}};
    EXPECT_EQ(templateClip.layer.name, "Captions");
    EXPECT_EQ(captionOf(templateClip).wordsPerLine, 5);
    EXPECT_EQ(captionOf(templateClip).activeColor, makeCaptionActiveColor(CaptionPreset::pill));
    EXPECT_EQ(templateClip.layer.frame, makeCaptionRect(1080, 1920));
    EXPECT_EQ(
        captionOf(makeCaptionTemplate(CaptionPreset::slam, {}, 1080, 1920, 5, "")).wordsPerLine, 1);

    // The first caption ends where the next starts; the last 0.3 s after its last word.
    const std::vector<CaptionGroup> groups{
        {{"Hi", 0, 0.4, true}, {"there", 0.5, 1.0, {}}}, {}, {{"friend", 1.1, 2.0, {}}}};
    const std::vector<Clip> clips = makeCaptionClips(groups, templateClip);
    ASSERT_EQ(clips.size(), 2u);
    EXPECT_EQ(clips[0].start, 0);
    EXPECT_NEAR(clips[0].duration, 1.3, 1e-12);  // the empty group in between is no next group
    EXPECT_NEAR(clips[1].start, 1.1, 1e-12);
    EXPECT_NEAR(clips[1].duration, 1.2, 1e-12);
    EXPECT_EQ(captionOf(clips[0]).words,
              (std::vector<CaptionWord>{{"Hi", 0, 0.4, true}, {"there", 0.5, 1.0, {}}}));
    EXPECT_EQ(clips[0].layer.name, "Hi there");
    EXPECT_EQ(clips[0].keyframes, std::nullopt);
    EXPECT_NE(clips[0].id, templateClip.id);
    EXPECT_NE(clips[0].layer.id, templateClip.layer.id);
    EXPECT_NE(clips[0].layer.id, clips[1].layer.id);
    EXPECT_EQ(captionOf(clips[1]).style, captionOf(templateClip).style);

    const std::vector<Clip> cut =
        makeCaptionClips({{{"a", 0, 1, {}}}, {{"b", 1.1, 2, {}}}}, templateClip);
    EXPECT_NEAR(cut[0].duration, 1.1, 1e-12);
    const std::vector<Clip> brief =
        makeCaptionClips({{{"a", 5, 5, {}}}, {{"b", 5.1, 6, {}}}}, templateClip);
    EXPECT_NEAR(brief[0].duration, 0.3, 1e-12);  // at least 0.3 s, even when the next is sooner

    Clip notCaption = templateClip;
    notCaption.layer.content = LayerContent::text({"x", {}});
    EXPECT_TRUE(makeCaptionClips(groups, notCaption).empty());
    EXPECT_TRUE(makeRecordClips({{0, 1, "x", {}}}, notCaption).empty());

    // Records: cut at the next start, at least 0.2 s, timed words clamped with keys unset,
    // untimed text spread, empty text dropped.
    const std::vector<Clip> placed = makeRecordClips(
        {{0, 3, "one two", {}},
         {2, 5, "", {{"late", 1, 9, true}, {"early", -1, 0.5, {}}, {"lost", NAN, 1, {}}}},
         {4.0, 4.1, "brief", {}},
         {4.5, 6, " \n", {}}},
        templateClip);
    ASSERT_EQ(placed.size(), 3u);
    EXPECT_EQ(placed[0].duration, 2);
    EXPECT_EQ(captionOf(placed[0]).words.size(), 2u);
    EXPECT_NEAR(placed[1].duration, 2, 1e-12);
    EXPECT_EQ(captionOf(placed[1]).words,
              (std::vector<CaptionWord>{{"late", 1, 2, {}}, {"early", 0, 0.5, {}}}));
    EXPECT_EQ(placed[1].layer.name, "late early");
    EXPECT_NEAR(placed[2].duration, 0.2, 1e-12);
}

}  // namespace
}  // namespace pelmora
