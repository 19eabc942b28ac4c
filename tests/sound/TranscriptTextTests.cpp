/*
 * Checks how timed words become cues, paragraphs, subtitle files and JSON, and how characters are
 * counted. The tests climb from small pieces (sentence marks, timecodes, stamps, wrapping) to cues
 * and paragraphs and then to whole files, so a fault low down also shows in a test of its own.
 * Most expected values are written out. Where another implementation can serve as reference, the
 * tests compare with it instead: the model's JSON coder for output and ICU's break iterator for
 * characters.
 */
#include "sound/TranscriptText.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include <unicode/brkiter.h>
#include <unicode/unistr.h>

#include <memory>

#include "sound/TranscriptPrinters.h"

#include "model/Json.h"
#include "sound/Graphemes.h"

namespace pelmora {
namespace {

using namespace TranscriptText;
using Words = std::vector<TranscriptWord>;

// Words of one to three letters, one every 0.3 s, with no pause and no mark.
Words plainWords(int count, const std::string& text = "word") {
    Words words;
    // Words lie 0.05 s apart, below the pause limits, so only limits on length can split them.
    // Multiplying, instead of adding 0.3 each time, gives the same start times as expressions such
    // as 140 * 0.3 in the tests.
    for (int i = 0; i < count; ++i) words.push_back({text, i * 0.3, i * 0.3 + 0.25});
    return words;
}

TEST(TranscriptText, UnspacedLanguagesAndSentenceEnds) {
    for (const char* locale : {"ja-JP", "JA_jp", "zh", "zh-Hant-TW", "yue-CN", "th-TH"})
        EXPECT_TRUE(isUnspaced(locale)) << locale;
    // The whole first part of the locale has to match: "jav" merely begins with "ja", and "-ja"
    // has an empty first part.
    for (const char* locale : {"en-US", "jav", "", "fr_FR", "-ja"})
        EXPECT_FALSE(isUnspaced(locale)) << locale;

    // The mark must be the last character. Of the second list only "so..." ends a sentence: ".x"
    // has its mark in front, and a comma closes nothing.
    for (const char* word :
         {"end.", "why?", "wow!", "so…", "です。", "何？", "はい！", "لماذا؟", "है।"})
        EXPECT_TRUE(endsSentence(word)) << word;
    // A mark that a combining accent joins is another character.
    for (const char* word : {"", "word", "a,", "e.\u0301", ".x", "so..."})
        EXPECT_EQ(endsSentence(word), std::string_view(word) == "so...") << word;
}

TEST(TranscriptText, Timecodes) {
    // Rounding to milliseconds comes before the split into units, so 59.9999 s becomes 60000 ms
    // and carries into the minutes. Hours don't wrap at 24 and may take more than two digits:
    // 360000 s is 100 hours. Negative and non-finite times give zero.
    const struct {
        double seconds;
        const char* srt;
    } cases[] = {
        {1.0625, "00:00:01,063"},  // exactly 1062.5 ms: halves away from zero
        {-3, "00:00:00,000"},
        {360000, "100:00:00,000"},
        {3723.5, "01:02:03,500"},
        {59.9999, "00:01:00,000"},
        {std::nan(""), "00:00:00,000"},
        {-std::numeric_limits<double>::infinity(), "00:00:00,000"},
        {std::numeric_limits<double>::infinity(), "00:00:00,000"},
    };
    for (const auto& c : cases) EXPECT_EQ(makeTimecode(",", c.seconds), c.srt) << c.seconds;
    EXPECT_EQ(makeTimecode(".", 1.0625), "00:00:01.063");
    // Far beyond the 64-bit range of milliseconds: clamped, not undefined.
    EXPECT_EQ(makeTimecode(",", 1e300), makeTimecode(",", 1e12));
    // 1e12 s is 277777777 hours and 2800 s, and those 2800 s are 46 min 40 s.
    EXPECT_EQ(makeTimecode(",", 1e12), "277777777:46:40,000");
}

TEST(TranscriptText, Stamps) {
    // Unlike timecodes, stamps drop the fraction: 59.9 stays at 59, and 3599.99 doesn't reach the
    // hour. The flag forces the hours to appear; without it they show from 3600 s on.
    const struct {
        bool hours;
        double seconds;
        const char* stamp;
    } cases[] = {
        {false, 59.9, "00:59"},    {true, 59.9, "0:00:59"},      {false, 3600, "1:00:00"},
        {false, 3599.99, "59:59"}, {false, -5, "00:00"},         {true, std::nan(""), "0:00:00"},
        {false, 61, "01:01"},      {false, 360000, "100:00:00"},
    };
    for (const auto& c : cases) EXPECT_EQ(makeStamp(c.hours, c.seconds), c.stamp) << c.seconds;
    EXPECT_EQ(makeStamp(false, 1e300), makeStamp(false, 1e12));
}

TEST(TranscriptText, WrappingAtTheSpaceNearestTheMiddle) {
    // `length` characters with spaces at the given indices, a line feed at `feed`.
    auto text = [](std::initializer_list<int> spaces, const std::string& letter = "x",
                   int feed = -1, int length = 43) {
        std::string out;
        for (int i = 0; i < length; ++i)
            out += i == feed                                                    ? "\n"
                   : std::find(spaces.begin(), spaces.end(), i) != spaces.end() ? " "
                                                                                : letter;
        return out;
    };
    // Characters, not bytes: "é" as one scalar or as e + accent counts once, as does an emoji
    // with its skin tone.
    for (const std::string letter : {"x", "é", "e\u0301", "👍🏽"}) {
        // 43 characters are one over the limit of 42, so the text is wrapped. The middle is 43 / 2
        // = 21 in whole numbers: the spaces at 10 and 30 lie 11 and 9 away, so the one at 30 turns
        // into the line feed. Those at 11 and 31 both lie 10 away. The line feed replaces the
        // space, so the length stays the same.
        EXPECT_EQ(wrapCueText(text({10, 30}, letter), 42), text({10, 30}, letter, 30)) << letter;
        // A tie: the earlier one.
        EXPECT_EQ(wrapCueText(text({11, 31}, letter), 42), text({11, 31}, letter, 11)) << letter;
        // Without a space there is no place to break, so the text stays over the limit rather than
        // being cut inside a word.
        EXPECT_EQ(wrapCueText(text({}, letter), 42), text({}, letter)) << letter;
        EXPECT_EQ(wrapCueText(text({10, 30}, letter, -1, 42), 42), text({10, 30}, letter, -1, 42));
    }
    EXPECT_EQ(wrapCueText("", 42), "");
}

// The last two arguments of makeCues are the most characters a cue may hold and the longest time
// in seconds that joining words may reach. A sentence end or a long pause closes a cue earlier.
TEST(TranscriptText, Cues) {
    // One word then a cue at 2.6: the short cue grows to the next start; the last one to 1 s.
    EXPECT_EQ(makeCues({{"Hi.", 2.0, 2.2}, {"There.", 2.6, 2.9}}, "en-US", 84, 6.0),
              (std::vector<Cue>{{2.0, 2.6, "Hi."}, {2.6, 3.6, "There."}}));
    EXPECT_EQ(makeCues({{"Hi", 2.0, 2.2}}, "en-US", 84, 6.0), (std::vector<Cue>{{2.0, 3.0, "Hi"}}));
    // A long word that opens a cue stays in it; the next word cannot join past 6 s.
    EXPECT_EQ(makeCues({{"long", 1.0, 7.5}, {"next", 7.5, 7.7}}, "en-US", 84, 6.0),
              (std::vector<Cue>{{1.0, 7.5, "long"}, {7.5, 8.5, "next"}}));
    // A pause of 0.8 s closes, 0.79 s does not.
    EXPECT_EQ(makeCues({{"a", 0, 1}, {"b", 1.8, 2}, {"c", 2.79, 3}}, "en-US", 84, 6.0),
              (std::vector<Cue>{{0, 1, "a"}, {1.8, 3, "b c"}}));
    EXPECT_TRUE(makeCues({}, "en-US", 84, 6.0).empty());

    // 84 characters: 16 words of 4 letters and 15 spaces make 79; a 5-letter word would make 85.
    Words words = plainWords(16, "abcd");
    words.push_back({"abcde", 4.8, 4.9});
    // The time limit is raised to 60 s here, so only the character limit can split the words.
    std::vector<Cue> cues = makeCues(words, "en-US", 84, 60.0);
    ASSERT_EQ(cues.size(), 2u);
    EXPECT_EQ(cues[0].text.size(), 79u);
    EXPECT_EQ(cues[1].text, "abcde");
    words.back().text = "abcd";  // 84 exactly fits
    EXPECT_EQ(makeCues(words, "en-US", 84, 60.0).size(), 1u);

    // Japanese counts no separator and joins without spaces: 21 words of 4 characters fit 84.
    Words japanese = plainWords(22, "日本語だ");
    cues = makeCues(japanese, "JA_jp", 84, 60.0);
    ASSERT_EQ(cues.size(), 2u);
    // size() counts bytes: each word has 4 characters of 3 bytes in UTF-8, so 21 words are 84
    // characters but 252 bytes.
    EXPECT_EQ(cues[0].text.size(), 21u * 12u);
    EXPECT_EQ(cues[0].text.find(' '), std::string::npos);
    EXPECT_EQ(cues[1].text, "日本語だ");
}

TEST(TranscriptText, Paragraphs) {
    EXPECT_EQ(makeParagraphs({{"über", 0, 1}, {"alles.", 1, 2}}, "de-DE"),
              (std::vector<Paragraph>{{0, 2, "Über alles."}}));
    for (const char* first : {"3", "\"quoted", "Already", "ßtraße", "ǆ"}) {
        const std::vector<Paragraph> paragraphs = makeParagraphs({{first, 0, 1}}, "en-US");
        ASSERT_EQ(paragraphs.size(), 1u);
        // Only the first character changes, by the full upper-case mapping, so "ß" turns into two
        // letters and the digraph into its upper-case form, not its title-case one. A leading
        // digit or quotation mark stays, and no later letter is raised in its place.
        const std::string expected = std::string_view(first) == "ßtraße" ? "SStraße"
                                     : std::string_view(first) == "ǆ"    ? "Ǆ"
                                                                         : first;
        EXPECT_EQ(paragraphs[0].text, expected) << first;
    }
    // Limits: 140 words without marks, 70 with them.
    std::vector<Paragraph> paragraphs = makeParagraphs(plainWords(150), "en-US");
    ASSERT_EQ(paragraphs.size(), 2u);
    // The first word is written apart because it gets the capital; the lambda adds the other 139.
    EXPECT_EQ(
        paragraphs[0].text, "Word" + [] {
            std::string s;
            for (int i = 1; i < 140; ++i) s += " word";
            return s;
        }());
    EXPECT_DOUBLE_EQ(paragraphs[1].start, 140 * 0.3);
    paragraphs = makeParagraphs(plainWords(80, "end."), "en-US");
    ASSERT_EQ(paragraphs.size(), 2u);
    EXPECT_DOUBLE_EQ(paragraphs[1].start, 70 * 0.3);
    // Pauses: 1.2 s after a sentence, 2.5 s otherwise.
    paragraphs = makeParagraphs(
        {{"one.", 0, 1}, {"two", 2.2, 3}, {"three", 5.49, 6}, {"four", 8.5, 9}}, "en-US");
    // The pause of 2.2 - 1 = 1.2 s splits because "one." ends a sentence. After "two" 5.49 - 3 =
    // 2.49 s is still too short, and after "three" 8.5 - 6 = 2.5 s is just enough.
    EXPECT_EQ(paragraphs,
              (std::vector<Paragraph>{{0, 1, "One."}, {2.2, 6, "Two three"}, {8.5, 9, "Four"}}));
    EXPECT_EQ(makeParagraphs({{"日本", 0, 1}, {"です。", 1, 2}}, "ja-JP")[0].text, "日本です。");

    EXPECT_EQ(makeReadableText(paragraphs, true),
              "[00:00] One.\n\n[00:02] Two three\n\n[00:08] Four");
    // The paragraph starts at 10 s, yet its stamp shows hours because it ends at 3600 s: the end
    // of the text picks the form, not the time being stamped.
    EXPECT_EQ(makeReadableText({{10, 3600, "Long"}}, true), "[0:00:10] Long");
    EXPECT_EQ(makeReadableText({}, true), "");
}

TEST(TranscriptText, FilesInEveryFormat) {
    const Transcript empty{"en-US", {}, 12};
    EXPECT_EQ(formatTranscript(empty, "text"), "");
    EXPECT_EQ(formatTranscript(empty, "timed"), "");
    EXPECT_EQ(formatTranscript(empty, "srt"), "");
    // The header belongs to the format, so a VTT file isn't empty even without cues.
    EXPECT_EQ(formatTranscript(empty, "vtt"), "WEBVTT\n\n");
    const Json emptyJson = json::parse(formatTranscript(empty, "json"));
    EXPECT_EQ(emptyJson, Json::parse(R"({"duration":12,"locale":"en-US","words":[]})"));

    const Transcript transcript{
        "en-US", {{"hello", 0.5, 0.9}, {"world.", 1.0, 1.5}, {"and/or", 5, 5.5}}, 60};
    EXPECT_EQ(formatTranscript(transcript, "text"), "Hello world.\n\nAnd/or");
    EXPECT_EQ(formatTranscript(transcript, "timed"), "[00:00] Hello world.\n\n[00:05] And/or");
    // Cues keep the words as heard, so "hello" stays small, unlike in the paragraph text above.
    // "and/or" lasts 0.5 s and its cue is stretched to a full second, which gives the end at
    // 6,000.
    EXPECT_EQ(formatTranscript(transcript, "srt"),
              "1\n00:00:00,500 --> 00:00:01,500\nhello world.\n\n"
              "2\n00:00:05,000 --> 00:00:06,000\nand/or\n");
    EXPECT_EQ(formatTranscript(transcript, "vtt"),
              "WEBVTT\n\n00:00:00.500 --> 00:00:01.500\nhello world.\n\n"
              "00:00:05.000 --> 00:00:06.000\nand/or\n");
    const std::string pretty = formatTranscript(transcript, "json");
    EXPECT_NE(pretty.find("and/or"), std::string::npos);  // "/" stays as it is
    EXPECT_NE(pretty.find('\n'), std::string::npos);
    // Members are written in alphabetical order, in the transcript and in each word.
    EXPECT_LT(pretty.find("\"duration\""), pretty.find("\"locale\""));
    EXPECT_LT(pretty.find("\"locale\""), pretty.find("\"words\""));
    EXPECT_LT(pretty.find("\"end\""), pretty.find("\"start\""));
    EXPECT_LT(pretty.find("\"start\""), pretty.find("\"text\""));
    EXPECT_EQ(json::decode<Transcript>(json::parse(pretty)), transcript);

    // Format names match exactly, case and spaces included; any of these others falls back to the
    // readable text without stamps.
    for (const char* name : {"Text", "SRT", "Vtt", "JSON", "", "timed ", "html"})
        EXPECT_EQ(formatTranscript(transcript, name), "Hello world.\n\nAnd/or") << name;

    // What cannot be encoded gives nothing, and the dispatcher "{}".
    EXPECT_EQ(makeJSON({"en-US", {{"x", std::nan(""), 1}}, 1}), std::nullopt);
    EXPECT_EQ(formatTranscript({"en-US", {{"\xFF\xFE", 0, 1}}, 1}, "json"), "{}");
}

TEST(TranscriptText, JsonAsTheModelCoderWritesIt) {
    // Typical values: byte for byte what the model's pretty printer gives.
    const Transcript transcript{"en-US",
                                {{"Hello,", 0.5, 0.92},
                                 {"\"quoted\" a/b\\c", 1, 1.25},
                                 {"tab\there\nnew\x01line", 2.125, 3},
                                 {"日本語 👍🏽", 3.5, 120}},
                                7200.75};
    EXPECT_EQ(makeJSON(transcript), json::dumpPretty(json::encode(transcript)));
    EXPECT_EQ(makeJSON({"en-US", {}, 60}),
              json::dumpPretty(json::encode(Transcript{"en-US", {}, 60})));
    // Any value reads back exactly.
    const Transcript odd{"x", {{"", 1e-7, 5e-324}, {"y", 0.1 + 0.2, 1e300}}, 9007199254740993.0};
    // The comparison is exact, so a digit lost in writing would show: 0.1 + 0.2 is not the same
    // double as 0.3, and 5e-324 is the smallest positive one. A word that ends before it starts is
    // written as it is.
    EXPECT_EQ(json::decode<Transcript>(json::parse(*makeJSON(odd))), odd);
    // Text that is not UTF-8, and times that are not numbers, cannot be written.
    for (const char* text :
         {"\xFF", "a\x80", "\xC0\x80", "\xED\xA0\x80", "\xE6\x97", "\xF4\x90\x80\x80"})
        EXPECT_EQ(makeJSON({"en-US", {{text, 0, 1}}, 1}), std::nullopt) << text;
    // The list above breaks UTF-8 in different ways, among them a lone continuation byte, an
    // overlong form, a surrogate and a sequence cut short. The locale is held to the same rule as
    // the words, and the duration must be finite like their times.
    EXPECT_EQ(makeJSON({"en-US\xFF", {}, 1}), std::nullopt);
    EXPECT_EQ(makeJSON({"en-US", {}, std::numeric_limits<double>::infinity()}), std::nullopt);
}

// The characters of a text as ICU's break rules count them.
std::size_t icuCount(const std::string& text) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> iterator(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    // Needs a name of its own: the iterator refers to this string and doesn't copy it, so the
    // string must outlive the loop.
    const icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(text);
    iterator->setText(unicode);
    std::size_t count = 0;
    // Each call of next() moves to the end of one character, so the number of successful calls is
    // the count. An empty text gives DONE at once and counts 0.
    for (int32_t at = iterator->first(); iterator->next() != icu::BreakIterator::DONE; ++count) {
        (void)at;
    }
    return count;
}

TEST(TranscriptText, CharactersAsTheBreakRulesCountThem) {
    // Scalars and characters differ in many of these: "a\r\nb\r" counts 4 because the CR LF pair
    // is one, and the two flags are four scalars but 2 characters.
    for (const std::string text : {"",
                                   "plain",
                                   "a\r\nb\r",
                                   "café",
                                   "naïve",
                                   "Привет",
                                   "日本語です。",
                                   "©®",
                                   "e\u0301",
                                   "🇫🇷🇩🇪",
                                   "👍🏽",
                                   "👨‍👩‍👧",
                                   "각",
                                   "\u1100\u1161\u11A8",
                                   "ก่า",
                                   "नमस्ते",
                                   "\u0600\u0661",
                                   "ﾊﾟ",
                                   "x\u200Dy",
                                   "\u00AD\u00A0"}) {
        EXPECT_EQ(countCharacters(text), icuCount(text)) << text;
        const std::vector<std::size_t> starts = characterStarts(text);
        EXPECT_EQ(starts.size(), icuCount(text)) << text;
        // An empty text has no last character, and back() on an empty vector is undefined.
        if (!text.empty()) {
            EXPECT_EQ(measureCharacters(text).lastStart, starts.back()) << text;
        }
    }
}

}  // namespace
}  // namespace pelmora
