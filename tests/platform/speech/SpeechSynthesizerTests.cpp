// The synthesizer's languages written as BCP-47.

#include "platform/speech/SpeechSynthesizer.h"

#include <gtest/gtest.h>

namespace pelmora {
namespace {

// Case follows the subtag's role: "gb" becomes "GB" and "latn" becomes "Latn", but "rp" after the
// private-use "x" stays lower case. An underscore turns into a hyphen, and empty stays empty.
TEST(SpeechSynthesizerLanguages, AsBcp47) {
    const std::pair<const char*, const char*> cases[] = {
        {"en-gb", "en-GB"},       {"en-us", "en-US"},           {"fr", "fr"},
        {"EN_us", "en-US"},       {"en-gb-x-rp", "en-GB-x-rp"}, {"cmn-latn-pinyin", "cmn-Latn-pinyin"},
        {"es-419", "es-419"},     {"", ""},
    };
    for (const auto& [language, expected] : cases)
        EXPECT_EQ(SpeechSynthesizer::bcp47(language), expected) << language;
}

}  // namespace
}  // namespace pelmora
