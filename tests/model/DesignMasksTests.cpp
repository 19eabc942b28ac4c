/*
 * Checks two rules of the page model: replacing mask assets by layer id changes a layer only if it
 * already holds a mask, and a layer counts as a page fill when its content is a colour and its
 * frame covers the page.
 */
#include <gtest/gtest.h>

#include "model/Design.h"

namespace pelmora {
namespace {

TEST(DesignMasksTest, OnlyLayersThatStillHaveAMaskChange) {
    Design page;
    Layer withMask, withoutMask;
    withMask.mask = LayerMask{};
    withMask.mask->inverted = true;
    const Uuid newID = Uuid::random();
    page.layers = {withMask, withoutMask};
    // The map also names the maskless layer and an id that belongs to no layer here; neither may
    // create a mask or add a layer.
    page.applyMaskReplacements(
        {{withMask.id, newID}, {withoutMask.id, newID}, {Uuid::random(), newID}});
    ASSERT_EQ(page.layers.size(), 2u);
    EXPECT_EQ(page.layers[0].mask->assetID, newID);
    EXPECT_TRUE(page.layers[0].mask->inverted);
    EXPECT_FALSE(page.layers[1].mask);
}

TEST(DesignMasksTest, PageFillsAreColourLayersCoveringThePage) {
    const Rect page{{0, 0}, {100, 50}};
    Layer color;
    color.content = LayerContent::color(Fill::color({1, 0, 0, 1}));
    struct Case {
        Rect frame;
        bool fills;
    };
    // The third frame starts at (100, 50) with negative extents, so it spans 0 to 100 by 0 to 50
    // and still covers the page. The last one is a single unit too narrow.
    for (const Case& c : {Case{page, true}, Case{{{-10, -10}, {120, 70}}, true},
                          Case{{{100, 50}, {-100, -50}}, true}, Case{{{0, 0}, {99, 50}}, false}}) {
        color.frame = c.frame;
        EXPECT_EQ(color.isPageFill(page), c.fills);
    }
    Layer shape = color;
    shape.content = LayerContent::shape(ShapeContent(ShapeKind::rectangle));
    shape.frame = page;
    EXPECT_FALSE(shape.isPageFill(page));
}

}  // namespace
}  // namespace pelmora
