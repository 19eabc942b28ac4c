// Lexical classes read by the analysers of the installed Apertium pairs through lttoolbox:
// the analyser each language's modes name, the class of a word at its offset in a text, and
// the class of one analysed token of the stream.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/language/LexicalClasses.h"

namespace pelmora {
namespace {

// The language tag is matched by its language part: "en-US" finds an analyser of the
// English-Spanish pair. The expected file names depend on the installed pairs, so a machine with
// other pairs can give another result.
TEST(LexicalClasses, TheAnalyserComesFromAModeOfTheLanguage) {
    const auto english = findApertiumAnalyser("en-US");
    ASSERT_TRUE(english);
    EXPECT_EQ(english->filename(), "eng-spa.automorf.bin");
    const auto french = findApertiumAnalyser("fr");
    ASSERT_TRUE(french);
    EXPECT_EQ(french->filename(), "fr-es.automorf.bin");
    // No installed pair is expected to analyse German, so "de" finds nothing, and neither does an
    // empty tag. The last call passes a modes folder of its own that does not exist, which must
    // give an empty result and not an exception.
    EXPECT_FALSE(findApertiumAnalyser("de"));
    EXPECT_FALSE(findApertiumAnalyser(""));
    EXPECT_FALSE(findApertiumAnalyser("en", "/nowhere/modes"));
}

TEST(LexicalClasses, WordsTakeTheClassOfTheirFirstReading) {
    const std::string text = "I paid 40 euros for the red [microphone] today";
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (i == 0 || text[i - 1] == ' ') starts.push_back(i);
    // The starts are the offsets after each space plus 0, here 0, 2, 7, 10, 16, 20, 24, 28 and 41.
    // The result holds one class per start in the same order, so index 2 is the word at offset 7,
    // "40".
    const auto classes = readLexicalClasses(text, starts, "en");
    ASSERT_TRUE(classes);
    // The analyser is loaded once: a second text reads the same way.
    EXPECT_EQ(readLexicalClasses(text, starts, "en"), classes);
    // Comparing the optional with a plain vector also fails when the optional is empty, so no
    // separate check is needed.
    EXPECT_EQ(readLexicalClasses("red", {0}, "en"), std::vector<LexicalClass>{LexicalClass::adjective});
    ASSERT_EQ(classes->size(), starts.size());
    EXPECT_EQ((*classes)[1], LexicalClass::other) << "paid";
    EXPECT_EQ((*classes)[2], LexicalClass::number) << "40";
    EXPECT_EQ((*classes)[3], LexicalClass::noun) << "euros";
    EXPECT_EQ((*classes)[5], LexicalClass::other) << "the";
    EXPECT_EQ((*classes)[6], LexicalClass::adjective) << "red";
    EXPECT_EQ((*classes)[7], LexicalClass::other) << "a bracket starts no word";

    const std::string french = "Le café coûte cher à Paris";
    // Offsets count UTF-8 bytes, not letters: "é" fills bytes 6 and 7, so "coûte" starts at 9, and
    // "û" fills 11 and 12, so "cher" starts at 16.
    const auto read = readLexicalClasses(french, {0, 3, 9, 16, 21, 24}, "fr-FR");
    ASSERT_TRUE(read);
    EXPECT_EQ((*read)[1], LexicalClass::noun) << "café, after a two-byte letter";
    EXPECT_EQ((*read)[3], LexicalClass::adjective) << "cher";
    EXPECT_FALSE(readLexicalClasses(text, starts, "de"));
}

TEST(LexicalClasses, OneTokenOfTheStream) {
    struct Case {
        std::u16string token;
        LexicalClass expected;
    };
    // A token runs from ^ to $, with the surface form before the first unescaped slash and the
    // readings after it. "red" has an adjective and a noun reading and takes the first. A verb, an
    // unknown word marked with * and a token without its closing $ all give other, while the
    // escaped slash in "a\/b" belongs to the word and does not start a reading.
    for (const Case& c : std::vector<Case>{{u"^euros/euro<n><pl>$", LexicalClass::noun},
                                           {u"^Paris/Paris<np><loc>$", LexicalClass::noun},
                                           {u"^red/red<adj>/red<n><sg>$", LexicalClass::adjective},
                                           {u"^40/40<num>$", LexicalClass::number},
                                           {u"^have/have<vblex><inf>$", LexicalClass::other},
                                           {u"^zorg/*zorg$", LexicalClass::other},
                                           {u"^a\\/b/x<n>$", LexicalClass::noun},
                                           {u"^broken", LexicalClass::other}})
        EXPECT_EQ(classOfReading(c.token), c.expected);
}

}  // namespace
}  // namespace pelmora
