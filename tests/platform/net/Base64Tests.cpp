#include "platform/net/Base64.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace pelmora {
namespace {

TEST(Base64, DecodesOnlyStrictStandardText) {
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"", std::string()},
        {"TWFu", std::string("Man")},
        {"TWE=", std::string("Ma")},
        {"TQ==", std::string("M")},
        {"+/+/", std::string("\xFB\xFF\xBF", 3)},
        {"AAAA", std::string(3, '\0')},
        {"TWE", std::nullopt},   // length not a multiple of 4
        {"TW E", std::nullopt},  // white space
        {"TWFu\n", std::nullopt},
        {" TWFu", std::nullopt},
        {"TW-_", std::nullopt},  // the URL-safe alphabet is not standard
        {"T=Fu", std::nullopt},  // padding inside
        {"TQ=A", std::nullopt},
        {"T===", std::nullopt},
        {"====", std::nullopt},
        {"TWFu\xC3\xA9", std::nullopt},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(decodeBase64(text), expected) << text;
}

TEST(Base64, EncodesWithPaddingAndRoundTrips) {
    EXPECT_EQ(encodeBase64(""), "");
    EXPECT_EQ(encodeBase64("M"), "TQ==");
    EXPECT_EQ(encodeBase64("Ma"), "TWE=");
    EXPECT_EQ(encodeBase64("Man"), "TWFu");
    std::string all;
    for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
    EXPECT_EQ(decodeBase64(encodeBase64(all)), all);
}

}  // namespace
}  // namespace pelmora
