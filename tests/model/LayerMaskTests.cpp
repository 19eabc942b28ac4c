/*
 * Checks how a layer mask is written to JSON, read back, compared and hashed. The two JSON tests
 * begin with a mask that encodes cleanly; the second then spoils one key at a time and expects
 * decoding to throw. The last test leaves JSON out and ties equality to the hash.
 */
#include <gtest/gtest.h>

#include "model/Json.h"
#include "model/LayerMask.h"

namespace pelmora {
namespace {

// Written in upper case so that it matches the encoder's output character for character.
const Uuid kAsset = *Uuid::parse("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");

TEST(LayerMaskJson, WritesFourKeysAndReadsBack) {
    // Only the asset is given, so the next checks show the defaults of the other members.
    const LayerMask m{kAsset};
    EXPECT_FALSE(m.inverted);
    EXPECT_EQ(m.feather, 0);
    EXPECT_TRUE(m.enabled);
    EXPECT_EQ(
        json::dump(json::encode(m)),
        R"({"assetID":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","enabled":true,"feather":0,"inverted":false})");

    // 0.1 has no exact binary form, so it compares equal afterwards only if the dump keeps enough
    // digits.
    const LayerMask cases[] = {m, LayerMask{kAsset, true, 12.5, false},
                               LayerMask{Uuid{}, false, 0.1, true}};
    for (const auto& c : cases) {
        EXPECT_EQ(json::decode<LayerMask>(json::parse(json::dump(json::encode(c)))), c);
    }
    // Lower-case identifiers are read and written back upper-case; other keys are ignored.
    const auto lower = json::decode<LayerMask>(json::parse(
        R"({"assetID":"e621e1f8-c36c-495a-93fc-0c247a3e6e5f","enabled":true,"feather":0,"inverted":false,"extra":[]})"));
    EXPECT_EQ(lower, m);
}

TEST(LayerMaskJson, EveryKeyIsRequiredAndTyped) {
    const Json base = json::encode(LayerMask{kAsset, true, 3, false});
    for (const auto& [key, value] : base.items()) {
        Json missing = base;
        missing.erase(key);
        EXPECT_ANY_THROW(json::decode<LayerMask>(missing)) << key;
        Json null = base;
        // A key that is present but null must fail too, not fall back to a default.
        null[key] = nullptr;
        EXPECT_ANY_THROW(json::decode<LayerMask>(null)) << key;
    }
    const std::pair<const char*, Json> wrong[] = {
        {"assetID", "not-a-uuid"},
        {"assetID", "E621E1F8C36C495A93FC0C247A3E6E5F"},
        {"assetID", 7},
        {"feather", "3"},
        {"inverted", 1},
        {"enabled", "true"},
    };
    for (const auto& [key, value] : wrong) {
        Json j = base;
        j[key] = value;
        EXPECT_ANY_THROW(json::decode<LayerMask>(j)) << key << " " << value;
    }
}

TEST(LayerMaskValue, EveryMemberCountsExactly) {
    const LayerMask base{kAsset};
    LayerMask other[4] = {base, base, base, base};
    other[0].assetID = Uuid{};
    other[1].inverted = true;
    // Shows that the comparison has no tolerance.
    other[2].feather = 1e-9;
    other[3].enabled = false;
    for (const auto& o : other) {
        EXPECT_NE(o, base);
        EXPECT_NE(hashValue(o), hashValue(base));
    }
    LayerMask negativeZero = base;
    // -0.0 equals 0 although its bits differ, so a hash over the raw bits would break the last
    // check.
    negativeZero.feather = -0.0;
    EXPECT_EQ(negativeZero, base);
    EXPECT_EQ(hashValue(negativeZero), hashValue(base));
}

}  // namespace
}  // namespace pelmora
