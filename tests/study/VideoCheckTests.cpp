/*
 * Pins down what a finding looks like and which words the review reads. The first tests fix the
 * raw names, ids and order of VideoCheck values; the next ones fix how VideoChecks words times and
 * labels and measures a line. The last builds a montage from the fixtures and checks which clips
 * collectWords keeps, in what order, and at which moment each is inspected.
 */
#include "study/VideoCheck.h"

#include <algorithm>
#include <random>

#include <gtest/gtest.h>

#include "render/TextLayout.h"
#include "study/ReviewFixtures.h"
#include "study/VideoChecks.h"

namespace pelmora {
namespace {

using Kind = VideoCheck::Kind;
using Weight = VideoCheck::Weight;

TEST(VideoCheck, KindsAndWeightsAreTheirNamesInOrder) {
    // Listed in the enum's order, because the loop pairs names and kinds by index. A new kind
    // needs its name at the same position and a higher count below.
    const char* names[] = {"offFrame", "underButtons", "overlap",   "cut",     "small",
                           "brief",    "contrast",     "hidden",    "unhidden", "black",
                           "still",    "missing",      "manyTransitions", "restless", "silent",
                           "quiet",    "loud",         "peaks",     "unbalanced"};
    const auto kinds = allCases<Kind>();
    // Stops the test on a mismatch, since the loop would otherwise read past the end of `names`.
    ASSERT_EQ(kinds.size(), 19u);
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        EXPECT_EQ(getRawValue(kinds[i]), names[i]);
        EXPECT_EQ(parseRawValue<Kind>(names[i]), kinds[i]);
    }
    // Parsing is case-sensitive and gives nothing for an unknown name.
    EXPECT_FALSE(parseRawValue<Kind>("offframe"));
    EXPECT_FALSE(parseRawValue<Kind>("Silent"));
    EXPECT_EQ(parseRawValue<Weight>("fix"), Weight::fix);
    EXPECT_EQ(parseRawValue<Weight>("look"), Weight::look);
    EXPECT_FALSE(parseRawValue<Weight>("Fix"));
}

TEST(VideoCheck, IdJoinsKindClipsAndTruncatedHundredths) {
    const Uuid a = Uuid::random(), b = Uuid::random();
    // With no clips the joined part is empty, which leaves two spaces between the kind and the
    // time.
    EXPECT_EQ((VideoCheck{Kind::silent, Weight::look, 0, {}, "", ""}).id(), "silent  0");
    // 12.349 s is 1234.9 hundredths and is cut to 1234, not rounded to 1235; likewise 0.019 s
    // below becomes 1.
    EXPECT_EQ((VideoCheck{Kind::overlap, Weight::fix, 12.349, {a, b}, "", ""}).id(),
              "overlap " + a.toString() + " " + b.toString() + " 1234");
    EXPECT_EQ((VideoCheck{Kind::brief, Weight::look, 0.019, {a}, "", ""}).id(),
              "brief " + a.toString() + " 1");
}

TEST(VideoCheck, OrderIsFixFirstThenTimeThenIdWhateverTheInput) {
    const Uuid a = Uuid::random();
    // Weight outranks time: the fix at 3 s precedes the look at 0 s. At equal weight and time the
    // id decides, so "offFrame" comes before "overlap" and "brief" before "small". No two entries
    // tie, so there is a single right order.
    const std::vector<VideoCheck> sorted = {
        {Kind::black, Weight::fix, 0, {}, "", ""},
        {Kind::offFrame, Weight::fix, 3, {a}, "", ""},
        {Kind::overlap, Weight::fix, 3, {a}, "", ""},
        {Kind::silent, Weight::look, 0, {}, "", ""},
        {Kind::brief, Weight::look, 2, {a}, "", ""},
        {Kind::small, Weight::look, 2, {a}, "", ""},
    };
    // A fixed seed repeats the same shuffles on each run.
    std::mt19937 random(7);
    for (int round = 0; round < 5; ++round) {
        std::vector<VideoCheck> shuffled = sorted;
        std::shuffle(shuffled.begin(), shuffled.end(), random);
        std::stable_sort(shuffled.begin(), shuffled.end(), &VideoCheck::comesBefore);
        EXPECT_EQ(shuffled, sorted);
    }
    // A finding must not come before itself, as the standard sorts require of a comparison.
    EXPECT_FALSE(VideoCheck::comesBefore(sorted[0], sorted[0]));
}

TEST(VideoCheck, ClockAndSecondsRead) {
    // Part seconds are dropped, negative times read as zero, and minutes run on past an hour: 3725
    // s is 62 x 60 + 5.
    const std::pair<double, const char*> clocks[] = {
        {-3, "0:00"}, {59.9, "0:59"}, {600, "10:00"}, {3725, "62:05"}};
    for (const auto& [value, text] : clocks) EXPECT_EQ(VideoChecks::formatClock(value), text);
    // Below 10 s one decimal is shown, from 10 s none. The form is chosen before rounding, so 9.96
    // reads "10.0 s" rather than "10 s". 0.15 gives "0.1 s" because the nearest double lies just
    // under 0.15.
    const std::pair<double, const char*> seconds[] = {
        {2.54, "2.5 s"}, {9.96, "10.0 s"}, {10.4, "10 s"}, {10.5, "11 s"}, {0.15, "0.1 s"}};
    for (const auto& [value, text] : seconds) EXPECT_EQ(VideoChecks::formatSeconds(value), text);
}

TEST(VideoChecksWords, LabelsAreQuotedAndCutPastThirty) {
    // Runs of whitespace, including newlines, tabs and the line separator U+2028, become one
    // space, and the ends are trimmed before quoting.
    EXPECT_EQ(VideoChecks::makeLabel("  Hello\n\tworld\u2028again "), "\u201CHello world again\u201D");
    const std::string thirty = "abcdefghij abcdefghij abcdefgh";  // 30 characters
    EXPECT_EQ(VideoChecks::makeLabel(thirty), "\u201C" + thirty + "\u201D");
    // 31: the first 28 characters end on a space, which is trimmed.
    EXPECT_EQ(VideoChecks::makeLabel("abcdefghij abcdefghij abcdef ghi"),
              "\u201Cabcdefghij abcdefghij abcdef\u2026\u201D");
    // Characters, not bytes: 30 accented characters stay whole.
    const std::string accented = "\u00e9t\u00e9 \u00e9t\u00e9 \u00e9t\u00e9 \u00e9t\u00e9 "
                                 "\u00e9t\u00e9 \u00e9t\u00e9 \u00e9t\u00e9 ab";
    // Each é takes two bytes in UTF-8, so these 30 characters are 44 bytes and a byte count would
    // cut them.
    EXPECT_EQ(VideoChecks::makeLabel(accented), "\u201C" + accented + "\u201D");
}

TEST(VideoChecksWords, LineHeightIsWhatASecondLineAdds) {
    TextStyle style;
    style.size = 80;
    // The width of 10000 rules out wrapping, so the two heights differ by the explicit line break
    // alone.
    const double one = measureHeight(TextContent{"X", style}, 10000).height;
    const double two = measureHeight(TextContent{"X\nX", style}, 10000).height;
    EXPECT_DOUBLE_EQ(VideoChecks::lineHeight(style), two - one);
    // The equality above would also hold if both sides were zero; this bound excludes that.
    EXPECT_GT(VideoChecks::lineHeight(style), 60);
}

TEST(VideoChecksWords, CollectsWhatAViewerReadsAtItsInspectionTime) {
    using namespace testing;
    Project project = reviewMontage(1080, 1920);
    const Rect box{{100, 100}, {800, 300}};
    Clip plain = wordsClip("Plain title", box, 2, 10);
    Clip entering = wordsClip("Slow entrance", box, 2, 10);
    entering.motionIn = MotionPreset::fade;
    entering.motionInDuration = 6;  // capped at 0.6 of 10 s
    Clip leaving = wordsClip("All exit", box, 20, 1);
    leaving.motionOut = MotionPreset::fade;
    leaving.motionOutDuration = 1;  // capped at 0.5: hi = 1 - 0.5 - 0.05 = 0.45 → min(0.5, 0.45)
    Clip caption = captionClip({"one", "two", "three"}, box, 30, 2, 60);
    // The content is copied, changed and put back. The middle word now starts at 3 s, after the 2
    // s clip has ended.
    CaptionContent late = *caption.layer.content.get<LayerContent::Caption>();
    late.words[1].start = 3;
    caption.layer.content = LayerContent::caption(late);
    Clip empty = captionClip({}, box, 0, 2, 60);
    // These three must be left out: no duration, a start that is not a number, and a start before
    // zero, even though the last would still show until 1 s.
    Clip zero = wordsClip("Zero", box, 1, 0);
    Clip broken = wordsClip("Broken", box, std::nan(""), 2);
    Clip negative = wordsClip("Negative", box, -1, 2);
    putOnMain(project, {plain, zero, broken, negative});
    addTrack(project, TrackKind::text, {entering, leaving});
    addTrack(project, TrackKind::caption, {caption, empty});
    Track hidden = trackOf(TrackKind::text, {wordsClip("Hidden", box, 0, 2)});
    hidden.isHidden = true;
    project.timeline.tracks.push_back(hidden);
    addTrack(project, TrackKind::audio, {wordsClip("On audio", box, 0, 2)});

    const std::vector<VideoChecks::Words> words = VideoChecks::collectWords(project);
    ASSERT_EQ(words.size(), 4u);
    // Equal starts keep their track order.
    EXPECT_EQ(words[0].clip.id, plain.id);
    // Without motion the middle of the clip is inspected: 2 + 10 / 2.
    EXPECT_DOUBLE_EQ(words[0].time, 7);
    EXPECT_EQ(words[0].count, 2);
    EXPECT_EQ(words[0].label, "\u201CPlain title\u201D");
    EXPECT_EQ(words[1].clip.id, entering.id);
    // The entrance ends at 6 s, past the middle at 5 s, so the time moves to 0.05 s after it.
    EXPECT_DOUBLE_EQ(words[1].time, 2 + 6.05);
    EXPECT_EQ(words[2].clip.id, leaving.id);
    EXPECT_NEAR(words[2].time, 20.45, 1e-9);
    EXPECT_EQ(words[3].clip.id, caption.id);
    // The late word does not push the time outside the clip; it stays 0.02 s before the end. All
    // three words still count.
    EXPECT_NEAR(words[3].time, 30 + 1.98, 1e-9);
    EXPECT_EQ(words[3].count, 3);
    EXPECT_EQ(words[3].label, "\u201Cone two three\u201D");
    ASSERT_TRUE(words[3].style);
    EXPECT_EQ(words[3].style->size, 60);

    // An exit over the whole clip: inspected at its start.
    Clip whole = wordsClip("Gone", box, 5, 0.08);
    whole.motionOut = MotionPreset::fade;
    // Capped at half the clip, 0.04 s: 0.08 - 0.04 - 0.05 is below zero, so the offset is held at
    // 0.
    whole.motionOutDuration = 0.5;
    Project alone = reviewMontage(1080, 1920);
    putOnMain(alone, {whole});
    EXPECT_DOUBLE_EQ(VideoChecks::collectWords(alone).at(0).time, 5);
}

}  // namespace
}  // namespace pelmora
