#include <gtest/gtest.h>

#include "platform/language/TextDecoding.h"

namespace pelmora {
namespace {

using namespace std::string_literals;

// Each file form gives the same text through the first decoding that takes it whole.
TEST(TextDecoding, SubtitleBytesInEachForm) {
    struct Case {
        std::string bytes;
        std::optional<std::string> text;
    };
    const Case cases[] = {
        {"\xFF\xFE" "C\0a\0f\0\xE9\0"s, "Café"},
        {"\xFE\xFF" "\0C\0a\0f\0\xE9"s, "Café"},
        {"Caf\xC3\xA9", "Café"},
        // Windows-1252: the euro sign and curly quotes.
        {"\x80 \x93hi\x94 na\xEFve", "€ “hi” naïve"},
        // 0x81 has no Windows-1252 character: Latin-1 reads it.
        {"a\x81z", "a\xC2\x81z"},
        // A byte-order mark followed by an odd byte count is no UTF-16: it falls through.
        {"\xFF\xFEx", "ÿþx"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(decodeSubtitleText(c.bytes), c.text);
    }
}

TEST(TextDecoding, AConverterStopsAtAnUnmappedByte) {
    EXPECT_EQ(decodeText("ok\xC3", "UTF-8"), std::nullopt);
    EXPECT_EQ(decodeText("abc", "no-such-charset"), std::nullopt);
    EXPECT_EQ(decodeText(std::string(10000, 'x'), "ISO-8859-1"), std::string(10000, 'x'));
}

}  // namespace
}  // namespace pelmora
