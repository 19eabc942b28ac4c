/*
 * Exercises BrandStore against a real brand.json in the shared data folder, and checks BrandKit's
 * text styles and JSON form without a store. The store tests edit through one BrandStore, then
 * compare its kit in memory with the file decoded afresh or with the kit that a second BrandStore
 * reports. The data folder is emptied before each store test, so a test that needs an existing
 * file writes it before constructing the store that should read it.
 */
#include "model/Json.h"
#include "state/BrandStore.h"

#include <gtest/gtest.h>

#include <cmath>

#include "state/DataFolderTest.h"

namespace pelmora {
namespace {

namespace fs = std::filesystem;
using testing::DataFolderTest;
using testing::readFile;

// Equal arguments give exactly equal colours, and grey(1) equals a literal 0.01 grey, which the
// duplicate checks rely on. Arguments from 0 to 100 keep the channels within 0 to 1.
RGBA grey(int i) {
    return RGBA{i / 100.0, i / 100.0, i / 100.0, 1};
}

// The range excludes `to`: greys(0, 10) gives ten colours, from 0.00 to 0.09.
std::vector<RGBA> greys(int from, int to) {
    std::vector<RGBA> colors;
    for (int i = from; i < to; ++i) colors.push_back(grey(i));
    return colors;
}

Asset brandAsset() {
    Asset asset;
    asset.id = Uuid::random();
    return asset;
}

class BrandStoreTest : public DataFolderTest {
protected:
    fs::path file() const { return root() / "brand.json"; }
    // The folder has to be made first because the fixture's SetUp removes it. The temporary stream
    // closes at the end of its statement, so a store constructed next sees the whole text.
    void writeFile(const std::string& text) {
        fs::create_directories(root());
        std::ofstream(file()) << text;
    }
    // Decodes the file without going through BrandStore, so equality with getKit() shows that an
    // edit was written and not just held in memory.
    BrandKit storedKit() const { return json::decode<BrandKit>(json::parse(readFile(file()))); }
};

TEST_F(BrandStoreTest, DefaultKitAndNoFileUntilTheFirstEdit) {
    BrandStore store;
    EXPECT_EQ(store.getKit(), BrandKit{});
    EXPECT_EQ(store.getKit().name, "My brand");
    EXPECT_TRUE(store.getKit().colors.empty());
    EXPECT_FALSE(store.getKit().headingFont || store.getKit().bodyFont || store.getKit().handle);
    EXPECT_EQ(store.url(), file());
    EXPECT_FALSE(fs::exists(file()));

    store.setHandle("@pelmora");
    EXPECT_EQ(storedKit(), store.getKit());
    EXPECT_EQ(BrandStore().getKit().handle, "@pelmora");
}

// The name, colors and logos members are required, while the optional ones may be absent or null.
// A rejected file gives the whole default kit: a valid "Acme" beside a missing logos list still
// reads as "My brand".
TEST_F(BrandStoreTest, ReadingTheFile) {
    const struct {
        const char* text;
        bool accepted;
    } cases[] = {
        {R"({"name":"Acme","colors":[{"r":1,"g":0,"b":0,"a":1}],"logos":[]})", true},
        {R"({"name":"Acme","colors":[],"logos":[],"headingFont":null,"handle":"@a"})", true},
        {R"({"name":"Acme","colors":[]})", false},
        {R"({"colors":[],"logos":[]})", false},
        {R"({"name":"Acme","logos":[]})", false},
        {R"({"name":"Acme","colors":"red","logos":[]})", false},
        {R"({"name":"Acme",)", false},
    };
    for (const auto& c : cases) {
        writeFile(c.text);
        const BrandKit kit = BrandStore().getKit();
        EXPECT_EQ(kit.name, c.accepted ? "Acme" : "My brand") << c.text;
        EXPECT_EQ(readFile(file()), c.text);  // reading never writes
    }

    // The absent optional members stay absent when the kit is written back.
    writeFile(R"({"name":"Acme","colors":[],"logos":[]})");
    BrandStore store;
    // Adding no logos leaves the kit as it was but still writes it, which makes it a way to force
    // a write here.
    store.addLogos({});
    EXPECT_EQ(readFile(file()), R"({"colors":[],"logos":[],"name":"Acme"})");
}

TEST_F(BrandStoreTest, ADeeplyNestedFileGivesTheDefaultKit) {
    // The arrays nest 100,000 levels deep, so reading must end in the default kit and not exhaust
    // the stack by recursion.
    const std::string text =
        "{\"handle\":\"@me\",\"x\":" + std::string(100000, '[') + std::string(100000, ']') + "}";
    writeFile(text);
    BrandStore store;
    EXPECT_EQ(store.getKit(), BrandKit{});
    // Compared inside EXPECT_TRUE so that a failure does not print both texts of some 200,000
    // characters.
    EXPECT_TRUE(readFile(file()) == text);  // left as it is until the first edit
    store.setHandle("@you");
    EXPECT_EQ(storedKit().handle, "@you");
}

TEST_F(BrandStoreTest, AddColorsSkipsPresentOnesAndKeepsTwelve) {
    BrandStore store;
    store.addColors(greys(0, 10));
    // 5 colours, 2 of them present: 3 are appended and the 13th is dropped.
    store.addColors({grey(3), grey(50), grey(7), grey(51), grey(52)});
    std::vector<RGBA> expected = greys(0, 10);
    expected.push_back(grey(50));
    expected.push_back(grey(51));
    EXPECT_EQ(store.getKit().colors, expected);

    store.addColors({grey(90)});  // full: new colours are dropped
    EXPECT_EQ(store.getKit().colors, expected);
    EXPECT_EQ(storedKit().colors, expected);

    // Without the file the next store starts from an empty list; otherwise it would load the
    // twelve colours and drop the new ones as full.
    fs::remove(file());
    BrandStore other;
    // A repeat within one call is added once. Alpha counts in the comparison, so the same grey at
    // 0.5 is a separate colour.
    other.addColors({grey(1), grey(1), RGBA{0.01, 0.01, 0.01, 0.5}});
    EXPECT_EQ(other.getKit().colors, (std::vector<RGBA>{grey(1), RGBA{0.01, 0.01, 0.01, 0.5}}));
}

TEST_F(BrandStoreTest, EditsAndTheirNotices) {
    BrandStore store;
    int notices = 0;
    // With no receiver object the lambda runs directly inside the emitting call, so the count is
    // current as soon as an edit returns.
    QObject::connect(&store, &BrandStore::kitChanged, [&] { ++notices; });

    store.setHandle("   ");
    EXPECT_EQ(store.getKit().handle, "   ");  // blanks are kept
    store.setHandle("");
    EXPECT_FALSE(store.getKit().handle);

    store.addColors({grey(1), grey(2), grey(3)});
    // The list goes from 1, 2, 3 to 1, 20, 3, and removing index 0 leaves 20, 3.
    store.setColor(1, grey(20));
    store.removeColor(0);
    EXPECT_EQ(store.getKit().colors, (std::vector<RGBA>{grey(20), grey(3)}));
    const int before = notices;
    // Two colours remain, so index 2 is the first one past the end.
    store.setColor(2, grey(30));  // outside the list: ignored
    store.removeColor(5);
    EXPECT_EQ(notices, before);

    store.setHeadingFont("Inter");
    store.setBodyFont("Georgia");
    store.setBodyFont(std::nullopt);
    EXPECT_EQ(store.getKit().headingFont, "Inter");
    EXPECT_FALSE(store.getKit().bodyFont);

    const Asset logo = brandAsset(), other = brandAsset();
    store.addLogos({logo, other, logo});
    EXPECT_EQ(store.getKit().logos, (std::vector<Uuid>{logo.id, other.id}));
    // With the file gone, storedKit() below can succeed only if the repeated add writes it again.
    fs::remove(file());
    const int beforeLogo = notices;
    store.addLogos({logo});  // nothing new, still told and written
    EXPECT_EQ(notices, beforeLogo + 1);
    EXPECT_EQ(storedKit(), store.getKit());

    store.updateKit([](BrandKit& kit) { kit.name = " Acme "; });
    EXPECT_EQ(BrandStore().getKit(), store.getKit());
}

// An edit that cannot be written stays in memory, and the next good write carries it.
TEST_F(BrandStoreTest, UnwritableEditsStayInMemory) {
    BrandStore store;
    // JSON has no form for NaN, so this kit cannot be written. The check below compares the count
    // because a NaN is unequal even to itself.
    store.addColors({RGBA{std::nan(""), 0, 0, 1}});
    EXPECT_EQ(store.getKit().colors.size(), 1u);
    EXPECT_FALSE(fs::exists(file()));
    // Removing the NaN colour makes the kit writable again.
    store.removeColor(0);
    store.setHandle("@x");
    EXPECT_EQ(storedKit(), store.getKit());
}

// The body font falls back to the heading font and then to Helvetica Neue, but a heading never
// borrows the body font. Colours do not fall back that way: the heading takes the first and the
// body the second, so a kit with only red gives a red heading and a white body.
TEST(BrandKit, TextStyles) {
    const RGBA white{1, 1, 1, 1}, red{1, 0, 0, 1}, blue{0, 0, 1, 1};
    const struct {
        std::vector<RGBA> colors;
        std::optional<std::string> heading, body;
        std::string headingFont, bodyFont;
        RGBA headingColor, bodyColor;
    } cases[] = {
        {{}, std::nullopt, std::nullopt, "Helvetica Neue", "Helvetica Neue", white, white},
        {{red}, "Inter", std::nullopt, "Inter", "Inter", red, white},
        {{red, blue}, "Inter", "Georgia", "Inter", "Georgia", red, blue},
        {{red, blue, white}, std::nullopt, "Georgia", "Helvetica Neue", "Georgia", red, blue},
    };
    for (const auto& c : cases) {
        BrandKit kit;
        kit.colors = c.colors;
        kit.headingFont = c.heading;
        kit.bodyFont = c.body;
        const TextStyle heading = kit.makeHeadingStyle(), body = kit.makeBodyStyle();
        EXPECT_EQ(heading.fontName, c.headingFont);
        EXPECT_EQ(body.fontName, c.bodyFont);
        EXPECT_EQ(heading.fill, Fill::color(c.headingColor));
        EXPECT_EQ(body.fill, Fill::color(c.bodyColor));
    }

    TextStyle heading;
    heading.fontName = "Helvetica Neue";
    heading.weight = FontWeight::black;
    heading.size = 140;
    heading.fill = Fill::color(white);
    TextStyle body = heading;
    body.weight = FontWeight::regular;
    body.size = 44;
    EXPECT_EQ(BrandKit{}.makeHeadingStyle(), heading);
    EXPECT_EQ(BrandKit{}.makeBodyStyle(), body);
    // Pins the TextStyle defaults by value, since a changed default would alter both sides of the
    // comparisons above and go unnoticed there.
    EXPECT_EQ(heading.alignment, TextAlign::center);
    EXPECT_EQ(heading.lineHeight, 1.1);
    EXPECT_EQ(heading.highlightPadding, 0.25);
    EXPECT_EQ(heading.highlightRadius, 0.2);
}

// Goes through dumped text and not just the JSON value. The unset bodyFont covers an absent
// member, and an unset handle leaves its key out instead of writing null.
TEST(BrandKit, JsonRoundTrip) {
    BrandKit kit;
    kit.name = "Acme";
    kit.colors = {RGBA{0.1, 0.2, 0.3, 0.4}};
    kit.headingFont = "Inter";
    kit.logos = {Uuid::random()};
    kit.handle = "@acme";
    EXPECT_EQ(json::decode<BrandKit>(json::parse(json::dump(json::encode(kit)))), kit);
    EXPECT_FALSE(json::encode(BrandKit{}).contains("handle"));
}

}  // namespace
}  // namespace pelmora
