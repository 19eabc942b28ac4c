/*
 * Checks how Translator::makeSubtitles turns timed words into subtitles. Words are grouped under
 * limits on characters and words, short groups may merge, and each subtitle's times are then
 * adjusted so that it can be read. Subtitle times are absolute, while the words inside count from
 * their subtitle's start, so moving a start also moves the word times. Japanese subtitles carry
 * text but no word timings. joinedLength measures a group with or without spaces between its
 * words.
 */
#include <gtest/gtest.h>

#include "sound/Graphemes.h"
#include "sound/Translator.h"

namespace pelmora {
namespace {

using Word = Translator::Word;

// `count` words of `text`, each `length` seconds long, `gap` apart, from `start`.
std::vector<Word> wordRun(int count, const std::string& text, double start = 0, double length = 0.2,
                          double gap = 0.05) {
    std::vector<Word> words;
    for (int i = 0; i < count; ++i) {
        words.push_back({text, start, start + length});
        // With the defaults a word starts every 0.25 s, so 60 words end at 14.95 s, with pauses
        // too short to look like breaks in speech.
        start += length + gap;
    }
    return words;
}

TEST(TranslatorSubtitles, NothingAndOneWord) {
    EXPECT_TRUE(Translator::makeSubtitles({}, "en").empty());
    const auto one = Translator::makeSubtitles({{"Hola", 2.0, 2.3}}, "es");
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].text, "Hola");
    EXPECT_DOUBLE_EQ(one[0].start, 2.0);
    // Four characters at 17 a second need only about 0.24 s, so the 1 s minimum decides. The word
    // itself keeps its spoken 0.3 s below.
    EXPECT_DOUBLE_EQ(one[0].end, 3.0);  // its reading time, at least 1 s
    ASSERT_EQ(one[0].words.size(), 1u);
    EXPECT_DOUBLE_EQ(one[0].words[0].start, 0.0);
    EXPECT_NEAR(one[0].words[0].end, 0.3, 1e-12);
    EXPECT_FALSE(one[0].words[0].key.has_value());
    EXPECT_TRUE(Translator::makeSubtitles({{" ", 0, 1}}, "en").empty());
}

// Without maxWords English allows 42 characters, and the character limit can bite first: three
// times "extraordinary" is 41 with spaces, a fourth would make 55. With maxWords the limit in
// these rows is 7 characters a word, so 2 gives 14 and "abcdef abcdef" fits with 13.
TEST(TranslatorSubtitles, LimitsByLanguageAndMaxWords) {
    const struct {
        const char* language;
        std::optional<int> maxWords;
        std::string word;
        std::size_t words;       // most words a subtitle may hold (spaced languages)
        std::int64_t characters;  // most characters
    } cases[] = {
        {"en", std::nullopt, "word", 10, 42},
        {"en", std::nullopt, "extraordinary", 10, 42},
        {"en", 2, "abcdef", 2, 14},
        {"en", 5, "abcdef", 5, 35},
        {"ja", std::nullopt, "日本語", 14, 18},
        {"ja", 2, "日本語", 2, 18},
        {"ja", 10, "日本語", 10, 18},
    };
    for (const auto& c : cases) {
        const bool unspaced = std::string(c.language) == "ja";
        const auto subtitles =
            Translator::makeSubtitles(wordRun(60, c.word), c.language, c.maxWords);
        ASSERT_FALSE(subtitles.empty());
        std::int64_t longest = 0;
        for (const auto& s : subtitles) {
            // Characters are counted, not bytes: 日本語 is 3 characters but 9 bytes in UTF-8.
            const auto characters = static_cast<std::int64_t>(countCharacters(s.text));
            longest = std::max(longest, characters);
            EXPECT_LE(characters, c.characters) << c.language << " " << s.text;
            if (!unspaced) {
                EXPECT_LE(s.words.size(), c.words) << s.text;
                // The length computed from the words must equal that of the finished text,
                // otherwise the limit would be applied to something other than what is shown.
                EXPECT_EQ(Translator::joinedLength(s.words, false), characters);
            } else {
                EXPECT_TRUE(s.words.empty());
            }
        }
        // Japanese keeps 18 characters whatever maxWords is (21 would need 7 words; 14 is not it).
        if (unspaced && c.maxWords != 2) {
            // Words of 3 characters make any text longer than 14 at least 15 long, which is five
            // words or more. The row with maxWords 2 is held only to the upper limit.
            EXPECT_GT(longest, 14) << c.language;
        }
    }
}

