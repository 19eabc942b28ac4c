// Plans turned into kept ranges of the source: the rush cut's pads and the talk's paces.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

#include "autoedit/RushPlan.h"
#include "autoedit/TalkFixtures.h"
#include "autoedit/TalkPace.h"

namespace pelmora::testing {
namespace {

using TalkEditor::Pace;

// Builds a plan that keeps everything, then marks dropped words. Entry i of drops holds word
// indices within sentence i; sentences beyond the end of drops lose nothing, and drops must not be
// longer than the sentence list.
RushPlan planOf(std::vector<Sentence> sentences, std::vector<std::set<std::int64_t>> drops = {}) {
    RushPlan plan = RushPlan::makeSilenceOnlyPlan(Uuid::random(), sentences);
    for (std::size_t i = 0; i < drops.size(); ++i) plan.decisions[i].dropWords = drops[i];
    return plan;
}

void expectRanges(const std::vector<KeptRange>& got, const std::vector<KeptRange>& expected,
                  const std::string& label) {
    // A fatal failure leaves only this helper, so the caller's remaining cases still run, while
    // the loop below never indexes past the shorter list.
    ASSERT_EQ(got.size(), expected.size()) << label;
    for (std::size_t i = 0; i < got.size(); ++i) {
        // The expected times are sums of decimal pads and offsets, which doubles don't hold
        // exactly, hence the tolerance.
        EXPECT_NEAR(got[i].start, expected[i].start, 1e-9) << label << " range " << i;
        EXPECT_NEAR(got[i].end, expected[i].end, 1e-9) << label << " range " << i;
    }
}

TEST(RushPlan, SilenceOnlyPlanKeepsEverySentenceWhole) {
    const Uuid clip = Uuid::random();
    const std::vector<Sentence> sentences{speak(0, 1, "go forward"), speak(1, 3, "ten meters")};
    const RushPlan plan = RushPlan::makeSilenceOnlyPlan(clip, sentences);
    EXPECT_EQ(plan.clipID, clip);
    ASSERT_EQ(plan.decisions.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i)
        EXPECT_EQ(plan.decisions[i], (RushPlan::Decision{.sentence = sentences[i]}));
    EXPECT_EQ(plan.title, std::nullopt);
    EXPECT_EQ(plan.summary, "Silences removed");
}

TEST(RushPlan, KeptSpeechCountsOnlyKeptWords) {
    // Of the first sentence only "a" counts, 1 s, since index 1 drops "b". The second sentence
    // would add 2 s but is switched off as a whole.
    RushPlan plan = planOf({timed(0, {{"a", 0, 1}, {"b", 1.5, 2}}), timed(1, {{"c", 3, 5}})},
                           {{1, 7}});  // index 7 matches no word
    plan.decisions[1].keep = false;
    EXPECT_DOUBLE_EQ(RushPlan::measureKeptSpeech(plan), 1.0);
    EXPECT_DOUBLE_EQ(RushPlan::measureKeptSpeech(RushPlan{}), 0.0);
}

TEST(RushPlan, KeptRangesPadMergeClampAndDrop) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        std::string label;
        RushPlan plan;
        double sourceStart, sourceEnd;
        std::vector<KeptRange> expected;
    };
    // Switching off the whole sentence is a different route to an empty result than dropping each
    // of its words, so both have a case.
    RushPlan nothingKept = planOf({speak(0, 1, "gone")});
    nothingKept.decisions[0].keep = false;
    // Before a dropped word the tail is shorter: "a" ends at 1.4 and its range at 1.5, not 1.6.
    // Length is measured after clamping: a word from 0 to 0.05 reaches 0.25, is cut to the source
    // end at 0.2 and goes, but stays with an end at 0.21. In the NaN case the first sentence
    // places nothing, so the second gets the opening lead: 3 - 0.14 = 2.86.
    const Case cases[] = {
        {"one range per sentence: 0.14 s before the first, 0.08 s before the others",
         planOf({timed(0, {{"a", 0.5, 1.0}, {"b", 1.0, 1.5}}), timed(1, {{"c", 2.5, 3.0}, {"d", 3.0, 3.5}})}),
         10, 100, {{10.36, 11.7}, {12.42, 13.7}}},
        {"under the merge gap the sentences join",
         planOf({timed(0, {{"a", 1.0, 2.0}}), timed(1, {{"b", 2.39, 3.0}})}), 0, 100, {{0.86, 3.2}}},
        {"at 0.13 s they stay apart",
         planOf({timed(0, {{"a", 1.0, 2.0}}), timed(1, {{"b", 2.41, 3.0}})}), 0, 100,
         {{0.86, 2.2}, {2.33, 3.2}}},
        {"a dropped word splits its sentence",
         planOf({timed(0, {{"a", 1.0, 1.4}, {"um", 1.6, 2.0}, {"b", 2.5, 3.0}})}, {{1}}), 0, 100,
         {{0.86, 1.5}, {2.42, 3.2}}},
        {"and the halves merge back when close",
         planOf({timed(0, {{"a", 1.0, 1.4}, {"um", 1.45, 1.5}, {"b", 1.55, 2.0}})}, {{1}}), 0, 100,
         {{0.86, 2.2}}},
        {"no range before the media", planOf({timed(0, {{"a", 0.05, 1.0}})}), 0, 100, {{0, 1.2}}},
        {"cut at the source end", planOf({timed(0, {{"a", 0.5, 0.9}})}), 10, 11, {{10.36, 11}}},
        {"a piece of exactly 0.2 s goes", planOf({timed(0, {{"a", 0, 0.05}})}), 0, 0.2, {}},
        {"one of 0.21 s stays", planOf({timed(0, {{"a", 0, 0.05}})}), 0, 0.21, {{0, 0.21}}},
        {"past the source end nothing", planOf({timed(0, {{"a", 5, 6}})}), 0, 2, {}},
        {"nothing kept", nothingKept, 0, 100, {}},
        {"every word dropped", planOf({speak(0, 1, "euh euh")}, {{0, 1}}), 0, 100, {}},
        {"words without times place nothing",
         planOf({timed(0, {{"a", nan, 1}}), timed(1, {{"b", 3, 4}})}), 0, 100, {{2.86, 4.2}}},
    };
    for (const Case& c : cases)
        expectRanges(RushPlan::findKeptRanges(c.plan, c.sourceStart, c.sourceEnd), c.expected, c.label);
}

