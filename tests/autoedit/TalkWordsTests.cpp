// Talk words: normalisation, elisions, the word lists and content words.

#include <gtest/gtest.h>

#include "autoedit/TalkFixtures.h"
#include "autoedit/TalkWords.h"

namespace pelmora::testing {
namespace {

using namespace TalkEditor;

// Runs tables of words through the normaliser and the elision stripper, then checks the word lists
// and the content-word filter that depend on them. The lists hold normalised forms, so a raw word
// has to pass through normalizeWord before it is looked up. The content-word cases start from a
// spoken line built by speak and cover the whole path.
TEST(TalkWords, NormalisedWords) {
    const std::pair<std::string, std::string> cases[] = {
        {"C'est", "cest"},
        {"D\xC3\xA9j\xC3\xA0-vu", "dejavu"},                // Déjà-vu
        {"De\xCC\x81ja\xCC\x80-vu", "dejavu"},              // the same, decomposed
        {"3,5", "35"},
        {"!", ""},
        {"", ""},
        {"Euh,", "euh"},
        {"EUH", "euh"},
        {"Tr\xC3\xA8s", "tres"},                            // Très
        {"Aujourd'hui", "aujourdhui"},
        {"\xC3\x87""A", "ca"},                              // ÇA
        {"\xD0\x9C\xD0\x98\xD0\xA0", "\xD0\xBC\xD0\xB8\xD1\x80"},  // МИР: other scripts stay letters
        {"\xEF\xBC\xA1\xEF\xBC\xA2", "\xEF\xBD\x81\xEF\xBD\x82"},  // full-width ＡＢ keeps its width
        {"\xD9\xA3", "\xD9\xA3"},                           // an Arabic-Indic three is a number
        {"\xC2\xBD", "\xC2\xBD"},                           // ½ too
    };
    for (const auto& [word, normal] : cases) EXPECT_EQ(normalizeWord(word), normal) << word;
}

TEST(TalkWords, ElisionsNeedTwoCharactersAfter) {
    // The prefix goes only when enough follows it: "l'a" would leave a single letter, so just the
    // apostrophe falls and "la" remains. "aujourd'hui" stays whole although "hui" is long enough,
    // because what precedes its apostrophe is no elision.
    const std::pair<std::string, std::string> cases[] = {
        {"L\xE2\x80\x99""amour", "amour"},  // typographic apostrophe
        {"l'amour", "amour"},
        {"qu'il", "il"},
        {"l'a", "la"},
        {"D'accord", "accord"},
        {"aujourd'hui", "aujourdhui"},
        {"s'\xC3\xA9t\xC3\xA9", "ete"},  // s'été: two characters after the prefix
        {"m", "m"},
    };
    for (const auto& [word, normal] : cases) EXPECT_EQ(dropElision(word), normal) << word;
}

TEST(TalkWords, WordListsHoldNormalisedForms) {
    EXPECT_EQ(hesitationWords().size(), 23u);
    EXPECT_EQ(stopWords().size(), 277u);
    for (const char* word : {"euh", "um", "mm", "bah"}) EXPECT_TRUE(hesitationWords().contains(word));
    for (const char* word : {"tres", "voila", "aujourdhui", "the", "need", "salut"})
        EXPECT_TRUE(stopWords().contains(word)) << word;
    // Pure punctuation normalises to an empty string, so an empty entry in either list would make
    // "!" count as a listed word.
    EXPECT_FALSE(stopWords().contains(""));
    EXPECT_FALSE(hesitationWords().contains(""));
    EXPECT_TRUE(hesitationWords().contains(normalizeWord("Euh,")));
}

TEST(TalkWords, ContentWordsAreLongAndMeaningful) {
    // "cest" shows that words are normalised here without dropping the elision; "80%" falls out
    // along with the short words.
    EXPECT_EQ(listContentWords(speak(0, 0, "Le marketing, c'est 80% du travail")),
              (std::vector<std::string>{"marketing", "cest", "travail"}));
    // Repeats are kept in spoken order, so "camera" comes back twice.
    EXPECT_EQ(listContentWords(speak(0, 0, "euh the camera the camera is ok")),
              (std::vector<std::string>{"camera", "camera"}));
    EXPECT_TRUE(listContentWords(speak(0, 0, "")).empty());
}

}  // namespace
}  // namespace pelmora::testing
