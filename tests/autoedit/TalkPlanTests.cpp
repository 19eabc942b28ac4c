// The talk plan's four passes, one row per rule, with the reasons written exactly.

#include <gtest/gtest.h>

#include <optional>
#include <set>

#include "autoedit/TalkFixtures.h"
#include "autoedit/TalkPlan.h"

namespace pelmora::testing {
namespace {

using namespace TalkEditor;

// Passes sentences of timed words to makePlan and compares the decision for each one: kept or not,
// the exact reason, and the words dropped from it. The defaults here describe an untouched
// sentence, so {} in a row means kept, no reason, nothing dropped. A second test calls the helper
// rules directly for edge cases that are hard to isolate in a whole plan.
struct Expected {
    bool keep = true;
    std::string reason;
    // Positions of words within their own sentence, from 0.
    std::set<std::int64_t> drops;
};

struct PlanCase {
    std::string label;
    std::vector<Sentence> sentences;
    // Wanted length in seconds; without a value nothing is cut for length, whereas 0 cuts as much
    // as the rules allow.
    std::optional<double> target;
    std::vector<Expected> expected;
};

TEST(TalkPlan, EveryRuleWithItsReason) {
    // Each sentence lasts 1.5 s, 6 s together, so one cut leaves 4.5 s and two leave 3 s. For the
    // target of 3.7 the plan stops at 4.5 s. The second sentence goes before the third, whose
    // figure raises its importance.
    const std::vector<Sentence> four{
        speak(0, 0, "cameras capture light beautifully"), speak(1, 2, "lenses bend rays carefully"),
        speak(2, 4, "sensors record 4000 colours"), speak(3, 6, "editors shape stories quickly")};
    const std::string take = "the price is twenty dollars";
    // Gaps are 0.1 s unless a row gives 0.5, which turns a repeat into deliberate speech. Of
    // repeated words or groups the last copy stays: "the the the" loses 0 and 1. A rejected
    // sentence can also list dropped words, as "Only hesitations" does, while an aside or an
    // earlier take lists none. The number in a length reason is the target, rounded: 3.7 is
    // written as 4 and 2.5 as 3.
    const PlanCase cases[] = {
        {"hesitations", {speak(0, 0, "euh euh donc")}, {}, {{true, "2 hesitations", {0, 1}}}},
        {"a quick stutter", {speak(0, 0, "the the problem")}, {}, {{true, "1 stutter", {0}}}},
        {"a slow repeat is speech",
         {speak(0, 0, {{"the"}, {"the", 0.5}, {"problem"}})}, {}, {{true, "", {}}}},
        {"a cut-off start", {speak(0, 0, "pro problem")}, {}, {{true, "1 stutter", {0}}}},
        {"figures said twice", {speak(0, 0, "2 2")}, {}, {{true, "", {}}}},
        {"a capital starts a sentence", {speak(0, 0, "it It")}, {}, {{true, "", {}}}},
        {"but I is a word", {speak(0, 0, "I I think")}, {}, {{true, "1 stutter", {0}}}},
        {"counts sorted as text", {speak(0, 0, "euh euh the the problem")}, {},
         {{true, "1 stutter, 2 hesitations", {0, 1, 2}}}},
        {"word by word", {speak(0, 0, "the the the")}, {}, {{true, "2 stutters", {0, 1}}}},
        {"a repeated group of three", {speak(0, 0, "the big change the big change now")}, {},
         {{true, "1 repeat", {0, 1, 2}}}},
        {"a group after a pause",
         {speak(0, 0, {{"the"}, {"big"}, {"change"}, {"the", 0.5}, {"big"}, {"change"}, {"now"}})},
         {}, {{true, "", {}}}},
        {"a group of stop words only", {speak(0, 0, "we need to we need to")}, {}, {{true, "", {}}}},
        {"only hesitations", {speak(0, 0, "euh Euh,"), speak(1, 2, "")}, {},
         {{false, "Only hesitations", {0, 1}}, {false, "Only hesitations", {}}}},
        {"an ending said again",
         {speak(0, 0, "today I want to show you the main idea"), speak(1, 5, "the main idea is simple")},
         {}, {{true, "ending said again", {6, 7, 8}}, {true, "", {}}}},
        {"a longer sentence is no repeat",
         {speak(0, 0, "today I want to show you the main idea"),
          speak(1, 5, "the main idea is simple and it works well")},
         {}, {{true, "", {}}, {true, "", {}}}},
        {"an aside", {speak(0, 0, "attends je recommence")}, {}, {{false, "Aside to the camera", {}}}},
        {"an aside of 9 words", {speak(0, 0, "alors je recommence la phrase sur notre nouveau produit")},
         {}, {{false, "Aside to the camera", {}}}},
        {"10 words are speech",
         {speak(0, 0, "alors je recommence la phrase sur notre nouveau produit vert")}, {},
         {{true, "", {}}}},
        {"an earlier take", {speak(0, 2, take), speak(1, 12, take)}, {},
         {{false, "Earlier take (said again at 12 s)", {}}, {true, "", {}}}},
        {"four sentences later is too far",
         {speak(0, 2, take), speak(1, 5, "our team built this camera"),
          speak(2, 8, "batteries last three days"), speak(3, 11, "shipping starts next monday"),
          speak(4, 14, take)},
         {}, {{}, {}, {}, {}, {}}},
        {"a target of 0 keeps the first and the last", four, 0.0,
         {{}, {false, "Less important (to reach 0 s)", {}}, {false, "Less important (to reach 0 s)", {}}, {}}},
        {"the least important goes first", four, 3.7,
         {{}, {false, "Less important (to reach 4 s)", {}}, {}, {}}},
        {"halves round away from zero", four, 2.5,
         {{}, {false, "Less important (to reach 3 s)", {}}, {false, "Less important (to reach 3 s)", {}}, {}}},
        {"a target above the speech", four, 100.0, {{}, {}, {}, {}}},
    };
    for (const PlanCase& c : cases) {
        const Uuid clip = Uuid::random();
        const RushPlan plan = makePlan(clip, c.sentences, c.target);
        EXPECT_EQ(plan.clipID, clip);
        EXPECT_EQ(plan.title, std::nullopt);
        EXPECT_EQ(plan.summary, std::nullopt);
        // Rejected sentences stay in the plan with keep false, so decisions and input have the
        // same length and order; the loop below indexes both.
        ASSERT_EQ(plan.decisions.size(), c.expected.size()) << c.label;
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            const RushPlan::Decision& d = plan.decisions[i];
            EXPECT_EQ(d.sentence, c.sentences[i]) << c.label;
            EXPECT_EQ(d.keep, c.expected[i].keep) << c.label << " sentence " << i;
            EXPECT_EQ(d.reason, c.expected[i].reason) << c.label << " sentence " << i;
            EXPECT_EQ(d.dropWords, c.expected[i].drops) << c.label << " sentence " << i;
        }
    }
}

TEST(TalkPlan, SupportingRules) {
    // Starts are 0, 0.4, 1.2 and 1.6: the 0.5 s gap lies between "It" and "it".
    const Sentence s = speak(0, 0, {{"so"}, {"It"}, {"it", 0.5}, {"I'm"}});
    EXPECT_FALSE(isStumblePair(s.words, 0, 1));  // a capital after a lower-case word
    EXPECT_TRUE(isStumblePair(speak(0, 0, "So It").words, 0, 1));  // two capitals
    EXPECT_FALSE(isStumblePair(s.words, 1, 2));  // too slow
    EXPECT_TRUE(isStumblePair(s.words, 2, 3));   // "I'm"
    EXPECT_FALSE(isStumblePair(s.words, 3, 4));  // no such word

    // A single-word aside depends on its place: second of three words matches, last of three does
    // not.
    EXPECT_TRUE(matchesAside("coupe", {"ok", "coupe", "la"}));
    EXPECT_FALSE(matchesAside("coupe", {"ok", "la", "coupe"}));
    // A phrase matches as a run of whole words, here from the second word on; "holdon" is one word
    // and fails.
    EXPECT_TRUE(matchesAside("hold on", {"wait", "hold", "on", "please"}));
    EXPECT_FALSE(matchesAside("hold on", {"holdon"}));
    // Accents do not count: the phrase has one and the spoken word has none.
    EXPECT_TRUE(matchesAside("je me suis tromp\xC3\xA9", {"oups", "je", "me", "suis", "trompe"}));

    // One minus the word edits over the longer length: one replacement in three words, then two
    // additions in four. Against an empty list every word is an edit, giving 0.
    EXPECT_DOUBLE_EQ(wordSimilarity({"a", "b", "c"}, {"a", "x", "c"}), 1.0 - 1.0 / 3);
    EXPECT_DOUBLE_EQ(wordSimilarity({"a", "b"}, {"a", "b", "c", "d"}), 0.5);
    EXPECT_DOUBLE_EQ(wordSimilarity({}, {"a"}), 0.0);
    // Comes back in the order of the names, hesitation first; the sorting as text seen in the
    // plan's reasons happens after this.
    EXPECT_EQ(describeCounts({{"stutter", 1}, {"hesitation", 3}}),
              (std::vector<std::string>{"3 hesitations", "1 stutter"}));
    // Lowest score first, the order in which sentences are given up; 1 and 2 tie at 0.2 and keep
    // their order.
    EXPECT_EQ(sortByScore({3, 1, 2, 0}, {0.5, 0.2, 0.2, 0.1}), (std::vector<std::size_t>{3, 1, 2, 0}));
}

}  // namespace
}  // namespace pelmora::testing
