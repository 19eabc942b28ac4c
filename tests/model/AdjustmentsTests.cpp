// Layer adjustments and filter presets: neutral values, slider table and JSON form.
#include <gtest/gtest.h>

#include "support/JsonRoundTrip.h"

#include <functional>

#include "model/Adjustments.h"
#include "model/FilterPreset.h"

namespace pelmora {
namespace {

using testing::throughText;

template <class T>
std::string adjustmentDecodeError(const std::string& text) {
    return testing::decodeError<T>(text, true);
}

// Collects the keys in the order in which the object iterates them; the caller compares the result
// with a sorted list.
std::vector<std::string> keysOf(const Json& j) {
    std::vector<std::string> keys;
    for (const auto& [k, v] : j.items()) keys.push_back(k);
    return keys;
}

// A value with every member away from its neutral value.
Adjustments busyAdjustments() {
    Adjustments a;
    double v = 0.05;
    // Gives each key its own value, from 0.1 for the first to about 0.95 for the eighteenth, so
    // two members swapped in reading or writing do not compare equal.
    for (auto key : allCases<AdjustmentKey>()) a.*getKeyPath(key) = (v += 0.05);
    a.curves.rgb = {{0, 0.1}, {1, 0.9}};
    // An empty list of points is a value of its own, different from the identity curve, and has to
    // survive the round trip as such.
    a.curves.blue = {};
    a.levels = {0.1, 0.9, 1.2, 0.05, 0.95};
    a.invert = true;
    a.mixer = ColorMixer{};
    // Negative and fractional parts that binary floating point holds exactly; the other seven
    // bands stay neutral.
    a.mixer->bands[6] = {0.5, -0.25, 0.125};
    a.grading = ColorGrading{{200, 0.3, -0.1}, {10, 0, 0.2}, {60, 0.5, 0}, 0.25, 0.75};
    return a;
}

// Pins the whole table, because the raw values are also the JSON keys and a changed one would make
// stored adjustments unreadable. Raw value and title can differ: sharpen is shown as "Sharpness".
TEST(AdjustmentKeyTable, RawValuesTitlesRangesInOrder) {
    struct Row {
        AdjustmentKey key;
        const char* raw;
        const char* title;
        AdjustmentRange range;
    };
    const Row rows[] = {
        {AdjustmentKey::exposure, "exposure", "Exposure", {-3, 3}},
        {AdjustmentKey::brightness, "brightness", "Brightness", {-1, 1}},
        {AdjustmentKey::contrast, "contrast", "Contrast", {-1, 1}},
        {AdjustmentKey::highlights, "highlights", "Highlights", {-1, 1}},
        {AdjustmentKey::shadows, "shadows", "Shadows", {-1, 1}},
        {AdjustmentKey::whites, "whites", "Whites", {-1, 1}},
        {AdjustmentKey::blacks, "blacks", "Blacks", {-1, 1}},
        {AdjustmentKey::saturation, "saturation", "Saturation", {-1, 1}},
        {AdjustmentKey::vibrance, "vibrance", "Vibrance", {-1, 1}},
        {AdjustmentKey::temperature, "temperature", "Temperature", {-1, 1}},
        {AdjustmentKey::tint, "tint", "Tint", {-1, 1}},
        {AdjustmentKey::hue, "hue", "Hue", {-180, 180}},
        {AdjustmentKey::sharpen, "sharpen", "Sharpness", {0, 1}},
        {AdjustmentKey::clarity, "clarity", "Clarity", {-1, 1}},
        {AdjustmentKey::vignette, "vignette", "Vignette", {-1, 1}},
        {AdjustmentKey::grain, "grain", "Grain", {0, 1}},
        {AdjustmentKey::blur, "blur", "Blur", {0, 1}},
        {AdjustmentKey::fade, "fade", "Fade", {0, 1}},
    };
    auto all = allCases<AdjustmentKey>();
    // Must stop the test on a mismatch, as the loop below indexes rows by the position in all.
    ASSERT_EQ(all.size(), std::size(rows));
    for (std::size_t i = 0; i < all.size(); ++i) {
        const Row& r = rows[i];
        EXPECT_EQ(all[i], r.key) << i;
        EXPECT_EQ(getRawValue(r.key), r.raw);
        EXPECT_EQ(getId(r.key), r.raw);
        EXPECT_EQ(getTitle(r.key), r.title);
        EXPECT_EQ(getRange(r.key), r.range) << r.raw;
        EXPECT_EQ(parseRawValue<AdjustmentKey>(r.raw), r.key);
    }
    // Parsing takes only the exact raw value: a title, another case, a trailing space and an empty
    // text all give nothing.
    for (const char* text : {"Sharpness", "Exposure", "", "sharpen ", "SHARPEN"})
        EXPECT_FALSE(parseRawValue<AdjustmentKey>(text)) << text;
}

TEST(AdjustmentKeyTable, KeyPathWritesTheMemberOfTheSameNameAndJsonKey) {
    // Each key's accessor, raw value and JSON key must name one and the same member.
    for (auto key : allCases<AdjustmentKey>()) {
        // Starts fresh for each key, so exactly one member may be 2.5 in the JSON and the other
        // seventeen must still be 0. An accessor pointing at a neighbour fails twice, at its own
        // key and at the neighbour's.
        Adjustments a;
        a.*getKeyPath(key) = 2.5;
        Json j = json::encode(a);
        for (auto other : allCases<AdjustmentKey>()) {
            double expected = other == key ? 2.5 : 0;
            EXPECT_EQ(j.at(std::string(getRawValue(other))).get<double>(), expected)
                << getRawValue(key) << " wrote " << getRawValue(other);
        }
    }
    Adjustments a;
    a.*getKeyPath(AdjustmentKey::hue) = -170;  // stored unclamped
    Adjustments expected;
    expected.hue = -170;
    EXPECT_EQ(a, expected);
    // The range of sharpen ends at 1, yet 7 is kept: writing through the accessor does not apply
    // the range, so code that needs it has to clamp for itself.
    a.*getKeyPath(AdjustmentKey::sharpen) = 7;
    EXPECT_EQ(a.sharpen, 7);
}

TEST(AdjustmentsNeutral, DefaultIsNeutralAndWritesTwentyOneKeys) {
    const Adjustments d = Adjustments::makeDefault();
    EXPECT_EQ(d, Adjustments{});
    EXPECT_TRUE(d.curves.isIdentity());
    EXPECT_TRUE(d.levels.isIdentity());
    EXPECT_FALSE(d.mixer);
    EXPECT_FALSE(d.grading);
    EXPECT_FALSE(d.invert);
    for (auto key : allCases<AdjustmentKey>()) EXPECT_EQ(d.*getKeyPath(key), 0);
    // Neutral levels are not all zeros: both white points and gamma are 1.
    EXPECT_EQ(d.levels, (Levels{0, 1, 1, 0, 1}));
    EXPECT_EQ(d.curves.red,
              (std::vector<Point>{{0, 0}, {0.25, 0.25}, {0.5, 0.5}, {0.75, 0.75}, {1, 1}}));

    Json j = json::encode(d);
    auto keys = keysOf(j);
    std::vector<std::string> expected;
    for (auto key : allCases<AdjustmentKey>()) expected.emplace_back(getRawValue(key));
    // Eighteen slider keys and these three make the twenty-one. The mixer and the grading are
    // unset in the default and so write no key.
    expected.insert(expected.end(), {"curves", "levels", "invert"});
    // The JSON object gives its keys in alphabetical order, so the expected list has to be sorted
    // before the two can be compared.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(keys, expected);
    EXPECT_EQ(json::dump(j["curves"]["rgb"]), "[[0,0],[0.25,0.25],[0.5,0.5],[0.75,0.75],[1,1]]");
    EXPECT_EQ(json::dump(j["levels"]),
              R"({"gamma":1,"inBlack":0,"inWhite":1,"outBlack":0,"outWhite":1})");
    EXPECT_EQ(throughText(d), d);
}

// Identity means the very five default points in each of the four lists, not a curve that merely
// has the same shape. Code that skips curves by this test will still process a straight line
// written with two points.
TEST(AdjustmentsNeutral, CurvesIdentityIsExactPointByPoint) {
    const auto id = Curves::identityPoints;
    auto withRed = [](std::vector<Point> red) {
        Curves c;
        c.red = std::move(red);
        return c;
    };
    auto reversed = id;
    std::reverse(reversed.begin(), reversed.end());
    auto nudged = id;
    // Off by one ten-millionth, which shows that the comparison allows no tolerance.
    nudged[2].y = 0.5000001;
    // Rows cover a straight line of two points, an empty list, the right points in the wrong
    // order, a missing last point and a doubled one. The last two rows change the fourth and the
    // first list, so red is not the only one examined.
    const std::pair<Curves, bool> cases[] = {
        {Curves{}, true},
        {withRed(id), true},
        {withRed({{0, 0}, {1, 1}}), false},  // on the diagonal, but not the five points
        {withRed({}), false},
        {withRed(reversed), false},
        {withRed(nudged), false},
        {Curves{id, id, id, {{0, 0}, {0.25, 0.25}, {0.5, 0.5}, {0.75, 0.75}}}, false},
        {Curves{{{0, 0}, {0.25, 0.25}, {0.5, 0.5}, {0.75, 0.75}, {1, 1}, {1, 1}}, id, id, id},
         false},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(cases[i].first.isIdentity(), cases[i].second) << i;
}

TEST(AdjustmentsNeutral, LevelsIdentity) {
    // After the two neutral rows, each row moves one of the five numbers, so a member left out of
    // the check shows up as a failing row.
    const std::pair<Levels, bool> cases[] = {
        {Levels{}, true},
        {Levels{0, 1, 1, 0, 1}, true},
        {Levels{0.01, 1, 1, 0, 1}, false},
        {Levels{0, 0.99, 1, 0, 1}, false},
        {Levels{0, 1, 1.1, 0, 1}, false},
        {Levels{0, 1, 1, 0.1, 1}, false},
        {Levels{0, 1, 1, 0, 0.9}, false},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(cases[i].first.isIdentity(), cases[i].second) << i;
}

TEST(AdjustmentsNeutral, ColorMixerBandsAndNeutrality) {
    const ColorMixer fresh;
    ASSERT_EQ(fresh.bands.size(), 8u);
    EXPECT_TRUE(fresh.isNeutral());
    // A mixer without bands changes nothing and so is neutral too, although it does not equal a
    // fresh one with eight zero bands.
    EXPECT_TRUE(ColorMixer{{}}.isNeutral());
    EXPECT_EQ(ColorMixer::bandHues, (std::array<double, 8>{0, 30, 60, 120, 180, 240, 270, 300}));
    EXPECT_EQ(ColorMixer::bandTitles[4], "Aqua");
    EXPECT_EQ(ColorMixer::bandTitles[7], "Magenta");

    // Uses the last band and each of its three components in turn, so a check that stops early or
    // looks at one component fails.
    for (int component = 0; component < 3; ++component) {
        ColorMixer m;
        m.bands[7][component] = 0.1;
        EXPECT_FALSE(m.isNeutral()) << component;
    }
    // Short lists answer a neutral band past their end instead of reading beyond it.
    ColorMixer shortMixer{{{0.2, 0.3, 0.4}}};
    EXPECT_EQ(shortMixer.band(0), (ColorMixer::Band{0.2, 0.3, 0.4}));
    for (std::size_t i = 1; i < ColorMixer::bandCount; ++i)
        EXPECT_EQ(shortMixer.band(i), (ColorMixer::Band{0, 0, 0})) << i;
    // An index beyond the eight named bands is answered in the same way, also for a full list.
    EXPECT_EQ(fresh.band(99), (ColorMixer::Band{0, 0, 0}));
}

TEST(AdjustmentsNeutral, GradingCountsOnlySaturationAndLuminance) {
    // The reset wheels have hues of their own, 220, 30 and 45, so neutral cannot be tested as all
    // zeros.
    const ColorGrading reset;
    EXPECT_EQ(reset, (ColorGrading{{220, 0, 0}, {30, 0, 0}, {45, 0, 0}, 0, 0.5}));
    EXPECT_TRUE(reset.isNeutral());

    using Change = std::function<void(ColorGrading&)>;
    // A hue, the balance or the blending has no effect while saturation and luminance are 0 on all
    // wheels, so changing one of them alone leaves the grading neutral. Six rows then move each
    // saturation and each luminance once.
    const std::pair<Change, bool> cases[] = {
        {[](ColorGrading& g) { g.balance = 0.7; }, true},
        {[](ColorGrading& g) { g.blending = 0; }, true},
        {[](ColorGrading& g) { g.midtones.hue = 300; }, true},
        {[](ColorGrading& g) { g.shadows.saturation = 0.01; }, false},
        {[](ColorGrading& g) { g.midtones.saturation = 1; }, false},
        {[](ColorGrading& g) { g.highlights.saturation = 0.2; }, false},
        {[](ColorGrading& g) { g.shadows.luminance = -0.1; }, false},
        {[](ColorGrading& g) { g.midtones.luminance = 0.1; }, false},
        {[](ColorGrading& g) { g.highlights.luminance = 1; }, false},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        ColorGrading g = reset;
        cases[i].first(g);
        EXPECT_EQ(g.isNeutral(), cases[i].second) << i;
    }
}

TEST(AdjustmentsHashing, CoversEveryMemberOfMixerAndGrading) {
    // Colour cubes are cached by these hashes: any member left out would reuse a wrong cube.
    const ColorGrading g{{220, 0.1, 0.2}, {30, 0.3, 0.4}, {45, 0.5, 0.6}, 0.7, 0.8};
    std::vector<std::function<void(ColorGrading&)>> changes;
    // Builds one change for each pair of wheel and part, nine in all; with balance and blending
    // that makes the eleven asserted below. A member added to the grading needs its own change
    // here.
    for (auto wheel : {&ColorGrading::shadows, &ColorGrading::midtones, &ColorGrading::highlights})
        for (auto part : {&ColorGrading::Wheel::hue, &ColorGrading::Wheel::saturation,
                          &ColorGrading::Wheel::luminance})
            changes.push_back([=](ColorGrading& x) { (x.*wheel).*part += 1; });
    changes.push_back([](ColorGrading& x) { x.balance += 1; });
    changes.push_back([](ColorGrading& x) { x.blending += 1; });
    ASSERT_EQ(changes.size(), 11u);
    for (std::size_t i = 0; i < changes.size(); ++i) {
        // Each change starts from the same base, so a differing hash can come only from the one
        // member just changed.
        ColorGrading x = g;
        changes[i](x);
        EXPECT_NE(hashValue(x), hashValue(g)) << i;
    }

    const ColorMixer m;
    // Tries all 24 numbers of the eight bands singly, so the hash has to take in each position.
    for (std::size_t band = 0; band < 8; ++band)
        for (int c = 0; c < 3; ++c) {
            ColorMixer x = m;
            x.bands[band][c] = 0.5;
            EXPECT_NE(hashValue(x), hashValue(m)) << band << "/" << c;
        }
    // Both mixers are neutral but not equal, so the number of bands has to enter the hash as well.
    EXPECT_NE(hashValue(ColorMixer{{}}), hashValue(ColorMixer{{{0, 0, 0}}}));

    Adjustments zero, negativeZero;
    // Negative zero equals zero but has another bit pattern. Equal values must hash alike, so a
    // hash over the raw bits would break the rule here.
    negativeZero.exposure = -0.0;
    EXPECT_EQ(zero, negativeZero);
    EXPECT_EQ(hashValue(zero), hashValue(negativeZero));
    // The two values are built separately and hold their own lists, so the hash has to depend on
    // the contents and not on where they are stored.
    EXPECT_EQ(hashValue(busyAdjustments()), hashValue(busyAdjustments()));
    EXPECT_NE(hashValue(busyAdjustments()), hashValue(zero));
}

// Goes through JSON text and back, first with the whole record and then with each nested one
// alone, so a failure points at the record that causes it.
TEST(AdjustmentsJson, RoundTripsEveryRecord) {
    const Adjustments busy = busyAdjustments();
    EXPECT_EQ(throughText(busy), busy);
    EXPECT_EQ(throughText(busy.curves), busy.curves);
    EXPECT_EQ(throughText(busy.levels), busy.levels);
    EXPECT_EQ(throughText(*busy.mixer), *busy.mixer);
    EXPECT_EQ(throughText(*busy.grading), *busy.grading);
    EXPECT_EQ(throughText(busy.grading->shadows), busy.grading->shadows);
    EXPECT_EQ(throughText(ColorMixer{{}}), ColorMixer{{}});

    // Pins the exact text: keys in alphabetical order and whole numbers without a decimal point,
    // 45 and not 45.0.
    EXPECT_EQ(json::dump(json::encode(ColorGrading{})),
              R"({"balance":0,"blending":0.5,"highlights":{"hue":45,"luminance":0,"saturation":0},)"
              R"("midtones":{"hue":30,"luminance":0,"saturation":0},)"
              R"("shadows":{"hue":220,"luminance":0,"saturation":0}})");
    ColorMixer m{{{0.5, -1, 0.25}, {0, 0, 0}}};
    EXPECT_EQ(json::dump(json::encode(m)), R"({"bands":[[0.5,-1,0.25],[0,0,0]]})");
}

TEST(AdjustmentsJson, OptionalMembersAndUnknownKeys) {
    Json j = json::encode(Adjustments::makeDefault());
    EXPECT_FALSE(j.contains("mixer"));
    EXPECT_FALSE(j.contains("grading"));

    // An explicit null reads like a missing key, and a key the reader does not know is ignored, so
    // the result still equals the default.
    j["mixer"] = nullptr;
    j["grading"] = nullptr;
    j["somethingNew"] = 5;
    EXPECT_EQ(json::decode<Adjustments>(j), Adjustments::makeDefault());

    // A mixer that is present but neutral stays present. Reading must not turn it into an unset
    // one, since the two write different JSON.
    j["mixer"] = json::encode(ColorMixer{});
    auto withMixer = json::decode<Adjustments>(j);
    ASSERT_TRUE(withMixer.mixer);
    EXPECT_EQ(*withMixer.mixer, ColorMixer{});
    EXPECT_FALSE(withMixer.grading);
}

TEST(AdjustmentsJson, StoredMixerKeepsItsBandCount) {
    // Files with another number of bands stay readable and write back unchanged.
    for (const char* text : {R"({"bands":[]})", R"({"bands":[[0.1,0,0],[0,0.2,0],[0,0,0.3]]})",
                             R"({"bands":[[0,0,0],[0,0,0],[0,0,0],[0,0,0],[0,0,0],[0,0,0],)"
                             R"([0,0,0],[0,0,0],[1,1,1]]})"}) {
        // Tries no bands, three and nine, that is fewer and more than the eight named ones;
        // reading neither fills up nor cuts the list.
        auto m = json::decode<ColorMixer>(json::parse(text));
        EXPECT_EQ(json::dump(json::encode(m)), text);
        // Asks for the first index past the stored end, which is 0, 3 or 9 here; for the nine
        // bands it lies beyond the named ones too.
        EXPECT_EQ(m.band(m.bands.size()), (ColorMixer::Band{0, 0, 0})) << text;
    }
}

TEST(AdjustmentsJson, RequiredKeysAndWrongTypesFail) {
    // Removes one key from an otherwise valid default document, so the missing key is the only
    // possible cause of the error.
    auto without = [](const char* key) {
        Json j = json::encode(Adjustments::makeDefault());
        j.erase(key);
        return json::dump(j);
    };
    // Replaces one value in the busy document, whose mixer and grading are set, so the error comes
    // from the replaced value alone.
    auto with = [](const char* key, Json value) {
        Json j = json::encode(busyAdjustments());
        j[key] = std::move(value);
        return json::dump(j);
    };
    // Each message ends with the path to the fault, down to the element: mixer.bands[0][1] is the
    // second number of the first band. Numbers are not taken as Bool nor strings as Double.
    // Reading stops at the first fault, so the last row names the missing luminance in shadows
    // although midtones is empty as well.
    const std::pair<std::string, std::string> cases[] = {
        {without("invert"), R"(No value associated with key "invert". (at invert))"},
        {without("exposure"), R"(No value associated with key "exposure". (at exposure))"},
        {without("sharpen"), R"(No value associated with key "sharpen". (at sharpen))"},
        {without("curves"), R"(No value associated with key "curves". (at curves))"},
        {without("levels"), R"(No value associated with key "levels". (at levels))"},
        {with("invert", 0), "Expected to decode Bool but found a number instead. (at invert)"},
        {with("fade", "0"), "Expected to decode Double but found a string instead. (at fade)"},
        {with("curves", json::parse(R"({"rgb":[],"red":[],"green":[]})")),
         R"(No value associated with key "blue". (at curves.blue))"},
        {with("curves", json::parse(R"({"rgb":[[0,0,0]],"red":[],"green":[],"blue":[]})")),
         "Expected an array of two numbers but found 3 elements. (at curves.rgb[0])"},
        {with("levels", json::parse(R"({"inBlack":0,"inWhite":1,"gamma":1,"outBlack":0})")),
         R"(No value associated with key "outWhite". (at levels.outWhite))"},
        {with("mixer", json::parse(R"({})")),
         R"(No value associated with key "bands". (at mixer.bands))"},
        {with("mixer", json::parse(R"({"bands":[[0,0,0],[0,0]]})")),
         "Expected an array of 3 numbers but found 2 elements. (at mixer.bands[1])"},
        {with("mixer", json::parse(R"({"bands":[[0,0,0,0]]})")),
         "Expected an array of 3 numbers but found 4 elements. (at mixer.bands[0])"},
        {with("mixer", json::parse(R"({"bands":[[0,"x",0]]})")),
         "Expected to decode Double but found a string instead. (at mixer.bands[0][1])"},
        {with("mixer", json::parse(R"({"bands":{}})")),
         "Expected to decode Array but found a dictionary instead. (at mixer.bands)"},
        {with("grading", json::parse(R"({"shadows":{"hue":0,"saturation":0,"luminance":0}})")),
         R"(No value associated with key "midtones". (at grading.midtones))"},
        {with("grading",
              json::parse(R"({"shadows":{"hue":0,"saturation":0},"midtones":{},"highlights":{},)"
                          R"("balance":0,"blending":0})")),
         R"(No value associated with key "luminance". (at grading.shadows.luminance))"},
    };
    for (const auto& [text, message] : cases)
        EXPECT_EQ(adjustmentDecodeError<Adjustments>(text), message) << text;
}

// Checks a preset that is only an id and an intensity, both of them required when it is read.
TEST(FilterPresetValue, JsonAndEquality) {
    const FilterPreset p{"vivid", 0.8};
    EXPECT_EQ(json::dump(json::encode(p)), R"({"id":"vivid","intensity":0.8})");
    EXPECT_EQ(throughText(p), p);
    EXPECT_NE(p, (FilterPreset{"vivid", 0.7}));
    // The id is compared with regard to case, so "Vivid" is another preset than "vivid".
    EXPECT_NE(p, (FilterPreset{"Vivid", 0.8}));
    EXPECT_NE(hashValue(p), hashValue(FilterPreset{"noir", 0.8}));
    EXPECT_EQ(adjustmentDecodeError<FilterPreset>(R"({"id":"vivid"})"),
              R"(No value associated with key "intensity". (at intensity))");
    EXPECT_EQ(adjustmentDecodeError<FilterPreset>(R"({"intensity":1})"),
              R"(No value associated with key "id". (at id))");
    // A number is not converted to a string for the id; the error names the expected and the found
    // type.
    EXPECT_EQ(adjustmentDecodeError<FilterPreset>(R"({"id":3,"intensity":1})"),
              "Expected to decode String but found a number instead. (at id)");
}

}  // namespace
}  // namespace pelmora
