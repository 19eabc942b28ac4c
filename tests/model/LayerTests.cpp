/*
 * Checks the JSON form, equality, hashing and lookup functions of a layer and of the values it
 * holds: its content, captions and corner pins. Most tests build a value, change one thing and
 * compare the result with an untouched copy or with exact JSON text. The lookup test instead walks
 * a table with one row for each kind of content. No state is shared between tests, since each
 * builds its own values.
 */
#include <gtest/gtest.h>

#include "model/Json.h"
#include "model/Layer.h"

namespace pelmora {
namespace {

// The asset is random on each call, so two results differ. Tests that need equal layers therefore
// copy one result instead of calling this twice.
Layer imageLayer() {
    Layer l;
    l.name = "Photo";
    l.content = LayerContent::image(ImageContent{Uuid::random()});
    l.frame = {{120, 80}, {640, 480}};
    return l;
}

// Goes through text rather than handing the Json over directly, so anything lost in printing or
// parsing shows up as a difference.
Json roundTrip(const Json& j) {
    return json::parse(json::dump(j));
}

TEST(LayerJson, PlainLayerHasFourteenKeysAndOptionalsStayAbsent) {
    Layer l = imageLayer();
    Json j = json::encode(l);
    // The count catches an unexpected extra key; the loop below then names the optional ones that
    // must not be written while unset.
    EXPECT_EQ(j.size(), 14u);
    for (const char* key :
         {"filter", "mask", "parentID", "clipped", "filters", "corners", "fillOpacity"})
        EXPECT_FALSE(j.contains(key)) << key;
    EXPECT_EQ(json::decode<Layer>(roundTrip(j)), l);

    // A null optional reads as unset and an unknown key is skipped, so the result still equals the
    // layer without either.
    j["mask"] = nullptr;
    j["unknown"] = 5;
    EXPECT_EQ(json::decode<Layer>(j), l);
    // These have no fallback: leaving out any one of them is an error, even when the layer holds
    // nothing special there.
    for (const char* key : {"adjustments", "effects", "isLocked", "content"}) {
        Json missing = json::encode(l);
        missing.erase(key);
        EXPECT_THROW(json::decode<Layer>(missing), JsonDecodeError) << key;
    }
}

TEST(LayerJson, ClippedFalseIsKeptAndDiffersFromAbsent) {
    Layer l = imageLayer();
    Layer c = l;
    // The flag has three states, unset, false and true, and JSON must keep unset and false apart.
    c.clipped = false;
    EXPECT_NE(l, c);
    Json j = json::encode(c);
    EXPECT_EQ(j["clipped"], false);
    EXPECT_EQ(json::decode<Layer>(j), c);
    // Cleared again so that the corner pins are the only difference from l in the next comparison.
    c.clipped.reset();
    c.corners = CornerPins{};
    EXPECT_NE(l, c);  // zero pins still differ from none
    EXPECT_TRUE(c.corners->isZero());
    // Copied from c, so the zero pins make the trip through text together with the other optionals
    // set here.
    Layer full = c;
    full.fillOpacity = 0.5;
    full.parentID = Uuid::random();
    full.filter = FilterPreset{"mono", 0.7};
    EXPECT_EQ(json::decode<Layer>(roundTrip(json::encode(full))), full);
}

TEST(LayerContentJson, KeyedFormAndLookups) {
    // Returns the message of the decode error so that it can be compared word for word. Text that
    // decodes gives "no error", and an exception of another type escapes and fails the test.
    auto fails = [](const char* text) {
        try {
            json::decode<LayerContent>(json::parse(text));
        } catch (const JsonDecodeError& e) {
            return std::string(e.what());
        }
        return std::string("no error");
    };
    const std::string id = "E621E1F8-C36C-495A-93FC-0C247A3E6E5F";
    const std::string image = R"({"assetID":")" + id + R"(","crop":[[0,0],[1,1]]})";
    // Two known kinds give the same message as none at all. The outer parentheses join the whole
    // text before c_str(), and that temporary string lives until the call has returned.
    EXPECT_EQ(fails((R"({"image":{"_0":)" + image + R"(},"video":{"_0":)" + image + "}}").c_str()),
              "Invalid number of keys found, expected one.");
    EXPECT_EQ(fails("{}"), "Invalid number of keys found, expected one.");
    EXPECT_EQ(fails(R"({"image":{}})"), "No value associated with key \"_0\".");
    // An unknown key beside the kind does not count towards the one that is expected: this object
    // has two keys and still decodes.
    auto c =
        json::decode<LayerContent>(json::parse(R"({"image":{"_0":)" + image + R"(},"other":1})"));
    ASSERT_TRUE(c.get<LayerContent::Image>());
    EXPECT_FALSE(c.get<LayerContent::Image>()->originalAssetID);
    // The unknown key is gone after writing, and the unset original asset adds no key.
    EXPECT_EQ(json::dump(json::encode(c)), R"({"image":{"_0":)" + image + "}}");

    Uuid asset = *Uuid::parse(id);
    EXPECT_EQ(LayerContent::audio(MediaContent{asset}).getAssetID(), asset);
    // A design carries an identifier too, but it is not reported as an asset.
    EXPECT_FALSE(LayerContent::design(asset).getAssetID());
    EXPECT_EQ(LayerContent::design(asset), LayerContent::design(asset));
    EXPECT_EQ(LayerContent::caption(CaptionContent{}).getKindTitle(), "Captions");
    EXPECT_EQ(LayerContent::scene3D(asset).getKindTitle(), "3D");
    EXPECT_EQ(LayerContent::block(BlockContent{}).getSymbolName(), "rectangle.3.group");
    EXPECT_TRUE(LayerContent::caption(CaptionContent{}).getTextStyle());
    EXPECT_FALSE(LayerContent::shape(ShapeContent{}).getTextStyle());
    // "Karaoke" is the title of a look, not its raw value, so it must not parse.
    EXPECT_FALSE(parseRawValue<CaptionPreset>("Karaoke"));
    EXPECT_EQ(getTitle(CaptionPreset::box), "Boxed");
    EXPECT_TRUE(hasOwnStyle(CaptionPreset::slam));
    EXPECT_FALSE(hasOwnStyle(CaptionPreset::bounce));
}

TEST(LayerContentLookups, KindTitlesSymbolsAssetsAndStyles) {
    // One asset and one style serve all the rows, so the loop can compare every lookup with the
    // same two values.
    const Uuid asset = Uuid::random();
    TextStyle style;
    style.fontName = "Inter";
    CaptionContent caption;
    caption.style = style;
    struct Case {
        LayerContent content;
        std::string_view title;
        std::string_view symbol;
        bool hasAsset;
        bool hasStyle;
    };
    // The order matters: row i must hold the alternative at index i of the content variant, for
    // example audio in row 4. A new alternative needs a row at its own position.
    const Case cases[] = {
        {LayerContent::image(ImageContent{asset}), "Image", "photo", true, false},
        {LayerContent::text(TextContent{"Hi", style}), "Text", "textformat", false, true},
        {LayerContent::shape(ShapeContent{}), "Shape", "square.on.circle", false, false},
        {LayerContent::video(MediaContent{asset}), "Video", "film", true, false},
        {LayerContent::audio(MediaContent{asset}), "Audio", "waveform", true, false},
        {LayerContent::design(asset), "Design", "rectangle.on.rectangle", false, false},
        {LayerContent::caption(caption), "Captions", "captions.bubble", false, true},
        {LayerContent::color(Fill::color(RGBA{})), "Color", "paintpalette", false, false},
        {LayerContent::scene3D(asset), "3D", "cube.transparent", false, false},
        {LayerContent::group(GroupContent{}), "Group", "folder", false, false},
        {LayerContent::adjustment(AdjustmentLayerContent::makeDefault(AdjustmentKind::curves)),
         "Curves", "point.topleft.down.to.point.bottomright.curvepath", false, false},
        {LayerContent::block(BlockContent{}), getTitle(BlockContent{}.kind), "rectangle.3.group",
         false, false},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(c.content.value.index(), i);
        EXPECT_EQ(c.content.getKindTitle(), c.title) << i;
        EXPECT_EQ(c.content.getSymbolName(), c.symbol) << i;
        // Wrapping the asset in an optional gives both branches a common type, and a row without
        // an asset must yield an empty optional rather than a zero identifier.
        EXPECT_EQ(c.content.getAssetID(), c.hasAsset ? std::optional(asset) : std::nullopt) << i;
        EXPECT_EQ(c.content.getTextStyle(), c.hasStyle ? std::optional(style) : std::nullopt) << i;
    }

    const std::pair<CaptionPreset, const char*> looks[] = {
        {CaptionPreset::karaoke, "Karaoke"}, {CaptionPreset::pop, "Pop"},
        {CaptionPreset::box, "Boxed"},       {CaptionPreset::clean, "Clean"},
        {CaptionPreset::bounce, "Bounce"},   {CaptionPreset::pill, "Pill"},
        {CaptionPreset::neon, "Neon"},       {CaptionPreset::gradient, "Gradient"},
        {CaptionPreset::slam, "Slam"},
    };
    // Stops the test on a mismatch, because the loop indexes both lists with the same i and could
    // run past the shorter one.
    ASSERT_EQ(allCases<CaptionPreset>().size(), std::size(looks));
    for (std::size_t i = 0; i < std::size(looks); ++i) {
        auto [look, title] = looks[i];
        EXPECT_EQ(allCases<CaptionPreset>()[i], look);
        EXPECT_EQ(getTitle(look), title);
        EXPECT_EQ(parseRawValue<CaptionPreset>(getRawValue(look)), look);
        // Depends on the order above: pill, at index 5, and the three after it have their own
        // style, while the five before it do not.
        EXPECT_EQ(hasOwnStyle(look), i >= 5) << title;
    }
}

TEST(CaptionJson, OptionalFlagsStayAsWritten) {
    CaptionContent c;
    // The first word leaves its last member unset and the second sets it to false, which must stay
    // different in JSON.
    c.words = {{"Hi", 0, 0.4, std::nullopt}, {"there", 0.4, 0.9, false}};
    Json j = json::encode(c);
    EXPECT_FALSE(j["words"][0].contains("key"));
    EXPECT_EQ(j["words"][1]["key"], false);
    EXPECT_FALSE(j.contains("showsWhole"));
    EXPECT_EQ(json::decode<CaptionContent>(roundTrip(j)), c);
    // Again a title in place of a raw value; decoding throws instead of choosing a default look.
    j["preset"] = "Boxed";
    EXPECT_THROW(json::decode<CaptionContent>(j), JsonDecodeError);
}

TEST(LayerAppearanceKey, PlacementDoesNotChangeTheAppearance) {
    Layer a = imageLayer();
    Layer b = a;
    // Everything changed up to the first comparison must stay out of the appearance key. If one of
    // these members got into it, moving or hiding a layer would change its key.
    b.id = Uuid::random();
    b.name = "Other";
    b.frame.origin = {5, 5};
    b.rotation = 30;
    b.flipX = b.flipY = true;
    b.opacity = 0.2;
    b.blend = BlendMode::multiply;
    b.isVisible = false;
    b.isLocked = true;
    b.parentID = Uuid::random();
    b.clipped = true;
    EXPECT_EQ(a.makeAppearance(), b.makeAppearance());
    EXPECT_EQ(hashValue(a.makeAppearance()), hashValue(b.makeAppearance()));
    // Size does count, unlike the origin: 640 becomes 641 and the keys differ.
    b.frame.size.width += 1;
    EXPECT_NE(a.makeAppearance(), b.makeAppearance());

    Layer n = a;
    // A negative size runs back from the origin: from 10 by -5 covers 5 to 10 on both axes, the
    // same area as p. Layers that compare equal this way must also hash equal.
    n.frame = {{10, 10}, {-5, -5}};
    Layer p = a;
    p.frame = {{5, 5}, {5, 5}};
    EXPECT_EQ(n, p);
    EXPECT_EQ(hashValue(n), hashValue(p));
}

TEST(CornerPinsValue, OffsetsAndCorners) {
    CornerPins pins;
    pins.topLeft = {3, -7};
    // The largest single coordinate by magnitude, here |-7|, and not the length of the offset,
    // which would be about 7.6.
    EXPECT_EQ(pins.getMaxOffset(), 7);
    EXPECT_FALSE(pins.isZero());
    // Negative zero counts as zero, so such pins are still treated as no distortion.
    EXPECT_TRUE((CornerPins{{-0.0, 0}, {0, -0.0}, {}, {}}.isZero()));
    pins.bottomLeft = {1, 2};
    // Index 3 is the bottom left corner.
    EXPECT_EQ(pins.getCorner(3), (Point{1, 2}));
    EXPECT_EQ(json::dump(json::encode(pins)),
              R"({"bottomLeft":[1,2],"bottomRight":[0,0],"topLeft":[3,-7],"topRight":[0,0]})");
}

}  // namespace
}  // namespace pelmora
