/*
 * Pins how Translator reads, names, compares and detects languages, and how TranscriptText joins
 * words for a language. Most tests run a table of inputs through one function and print the input
 * when a row fails. The functions share a tag's language, script and region but use them
 * differently: normalizing, describing, matching and parsing can each treat the same tag in their
 * own way. A change to one rule should therefore be checked against every table here.
 */
#include <gtest/gtest.h>

#include "sound/TranscriptText.h"
#include "sound/Translator.h"

namespace pelmora {
namespace {

// The size is asserted first because the reads at fixed positions below would run past the end of
// a shorter table. The pinned positions also catch an entry that is inserted or moved.
TEST(TranslatorLanguages, TableOfTwentySevenInOrder) {
    ASSERT_EQ(Translator::languageNames.size(), 27u);
    EXPECT_EQ(Translator::languageNames.front().code, "ar");
    EXPECT_EQ(Translator::languageNames[1].name, "Chinese (Simplified)");
    EXPECT_EQ(Translator::languageNames[18].code, "pt-BR");
    EXPECT_EQ(Translator::languageNames.back().name, "Vietnamese");
}

// Chinese is reduced to its script and Portuguese to one of two regions, while other tags lose
// their region. A written script beats the region: zh-Hant-CN stays Hant although zh-CN gives
// Hans. Only Portugal keeps pt-PT; Angola falls to pt-BR like the bare code.
TEST(TranslatorLanguages, Normalize) {
    const std::pair<const char*, const char*> cases[] = {
        {"zh_TW", "zh-Hant"}, {"zh", "zh-Hans"},        {"zh-CN", "zh-Hans"}, {"zh-SG", "zh-Hans"},
        {"zh-Hant-CN", "zh-Hant"}, {"zh-HK", "zh-Hant"}, {"pt", "pt-BR"},      {"pt-AO", "pt-BR"},
        {"pt-PT", "pt-PT"},   {"pt_PT", "pt-PT"},        {"nn-NO", "nb"},      {"no", "nb"},
        {"en-US", "en"},      {"yue-Hant-HK", "yue"},    {"EN_gb", "en"},      {"", ""},
        {"12_34", "12_34"},  // no language code: unchanged, underscores included
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(Translator::normalizeLanguage(in), out) << in;
}

TEST(TranslatorLanguages, ResolveScript) {
    EXPECT_EQ(Translator::resolveScript(parseLanguageTag("zh-TW")), "Hant");
    EXPECT_EQ(Translator::resolveScript(parseLanguageTag("zh-MO")), "Hant");
    EXPECT_EQ(Translator::resolveScript(parseLanguageTag("zh")), "Hans");
    EXPECT_EQ(Translator::resolveScript(parseLanguageTag("zh-Hans-HK")), "Hans");
    // Hans is also the fallback for a language that isn't Chinese, so the result doesn't show that
    // a tag is Chinese.
    EXPECT_EQ(Translator::resolveScript(parseLanguageTag("en")), "Hans");
}

TEST(TranslatorLanguages, Describe) {
    const std::pair<const char*, const char*> cases[] = {
        {"pt-PT", "Portuguese (Portugal)"},
        {"pt-pt", "Portuguese (Brazil)"},  // the exact scan is case-sensitive
        {"pt", "Portuguese (Brazil)"},
        {"zh-TW", "Chinese (Traditional)"},
        {"zh-HK", "Chinese (Traditional)"},
        {"zh", "Chinese (Simplified)"},
        {"zh-CN", "Chinese (Simplified)"},
        {"en-GB", "English"},
        {"tlh", "Klingon"},
        {"qqq", "qqq"},  // no name: the identifier itself
        {"", ""},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(Translator::describeLanguage(in), out) << in;
}

// Matching is looser than comparing normalized codes: pt-BR and pt-PT match here although
// Normalize keeps them apart. Chinese still has to agree in script. An empty tag matches nothing,
// not even another empty tag.
TEST(TranslatorLanguages, Match) {
    const struct {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        {"zh-Hans", "zh-TW", false}, {"zh-Hant", "zh-HK", true}, {"zh", "zh-Hant", false},
        {"zh-TW", "zh-Hant", true},  {"en-US", "en-GB", true},   {"pt-BR", "pt-PT", true},
        {"", "", false},             {"", "en", false},          {"en", "", false},
        {"en", "es", false},         {"nb", "nb-NO", true},
    };
    for (const auto& c : cases) EXPECT_EQ(Translator::matchLanguages(c.a, c.b), c.same) << c.a << " " << c.b;
}

// Names and codes are both accepted, with outer white space and letter case ignored, so pt-br is
// found here although the exact scan of describeLanguage misses pt-pt. Unknown names and blank
// input give nullopt, not a default language.
TEST(TranslatorLanguages, Parse) {
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"  Mandarin \n", "zh-Hans"}, {"ZH_TW", "zh-Hant"},   {"Norwegian", "nb"},
        {"nn", "nb"},                 {"no", "nb"},           {"pt-br", "pt-BR"},
        {"zh-Hant", "zh-Hant"},       {"zh-hant-tw", "zh-Hans"},  // by its language part
        {"FRENCH", "fr"},             {"portuguese", "pt-BR"}, {"Portuguese (Portugal)", "pt-PT"},
        {"en-AU", "en"},              {"es_MX", "es"},         {"chinese", "zh-Hans"},
        {"zh-mo", "zh-Hant"},         {"Klingonese", std::nullopt}, {"", std::nullopt},
        {" \t", std::nullopt},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(Translator::parseLanguage(in), out) << in;
}

TEST(TranslatorLanguages, JoinWordsBySpacing) {
    const std::vector<Transcriber::Word> japanese{{"今日", 0, 1}, {"は", 1, 2}, {"晴れ", 2, 3}};
    EXPECT_EQ(TranscriptText::joinWords(japanese, "ja"), "今日は晴れ");
    const std::vector<Transcriber::Word> english{{"Hello", 0, 1}, {" big ", 1, 2}, {"world", 2, 3}};
    // The separator is added without trimming: the spaces inside " big " stay beside it, which
    // makes two on each side.
    EXPECT_EQ(TranscriptText::joinWords(english, "en"), "Hello  big  world");
    EXPECT_EQ(TranscriptText::joinWords({}, "en"), "");
}

TEST(TranslatorLanguages, DetectsTheFirstFourThousandCharacters) {
    EXPECT_EQ(Translator::detectLanguage("I would like to thank everyone who came to the meeting "
                                         "this morning and listened so patiently."),
              "en");
    EXPECT_EQ(Translator::detectLanguage("Quisiera agradecer a todos los que vinieron a la reunión "
                                         "esta mañana y escucharon con tanta paciencia."),
              "es");
    EXPECT_EQ(Translator::detectLanguage("今朝の会議に来て、辛抱強く聞いてくださった皆さんに感謝します。"), "ja");
    EXPECT_EQ(Translator::detectLanguage(""), std::nullopt);

    const std::string english = "The quick brown fox jumps over the lazy dog near the river bank. ";
    const std::string spanish = "El rápido zorro marrón salta sobre el perro perezoso junto al río. ";
    std::string text;
    while (text.size() < 4000) text += english;
    // The loop stops at 4030 characters, 62 copies of 65, so the text is cut to end exactly at the
    // limit.
    text.resize(4000);  // ASCII: 4000 characters
    // Adds 26,800 Spanish characters, far more than the English, so the answer stays English only
    // if the tail is not read.
    for (int i = 0; i < 400; ++i) text += spanish;
    EXPECT_EQ(Translator::detectLanguage(text), "en");
}

}  // namespace
}  // namespace pelmora
