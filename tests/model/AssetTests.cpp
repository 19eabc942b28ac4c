/*
 * Pins how an asset and its origin behave as values: labels, JSON form, starting values, equality
 * and hashing. Most checks loop over tables of input and expected result, so a new case is usually
 * one more row. The JSON tests go both ways: encoding must give the expected text or keys, and
 * decoding must restore an equal value or report an error. The record tests start from one fully
 * filled asset and change single members.
 */
#include <gtest/gtest.h>

#include "model/Asset.h"
#include "model/Json.h"
#include "support/JsonRoundTrip.h"

namespace pelmora {
namespace {

using testing::decodeError;

// Sets a fixed id and creation time because a default-made Asset draws a fresh id, and the
// equality test needs two calls here to compare equal.
Asset sample() {
    Asset a;
    a.id = *Uuid::parse("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    a.kind = AssetKind::video;
    a.name = "Beach";
    a.fileName = "E621E1F8-C36C-495A-93FC-0C247A3E6E5F.mov";
    // The license stays empty while author and page are set, so the encoded origin must skip one
    // optional between two that are written.
    a.origin = AssetOrigin::stock("Pexels", "Ana", std::nullopt, "https://example.com/1");
    a.pixelWidth = 1920;
    a.pixelHeight = 1080;
    a.duration = 12.5;
    a.hasAudio = true;
    a.createdAt = *Date::parseISO8601("2026-12-14T05:05:10Z");
    a.tags = {"sea", "summer"};
    a.isShared = false;
    a.hasAlpha = false;
    // Above 4,294,967,295, the largest unsigned 32-bit value, so a narrower size field would not
    // survive the JSON checks.
    a.fileSize = 5'000'000'000;
    return a;
}

TEST(AssetOrigin, Labels) {
    // The tool prefix is case-sensitive: "ai:fill" gives the AI label, while "AI:fill" ends as
    // "Edited" like "crop". An element's source is shown untrimmed.
    const std::pair<AssetOrigin, const char*> cases[] = {
        {AssetOrigin::imported(), "Imported"},
        {AssetOrigin::recording(), "Recording"},
        {AssetOrigin::generated("flux-pro", "a cat"), "AI \u00B7 flux-pro"},
        {AssetOrigin::edited("ai:fill"), "AI \u00B7 edit"},
        {AssetOrigin::edited("ai:upscale"), "AI \u00B7 edit"},
        {AssetOrigin::edited("AI:fill"), "Edited"},
        {AssetOrigin::edited("crop"), "Edited"},
        {AssetOrigin::stock("Pexels", "Ana"), "Pexels"},
        {AssetOrigin::element(" Icons  "), " Icons  "},
        {AssetOrigin::voice("Nova", "Hello"), "Voice \u00B7 Nova"},
    };
    for (const auto& [origin, label] : cases) EXPECT_EQ(origin.getLabel(), label);
    // Spells the middle dot as its UTF-8 bytes C2 B7, so the label's bytes are checked whatever
    // encoding the compiler uses for the table.
    EXPECT_EQ(AssetOrigin::generated("m", "p").getLabel(), "AI \xC2\xB7 m");
}

TEST(AssetOrigin, KeyedJson) {
    // Each origin is an object with one key naming the case, whose values sit in a nested object.
    // Keys come out alphabetically, so the source is written last though it is passed first.
    // Absent optionals get no key.
    const std::pair<AssetOrigin, const char*> cases[] = {
        {AssetOrigin::imported(), R"({"imported":{}})"},
        {AssetOrigin::recording(), R"({"recording":{}})"},
        {AssetOrigin::generated("m", "p"), R"({"generated":{"model":"m","prompt":"p"}})"},
        {AssetOrigin::edited("ai:fill"), R"({"edited":{"tool":"ai:fill"}})"},
        {AssetOrigin::stock("S"), R"({"stock":{"source":"S"}})"},
        {AssetOrigin::stock("S", "a", "l", "p"),
         R"({"stock":{"author":"a","license":"l","page":"p","source":"S"}})"},
        {AssetOrigin::element("E"), R"({"element":{"source":"E"}})"},
        {AssetOrigin::voice("v", "t"), R"({"voice":{"text":"t","voice":"v"}})"},
    };
    for (const auto& [origin, text] : cases) {
        EXPECT_EQ(json::dump(json::encode(origin)), text);
        EXPECT_EQ(json::decode<AssetOrigin>(json::parse(text)), origin) << text;
    }
    EXPECT_EQ(json::decode<AssetOrigin>(json::parse(R"({"stock":{"source":"S","author":null}})")),
              AssetOrigin::stock("S"));

    // A null message means only that decoding must throw, with the wording left open. An unknown
    // key gives the same message as two known ones.
    const std::pair<const char*, const char*> bad[] = {
        {R"({"imported":{},"recording":{}})", "Invalid number of keys found, expected one."},
        {R"({"unknown":{}})", "Invalid number of keys found, expected one."},
        {R"({"imported":1})", nullptr},
        {R"({"generated":{"model":"m"}})", "No value associated with key \"prompt\"."},
        {R"({"stock":{"author":"a"}})", "No value associated with key \"source\"."},
        {R"({"voice":{"voice":"v","text":3}})", nullptr},
    };
    for (const auto& [text, message] : bad) {
        try {
            json::decode<AssetOrigin>(json::parse(text));
            ADD_FAILURE() << text;
        } catch (const JsonDecodeError& e) {
            if (message) {
                EXPECT_EQ(std::string(e.what()), message) << text;
            }
        }
    }
    EXPECT_NE(AssetOrigin::stock("S", "a"), AssetOrigin::stock("S"));
    // The same text given once as license and once as author must not compare equal.
    EXPECT_NE(AssetOrigin::stock("S", std::nullopt, "a"), AssetOrigin::stock("S", "a"));
    // Neither case carries values, so the hashes can differ only if the case itself is hashed.
    EXPECT_NE(hashValue(AssetOrigin::imported()), hashValue(AssetOrigin::recording()));
}

TEST(AssetKinds, CasesAndModelExtensions) {
    EXPECT_EQ(allCases<AssetKind>(),
              (std::array{AssetKind::image, AssetKind::video, AssetKind::audio, AssetKind::model}));
    EXPECT_EQ(parseRawValue<AssetKind>("model"), AssetKind::model);
    EXPECT_FALSE(parseRawValue<AssetKind>("Image"));
    // Matching ignores case but needs the whole extension without a dot: "UsdC" passes, ".obj" and
    // "objx" do not.
    const std::pair<const char*, bool> extensions[] = {
        {"usdz", true}, {"USDZ", true},  {"usd", true},  {"usda", true}, {"UsdC", true},
        {"obj", true},  {"stl", true},   {"ply", true},  {"glb", false}, {"png", false},
        {"", false},    {".obj", false}, {"objx", false}};
    for (auto [ext, isModel] : extensions) EXPECT_EQ(isModelExtension(ext), isModel) << ext;
}

TEST(AssetRecord, MakeGivesInitialValues) {
    const Date before = Date::now();
    Asset a = Asset::make(AssetKind::image, "Photo", "x.png");
    Asset b =
        Asset::make(AssetKind::audio, "Voice-over", "y.m4a", AssetOrigin::recording(), {"vo"});
    EXPECT_NE(a.id, b.id);
    EXPECT_NE(a.id, Uuid{});
    EXPECT_EQ(a.origin, AssetOrigin::imported());
    EXPECT_TRUE(a.tags.empty());
    EXPECT_GE(a.createdAt, before);
    EXPECT_LE(a.createdAt, Date::now());
    EXPECT_EQ(a.kind, AssetKind::image);
    EXPECT_EQ(a.name, "Photo");
    EXPECT_EQ(a.fileName, "x.png");
    EXPECT_EQ(b.origin, AssetOrigin::recording());
    EXPECT_EQ(b.tags, std::vector<std::string>{"vo"});
    EXPECT_EQ(sample().pixelSize(), (Size{1920, 1080}));

    // A record made member by member starts the same way.
    Asset c, d;
    // Default construction must draw a new id each time, not share one.
    EXPECT_NE(c.id, d.id);
    EXPECT_NE(c.id, Uuid{});
    EXPECT_EQ(c.origin, AssetOrigin::imported());
    EXPECT_TRUE(c.tags.empty());
    EXPECT_GE(c.createdAt, before);
    EXPECT_LE(c.createdAt, Date::now());
}

TEST(AssetRecord, JsonKeysAndRoundTrip) {
    const Asset a = sample();
    const Json j = json::encode(a);
    std::vector<std::string> keys;
    for (const auto& [key, _] : j.items()) keys.push_back(key);
    // Iteration gives the keys alphabetically. A key added to the JSON must be added here too.
    EXPECT_EQ(keys,
              (std::vector<std::string>{"createdAt", "duration", "fileName", "fileSize", "hasAlpha",
                                        "hasAudio", "id", "isShared", "kind", "name", "origin",
                                        "pixelHeight", "pixelWidth", "tags"}));
    EXPECT_EQ(j["id"], "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    EXPECT_EQ(j["kind"], "video");
    EXPECT_EQ(j["createdAt"], "2026-12-14T05:05:10Z");
    EXPECT_EQ(j["fileSize"], 5'000'000'000);
    EXPECT_EQ(json::dump(j["origin"]),
              R"({"stock":{"author":"Ana","page":"https://example.com/1","source":"Pexels"}})");
    // Goes through text rather than the Json value, so number and string formatting must also keep
    // each value.
    EXPECT_EQ(json::decode<Asset>(json::parse(json::dump(j))), a);

    // Every key is required; there are no defaults on reading.
    for (const auto& key : keys) {
        Json missing = j;
        missing.erase(key);
        EXPECT_EQ(decodeError<Asset>(missing), "No value associated with key \"" + key + "\".");
    }
    // Mixes wrong types with unusable values: 1 is not taken as a boolean, 1.5 not as a pixel
    // count, and an empty origin object names no case.
    const std::pair<const char*, Json> wrong[] = {{"kind", "sticker"},  {"kind", "Image"},
                                                  {"pixelWidth", 1.5},  {"hasAudio", 1},
                                                  {"tags", {1}},        {"createdAt", "yesterday"},
                                                  {"id", "not-a-uuid"}, {"origin", Json::object()},
                                                  {"duration", "1"}};
    for (const auto& [key, value] : wrong) {
        Json bad = j;
        bad[key] = value;
        EXPECT_NE(decodeError<Asset>(bad), "no error") << key;
    }
}

TEST(AssetRecord, EqualityIsMemberwiseAndOrdered) {
    Asset a = sample(), b = sample();
    EXPECT_EQ(a, b);
    EXPECT_EQ(hashValue(a), hashValue(b));
    b.tags = {"summer", "sea"};
    EXPECT_NE(a, b);
    b = sample();
    // Half a second is enough to differ, so equality must not round times to whole seconds.
    b.createdAt.secondsSince1970 += 0.5;
    EXPECT_NE(a, b);
    b = sample();
    b.origin = AssetOrigin::stock("Pexels", "Ana", std::nullopt, std::nullopt);
    EXPECT_NE(a, b);
}

}  // namespace
}  // namespace pelmora
