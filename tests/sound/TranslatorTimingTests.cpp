/*
 * Checks the three steps that carry timing through a translation. makeSentences groups spoken
 * words into sentences, splitTranslation cuts translated text into units, and spreadUnits gives
 * those units times from the source words. Each step is tested alone on small inputs with known
 * times, and the last one also on random input. Text has to survive these steps unchanged apart
 * from blank words and the spaces around punctuation, and times have to stay in order within the
 * source span.
 */
#include <random>

#include <gtest/gtest.h>

#include "sound/Translator.h"

namespace pelmora {
namespace {

using Word = Translator::Word;

// Words from texts, each 0.2 s long with `gap` seconds between them.
std::vector<Word> timed(const std::vector<std::string>& texts, double gap = 0.1) {
    std::vector<Word> words;
    double t = 0;
    for (const std::string& text : texts) {
        words.push_back({text, t, t + 0.2});
        // With the default gap a word starts every 0.3 s, too close together for a pause to end a
        // sentence.
        t += 0.2 + gap;
    }
    return words;
}

// Reduces a grouping to its word counts, so {70, 5} means a sentence of 70 words followed by one
// of 5.
std::vector<std::size_t> sizes(const std::vector<Translator::Sentence>& sentences) {
    std::vector<std::size_t> out;
    for (const auto& s : sentences) out.push_back(s.words.size());
    return out;
}

TEST(TranslatorSentences, SentenceEndsAbbreviationsAndInitials) {
    std::vector<Word> doctor = timed({"Dr.", "Smith", "arrived."});
    EXPECT_EQ(sizes(Translator::makeSentences(doctor, "en")), std::vector<std::size_t>{3});
    EXPECT_EQ(Translator::makeSentences(doctor, "en")[0].text, "Dr. Smith arrived.");
    // Both later words move by the same 0.3 s, so their lengths and the gap between them stay as
    // they were. Only the pause after "Dr." grows, from 0.1 to 0.4 s, and that is enough to make
    // the abbreviation end a sentence.
    doctor[1].start += 0.3;  // a gap of 0.4 s after "Dr."
    doctor[1].end += 0.3;
    doctor[2].start += 0.3;
    doctor[2].end += 0.3;
    EXPECT_EQ(sizes(Translator::makeSentences(doctor, "en")), (std::vector<std::size_t>{1, 2}));

    // Single initials don't end a sentence, but a number with a full stop does, as "3." shows
    // next.
    EXPECT_EQ(sizes(Translator::makeSentences(timed({"J.", "R.", "Tolkien", "wrote."}), "en")),
              std::vector<std::size_t>{4});
    EXPECT_EQ(sizes(Translator::makeSentences(timed({"Chapter", "3.", "Begins"}), "en")),
              (std::vector<std::size_t>{2, 1}));
    EXPECT_EQ(sizes(Translator::makeSentences(timed({"Really?", "Yes"}), "en")),
              (std::vector<std::size_t>{1, 1}));
}

TEST(TranslatorSentences, LengthsPausesAndBlanks) {
    // Without punctuation or pauses, only the limit of 70 words can split this run.
    std::vector<std::string> seventyFive(75, "word");
    EXPECT_EQ(sizes(Translator::makeSentences(timed(seventyFive), "en")),
              (std::vector<std::size_t>{70, 5}));
    std::vector<std::string> comma(45, "word");
    // This is the 42nd word. Once a sentence has 40 words a comma may end it, which leaves 3 of
    // the 45 for the next.
    comma[41] = "word,";
    EXPECT_EQ(sizes(Translator::makeSentences(timed(comma), "en")), (std::vector<std::size_t>{42, 3}));
    comma[41] = "word";
    comma[20] = "word,";  // under 40 words a comma ends nothing
    EXPECT_EQ(sizes(Translator::makeSentences(timed(comma), "en")), std::vector<std::size_t>{45});

    std::vector<Word> paused = timed({"one", "two", "three"});
    // No punctuation here: the 2 s pause alone ends the sentence after "two".
    paused[2].start = paused[1].end + 2.0;
    paused[2].end = paused[2].start + 0.2;
    EXPECT_EQ(sizes(Translator::makeSentences(paused, "en")), (std::vector<std::size_t>{2, 1}));

    const std::vector<Translator::Sentence> blanks =
        Translator::makeSentences(timed({" ", "Hello", "\n", " there "}), "en");
    // Blank words are dropped before grouping, so they neither form a sentence nor add separators
    // to the text.
    ASSERT_EQ(blanks.size(), 1u);
    EXPECT_EQ(blanks[0].text, "Hello  there ");  // kept words keep their untrimmed text
    EXPECT_TRUE(Translator::makeSentences(timed({" ", ""}), "en").empty());
    EXPECT_EQ(Translator::makeSentences(timed({"今日", "は", "晴れ。"}), "ja")[0].text, "今日は晴れ。");
}

TEST(TranslatorUnits, SpacedPunctuationIsGluedWithNoBreakSpaces) {
    // The no-break space holds a mark and its word together as one unit, so the two share one
    // timing and can't be parted where ordinary spaces split.
    const std::string nb = "\u00A0";
    // An opening mark joins the word after it and a closing mark the word before it. An opening
    // mark with no word after it, as in "world (", joins the word before, and marks without any
    // word become one unit.
    const struct {
        const char* text;
        std::vector<std::string> units;
    } cases[] = {
        {"« Bonjour , le monde ! »", {"«" + nb + "Bonjour" + nb + ",", "le", "monde" + nb + "!" + nb + "»"}},
        {"¿ Qué tal ?", {"¿" + nb + "Qué", "tal" + nb + "?"}},
        {"Hello world", {"Hello", "world"}},
        {"- -", {"-" + nb + "-"}},
        {"world (", {"world" + nb + "("}},
        {"", {}},
        {"   ", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(Translator::splitTranslation(c.text, false), c.units) << c.text;
}

TEST(TranslatorUnits, UnspacedOpeningBracketsMoveToTheWordTheyOpen) {
    const std::string text = "これは「テスト」です";
    const std::vector<std::string> units = Translator::splitTranslation(text, true);
    // Where the text is cut into words is left open. The test checks properties that hold for any
    // cut: nothing is lost, and no unit but the last ends with the opening bracket.
    ASSERT_GE(units.size(), 3u);
    std::string joined;
    bool opens = false;
    for (std::size_t i = 0; i < units.size(); ++i) {
        joined += units[i];
        if (i + 1 < units.size()) {
            EXPECT_FALSE(units[i].ends_with("「")) << units[i];
        }
        opens |= units[i].starts_with("「");
    }
    EXPECT_EQ(joined, text);
    // Without this check the test would also pass if the bracket sat in the middle of a longer
    // unit.
    EXPECT_TRUE(opens);
    EXPECT_EQ(Translator::splitTranslation("「", true), std::vector<std::string>{"「"});
    EXPECT_TRUE(Translator::splitTranslation(" ", true).empty());
}

TEST(TranslatorUnits, SpreadOverTheSourceWords) {
    const std::vector<Word> three{{"one", 1.0, 1.5}, {"two", 1.6, 2.0}, {"six", 2.2, 3.0}};
    const std::vector<Word> whole = Translator::spreadUnits({"everything"}, three);
    // A single unit covers everything from the first start to the last end, the pauses included.
    ASSERT_EQ(whole.size(), 1u);
    EXPECT_DOUBLE_EQ(whole[0].start, 1.0);
    EXPECT_DOUBLE_EQ(whole[0].end, 3.0);

    // Each unit has 2 of the 6 characters, so each takes 1 of the word's 3 seconds.
    const std::vector<Word> split = Translator::spreadUnits({"aa", "bb", "cc"}, {{"word", 0, 3}});
    ASSERT_EQ(split.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(split[i].start, i, 1e-12);
        EXPECT_NEAR(split[i].end, i + 1, 1e-12);
    }
    EXPECT_TRUE(Translator::spreadUnits({}, three).empty());
    EXPECT_TRUE(Translator::spreadUnits({"a"}, {}).empty());
    // A unit ending on a word boundary ends in the earlier word; the next starts in the later.
    const std::vector<Word> edge = Translator::spreadUnits({"abc", "abc"}, {{"abc", 0, 1}, {"abc", 2, 3}});
    // The border falls exactly between the two words. The earlier unit must not stretch over the
    // pause from 1 to 2 s, nor the later one begin in it.
    EXPECT_DOUBLE_EQ(edge[0].end, 1.0);
    EXPECT_DOUBLE_EQ(edge[1].start, 2.0);
    EXPECT_EQ(Translator::spreadUnits({" x "}, three)[0].text, " x ");
}

TEST(TranslatorUnits, RandomSpreadsStayInsideAndInOrder) {
    std::mt19937 random(20240617);
    // Counts begin at 1, so front and back exist below. Lengths begin at 0, so empty words and
    // units occur, even rounds where all the texts are empty and shares by length would divide by
    // zero.
    std::uniform_int_distribution<int> count(1, 12), length(0, 9);
    std::uniform_real_distribution<double> span(0.0, 0.8), pause(0.0, 0.4);
    for (int round = 0; round < 300; ++round) {
        std::vector<Word> words;
        double t = span(random);
        for (int i = 0, n = count(random); i < n; ++i) {
            const double end = t + span(random);
            words.push_back({std::string(static_cast<std::size_t>(length(random)), 'w'), t, end});
            t = end + pause(random);
        }
        std::vector<std::string> units;
        for (int i = 0, n = count(random); i < n; ++i)
            units.push_back(std::string(static_cast<std::size_t>(length(random)), 'u'));
        const std::vector<Word> out = Translator::spreadUnits(units, words);
        // Every unit gets a word, an empty one too.
        ASSERT_EQ(out.size(), units.size());
        double previous = words.front().start;
        for (const Word& w : out) {
            // The bounds are compared without a tolerance, so a rounding error past the first
            // start or last end would fail.
            EXPECT_GE(w.start, words.front().start);
            EXPECT_LE(w.end, words.back().end);
            EXPECT_LE(w.start, w.end);
            EXPECT_GE(w.start, previous);
            previous = w.start;
        }
    }
}

}  // namespace
}  // namespace pelmora
