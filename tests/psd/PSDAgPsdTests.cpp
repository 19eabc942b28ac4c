// Files written by ag-psd (tests/psd/agpsd) from values given there: the layer styles and the
// type layers read back as what they were given.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "psd/PSDReader.h"

namespace pelmora {
namespace {

namespace fs = std::filesystem;

// Fixture whose files come from a Node script run once before the first test, in SetUpTestSuite.
// Each test then calls read() for the file it needs, and TearDownTestSuite removes the folder.
// folder_ is static because the suite-level functions run without a fixture object, so tests
// should treat the written files as read-only.
class AgPsdFiles : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The process ID keeps test processes running at the same time from sharing, or deleting,
        // each other's folder.
        folder_ = fs::temp_directory_path() / ("psd-ag-" + std::to_string(::getpid()));
        fs::create_directories(folder_);
        const char* source = std::getenv("PELMORA_SOURCE_DIR");
        // Without PELMORA_SOURCE_DIR the script path is relative, so the tests then have to be
        // started from the source root.
        const fs::path script = fs::path(source ? source : ".") / "tests" / "psd" / "agpsd" / "write_files.mjs";
        const std::string command = "node '" + script.string() + "' '" + folder_.string() + "'";
        // Any non-zero status fails here, whether node is not installed or the script itself
        // stops, and the command is printed so it can be repeated by hand.
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
    static void TearDownTestSuite() { fs::remove_all(folder_); }

    // Parses one written file and keys its records by layer name. Of two layers with the same name
    // the later one replaces the earlier, so names within a test file must differ. A missing name
    // shows up as an exception from at() in the test.
    static std::map<std::string, PSDRecord> read(const std::string& name) {
        std::ifstream in(folder_ / name, std::ios::binary);
        PSDDocument document = PSDReader::parse(PSDBytes(std::istreambuf_iterator<char>(in), {}));
        std::map<std::string, PSDRecord> byName;
        for (PSDRecord& record : document.layers) byName[record.name] = std::move(record);
        return byName;
    }
    static fs::path folder_;
};

fs::path AgPsdFiles::folder_;

TEST_F(AgPsdFiles, EveryEffectKindReadsAsGiven) {
    auto records = read("effects.psd");
    const PSDRecord& every = records.at("Every effect");
    ASSERT_TRUE(every.effects);
    const Effects& e = *every.effects;
    EXPECT_EQ(e.shadow, (ShadowEffect{RGBA{0, 0, 1, 0.5}, 8, 0, 10}));  // local angle 90, distance 10
    EXPECT_EQ(e.innerShadow, (InnerShadowEffect{RGBA{1, 0, 0, 0.25}, 4, -6, 0}));
    EXPECT_EQ(e.glow, (GlowEffect{RGBA{1, 1, 0, 1}, 12, 0.6}));
    EXPECT_EQ(e.innerGlow, (InnerGlowEffect{RGBA{0, 1, 0, 1}, 3, 0.4}));
    ASSERT_TRUE(e.bevel);
    EXPECT_EQ(e.bevel->size, 5);
    EXPECT_EQ(e.bevel->angle, 120);
    EXPECT_TRUE(e.bevel->emboss);
    EXPECT_EQ(e.bevel->highlight, (RGBA{1, 1, 1, 0.75}));
    EXPECT_EQ(e.bevel->shadow, (RGBA{0, 0, 0, 0.5}));
    EXPECT_EQ(e.colorOverlay, (ColorOverlayEffect{RGBA{0, 128 / 255.0, 1, 1}, BlendMode::normal, 0.8}));
    ASSERT_TRUE(e.gradientOverlay);
    EXPECT_EQ(e.gradientOverlay->angle, 315);
    EXPECT_EQ(e.gradientOverlay->opacity, 0.9);
    // Midpoint 25: a stop a quarter of the way along, the even mix of its neighbours.
    ASSERT_EQ(e.gradientOverlay->stops.size(), 3u);
    EXPECT_EQ(e.gradientOverlay->stops[1].location, 0.25);
    EXPECT_EQ(e.gradientOverlay->stops[1].color, (RGBA{0.5, 0, 0.5, 1}));
    ASSERT_TRUE(e.outline);
    EXPECT_EQ(e.outline->color, (RGBA{10 / 255.0, 20 / 255.0, 30 / 255.0, 1}));
    EXPECT_EQ(e.outline->width, 3);
    EXPECT_EQ(e.outline->position, StrokePosition::inside);
    // The order of the list is compared too. An effect can be both read and listed: the inner glow
    // above has its values, yet its centre source is still reported.
    EXPECT_EQ(every.unsupportedEffects,
              (std::vector<std::string>{"Inner Glow from the center", "Outer Bevel, drawn as Emboss", "Satin",
                                        "Gradient Overlay radial, drawn linear", "Pattern Overlay"}));

    // The master switch off: two drop shadows, nothing shown and nothing reported.
    const PSDRecord& off = records.at("Switched off");
    // Accepts no effects at all as well as an Effects value in which nothing is set.
    EXPECT_FALSE(off.effects && off.effects->hasAnyEffect());
    EXPECT_TRUE(off.unsupportedEffects.empty());
}

TEST_F(AgPsdFiles, TypeLayersLiveInInstalledFacesOnly) {
    auto records = read("text.psd");
    const PSDRecord& installed = records.at("Installed");
    ASSERT_TRUE(installed.text);
    // Holds on a machine where DejaVu Sans is installed.
    EXPECT_TRUE(installed.text->fontAvailable);
    EXPECT_EQ(installed.text->content.text, "Big sale");
    const TextStyle& style = installed.text->content.style;
    EXPECT_EQ(style.fontName, "DejaVu Sans");
    EXPECT_EQ(style.weight, FontWeight::bold);
    EXPECT_EQ(style.size, 24);
    EXPECT_EQ(style.fill, Fill::color(RGBA{1, 0, 0, 1}));
    EXPECT_EQ(style.alignment, TextAlign::leading);
    // Point text: the frame starts at the transform's origin for left-aligned text.
    EXPECT_NEAR(installed.text->frame.minX(), 20, 1e-6);

    const PSDRecord& missing = records.at("Missing");
    ASSERT_TRUE(missing.text);
    // A face that is not installed does not drop the text: it is still read, and the PostScript
    // name from the file is kept.
    EXPECT_FALSE(missing.text->fontAvailable);
    EXPECT_EQ(missing.text->fontPostScriptName, "ArialMT");

    const PSDRecord& box = records.at("Box");
    ASSERT_TRUE(box.text);
    // For box text the frame's width is the box's own.
    EXPECT_EQ(box.text->frame.width(), 150);
    EXPECT_NEAR(box.text->frame.minX(), 20, 1e-6);

    // These stay marked as type layers but carry no text value, so kind alone does not tell
    // whether a layer's text was taken over.
    for (const char* refused : {"Vertical", "Warped", "Faux bold"}) {
        EXPECT_EQ(records.at(refused).kind, PSDKind::text) << refused;
        EXPECT_FALSE(records.at(refused).text) << refused;
    }
}

}  // namespace
}  // namespace pelmora