TEST(TalkPace, RawValuesAndTitles) {
    EXPECT_EQ(EnumNames<Pace>::values.size(), 3u);
    EXPECT_EQ(getRawValue(Pace::snappy), "snappy");
    EXPECT_EQ(parseRawValue<Pace>("natural"), Pace::natural);
    // Parsing is case-sensitive, so the capitalised form used for titles is not accepted as a raw
    // value.
    EXPECT_EQ(parseRawValue<Pace>("Snappy"), std::nullopt);
    EXPECT_EQ(TalkEditor::makeTitle(Pace::relaxed), "Relaxed");
}

// Lead and tail are 0.12 and 0.34 s for relaxed, 0.08 and 0.20 s for natural, 0.05 and 0.10 s for
// snappy. The lone words from 2.0 to 3.0 thus give 1.92 to 3.20 at the natural pace.
TEST(TalkPace, EachPaceLeavesItsOwnRoom) {
    const RushPlan lone = planOf({timed(0, {{"a", 2.0, 2.5}, {"b", 2.5, 3.0}})});
    // The 0.3 s pause tells the paces apart. Natural pads leave 2.20 to 2.22, which joins; snappy
    // pads leave 2.10 to 2.25, which stays two ranges.
    const RushPlan pair = planOf({timed(0, {{"a", 1.0, 2.0}}), timed(1, {{"b", 2.3, 3.0}})});
    // Ahead of the dropped word the tail is 0.06 s at all three paces, 1.4 to 1.46, while the lead
    // of "b" still follows the pace.
    const RushPlan broken = planOf({timed(0, {{"a", 1.0, 1.4}, {"um", 1.6, 2.0}, {"b", 2.5, 3.0}})}, {{1}});
    struct Case {
        Pace pace;
        std::vector<KeptRange> lone, pair, broken;
    };
    const Case cases[] = {
        {Pace::relaxed, {{1.88, 3.34}}, {{0.88, 3.34}}, {{0.88, 1.46}, {2.38, 3.34}}},
        {Pace::natural, {{1.92, 3.20}}, {{0.92, 3.20}}, {{0.92, 1.46}, {2.42, 3.20}}},
        {Pace::snappy, {{1.95, 3.10}}, {{0.95, 2.1}, {2.25, 3.1}}, {{0.95, 1.46}, {2.45, 3.10}}},
    };
    for (const Case& c : cases) {
        const std::string name(getRawValue(c.pace));
        expectRanges(TalkEditor::findKeptRanges(lone, c.pace, 0, 100), c.lone, name + " lone");
        expectRanges(TalkEditor::findKeptRanges(pair, c.pace, 0, 100), c.pair, name + " pair");
        expectRanges(TalkEditor::findKeptRanges(broken, c.pace, 0, 100), c.broken, name + " broken");
    }
    // Every run gets the pace's lead, the first too; a piece of exactly 0.15 s goes.
    const RushPlan early = planOf({timed(0, {{"a", 0, 0.01}})});
    // The natural tail would reach 0.21 s, so here the source end alone sets the length of the
    // piece.
    EXPECT_TRUE(TalkEditor::findKeptRanges(early, Pace::natural, 0, 0.15).empty());
    expectRanges(TalkEditor::findKeptRanges(early, Pace::natural, 0, 0.16), {{0, 0.16}}, "0.16");
    // The same words with the source starting at 12: 12 + 1.92 = 13.92 and 12 + 3.20 = 15.2.
    expectRanges(TalkEditor::findKeptRanges(lone, Pace::natural, 12, 100), {{13.92, 15.2}}, "source");
}

}  // namespace
}  // namespace pelmora::testing