TEST(TranslatorSubtitles, ShortGroupsMergeOnlyAcrossShortGaps) {
    auto two = [](double gap) {
        // Both later words move with the gap, so only the pause after "Yes." changes between the
        // two calls.
        return std::vector<Word>{{"Yes.", 0.0, 0.6}, {"Go", 0.6 + gap, 0.9 + gap}, {"now", 0.9 + gap, 1.2 + gap}};
    };
    const auto merged = Translator::makeSubtitles(two(0.2), "en");
    ASSERT_EQ(merged.size(), 1u);
    EXPECT_EQ(merged[0].text, "Yes. Go now");
    EXPECT_EQ(Translator::makeSubtitles(two(0.4), "en").size(), 2u);

    // A long group ending a sentence, even behind a closing quote, takes no short group after it.
    for (const char* last : {"here?", "here.\u201D", "here.'"}) {
        // The pause before "Then" is 0.2 s, the same that merged above, so it is the sentence end
        // that keeps the groups apart.
        const std::vector<Word> words{{"She", 0.0, 0.4}, {"was", 0.4, 0.8}, {last, 0.8, 1.2},
                                      {"Then", 1.4, 1.6}, {"left", 1.6, 1.9}};
        EXPECT_EQ(Translator::makeSubtitles(words, "en").size(), 2u) << last;
    }
}

TEST(TranslatorSubtitles, ReadingTimeHoldsASubtitle) {
    // 40 characters whose words end 1 s after the start: about 40 / 17 s on screen.
    const std::vector<Word> words{{"abcdefghi", 0.0, 0.25}, {"abcdefghi", 0.25, 0.5},
                                  {"abcdefghi", 0.5, 0.75}, {"abcdefghij", 0.75, 1.0}};
    // The length is 9 + 9 + 9 + 10 letters and 3 spaces. No subtitle follows, so the end can move
    // out to about 2.35 s.
    const auto subtitles = Translator::makeSubtitles(words, "en");
    ASSERT_EQ(subtitles.size(), 1u);
    EXPECT_EQ(countCharacters(subtitles[0].text), 40u);
    EXPECT_NEAR(subtitles[0].end, 40.0 / 17.0, 1e-9);
}

TEST(TranslatorSubtitles, TouchingNeighboursShareTheirBoundary) {
    // The first needs about 0.66 s more, the second has 1 s to spare: the boundary moves 0.4 s.
    const std::vector<Word> words{{"Abcdefghij", 0.0, 0.4},   {"abcdefghij", 0.4, 0.8},
                                  {"abcdefghijkl.", 0.8, 1.15}, {"Go", 1.4, 2.0},
                                  {"on", 2.0, 2.6},           {"now.", 2.6, 3.15}};
    // The first text has 35 characters and wants 35 / 17, about 2.06 s, but the second begins at
    // 1.4 s. The boundary moves only to 1.8 s, so the first still gets less than its full reading
    // time.
    const auto subtitles = Translator::makeSubtitles(words, "en");
    ASSERT_EQ(subtitles.size(), 2u);
    EXPECT_NEAR(subtitles[0].end, 1.8, 1e-9);
    EXPECT_NEAR(subtitles[1].start, 1.8, 1e-9);
    // The end stays 0.25 s after the last word's 3.15 s; moving the start doesn't shift it.
    EXPECT_NEAR(subtitles[1].end, 3.4, 1e-9);
    ASSERT_EQ(subtitles[1].words.size(), 3u);
    EXPECT_DOUBLE_EQ(subtitles[1].words[0].start, 0.0);  // -0.4 is held at 0
    // "Go" is spoken until 2.0 s and the subtitle now starts at 1.8 s. Word times have to be taken
    // from the moved start, or the highlighting would run 0.4 s late.
    EXPECT_NEAR(subtitles[1].words[0].end, 0.2, 1e-9);
    EXPECT_NEAR(subtitles[1].words[2].start, 0.8, 1e-9);
}

TEST(TranslatorSubtitles, UnspacedWithoutWordTimings) {
    // The tag has a region, yet it must still be treated as unspaced Japanese. At the English rate
    // these 8 characters would get only the 1 s minimum, so the expected end also pins the slower
    // rate.
    const auto subtitles = Translator::makeSubtitles(
        {{"今日", 0.0, 0.2}, {"は", 0.2, 0.3}, {"晴れ", 0.3, 0.45}, {"です。", 0.45, 0.6}}, "ja-JP");
    ASSERT_EQ(subtitles.size(), 1u);
    EXPECT_EQ(subtitles[0].text, "今日は晴れです。");
    EXPECT_TRUE(subtitles[0].words.empty());
    EXPECT_NEAR(subtitles[0].end, 8.0 / 7.0, 1e-9);  // 8 characters at 7 a second
}

TEST(TranslatorSubtitles, JoinedLength) {
    const std::vector<CaptionWord> group{{"ab", 0, 1}, {"cde", 1, 2}};
    // Two and three letters plus one space; the unspaced call leaves the space out.
    EXPECT_EQ(Translator::joinedLength(group, false), 6);
    EXPECT_EQ(Translator::joinedLength(group, true), 5);
    // An empty group has no separators, so the result is 0 and not -1.
    EXPECT_EQ(Translator::joinedLength({}, false), 0);
}

}  // namespace
}  // namespace pelmora
