// Adjustment and group layer payloads: kinds, neutral content, defaulting reads and JSON.
#include <gtest/gtest.h>

#include "support/JsonRoundTrip.h"

#include <cmath>
#include <functional>

#include "model/AdjustmentLayerContent.h"
#include "model/GroupContent.h"

namespace pelmora {
namespace {

using testing::throughText;

template <class T>
std::string decodeErrorWithPath(const std::string& text) {
    // The second argument asks for the path to be appended to the message, as in "(at kind)".
    return testing::decodeError<T>(text, true);
}

using Family = SelectiveColor::Family;

// Every member away from its neutral value.
AdjustmentLayerContent busyContent() {
    // The kind is gradientMap, yet settings that belong to other kinds are changed too, because a
    // content holds all of them whatever its kind. Tests below rely on each member here differing
    // from its default, so a new member needs a line of its own.
    AdjustmentLayerContent c = AdjustmentLayerContent::makeDefault(AdjustmentKind::gradientMap);
    c.adjustments.contrast = 0.3;
    c.adjustments.grading = ColorGrading{};
    c.lightness = -0.2;
    c.colorize = true;
    c.colorizeHue = 200;
    c.colorizeSaturation = 0.6;
    // The triples are shadows, midtones and highlights, followed by the preserveLuminosity flag.
    c.colorBalance = {{0.1, 0, -0.1}, {0, 0.2, 0}, {0, 0, 0.3}, false};
    c.blackWhite.reds = 0.9;
    c.blackWhite.tint = RGBA{0.8, 0.7, 0.5, 1};
    c.photoFilter = {RGBA{0, 0.4, 1, 1}, 0.6, false};
    // The rows are red, green and blue with four numbers each, followed by the monochrome flag.
    c.channelMixer = {{0.5, 0.5, 0, 0.1}, {0, 1, 0, 0}, {0.2, 0, 0.8, -0.1}, true};
    c.selectiveColor.shifts = {{Family::reds, {0.1, 0, 0, 0}}, {Family::blacks, {0, 0, 0, 0.4}}};
    c.posterizeLevels = 7;
    c.threshold = 0.35;
    c.gradient = {{RGBA{0.2, 0, 0.4, 1}, 0}, {RGBA{1, 0.8, 0, 1}, 0.6}, {RGBA{1, 1, 1, 1}, 1}};
    return c;
}

TEST(AdjustmentKindTable, RawValuesTitlesAndSymbols) {
    struct Row {
        AdjustmentKind kind;
        const char* raw;
        const char* title;
        const char* symbol;
    };
    const Row rows[] = {
        {AdjustmentKind::brightnessContrast, "brightnessContrast", "Brightness/Contrast",
         "sun.max"},
        {AdjustmentKind::levels, "levels", "Levels", "chart.bar"},
        {AdjustmentKind::curves, "curves", "Curves",
         "point.topleft.down.to.point.bottomright.curvepath"},
        {AdjustmentKind::exposure, "exposure", "Exposure", "plusminus"},
        {AdjustmentKind::vibrance, "vibrance", "Vibrance", "drop.triangle"},
        {AdjustmentKind::hueSaturation, "hueSaturation", "Hue/Saturation", "paintpalette"},
        {AdjustmentKind::colorBalance, "colorBalance", "Color Balance", "scale.3d"},
        {AdjustmentKind::blackWhite, "blackWhite", "Black & White", "circle.lefthalf.filled"},
        {AdjustmentKind::photoFilter, "photoFilter", "Photo Filter", "camera.filters"},
        {AdjustmentKind::channelMixer, "channelMixer", "Channel Mixer", "slider.horizontal.3"},
        {AdjustmentKind::selectiveColor, "selectiveColor", "Selective Color",
         "eyedropper.halffull"},
        {AdjustmentKind::invert, "invert", "Invert", "circle.righthalf.filled.inverse"},
        {AdjustmentKind::posterize, "posterize", "Posterize", "square.stack.3d.down.right"},
        {AdjustmentKind::threshold, "threshold", "Threshold", "circle.lefthalf.striped.horizontal"},
        {AdjustmentKind::gradientMap, "gradientMap", "Gradient Map",
         "rectangle.fill.on.rectangle.angled.fill"},
        {AdjustmentKind::cameraRaw, "cameraRaw", "Camera Raw", "camera.aperture"},
    };
    auto all = allCases<AdjustmentKind>();
    // The rows are compared by index, so the table must follow the order of allCases. Stopping
    // here on a different count keeps the loop from reading past the table.
    ASSERT_EQ(all.size(), std::size(rows));
    for (std::size_t i = 0; i < all.size(); ++i) {
        const Row& r = rows[i];
        EXPECT_EQ(all[i], r.kind) << i;
        EXPECT_EQ(getRawValue(r.kind), r.raw);
        // The id of a kind is the same text as its raw value, so renaming one renames the other.
        EXPECT_EQ(getId(r.kind), r.raw);
        EXPECT_EQ(getTitle(r.kind), r.title);
        EXPECT_EQ(getSymbolName(r.kind), r.symbol);
        EXPECT_EQ(parseRawValue<AdjustmentKind>(r.raw), r.kind);
    }
    // Neither a title nor a part of a raw value is accepted, and case matters: "Levels" is the
    // title of "levels", not another spelling of it.
    for (const char* text : {"Levels", "Brightness/Contrast", "", "level", "gradient_map"})
        EXPECT_FALSE(parseRawValue<AdjustmentKind>(text)) << text;

    // These names are written into the JSON of selective colour, so changing one would make shifts
    // stored under the old name unreadable.
    const char* families[] = {"reds",     "yellows", "greens",   "cyans", "blues",
                              "magentas", "whites",  "neutrals", "blacks"};
    auto allFamilies = allCases<Family>();
    ASSERT_EQ(allFamilies.size(), std::size(families));
    for (std::size_t i = 0; i < allFamilies.size(); ++i)
        EXPECT_EQ(getRawValue(allFamilies[i]), families[i]);
}

TEST(AdjustmentLayerNeutral, MakeDefaultHoldsTheNeutralValuesForEveryKind) {
    // The kind passed in ends up in c.kind and changes nothing else, which is why one set of
    // expected values serves the whole loop.
    for (auto kind : allCases<AdjustmentKind>()) {
        const auto c = AdjustmentLayerContent::makeDefault(kind);
        EXPECT_EQ(c.kind, kind);
        EXPECT_EQ(c.adjustments, Adjustments::makeDefault());
        EXPECT_EQ(c.lightness, 0);
        EXPECT_FALSE(c.colorize);
        EXPECT_EQ(c.colorizeHue, 30);
        EXPECT_EQ(c.colorizeSaturation, 0.25);
        EXPECT_EQ(c.colorBalance, (ColorBalance{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, true}));
        // The weights are in the order reds, yellows, greens, cyans, blues, magentas; the last
        // member is the tint, which is absent by default.
        EXPECT_EQ(c.blackWhite, (BlackWhite{0.4, 0.6, 0.4, 0.6, 0.2, 0.8, std::nullopt}));
        // These fractions are 236/255 and 138/255, written out to the precision of a double.
        EXPECT_EQ(c.photoFilter.color, (RGBA{0.9254901960784314, 0.5411764705882353, 0, 1}));
        EXPECT_EQ(c.photoFilter.density, 0.25);
        EXPECT_TRUE(c.photoFilter.preserveLuminosity);
        // Each row has a 1 at its own channel and 0 elsewhere, like an identity matrix with a
        // fourth column of zeros.
        EXPECT_EQ(c.channelMixer, (ChannelMixer{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, false}));
        EXPECT_TRUE(c.selectiveColor.shifts.empty());
        EXPECT_EQ(c.posterizeLevels, 4);
        EXPECT_EQ(c.threshold, 0.5);
        EXPECT_EQ(c.gradient,
                  (std::vector<GradientStop>{{RGBA{0, 0, 0, 1}, 0}, {RGBA{1, 1, 1, 1}, 1}}));
    }
}

TEST(AdjustmentLayerNeutral, ColorBalanceIgnoresPreserveLuminosity) {
    // The flag alone never decides: all-zero shifts are neutral with it on or off. The 1e-9 case
    // shows that the comparison with zero has no tolerance, so the slightest shift counts.
    const std::pair<ColorBalance, bool> cases[] = {
        {ColorBalance{}, true},
        {ColorBalance{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, false}, true},
        {ColorBalance{{0.1, 0, 0}, {0, 0, 0}, {0, 0, 0}, true}, false},
        {ColorBalance{{0, 0, 0}, {0, -0.1, 0}, {0, 0, 0}, true}, false},
        {ColorBalance{{0, 0, 0}, {0, 0, 0}, {0, 0, 1e-9}, true}, false},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(cases[i].first.isNeutral(), cases[i].second) << i;
}

TEST(AdjustmentLayerNeutral, PosterizeLevelCountIsAlwaysAUsableInteger) {
    // The stored level is a double that is rounded and kept within 2 to 255: 2.5 gives 3, 2.4
    // gives 2, and 300 gives 255. Converting a double that doesn't fit into an int is undefined in
    // C++, so 1e300 and the infinities have to be limited before the conversion. NaN fits no range
    // and ends up at 2.
    const std::pair<double, int> cases[] = {
        {4, 4},     {2.5, 3},     {2.4, 2},    {1, 2},          {-7, 2},        {255, 255},
        {300, 255}, {1e300, 255}, {-1e300, 2}, {INFINITY, 255}, {-INFINITY, 2}, {std::nan(""), 2},
    };
    for (auto [levels, count] : cases) {
        AdjustmentLayerContent c;
        c.posterizeLevels = levels;
        EXPECT_EQ(c.getPosterizeLevelCount(), count) << levels;
    }
}

TEST(AdjustmentLayerJson, AbsentKeysTakeTheNeutralValueOfTheKind) {
    // The kind is the one key a content can't do without; a document holding nothing else is
    // complete.
    EXPECT_EQ(json::decode<AdjustmentLayerContent>(json::parse(R"({"kind":"threshold"})")),
              AdjustmentLayerContent::makeDefault(AdjustmentKind::threshold));

    // The null threshold and the unknown extra key leave the defaults alone. The blackWhite object
    // lists all six weights although they equal the defaults, because filling in missing keys
    // stops at the top level: a nested record with a weight missing fails.
    auto expected = AdjustmentLayerContent::makeDefault(AdjustmentKind::posterize);
    expected.posterizeLevels = 8;
    expected.blackWhite.tint = RGBA{1, 0, 0, 1};
    EXPECT_EQ(json::decode<AdjustmentLayerContent>(json::parse(
                  R"({"kind":"posterize","posterizeLevels":8,"threshold":null,"extra":[1],)"
                  R"("blackWhite":{"reds":0.4,"yellows":0.6,"greens":0.4,"cyans":0.6,)"
                  R"("blues":0.2,"magentas":0.8,"tint":{"r":1,"g":0,"b":0,"a":1}}})")),
              expected);

    // Every key but "kind" can be left out on its own.
    const Json full = json::encode(busyContent());
    for (const auto& [key, value] : full.items()) {
        if (key == "kind") continue;
        // Each round erases from a fresh copy, which leaves full intact for the loop that is
        // walking over it and removes one key at a time.
        Json j = full;
        j.erase(key);
        auto read = json::decode<AdjustmentLayerContent>(j);
        auto neutral = AdjustmentLayerContent::makeDefault(AdjustmentKind::gradientMap);
        // Encoding both values again lets a member be looked up by its key, so the loop needs no
        // code for individual members.
        EXPECT_EQ(json::encode(read)[key], json::encode(neutral)[key]) << key;
        // Holds because busyContent moves each member away from its default: losing a key then has
        // to change the value. A member left at its default there would fail here.
        EXPECT_NE(read, busyContent()) << key;
    }
}

TEST(AdjustmentLayerJson, WritesAllFourteenKeysAndRoundTrips) {
    // The two contents are of different kinds and hold default and changed values, yet both must
    // write the same keys. Neither the kind nor a default value causes a key to be left out.
    for (const auto& c :
         {AdjustmentLayerContent::makeDefault(AdjustmentKind::levels), busyContent()}) {
        Json j = json::encode(c);
        std::vector<std::string> keys;
        for (const auto& [k, v] : j.items()) keys.push_back(k);
        // Objects are walked in alphabetical key order, so the expected list is sorted rather than
        // in member order.
        EXPECT_EQ(keys, (std::vector<std::string>{
                            "adjustments", "blackWhite", "channelMixer", "colorBalance", "colorize",
                            "colorizeHue", "colorizeSaturation", "gradient", "kind", "lightness",
                            "photoFilter", "posterizeLevels", "selectiveColor", "threshold"}));
        EXPECT_EQ(throughText(c), c);
    }
    const auto c = busyContent();
    // The nested records are also sent through text on their own, which shows that they can be
    // encoded without the content around them.
    EXPECT_EQ(throughText(c.colorBalance), c.colorBalance);
    EXPECT_EQ(throughText(c.blackWhite), c.blackWhite);
    EXPECT_EQ(throughText(c.photoFilter), c.photoFilter);
    EXPECT_EQ(throughText(c.channelMixer), c.channelMixer);
    EXPECT_EQ(throughText(c.selectiveColor), c.selectiveColor);
    EXPECT_EQ(throughText(SelectiveColor{}), SelectiveColor{});

    const Json j = json::encode(c);
    EXPECT_EQ(j["kind"], "gradientMap");
    EXPECT_EQ(json::dump(j["colorBalance"]),
              R"({"highlights":[0,0,0.3],"midtones":[0,0.2,0],"preserveLuminosity":false,)"
              R"("shadows":[0.1,0,-0.1]})");
    EXPECT_EQ(json::dump(j["channelMixer"]["red"]), "[0.5,0.5,0,0.1]");
    // The map is written as one flat array in which a family and its four numbers alternate, not
    // as an object keyed by family.
    EXPECT_EQ(json::dump(j["selectiveColor"]),
              R"({"shifts":["reds",[0.1,0,0,0],"blacks",[0,0,0,0.4]]})");
    // With no shifts the key is still written, holding an empty array, since a selective colour
    // without that key can't be read.
    EXPECT_EQ(json::dump(json::encode(SelectiveColor{})), R"({"shifts":[]})");
}

TEST(AdjustmentLayerJson, BlackWhiteTintOnlyWhenSet) {
    BlackWhite plain;
    // An unset tint leaves no key, not even a null, while the six weights are written although
    // they are at their defaults.
    EXPECT_EQ(json::dump(json::encode(plain)),
              R"({"blues":0.2,"cyans":0.6,"greens":0.4,"magentas":0.8,"reds":0.4,"yellows":0.6})");
    BlackWhite tinted = plain;
    tinted.tint = RGBA{0.5, 0.25, 0, 1};
    EXPECT_EQ(json::dump(json::encode(tinted)["tint"]), R"({"a":1,"b":0,"g":0.25,"r":0.5})");
    EXPECT_NE(plain, tinted);
    EXPECT_NE(hashValue(plain), hashValue(tinted));
}

TEST(AdjustmentLayerJson, SelectiveColorMapIgnoresOrderAndReadsFlatPairs) {
    SelectiveColor a, b;
    // One map is filled with blues first and the other with reds first, and both must end up equal
    // with the same hash.
    a.shifts[Family::blues] = {0, 0, -0.2, 0};
    a.shifts[Family::reds] = {0.1, 0, 0, 0};
    b.shifts[Family::reds] = {0.1, 0, 0, 0};
    b.shifts[Family::blues] = {0, 0, -0.2, 0};
    EXPECT_EQ(a, b);
    EXPECT_EQ(hashValue(a), hashValue(b));

    // The pairs come with blues first, so reading doesn't depend on their order either.
    const auto read = json::decode<SelectiveColor>(
        json::parse(R"({"shifts":["blues",[0,0,-0.2,0],"reds",[0.1,0,0,0]]})"));
    EXPECT_EQ(read, a);
    // A family written twice keeps its later shifts.
    const auto twice = json::decode<SelectiveColor>(
        json::parse(R"({"shifts":["reds",[1,1,1,1],"blues",[0,0,-0.2,0],"reds",[0.1,0,0,0]]})"));
    EXPECT_EQ(twice, a);

    SelectiveColor c = a;
    // Changes one number of an existing entry from 0 to 0.01, leaving the set of families as it
    // was.
    c.shifts[Family::blues][3] = 0.01;
    EXPECT_NE(c, a);
    EXPECT_NE(hashValue(c), hashValue(a));
    // Moves the same four numbers from blues to cyans. The count and the numbers still match, so
    // the family has to take part in both the comparison and the hash.
    SelectiveColor d = a;
    d.shifts.erase(Family::blues);
    d.shifts[Family::cyans] = {0, 0, -0.2, 0};
    EXPECT_NE(d, a);
    EXPECT_NE(hashValue(d), hashValue(a));
}

TEST(AdjustmentLayerJson, MalformedValuesFailTheContent) {
    // Defaults cover missing keys of the content itself, kind excepted; inside a nested record a
    // missing key fails, and the path names where it should have been. Indexes after shifts count
    // the flat array, so shifts[0] is a family name and shifts[1] its numbers. The last case has
    // no path because the outermost value is already of the wrong type.
    const std::pair<const char*, const char*> cases[] = {
        {R"({})", R"(No value associated with key "kind". (at kind))"},
        {R"({"kind":null})",
         R"(Expected a value for key "kind" but found null instead. (at kind))"},
        {R"({"kind":"Levels"})",
         "Cannot initialize AdjustmentKind from invalid String value Levels (at kind)"},
        {R"({"kind":"levels","lightness":"0"})",
         "Expected to decode Double but found a string instead. (at lightness)"},
        {R"({"kind":"levels","colorBalance":{"shadows":[0,0],"midtones":[0,0,0],)"
         R"("highlights":[0,0,0],"preserveLuminosity":true}})",
         "Expected an array of 3 numbers but found 2 elements. (at colorBalance.shadows)"},
        {R"({"kind":"levels","colorBalance":{"shadows":[0,0,0],"midtones":[0,0,0],)"
         R"("highlights":[0,0,0]}})",
         R"(No value associated with key "preserveLuminosity". (at colorBalance.preserveLuminosity))"},
        {R"({"kind":"levels","channelMixer":{"red":[1,0,0],"green":[0,1,0,0],"blue":[0,0,1,0],)"
         R"("monochrome":false}})",
         "Expected an array of 4 numbers but found 3 elements. (at channelMixer.red)"},
        {R"({"kind":"levels","channelMixer":{"red":[1,0,0,0],"green":[0,1,0,0],)"
         R"("monochrome":false}})",
         R"(No value associated with key "blue". (at channelMixer.blue))"},
        {R"({"kind":"levels","selectiveColor":{}})",
         R"(No value associated with key "shifts". (at selectiveColor.shifts))"},
        {R"({"kind":"levels","selectiveColor":{"shifts":["reds"]}})",
         "Expected collection of key-value pairs; encountered odd-length array instead. "
         "(at selectiveColor.shifts)"},
        {R"({"kind":"levels","selectiveColor":{"shifts":["Reds",[0,0,0,0]]}})",
         "Cannot initialize Family from invalid String value Reds (at selectiveColor.shifts[0])"},
        {R"({"kind":"levels","selectiveColor":{"shifts":["reds",[0,0,0]]}})",
         "Expected an array of 4 numbers but found 3 elements. (at selectiveColor.shifts[1])"},
        {R"({"kind":"levels","selectiveColor":{"shifts":{"reds":[0,0,0,0]}}})",
         "Expected to decode Array but found a dictionary instead. (at selectiveColor.shifts)"},
        {R"({"kind":"levels","photoFilter":{"color":{"r":1,"g":0,"b":0,"a":1},"density":0.2}})",
         R"(No value associated with key "preserveLuminosity". (at photoFilter.preserveLuminosity))"},
        {R"({"kind":"levels","blackWhite":{"reds":0.4}})",
         R"(No value associated with key "yellows". (at blackWhite.yellows))"},
        {R"({"kind":"levels","gradient":[{"color":{"r":1,"g":0,"b":0,"a":1}}]})",
         R"(No value associated with key "location". (at gradient[0].location))"},
        {R"({"kind":"levels","adjustments":{}})",
         R"(No value associated with key "exposure". (at adjustments.exposure))"},
        {R"([])", "Expected to decode Dictionary<String, Any> but found a array instead."},
    };
    for (const auto& [text, message] : cases)
        EXPECT_EQ(decodeErrorWithPath<AdjustmentLayerContent>(text), message) << text;
}

TEST(AdjustmentLayerValue, EveryMemberCountsForEqualityAndHash) {
    using Change = std::function<void(AdjustmentLayerContent&)>;
    // Each change touches one setting, some of them a single number deep inside a nested record,
    // so a comparison or hash that skips it fails with the index of the change.
    const Change changes[] = {
        [](auto& c) { c.kind = AdjustmentKind::invert; },
        [](auto& c) { c.adjustments.vignette = 0.1; },
        [](auto& c) { c.lightness = 0.1; },
        [](auto& c) { c.colorize = true; },
        [](auto& c) { c.colorizeHue = 31; },
        [](auto& c) { c.colorizeSaturation = 0.3; },
        [](auto& c) { c.colorBalance.highlights[2] = 0.1; },
        [](auto& c) { c.colorBalance.preserveLuminosity = false; },
        [](auto& c) { c.blackWhite.magentas = 0.7; },
        [](auto& c) { c.photoFilter.color.a = 0.5; },
        [](auto& c) { c.photoFilter.density = 0.3; },
        [](auto& c) { c.photoFilter.preserveLuminosity = false; },
        [](auto& c) { c.channelMixer.blue[3] = 0.1; },
        [](auto& c) { c.channelMixer.green[0] = 0.1; },
        [](auto& c) { c.channelMixer.monochrome = true; },
        [](auto& c) {
            // An entry of four zeros still differs from having no entry, and it has to be written
            // and read back rather than dropped as neutral.
            c.selectiveColor.shifts[Family::neutrals] = {0, 0, 0, 0};
        },
        [](auto& c) { c.posterizeLevels = 5; },
        [](auto& c) { c.threshold = 0.4; },
        [](auto& c) { c.gradient.pop_back(); },
    };
    // The kind here must not be invert, or the first change would alter nothing.
    const auto base = AdjustmentLayerContent::makeDefault(AdjustmentKind::curves);
    for (std::size_t i = 0; i < std::size(changes); ++i) {
        // Taking a new copy of the base each time keeps the changes from adding up and hiding one
        // another.
        auto c = base;
        changes[i](c);
        EXPECT_NE(c, base) << i;
        EXPECT_NE(hashValue(c), hashValue(base)) << i;
        EXPECT_EQ(throughText(c), c) << i;
    }
    // The two contents are built separately and keep their gradient stops in different storage, so
    // the hash has to come from the stops and not from where they lie.
    EXPECT_EQ(hashValue(base),
              hashValue(AdjustmentLayerContent::makeDefault(AdjustmentKind::curves)));
}

TEST(GroupContentValue, AbsentKeysReadNeutralAndBothAreWritten) {
    // The members are passThrough, then collapsed. Missing or null keys read as true for the first
    // and false for the second, and one key can be given without the other.
    const std::pair<const char*, GroupContent> reads[] = {
        {R"({})", GroupContent{true, false}},
        {R"({"passThrough":false})", GroupContent{false, false}},
        {R"({"collapsed":true})", GroupContent{true, true}},
        {R"({"passThrough":null,"collapsed":null,"other":1})", GroupContent{true, false}},
        {R"({"passThrough":false,"collapsed":true})", GroupContent{false, true}},
    };
    for (const auto& [text, expected] : reads)
        EXPECT_EQ(json::decode<GroupContent>(json::parse(text)), expected) << text;

    EXPECT_EQ(GroupContent{}, (GroupContent{true, false}));
    // Both keys are written even at their default values, so the text doesn't depend on a reader
    // knowing the defaults.
    EXPECT_EQ(json::dump(json::encode(GroupContent{})),
              R"({"collapsed":false,"passThrough":true})");
    for (bool pass : {false, true})
        for (bool collapsed : {false, true}) {
            GroupContent g{pass, collapsed};
            EXPECT_EQ(throughText(g), g);
        }
    // Each value has one flag set, so a hash that merely counted the flags would collide; which
    // flag is set has to matter.
    EXPECT_NE(hashValue(GroupContent{true, false}), hashValue(GroupContent{false, true}));

    // The defaults stand in for a key that is missing or null, not for a value of the wrong type:
    // the number 1 is not read as true.
    EXPECT_EQ(decodeErrorWithPath<GroupContent>(R"({"passThrough":1})"),
              "Expected to decode Bool but found a number instead. (at passThrough)");
    // The failure is at the outermost value, so there is no path to append even though one was
    // asked for.
    EXPECT_EQ(decodeErrorWithPath<GroupContent>(R"(true)"),
              "Expected to decode Dictionary<String, Any> but found a bool instead.");
}

}  // namespace
}  // namespace pelmora
