// The strict coding rules every record relies on.
#include <gtest/gtest.h>

#include "model/Date.h"
#include "model/Fill.h"
#include "model/Geometry.h"
#include "model/Json.h"
#include "model/JsonDepth.h"
#include "model/Uuid.h"
#include "support/JsonRoundTrip.h"

namespace pelmora {
namespace {

using testing::decodeError;

// One member for each sort of value a record can hold here: floating point, integer, flag, string,
// optional and array. The defaulted comparison lets a decoded value be checked as a whole.
struct Sample {
    double number = 0;
    std::int64_t count = 0;
    bool flag = false;
    std::string text;
    std::optional<double> extra;
    std::vector<std::string> tags;
    bool operator==(const Sample&) const = default;
};
// The member names given here are the JSON keys used in the tests below.
PELMORA_DEFINE_RECORD(Sample, number, count, flag, text, extra, tags)

Sample decodeText(const char* text) {
    return json::decode<Sample>(json::parse(text));
}

TEST(JsonCoding, OptionalMembersAreOmittedWhenAbsentAndReadAsAbsentWhenNullOrMissing) {
    // The fifth member, extra, is absent, so its key does not appear in the text. The keys that do
    // appear are in alphabetical order, not in the order of the members.
    Sample s{1.5, 3, true, "a", std::nullopt, {"x"}};
    EXPECT_EQ(json::dump(Json(s)),
              R"({"count":3,"flag":true,"number":1.5,"tags":["x"],"text":"a"})");
    EXPECT_EQ(
        decodeText(R"({"count":3,"flag":true,"number":1.5,"tags":["x"],"text":"a","extra":null})"),
        s);
    s.extra = 2;
    EXPECT_EQ(json::decode<Sample>(json::parse(json::dump(Json(s)))), s);
}

TEST(JsonCoding, RequiredMembersFailWhenMissingOrNull) {
    EXPECT_EQ(decodeError<Sample>(R"({"count":3,"flag":true,"number":1.5,"text":"a"})"),
              "No value associated with key \"tags\".");
    // Null is a failure for a required member, in contrast to extra above. The check is that
    // decoding fails, not how the message reads.
    EXPECT_NE(decodeError<Sample>(R"({"count":3,"flag":true,"number":null,"tags":[],"text":"a"})"),
              "no error");
}

TEST(JsonCoding, ScalarsAreReadStrictly) {
    struct Case {
        const char* text;
        bool ok;
    };
    // An integer may be written as 3.0 because nothing is lost, but 3.5 is refused rather than
    // rounded. Numbers, flags and strings don't stand in for each other. 18446744073709551615 is
    // 2^64 - 1, above the signed 64-bit maximum of 9223372036854775807, and 1e400 is beyond the
    // largest double, about 1.8e308.
    const Case cases[] = {
        {R"({"count":3,"flag":true,"number":1,"tags":[],"text":"a"})", true},
        {R"({"count":3.0,"flag":true,"number":1,"tags":[],"text":"a"})", true},   // integral
        {R"({"count":3.5,"flag":true,"number":1,"tags":[],"text":"a"})", false},  // fraction
        {R"({"count":true,"flag":true,"number":1,"tags":[],"text":"a"})", false},
        {R"({"count":3,"flag":1,"number":1,"tags":[],"text":"a"})", false},
        {R"({"count":3,"flag":true,"number":false,"tags":[],"text":"a"})", false},
        {R"({"count":3,"flag":true,"number":"1","tags":[],"text":"a"})", false},
        {R"({"count":3,"flag":true,"number":1,"tags":[1],"text":"a"})", false},
        {R"({"count":3,"flag":true,"number":1,"tags":{},"text":"a"})", false},
        {R"({"count":3,"flag":true,"number":1,"tags":[],"text":5})", false},
        {R"({"count":18446744073709551615,"flag":true,"number":1,"tags":[],"text":"a"})", false},
        {R"([1,2])", false},
        {R"({"count":3,"flag":true,"number":1e400,"tags":[],"text":"a"})", false},  // overflow
        {R"({"count":3,"flag":true,"number":-1e400,"tags":[],"text":"a"})", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(decodeError<Sample>(c.text) == "no error", c.ok) << c.text;
}

TEST(JsonCoding, NumbersAreWrittenShortestAndIntegralWithoutFraction) {
    // Negative zero loses its sign, which costs nothing as the two zeros compare equal. One third
    // gets 16 digits, enough to read back the same double.
    EXPECT_EQ(json::dump(json::encodeNumber(1920.0)), "1920");
    EXPECT_EQ(json::dump(json::encodeNumber(-0.0)), "0");
    EXPECT_EQ(json::dump(json::encodeNumber(0.1)), "0.1");
    EXPECT_EQ(json::dump(json::encodeNumber(1.0 / 3)), "0.3333333333333333");
    // JSON has no number for NaN or infinity, so encoding throws instead of writing something that
    // could not be read back.
    EXPECT_THROW(json::encodeNumber(std::nan("")), JsonEncodeError);
    EXPECT_THROW(json::encodeNumber(INFINITY), JsonEncodeError);
    // The same refusal has to come through when the number sits inside a record.
    Sample s;
    s.number = -INFINITY;
    EXPECT_THROW(json::encode(s), JsonEncodeError);
}

TEST(JsonCoding, KeyedEnumNeedsExactlyOneCaseKey) {
    // Only known case keys are counted: {"other":1} counts as zero and fails like the empty
    // object, while color with radial counts as two. Once a single case is found, its own keys are
    // required, as angle is for linear.
    const std::pair<const char*, const char*> cases[] = {
        {R"({"color":{"_0":{"r":1,"g":0,"b":0,"a":1}},"radial":{"_0":[]}})",
         "Invalid number of keys found, expected one."},
        {R"({})", "Invalid number of keys found, expected one."},
        {R"({"other":1})", "Invalid number of keys found, expected one."},
        {R"({"linear":{"_0":[]}})", "No value associated with key \"angle\"."},
    };
    for (auto [text, message] : cases) {
        try {
            json::decode<Fill>(json::parse(text));
            // Reached when the decode wrongly succeeds. Unlike FAIL, it lets the loop go on to the
            // remaining cases.
            ADD_FAILURE() << text;
        } catch (const JsonDecodeError& e) {
            EXPECT_EQ(std::string(e.what()), message) << text;
        }
    }
    // Other keys are ignored, at both levels.
    auto f = json::decode<Fill>(json::parse(R"({"x":1,"radial":{"_0":[],"y":2}})"));
    EXPECT_EQ(f, Fill::radial({}));
    // The payload of a case must itself be an object; a bare number is refused.
    EXPECT_ANY_THROW(json::decode<Fill>(json::parse(R"({"radial":5})")));
}

TEST(JsonCoding, ErrorsNameWhereTheyHappened) {
    try {
        json::decode<Fill>(json::parse(
            R"({"linear":{"_0":[{"color":{"r":1,"g":0,"b":0},"location":0}],"angle":0}})"));
        FAIL();
    } catch (const JsonDecodeError& e) {
        // describe adds the path to the message. The path runs through the case key, its _0 array,
        // the element index and the colour down to the key that is missing.
        EXPECT_EQ(e.describe(), "No value associated with key \"a\". (at linear._0[0].color.a)");
    }
}

// Deep nesting is refused before anything walks it; brackets inside strings don't count.
TEST(JsonCoding, DocumentsNestedBeyondTheLimitAreNotValidJson) {
    // Builds a value wrapped the given number of times: two levels of square brackets give [[1]].
    const auto nested = [](int levels, const char* open, const char* close) {
        std::string text;
        for (int i = 0; i < levels; ++i) text += open;
        text += "1";
        for (int i = 0; i < levels; ++i) text += close;
        return text;
    };
    // The limit itself is still allowed; one level more is not, and objects count the same as
    // arrays.
    EXPECT_FALSE(json::exceedsDepth(nested(json::maxDepth, "[", "]")));
    EXPECT_TRUE(json::exceedsDepth(nested(json::maxDepth + 1, "[", "]")));
    EXPECT_TRUE(json::exceedsDepth(nested(json::maxDepth + 1, "{\"a\":", "}")));
    // The string holds 1000 brackets, then an escaped quote and a brace that still belong to it,
    // so the real depth is 1.
    EXPECT_FALSE(json::exceedsDepth("[\"" + std::string(1000, '[') + "\\\"{\"]"));
    EXPECT_NO_THROW(json::parse(nested(json::maxDepth, "[", "]")));
    // One level too many tests the boundary, and 100000 levels test input that could exhaust the
    // stack of a recursive walk. The second form adds a level of its own through the outer id
    // object.
    for (const int levels : {json::maxDepth + 1, 100000}) {
        EXPECT_THROW(json::parse(nested(levels, "[", "]")), JsonDecodeError);
        EXPECT_THROW(json::parse("{\"id\":" + nested(levels, "{\"a\":", "}") + "}"),
                     JsonDecodeError);
    }
}

TEST(JsonCoding, PlatformValues) {
    // Lower case is accepted on reading and upper case is what gets written. Missing hyphens or a
    // digit outside 0 to F make the parse fail.
    auto u = Uuid::parse("e621e1f8-c36c-495a-93fc-0c247a3e6e5f");
    ASSERT_TRUE(u);
    EXPECT_EQ(Json(*u), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    EXPECT_FALSE(Uuid::parse("E621E1F8C36C495A93FC0C247A3E6E5F"));
    EXPECT_FALSE(Uuid::parse("G621E1F8-C36C-495A-93FC-0C247A3E6E5F"));
    EXPECT_NE(Uuid::random(), Uuid::random());
    // Index 14 is the first digit of the third group, after 8 digits, a hyphen, 4 digits and a
    // hyphen. It holds the UUID version, which is 4 for random ones.
    EXPECT_EQ(Uuid::random().toString()[14], '4');

    EXPECT_EQ(json::dump(Json(Rect{{1, 2.5}, {3, 4}})), "[[1,2.5],[3,4]]");
    EXPECT_EQ(json::decode<Rect>(json::parse("[[1,2.5],[3,4]]")), (Rect{{1, 2.5}, {3, 4}}));
    EXPECT_ANY_THROW(json::decode<Point>(json::parse("[1]")));
    EXPECT_ANY_THROW(json::decode<Size>(json::parse("[1,true]")));

    // The .75 is cut off on writing, so a date does not survive a round trip below one second.
    Date d{1781413510.75};
    EXPECT_EQ(Json(d), "2026-06-14T05:05:10Z");
    EXPECT_EQ(json::decode<Date>(Json("2026-06-14T05:05:10Z")).secondsSince1970, 1781413510);
    // 07:05:10 at two hours ahead of UTC is 05:05:10 in UTC, the same instant as above.
    EXPECT_EQ(json::decode<Date>(Json("2026-06-14T07:05:10+02:00")).secondsSince1970, 1781413510);
    EXPECT_ANY_THROW(json::decode<Date>(Json("yesterday")));
}

TEST(JsonCoding, EqualValuesHashAlike) {
    // The two zeros compare equal but differ in their bits, so a hash over the raw bytes would
    // separate equal colours.
    EXPECT_EQ(hashValue(RGBA{0, 0, 0, 1}), hashValue(RGBA{-0.0, 0, 0, 1}));
    EXPECT_NE(hashValue(Fill::color(RGBA{1, 1, 1, 1})),
              hashValue(Fill::radial({{RGBA{1, 1, 1, 1}, 0}})));
    // Neither fill has a stop and the angle is 0, so the kind of fill has to enter the hash to
    // keep them apart.
    EXPECT_NE(hashValue(Fill::linear({}, 0)), hashValue(Fill::radial({})));
}

}  // namespace
}  // namespace pelmora

namespace pelmora {
namespace {
TEST(Geometry, RectanglesCompareAndHashStandardized) {
    // An origin of 10 with a size of -5 spans 5 to 10 on both axes, which is the second rectangle.
    // The hash has to standardize as well, or equal rectangles would hash differently.
    Rect negative{{10, 10}, {-5, -5}}, positive{{5, 5}, {5, 5}};
    EXPECT_EQ(negative, positive);
    EXPECT_EQ(hashValue(negative), hashValue(positive));
    EXPECT_NE(negative, (Rect{{10, 10}, {5, 5}}));
    // Written as given; only comparison standardizes.
    EXPECT_EQ(json::dump(json::encode(negative)), "[[10,10],[-5,-5]]");
}
}  // namespace
}  // namespace pelmora
