#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include <QFontDatabase>

#include "platform/fonts/FontCatalog.h"

namespace pelmora {
namespace {

// Every family the documents and menus name, the menu's list in full.
constexpr std::string_view kDocumentFamilies[] = {"Helvetica Neue",
                                                  "Avenir Next",
                                                  "Avenir Next Condensed",
                                                  "Futura",
                                                  "Impact",
                                                  "Arial Black",
                                                  "DIN Condensed",
                                                  "DIN Alternate",
                                                  "Gill Sans",
                                                  "Optima",
                                                  "Didot",
                                                  "Bodoni 72",
                                                  "Baskerville",
                                                  "Georgia",
                                                  "Hoefler Text",
                                                  "Palatino",
                                                  "Big Caslon",
                                                  "Charter",
                                                  "Iowan Old Style",
                                                  "Rockwell",
                                                  "American Typewriter",
                                                  "Courier New",
                                                  "Menlo",
                                                  "Copperplate",
                                                  "Chalkboard SE",
                                                  "Marker Felt",
                                                  "Noteworthy",
                                                  "Bradley Hand",
                                                  "Snell Roundhand",
                                                  "Zapfino",
                                                  "Savoye LET",
                                                  "Brush Script MT",
                                                  "Chalkduster",
                                                  "Herculanum",
                                                  "Papyrus",
                                                  "Trattatello",
                                                  "Phosphate",
                                                  "Luminari",
                                                  "SF Pro",
                                                  "SF Pro Rounded",
                                                  "New York",
                                                  "Arial Rounded MT Bold",
                                                  "Comic Sans MS",
                                                  "Arial Narrow",
                                                  "Avenir Next Heavy",
                                                  "Apple Color Emoji",
                                                  "Helvetica",
                                                  "Arial",
                                                  "Times New Roman"};

const FontSubstitution* rowFor(std::string_view family) {
    for (const FontSubstitution& row : fontSubstitutions())
        if (row.family == family) return &row;
    return nullptr;
}

TEST(FontCatalog, EveryDocumentFamilyHasItsFirstStandInInstalled) {
    // The set-up script installs the first stand-in of every row; a missing package shows here.
    for (std::string_view name : kDocumentFamilies) {
        SCOPED_TRACE(std::string(name));
        const FontSubstitution* row = rowFor(name);
        ASSERT_NE(row, nullptr);
        ASSERT_FALSE(row->standIns.empty());
        std::optional<FontFace> face = findFontFamily(name);
        ASSERT_TRUE(face);
        EXPECT_EQ(face->family.toStdString(), std::string(row->standIns.front()));
        EXPECT_TRUE(QFontDatabase::hasFamily(face->family));
        EXPECT_EQ(face->weight, row->weight);
    }
}

TEST(FontCatalog, FamilyLookup) {
    // An installed family is used as it is, in any case; the table is not consulted.
    ASSERT_TRUE(findFontFamily("inter"));
    EXPECT_TRUE(QFontDatabase::hasFamily(findFontFamily("inter")->family));
    EXPECT_EQ(findFontFamily("Liberation Serif"), (FontFace{"Liberation Serif", {}, {}}));
    // Table names match without case, and fixed weights come along.
    EXPECT_EQ(findFontFamily("helvetica neue"), (FontFace{"Liberation Sans", {}, {}}));
    EXPECT_EQ(findFontFamily("Arial Black"), (FontFace{"Inter", 900, {}}));
    EXPECT_FALSE(findFontFamily("No Such Family 42"));
    EXPECT_FALSE(findFontFamily(""));
    EXPECT_FALSE(findFontFamily("   "));
}

TEST(FontCatalog, FaceByFullOrPostScriptName) {
    struct Case {
        std::string_view name;
        std::optional<FontFace> face;
    };
    const Case cases[] = {
        {"Inter Black", FontFace{"Inter", 900, false}},
        {"Inter-BoldItalic", FontFace{"Inter", 700, true}},
        {"LiberationSans-Bold", FontFace{"Liberation Sans", 700, false}},
        {"LiberationSans", FontFace{"Liberation Sans", 400, false}},
        {"liberation serif italic", FontFace{"Liberation Serif", 400, true}},
        {"Inter Nonexistent", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(findFontNamed(c.name), c.face) << c.name;
}

TEST(FontCatalog, SystemFontDesignsAndItalics) {
    EXPECT_EQ(findSystemFont(SystemFontDesign::standard), (FontFace{"Inter", {}, {}}));
    EXPECT_EQ(findSystemFont(SystemFontDesign::rounded), (FontFace{"Quicksand", {}, {}}));
    EXPECT_EQ(findSystemFont(SystemFontDesign::serif), (FontFace{"Noto Serif", {}, {}}));
    EXPECT_TRUE(familyHasItalic("Inter"));
    EXPECT_TRUE(familyHasItalic("Liberation Sans"));
    EXPECT_TRUE(familyHasItalic("DejaVu Sans"));  // oblique faces
    EXPECT_FALSE(familyHasItalic("Quicksand"));
    EXPECT_FALSE(familyHasItalic("No Such Family 42"));
}

}  // namespace
}  // namespace pelmora
