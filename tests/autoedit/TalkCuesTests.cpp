// The cue finder of the talking-head designer: steps by word and by opening, figures, icons,
// questions and key words, their spacing and repeats, and the word tests behind them; the
// lexical classes come from the installed Apertium analysers.

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "autoedit/TalkDesigner.h"
#include "autoedit/TalkFixtures.h"

namespace pelmora {
namespace {

using TalkDesigner::Cue;
using testing::speak;

// Runs findCues on plans built from short sentences and checks the kind, wording and timing of the
// cues that come back; the last tests call the word predicates and the tagger directly. Times can
// be worked out by hand: speak gives a word 0.3 s and a gap of 0.1 s, so word i starts 0.4 i after
// its sentence does. keepAll marks its sentences kept with nothing dropped, and a test about
// dropped words edits that plan afterwards.
RushPlan keepAll(std::vector<Sentence> sentences) {
    RushPlan plan;
    plan.clipID = Uuid::random();
    for (Sentence& sentence : sentences) plan.decisions.push_back({std::move(sentence), true, "", {}});
    return plan;
}

std::vector<TranscriptWord> wordsOf(const std::string& text) {
    return speak(0, 0, text).words;
}

// Asks which alternative the variant holds without reading it; std::get throws on the wrong one,
// so tests assert this before they get a field.
template <class Kind>
bool isKind(const Cue& cue) {
    return std::holds_alternative<Kind>(cue.kind);
}

TEST(TalkCues, AStepWordAndItsNumberTitleTheWordsAfterIt) {
    const RushPlan plan = keepAll({speak(0, 0, "Step 3, open the settings."),
                                   speak(1, 2.4, "Step 4, close the door.")});
    const std::vector<Cue> cues = TalkDesigner::findCues(plan, true);
    // A lower bound, not a count: the second sentence may still give a cue of another kind.
    ASSERT_GE(cues.size(), 1u);
    ASSERT_TRUE(isKind<Cue::Step>(cues[0]));
    EXPECT_EQ(std::get<Cue::Step>(cues[0].kind).number, 3);
    // Punctuation goes and the text is upper-cased. "THE" stays although isTitleFiller accepts it,
    // so fillers come off the front of a title, not out of its middle.
    EXPECT_EQ(cues[0].text, "OPEN THE SETTINGS");
    // The cue starts with the figure "3," at 0.4 s, not with "Step" at 0.
    const TranscriptWord& three = plan.decisions[0].sentence.words[1];
    EXPECT_DOUBLE_EQ(cues[0].start, three.start);
    EXPECT_LE(cues[0].end, cues[0].start + 3.2);
    // The second step comes 2.4 s later: under the 4 s spacing, it falls through.
    for (std::size_t i = 1; i < cues.size(); ++i) EXPECT_FALSE(isKind<Cue::Step>(cues[i]));
}

TEST(TalkCues, OpeningStepsCountOnFromTheLastStep) {
    // Twenty seconds apart, so the spacing between steps cannot swallow the second one.
    const RushPlan plan = keepAll({speak(0, 0, "Premièrement, il faut choisir un bon micro."),
                                   speak(1, 20, "1er conseil, parle lentement.")});
    const std::vector<Cue> cues = TalkDesigner::findCues(plan, true);
    ASSERT_EQ(cues.size(), 2u);
    ASSERT_TRUE(isKind<Cue::Step>(cues[0]));
    EXPECT_EQ(std::get<Cue::Step>(cues[0].kind).number, 1);
    EXPECT_EQ(cues[0].text, "CHOISIR UN BON MICRO");
    EXPECT_DOUBLE_EQ(cues[0].start, 0);
    ASSERT_TRUE(isKind<Cue::Step>(cues[1]));
    // The "1" in "1er" is not read as the number: an opening of this sort takes the last step's
    // number plus one.
    EXPECT_EQ(std::get<Cue::Step>(cues[1].kind).number, 2);
}

// One sentence each: the cue it gives (its kind and text), or none.
TEST(TalkCues, EachSentenceGivesItsCue) {
    struct Case {
        std::string sentence;
        bool icons;
        std::string kind;  // "" for no cue
        std::string text;
    };
    // The rows also fix which kind wins. A lone digit without a unit gives nothing, "1st" beats
    // the 300 dollars of its own sentence, and a question mark after a long sentence gives key
    // words instead of a question. Figures are upper-cased, while icon and question texts keep
    // their case.
    const std::vector<Case> cases{
        {"J'ai gagné 40 euros", true, "number", "40 EUROS"},
        {"I have 2 of them", true, "", ""},
        {"Un taux de 99% par an", true, "number", "99%"},
        {"My 1st try cost 300 dollars", true, "step", ""},
        {"C'est une question d'argent", true, "icon", "d'argent"},
        {"Tu veux savoir pourquoi ?", true, "question", "Tu veux savoir pourquoi ?"},
        {"Do you know why so many people never start anything at all when they really want to ?",
         true, "keywords", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sentence);
        // A plan per sentence, so that spacing and repeats cannot hide a cue of another row.
        const std::vector<Cue> cues = TalkDesigner::findCues(keepAll({speak(0, 0, c.sentence)}), c.icons);
        if (c.kind.empty()) {
            EXPECT_TRUE(cues.empty());
            continue;
        }
        ASSERT_EQ(cues.size(), 1u);
        const std::string kind = isKind<Cue::Number>(cues[0])     ? "number"
                                 : isKind<Cue::Step>(cues[0])     ? "step"
                                 : isKind<Cue::Icon>(cues[0])     ? "icon"
                                 : isKind<Cue::Question>(cues[0]) ? "question"
                                                                  : "keywords";
        EXPECT_EQ(kind, c.kind);
        // An empty text in a row that has a kind means the wording is left unchecked.
        if (!c.text.empty()) {
            EXPECT_EQ(cues[0].text, c.text);
        }
    }
}

TEST(TalkCues, IconsOffLeaveTheKeyWordsOfTheSentence) {
    const RushPlan plan = keepAll({speak(0, 0, "C'est une question d'argent")});
    const std::vector<Cue> withIcons = TalkDesigner::findCues(plan, true);
    ASSERT_EQ(withIcons.size(), 1u);
    EXPECT_EQ(std::get<Cue::Icon>(withIcons[0].kind).shape, Primitive3D::coin);
    // The sentence lasts 1.5 s (four words, three gaps), so 1.9 s is the icon's own length.
    EXPECT_DOUBLE_EQ(withIcons[0].end - withIcons[0].start, 1.9);
    const std::vector<Cue> without = TalkDesigner::findCues(plan, false);
    ASSERT_EQ(without.size(), 1u);
    EXPECT_TRUE(isKind<Cue::Keywords>(without[0]));
}

TEST(TalkCues, TheSameTextWithinNinetySecondsIsShownOnce) {
    // 60 s and 120 s lie on either side of the limit, and both are far beyond the few seconds of
    // spacing, so a missing second cue comes from the repeat rule.
    for (const auto& [later, shown] : std::vector<std::pair<double, std::size_t>>{{60, 1}, {120, 2}}) {
        const RushPlan plan =
            keepAll({speak(0, 0, "Il a 40 euros"), speak(1, later, "Il a 40 euros")});
        const std::vector<Cue> cues = TalkDesigner::findCues(plan, true);
        EXPECT_EQ(cues.size(), shown) << later;
        for (const Cue& cue : cues) EXPECT_EQ(cue.text, "40 EUROS");
    }
}

TEST(TalkCues, AllDroppedWordsGiveNoCue) {
    RushPlan plan = keepAll({speak(0, 0, "Step 3, open the settings.")});
    // Indices into the sentence's five words. The sentence itself stays kept, so the cue finder
    // has to honour dropWords as well as keep.
    plan.decisions[0].dropWords = {0, 1, 2, 3, 4};
    EXPECT_TRUE(TalkDesigner::findCues(plan, true).empty());
}

TEST(TalkCues, WordTests) {
    // Digits must come first and a suffix must follow: "st" lacks the digits, "12" the suffix, and
    // "a1st" starts with a letter.
    for (const auto& [word, ordinal] : std::vector<std::pair<std::string, bool>>{
             {"1st", true}, {"2nd", true}, {"3e", true}, {"1er", true}, {"2eme", true},
             {"1ère", true}, {"first", false}, {"st", false}, {"12", false}, {"a1st", false}})
        EXPECT_EQ(TalkDesigner::isOrdinalWord(word), ordinal) << word;

    struct Shown {
        std::string text;
        std::size_t index;
        bool shown;
    };
    // A single digit needs something more, such as the unit in "2 euros"; two digits, a decimal or
    // a percent sign stand without one. "about 7" ends on its digit, so there is no following word
    // to look at.
    for (const Shown& c : std::vector<Shown>{{"2 of them", 0, false},
                                             {"2 euros", 0, true},
                                             {"99% done", 0, true},
                                             {"12 of them", 0, true},
                                             {"3,5 of them", 0, true},
                                             {"about 7", 1, false},
                                             {"no figure", 0, false}})
        EXPECT_EQ(TalkDesigner::isShownNumber(c.index, wordsOf(c.text)), c.shown) << c.text;

    for (const auto& [word, filler] : std::vector<std::pair<std::string, bool>>{
             {"Premièrement,", true}, {"the", true}, {"3rd", true}, {"open", false}})
        EXPECT_EQ(TalkDesigner::isTitleFiller(word), filler) << word;
}

TEST(TalkCues, ContentWordsAreTaggedByTheLanguagesAnalyser) {
    const std::set<std::size_t> english =
        TalkDesigner::tagContentWords(wordsOf("the new microphone records very quickly today"));
    EXPECT_TRUE(english.contains(1)) << "new";
    EXPECT_TRUE(english.contains(2)) << "microphone";
    EXPECT_FALSE(english.contains(0)) << "the";
    EXPECT_FALSE(english.contains(5)) << "quickly";

    // No language is passed in, so the analyser has to be chosen from the words themselves, hence
    // whole sentences here.
    const std::set<std::size_t> french =
        TalkDesigner::tagContentWords(wordsOf("il faut choisir un bon micro pour enregistrer"));
    EXPECT_TRUE(french.contains(5)) << "micro";
    EXPECT_FALSE(french.contains(2)) << "choisir";

    // No analyser for German: nothing is tagged, so every candidate stays.
    EXPECT_TRUE(TalkDesigner::tagContentWords(
                    wordsOf("Die Mitarbeiter haben gestern das neue Mikrofon ausprobiert"))
                    .empty());
}

}  // namespace
}  // namespace pelmora
