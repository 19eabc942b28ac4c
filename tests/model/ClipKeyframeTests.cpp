/*
 * Checks how a keyframe is written to JSON and read back, with and without its optional curve, and
 * that damaged input makes decoding throw JsonDecodeError.
 */
#include <gtest/gtest.h>

#include "model/ClipKeyframe.h"
#include "model/Json.h"

namespace pelmora {
namespace {

// Serves both as input and as the exact expected output, so key order, spacing and number format
// matter: 45.0 is written as 45, and a keyframe without a curve has no "curve" key.
constexpr const char* plain =
    R"({"center":[10,-20.5],"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","opacity":0.8,)"
    R"("rotation":45,"scale":1.5,"time":2.25})";

TEST(ClipKeyframeRecord, JsonWithAndWithoutCurve) {
    const ClipKeyframe k{*Uuid::parse("E621E1F8-C36C-495A-93FC-0C247A3E6E5F"),
                         2.25,
                         {10, -20.5},
                         1.5,
                         45,
                         0.8,
                         std::nullopt};
    EXPECT_EQ(json::decode<ClipKeyframe>(json::parse(plain)), k);
    EXPECT_EQ(json::dump(json::encode(k)), plain);

    ClipKeyframe eased = k;
    eased.curve = Curve::bezier(0.4, 0, 0.2, 1);
    const Json j = json::encode(eased);
    EXPECT_EQ(json::dump(j["curve"]), R"({"bezier":{"x1":0.4,"x2":0.2,"y1":0,"y2":1}})");
    EXPECT_EQ(json::decode<ClipKeyframe>(json::parse(json::dump(j))), eased);
    EXPECT_NE(eased, k);
    // Unequal values may share a hash in general; this holds for this fixed pair and shows that
    // the curve is part of the hash.
    EXPECT_NE(hashValue(eased), hashValue(k));

    // An explicit null reads the same as a missing key.
    Json nullCurve = json::parse(plain);
    nullCurve["curve"] = nullptr;
    EXPECT_EQ(json::decode<ClipKeyframe>(nullCurve), k);
}

TEST(ClipKeyframeRecord, MalformedInputFails) {
    const Json base = json::parse(plain);
    // Each entry is the valid record with one change, so a throw can be traced to that change.
    std::vector<Json> bad;
    for (const char* key : {"id", "time", "center", "scale", "rotation", "opacity"}) {
        Json missing = base;
        missing.erase(key);
        bad.push_back(missing);
        Json wrongType = base;
        // "x" is neither an id, a number nor a point, so it is wrong for each of the six keys.
        wrongType[key] = "x";
        bad.push_back(wrongType);
    }
    for (Json center : {Json::array({1}), Json::array({1, 2, 3}), Json::array({1, "2"}),
                        Json::object({{"x", 1}, {"y", 2}})}) {
        Json j = base;
        j["center"] = center;
        bad.push_back(j);
    }
    // The bare string fails too: a curve has to be an object.
    for (const char* curve : {R"({})", R"({"bezier":{"x1":1}})", R"({"spring":{}})", R"("hold")"}) {
        Json j = base;
        j["curve"] = json::parse(curve);
        bad.push_back(j);
    }
    for (const Json& j : bad) EXPECT_THROW(json::decode<ClipKeyframe>(j), JsonDecodeError) << j;
}

}  // namespace
}  // namespace pelmora
