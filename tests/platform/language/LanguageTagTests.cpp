/*
 * Checks the language helpers: reading tags into language, script and region, English names for
 * languages, splitting text into words, classing characters, and guessing the language of a text.
 * Names, word breaks and detection depend on language data, so the samples are clear-cut ones.
 * Where there is no answer, the tests expect an empty tag, an empty list or nullopt rather than a
 * guess.
 */
#include <gtest/gtest.h>

#include "platform/language/LanguageDetector.h"
#include "platform/language/LanguageTag.h"
#include "platform/language/TextSegments.h"

namespace pelmora {
namespace {

// Case is normalised by the kind of subtag, so "hant" becomes "Hant" and "tw" becomes "TW". "yue"
// has no two-letter code and stays as it is, and text that is no language gives a tag with all
// parts empty.
TEST(LanguageTag, ReadsSubtagsAfterUnderscores) {
    const struct {
        const char* identifier;
        LanguageTag tag;
    } cases[] = {
        {"en", {"en", "", ""}},
        {"zh_TW", {"zh", "", "TW"}},
        {"zh-hant-tw", {"zh", "Hant", "TW"}},
        {"pt_PT", {"pt", "", "PT"}},
        {"eng", {"en", "", ""}},  // three-letter codes through ICU's aliases
        {"yue-Hant-HK", {"yue", "Hant", "HK"}},
        {"", {"", "", ""}},
        {"12", {"", "", ""}},
    };
    for (const auto& c : cases) EXPECT_EQ(parseLanguageTag(c.identifier), c.tag) << c.identifier;
}

TEST(LanguageTag, EnglishNamesWithoutEchoes) {
    EXPECT_EQ(englishLanguageName("tlh"), "Klingon");
    EXPECT_EQ(englishLanguageName("zh-TW"), "Chinese (Taiwan)");
    EXPECT_EQ(englishLanguageName("xx"), std::nullopt);   // ICU would answer "xx"
    EXPECT_EQ(englishLanguageName("sgn"), std::nullopt);
    EXPECT_EQ(englishLanguageName(""), std::nullopt);
    EXPECT_EQ(englishLanguageName("@@"), std::nullopt);
}

TEST(TextSegments, WordStartsSkipSpacesAndPunctuation) {
    // The results are offsets into the text: "Hello," fills 0 to 5 and the space is 6, so the
    // second word starts at 7.
    EXPECT_EQ(wordStarts("Hello, world!"), (std::vector<std::size_t>{0, 7}));
    EXPECT_TRUE(wordStarts("").empty());
    EXPECT_TRUE(wordStarts(" , ").empty());
    // Japanese through ICU's dictionary: more than one word, the first at 0.
    const std::vector<std::size_t> japanese = wordStarts("私は東京に住んでいます");
    // Has to hold before front() is called, which is undefined on an empty vector.
    ASSERT_GE(japanese.size(), 3u);
    EXPECT_EQ(japanese.front(), 0u);
}

TEST(TextSegments, PunctuationAndSymbolCategories) {
    // Covers currency and mathematical signs as well as ASCII, Latin and Japanese punctuation. A
    // space belongs to neither group, so it is among the refusals below.
    for (char32_t c : {U',', U'!', U'\u00AB', U'$', U'+', U'\u300C', U'\u2014'})
        EXPECT_TRUE(isPunctuationOrSymbol(c)) << static_cast<unsigned>(c);
    for (char32_t c : {U'a', U'7', U' ', U'\u00E9', U'\u6771'})
        EXPECT_FALSE(isPunctuationOrSymbol(c)) << static_cast<unsigned>(c);
}

// The samples are whole sentences, because a few words are often too little to tell languages
// apart. Text without letters gives nullopt, so callers have to handle having no language.
TEST(LanguageDetector, DominantLanguages) {
    EXPECT_EQ(detectDominantLanguage("The weather is lovely today and we are going for a long walk "
                                     "in the park with the children."),
              "en");
    EXPECT_EQ(detectDominantLanguage("Hoy hace muy buen tiempo y vamos a dar un largo paseo por el "
                                     "parque con los niños."),
              "es");
    EXPECT_EQ(detectDominantLanguage("今日はとても良い天気なので、子供たちと公園を長く散歩します。"), "ja");
    EXPECT_EQ(detectDominantLanguage("שלום, מה שלומך היום? אני הולך לחנות לקנות לחם וחלב"), "he");
    EXPECT_EQ(detectDominantLanguage(""), std::nullopt);
    EXPECT_EQ(detectDominantLanguage("12345 !!!"), std::nullopt);
    // Ill-formed UTF-8 ends the text: the English before it is still read.
    EXPECT_EQ(detectDominantLanguage("The weather is lovely today and we are going for a long walk "
                                     "in the park with the children.\xFF\xFE"),
              "en");
}

}  // namespace
}  // namespace pelmora
