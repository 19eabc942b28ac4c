/*
 * Pins the list of common transcription locales: which identifiers it has, in which order, and a
 * sample of the English names that go with them.
 */
#include "sound/TranscriberLocales.h"

#include <set>
#include <string>

#include <gtest/gtest.h>

namespace pelmora {
namespace {

TEST(TranscriberLocales, TheThirtyFiveCommonLocalesInOrder) {
    const char* expected[] = {"en-US", "en-GB", "en-AU", "en-CA",  "en-IN", "fr-FR", "fr-CA",
                              "fr-BE", "fr-CH", "es-ES", "es-MX",  "es-US", "es-CL", "de-DE",
                              "de-AT", "de-CH", "it-IT", "pt-BR",  "pt-PT", "ja-JP", "ko-KR",
                              "zh-CN", "zh-TW", "zh-HK", "yue-CN", "hi-IN", "bn-IN", "gu-IN",
                              "kn-IN", "ml-IN", "mr-IN", "pa-IN",  "ta-IN", "te-IN", "ur-IN"};
    // Must hold before the loop, which uses one index for both lists.
    ASSERT_EQ(std::size(expected), commonTranscriptionLocales.size());
    std::set<std::string_view> names;
    for (std::size_t i = 0; i < commonTranscriptionLocales.size(); ++i) {
        EXPECT_EQ(commonTranscriptionLocales[i].identifier, expected[i]) << i;
        names.insert(commonTranscriptionLocales[i].name);
    }
    // A set keeps equal names once, so any repeated name would make it smaller than the list.
    EXPECT_EQ(names.size(), commonTranscriptionLocales.size());  // no name twice
}

TEST(TranscriberLocales, EnglishNames) {
    // The numbers are positions in the list checked above, so moving a locale means changing them
    // here: 21 is zh-CN, 23 zh-HK and 24 yue-CN.
    const std::pair<std::size_t, const char*> cases[] = {
        {0, "English (US)"},
        {1, "English (UK)"},
        {5, "French"},
        {9, "Spanish"},
        {21, "Chinese (Mandarin)"},
        {24, "Cantonese"},
        {23, "Chinese (Hong Kong)"},
        {34, "Urdu"},
    };
    for (const auto& [index, name] : cases)
        EXPECT_EQ(commonTranscriptionLocales[index].name, name) << index;
}

}  // namespace
}  // namespace pelmora
