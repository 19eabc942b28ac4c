// Library pictures placed as elements and stickers: their frames on formats of every shape,
// and the one undo entry that puts the selected layer on top of the current page.

#include <gtest/gtest.h>

#include "editor/ProjectEditorElements.h"
#include "editor/ProjectEditorPageLooks.h"
#include "EditorFixture.h"

namespace pelmora {
namespace {

// One input row for makeElementFrame; expected is written as origin first, then size, in the units
// of the format.
struct FrameCase {
    Size format;
    std::int64_t pixelWidth, pixelHeight;
    Rect expected;
};

// Worked through for 1080 by 1920: the shorter side gives 0.3 * 1080 = 324, and centring gives x =
// (1080 - 324) / 2 = 378 and y = (1920 - 324) / 2 = 798. A 200 by 100 picture on a 1000 square
// keeps its proportions: 300 wide, 150 high. One missing pixel dimension is enough to fall back to
// the square.
TEST(ElementFrames, TheLongerSideIsThreeTenthsOfTheShorterFormatSideCentred) {
    const std::vector<FrameCase> cases = {
        {{1080, 1920}, 512, 512, {{378, 798}, {324, 324}}},
        {{1080, 1920}, 0, 0, {{378, 798}, {324, 324}}},      // no pixel size: a square
        {{1080, 1920}, 512, 0, {{378, 798}, {324, 324}}},
        {{1000, 1000}, 200, 100, {{350, 425}, {300, 150}}},  // wide
        {{1000, 1000}, 100, 200, {{425, 350}, {150, 300}}},  // tall
    };
    for (const FrameCase& c : cases) {
        const Rect frame = makeElementFrame(c.format, c.pixelWidth, c.pixelHeight);
        // The tolerance absorbs floating-point rounding from the fractional scale.
        EXPECT_NEAR(frame.origin.x, c.expected.origin.x, 1e-9) << c.pixelWidth << "x" << c.pixelHeight;
        EXPECT_NEAR(frame.origin.y, c.expected.origin.y, 1e-9);
        EXPECT_NEAR(frame.size.width, c.expected.size.width, 1e-9);
        EXPECT_NEAR(frame.size.height, c.expected.size.height, 1e-9);
    }
}

TEST(ElementFrames, AStickerIsASquareOfThirtyFiveHundredthsOfTheShorterSide) {
    // The same format in both orientations gives the same size, 0.35 * 1080 = 378, and only the
    // origin swaps: (1080 - 378) / 2 = 351 and (1920 - 378) / 2 = 771.
    const std::vector<std::pair<Size, Rect>> cases = {
        {{1080, 1920}, {{351, 771}, {378, 378}}},
        {{1920, 1080}, {{771, 351}, {378, 378}}},
    };
    for (const auto& [format, expected] : cases) {
        const Rect frame = makeStickerFrame(format);
        EXPECT_NEAR(frame.origin.x, expected.origin.x, 1e-9);
        EXPECT_NEAR(frame.origin.y, expected.origin.y, 1e-9);
        EXPECT_NEAR(frame.size.width, expected.size.width, 1e-9);
        EXPECT_NEAR(frame.size.height, expected.size.height, 1e-9);
    }
}

class ElementLayers : public testing::EditorTest {};

TEST_F(ElementLayers, EachPlacementIsOneNamedUndoEntryWithTheNewLayerOnTopAndSelected) {
    Project project = makeProject("Elements");
    // Differs from the page size on purpose: scaling from the 400 by 700 page would give an
    // element 0.3 * 400 = 120 wide instead of 300.
    project.format.size = {1000, 1000};
    // The format decides, not the page's own size.
    project.designs.mutableAt(0).size = {400, 700};
    ProjectEditor& editor = open(project);
    Asset wide = Asset::make(AssetKind::image, "Rocket", "rocket.png");
    wide.pixelWidth = 200;
    wide.pixelHeight = 100;

    struct Step {
        Layer (*place)(ProjectEditor&, const Asset&);
        const char* undoName;
        Rect frame;
    };
    // The same 200 by 100 asset goes through both functions: the element keeps its shape, while
    // the sticker becomes a 350 square. The second step runs on the page the first one left
    // behind.
    for (const Step& step : {Step{&addElementLayer, "Add element", {{350, 425}, {300, 150}}},
                             Step{&addStickerLayer, "AI sticker", {{325, 325}, {350, 350}}}}) {
        const std::size_t before = editor.getCurrentDesign().layers.size();
        const Layer made = step.place(editor, wide);
        const Design& page = editor.getCurrentDesign();
        // Fatal, so back() below is never called on an empty list.
        ASSERT_EQ(page.layers.size(), before + 1);
        const Layer& top = page.layers.back();
        EXPECT_EQ(top.id, made.id);
        EXPECT_EQ(top.name, "Rocket");
        EXPECT_EQ(top.frame, step.frame);
        // The pointer is null when the layer holds another kind of content, hence the fatal check
        // before it is dereferenced.
        const ImageContent* image = top.content.get<LayerContent::Image>();
        ASSERT_TRUE(image);
        EXPECT_EQ(image->assetID, wide.id);
        EXPECT_EQ(image->crop, (Rect{{0, 0}, {1, 1}}));
        EXPECT_FALSE(image->originalAssetID || image->cutoutMaskID);
        // Compares the whole set, so placing the sticker must also drop the element selected in
        // the previous step.
        EXPECT_EQ(editor.getSelection(), std::set<Uuid>{made.id});
        EXPECT_EQ(editor.getUndoName(), step.undoName);
    }
    // Two placements, two undos: had either one recorded an extra entry, a layer would still be on
    // the page afterwards.
    editor.undo();
    editor.undo();
    EXPECT_TRUE(editor.getCurrentDesign().layers.empty());
}

TEST_F(ElementLayers, ABackgroundTileIsOneBackgroundEntry) {
    ProjectEditor& editor = open(makeProject("Backdrop"));
    const Fill fill = Fill::linear({{RGBA::fromHexValue(0xF97316), 0}, {RGBA::fromHexValue(0xEC4899), 1}}, 90);
    setPageBackground(editor, fill);
    EXPECT_EQ(editor.getCurrentDesign().background, fill);
    EXPECT_EQ(editor.getUndoName(), "Background");
}

}  // namespace
}  // namespace pelmora
