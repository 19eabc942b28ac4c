// Records the document stores for other parts of the system: smart filters, page guides,
// voice clean-up and social posts.
#include <gtest/gtest.h>

#include "support/JsonRoundTrip.h"

#include "model/PageGuide.h"
#include "model/SmartFilter.h"
#include "model/SocialPost.h"
#include "model/VoiceClean.h"

namespace pelmora {
namespace {

using testing::throughText;

using testing::decodeError;

// Parsed during static initialization and dereferenced unchecked, so the text has to stay a
// well-formed UUID. The expected JSON strings below spell out the same text and must change along
// with it.
const Uuid someId = *Uuid::parse("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");

TEST(SmartFilterCatalogue, KindsTitlesControlsAndDefaults) {
    ASSERT_EQ(allCases<SmartFilterKind>().size(), 18u);
    EXPECT_EQ(allCases<SmartFilterKind>().front(), SmartFilterKind::motionBlur);
    EXPECT_EQ(allCases<SmartFilterKind>().back(), SmartFilterKind::halftone);
    // The loop reaches all 18 kinds, while the table below lists 11 of them, so a kind missing
    // from the table still has its raw value checked both ways.
    for (auto k : allCases<SmartFilterKind>()) {
        EXPECT_EQ(parseRawValue<SmartFilterKind>(getRawValue(k)), k);
        EXPECT_EQ(getId(k), getRawValue(k));
    }
    EXPECT_EQ(getRawValue(SmartFilterKind::chromaticAberration), "chromaticAberration");
    EXPECT_FALSE(parseRawValue<SmartFilterKind>("MotionBlur"));

    struct Case {
        SmartFilterKind kind;
        const char* name;
        SmartFilterControl amount;
        // Empty means that the kind has no radius slider; the rows without one expect a default
        // radius of 0.
        std::optional<SmartFilterControl> radius;
        bool angle, center;
        double defaultAmount, defaultRadius, defaultAngle;
    };
    const Case cases[] = {
        {SmartFilterKind::motionBlur,
         "Motion Blur",
         {"Distance", 0, 200},
         {},
         true,
         false,
         30,
         0,
         0},
        {SmartFilterKind::zoomBlur,
         "Radial Blur (Zoom)",
         {"Distance", 0, 200},
         {},
         false,
         true,
         30,
         0,
         0},
        {SmartFilterKind::tiltShift,
         "Tilt-Shift",
         {"Blur", 0, 60},
         SmartFilterControl{"Focus band", 0.02, 0.8},
         true,
         true,
         18,
         0.2,
         0},
        {SmartFilterKind::unsharpMask,
         "Unsharp Mask",
         {"Amount", 0, 5},
         SmartFilterControl{"Radius", 0.5, 40},
         false,
         false,
         1,
         3,
         0},
        {SmartFilterKind::reduceNoise,
         "Reduce Noise",
         {"Strength", 0, 0.1},
         SmartFilterControl{"Sharpness", 0, 2},
         false,
         false,
         0.03,
         0.4,
         0},
        {SmartFilterKind::emboss, "Emboss", {"Height", 0.5, 6}, {}, true, false, 2, 0, 135},
        {SmartFilterKind::twirl,
         "Twirl",
         {"Angle", -12, 12},
         SmartFilterControl{"Radius", 0.05, 1},
         false,
         true,
         3,
         0.45,
         0},
        {SmartFilterKind::spherize,
         "Spherize",
         {"Amount", -1, 1},
         SmartFilterControl{"Radius", 0.05, 1},
         false,
         true,
         0.6,
         0.5,
         0},
        {SmartFilterKind::mosaic, "Mosaic", {"Cell size", 2, 120}, {}, false, false, 16, 0, 0},
        {SmartFilterKind::pointillize,
         "Pointillize",
         {"Cell size", 2, 80},
         {},
         false,
         false,
         10,
         0,
         0},
        {SmartFilterKind::halftone,
         "Color Halftone",
         {"Dot size", 2, 40},
         {},
         true,
         false,
         8,
         0,
         45},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(getDisplayName(c.kind), c.name);
        EXPECT_EQ(getAmountControl(c.kind), c.amount);
        EXPECT_EQ(getRadiusControl(c.kind), c.radius);
        EXPECT_EQ(getUsesAngle(c.kind), c.angle);
        EXPECT_EQ(getUsesCenter(c.kind), c.center);
        auto f = SmartFilter::make(c.kind);
        EXPECT_EQ(f.kind, c.kind);
        EXPECT_EQ(f.amount, c.defaultAmount);
        EXPECT_EQ(f.radius, c.defaultRadius);
        EXPECT_EQ(f.angle, c.defaultAngle);
        // Centre, enabled state and opacity are not in the table because every row expects the
        // same values. The extra parentheses keep the comma inside the braces from splitting the
        // macro's arguments.
        EXPECT_EQ(f.center, (Point{0.5, 0.5}));
        EXPECT_TRUE(f.enabled);
        EXPECT_EQ(f.opacity, 1);
    }
    // Six kinds show a radius slider, four an angle control, five a centre control.
    int radius = 0, angle = 0, center = 0;
    // The counts run over all kinds, so they also catch changes in a kind the table leaves out.
    // The table has five rows with a radius, four with an angle and four with a centre; the sixth
    // radius and the fifth centre belong to kinds outside it.
    for (auto k : allCases<SmartFilterKind>()) {
        radius += getRadiusControl(k).has_value();
        angle += getUsesAngle(k);
        center += getUsesCenter(k);
    }
    EXPECT_EQ(radius, 6);
    EXPECT_EQ(angle, 4);
    EXPECT_EQ(center, 5);
    EXPECT_NE(SmartFilter::make(SmartFilterKind::median).id,
              SmartFilter::make(SmartFilterKind::median).id);
}

TEST(SmartFilterJson, WritesAllKeysAndReadsWithNeutralDefaults) {
    // The settings differ from the values used for missing keys further down (amount 18.5 against
    // 0, enabled false against true), so a key dropped on writing or reading would break the
    // comparison after the round trip.
    SmartFilter f{someId, SmartFilterKind::tiltShift, 18.5, 0.25, -30, {0.1, 0.9}, false, 0.4};
    EXPECT_EQ(
        json::dump(json::encode(f)),
        R"({"amount":18.5,"angle":-30,"center":[0.1,0.9],"enabled":false,)"
        R"("id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","kind":"tiltShift","opacity":0.4,"radius":0.25})");
    EXPECT_EQ(throughText(f), f);
    EXPECT_EQ(throughText(std::vector<SmartFilter>{f, SmartFilter::make(SmartFilterKind::halftone)})
                  .size(),
              2u);

    // Only "kind": neutral settings, not the kind's defaults, and a fresh id.
    auto a = json::decode<SmartFilter>(json::parse(R"({"kind":"twirl","extra":1})"));
    // A null id counts as a missing one and does not fail, unlike the malformed id in the failure
    // table.
    auto b = json::decode<SmartFilter>(json::parse(R"({"kind":"twirl","id":null})"));
    EXPECT_EQ(a.kind, SmartFilterKind::twirl);
    EXPECT_EQ(a.amount, 0);
    EXPECT_EQ(a.radius, 0);
    EXPECT_EQ(a.angle, 0);
    EXPECT_EQ(a.center, (Point{0.5, 0.5}));
    EXPECT_TRUE(a.enabled);
    EXPECT_EQ(a.opacity, 1);
    // Two reads of a filter without a usable id do not share one, and the new id is not the
    // default Uuid{} either.
    EXPECT_NE(a.id, b.id);
    EXPECT_NE(a.id, Uuid{});

    // A null message accepts any error and leaves the wording open. The last four rows show that a
    // setting may be absent but not malformed: a centre with one number, 1 for a boolean or "1"
    // for a number fails and is not replaced by the neutral value.
    const std::pair<const char*, const char*> failures[] = {
        {R"({"amount":3})", "No value associated with key \"kind\"."},
        {R"({"kind":"Twirl"})",
         "Cannot initialize SmartFilterKind from invalid String value Twirl"},
        {R"({"kind":"twirl","id":"not-an-id"})", nullptr},
        {R"({"kind":"twirl","center":[0.5]})", nullptr},
        {R"({"kind":"twirl","enabled":1})", nullptr},
        {R"({"kind":"twirl","opacity":"1"})", nullptr},
    };
    for (auto [text, message] : failures) {
        auto error = decodeError<SmartFilter>(text);
        if (message)
            EXPECT_EQ(error, message) << text;
        else
            EXPECT_NE(error, "no error") << text;
    }
}

TEST(SmartFilterValue, EqualityAndHashCoverEveryMember) {
    const SmartFilter base{someId, SmartFilterKind::pinch, 0.5, 0.5, 0, {0.5, 0.5}, true, 1};
    // One copy per member, and each index changes one member alone, so a failure points at the
    // member that equality or the hash ignores. A new member needs a ninth entry.
    std::vector<SmartFilter> changed(8, base);
    changed[0].id = Uuid::random();
    changed[1].kind = SmartFilterKind::spherize;
    changed[2].amount = 0.6;
    changed[3].radius = 0.4;
    changed[4].angle = 1;
    changed[5].center.y = 0;
    changed[6].enabled = false;
    changed[7].opacity = 0.5;
    for (const auto& c : changed) {
        EXPECT_NE(c, base);
        EXPECT_NE(hashValue(c), hashValue(base));
    }
    auto copy = base;
    // -0.0 equals 0.0 but has another bit pattern. Equal values must have equal hashes, so hashing
    // the raw bits of the angle would break this.
    copy.angle = -0.0;
    EXPECT_EQ(copy, base);
    EXPECT_EQ(hashValue(copy), hashValue(base));
}

// None of the three keys has a fallback: unlike a filter, a guide without an id fails to read and
// gets no fresh one.
TEST(PageGuideRecord, JsonIsStrictAndRoundTrips) {
    PageGuide g{someId, PageGuide::Axis::horizontal, 120};
    EXPECT_EQ(
        json::dump(json::encode(g)),
        R"({"axis":"horizontal","id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","position":120})");
    EXPECT_EQ(
        json::decode<PageGuide>(json::parse(
            R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","axis":"horizontal","position":120})")),
        g);
    for (auto axis : allCases<PageGuide::Axis>()) {
        PageGuide v{Uuid::random(), axis, -10.5};
        EXPECT_EQ(throughText(v), v);
    }
    EXPECT_EQ(getRawValue(PageGuide::Axis::vertical), "vertical");

    // Unlike the filter table, each row has its exact message. The enum appears there as plain
    // "Axis", without the enclosing type, and a number in quotes is not converted.
    const std::pair<const char*, const char*> failures[] = {
        {R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","axis":"diagonal","position":1})",
         "Cannot initialize Axis from invalid String value diagonal"},
        {R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","axis":"Vertical","position":1})",
         "Cannot initialize Axis from invalid String value Vertical"},
        {R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","axis":"vertical"})",
         "No value associated with key \"position\"."},
        {R"({"axis":"vertical","position":1})", "No value associated with key \"id\"."},
        {R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","axis":"vertical","position":"1"})",
         "Expected to decode Double but found a string instead."},
    };
    for (auto [text, message] : failures) EXPECT_EQ(decodeError<PageGuide>(text), message) << text;

    PageGuide other = g;
    other.axis = PageGuide::Axis::vertical;
    EXPECT_NE(other, g);
    EXPECT_NE(hashValue(other), hashValue(g));
}

TEST(VoiceCleanRecord, SingleRequiredAmount) {
    EXPECT_EQ(json::dump(json::encode(VoiceClean{0.75})), R"({"amount":0.75})");
    // An amount above 1 comes back as it was; it is not cut to 1 on the way through JSON.
    EXPECT_EQ(throughText(VoiceClean{1.5}), VoiceClean{1.5});
    EXPECT_EQ(decodeError<VoiceClean>("{}"), "No value associated with key \"amount\".");
    EXPECT_NE(decodeError<VoiceClean>(R"({"amount":true})"), "no error");
    EXPECT_EQ(hashValue(VoiceClean{0.0}), hashValue(VoiceClean{-0.0}));
    EXPECT_NE(hashValue(VoiceClean{0.5}), hashValue(VoiceClean{1}));
}

TEST(SocialPostRecord, JsonNeedsBothKeys) {
    SocialPost p{"Five tips\nfor you", {"design", "tips"}};
    // In the raw string \n is a backslash and an n, the JSON escape for the real line break in the
    // caption.
    EXPECT_EQ(json::dump(json::encode(p)),
              R"({"caption":"Five tips\nfor you","hashtags":["design","tips"]})");
    EXPECT_EQ(throughText(p), p);
    EXPECT_EQ(decodeError<SocialPost>(R"({"caption":"x"})"),
              "No value associated with key \"hashtags\".");
    EXPECT_EQ(decodeError<SocialPost>(R"({"hashtags":[]})"),
              "No value associated with key \"caption\".");
    EXPECT_NE(hashValue(p), hashValue(SocialPost{p.caption, {"tips", "design"}}));
}

TEST(SocialPostRecord, EmptinessAndPastedText) {
    struct Case {
        SocialPost post;
        // Empty means no hashtags and a caption of nothing but whitespace, Unicode spaces
        // included; one tag is enough to make the post non-empty.
        bool empty;
        // The caption is trimmed at both ends and keeps its inner blank lines. Tags follow after
        // one blank line, each with a # in front and a space between; with a blank caption that
        // gap goes too, so the tag "a" alone gives "#a". A tag that already starts with # gets a
        // second one, and bytes that are not valid UTF-8 pass through unchanged.
        const char* text;
    };
    const Case cases[] = {
        {{"", {}}, true, ""},
        {{" \n\t\r\n ", {}}, true, ""},
        {{"\xE2\x80\x83\xC2\xA0\xE2\x80\xA8", {}},
         true,
         ""},  // em space, no-break space, line separator
        {{"  \n", {"a"}}, false, "#a"},
        {{" Hello world ", {"a", "b"}}, false, "Hello world\n\n#a #b"},
        {{"\nLine one\n\nLine two\n", {}}, false, "Line one\n\nLine two"},
        {{"x", {"#already", "two words"}}, false, "x\n\n##already #two words"},
        {{"caf\xC3\xA9\xE2\x80\x83", {}}, false, "caf\xC3\xA9"},
        {{"\xFF trailing bad byte \xFF", {}}, false, "\xFF trailing bad byte \xFF"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.post.isEmpty(), c.empty) << c.post.caption;
        EXPECT_EQ(c.post.makeText(), c.text) << c.post.caption;
    }
}

}  // namespace
}  // namespace pelmora
