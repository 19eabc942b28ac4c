// The elements panel's block pictures: every kind gives a picture no larger than the preview
// box and its kept margin, and the margin kept is at most 26 units of the block.

#include "blocks/BlockPreview.h"

#include <gtest/gtest.h>

#include <cmath>

#include "blocks/BlockSceneCache.h"

namespace pelmora {
namespace {

TEST(BlockPreviewTest, EveryKindPreviewsWithinTheBoxAndItsKeptMargin) {
    for (BlockKind kind : allCases<BlockKind>()) {
        SCOPED_TRACE(std::string(getRawValue(kind)));
        BlockContent block;
        block.kind = kind;
        const std::optional<QImage> picture = Blocks::renderPreview(block);
        ASSERT_TRUE(picture);
        ASSERT_FALSE(picture->isNull());
        const auto scene = Blocks::Kept::fetchScene(block);
        const double scale = Blocks::previewScale(scene->size.width, scene->size.height);
        EXPECT_LE(scale, 1.0);
        EXPECT_LE(scene->size.width * scale, 300 + 1e-9);
        EXPECT_LE(scene->size.height * scale, 130 + 1e-9);
        const double margin = 26 * block.unit * scale;
        EXPECT_LE(picture->width(), std::ceil(scene->size.width * scale + 2 * margin) + 2);
        EXPECT_LE(picture->height(), std::ceil(scene->size.height * scale + 2 * margin) + 2);
        EXPECT_GE(picture->width(), std::floor(scene->size.width * scale));
        // Something is drawn.
        bool inked = false;
        for (int y = 0; y < picture->height() && !inked; ++y)
            for (int x = 0; x < picture->width() && !inked; ++x) inked = qAlpha(picture->pixel(x, y)) > 0;
        EXPECT_TRUE(inked);
    }
}

TEST(BlockPreviewTest, TheScaleCapsBothSidesAndNeverEnlarges) {
    EXPECT_DOUBLE_EQ(Blocks::previewScale(100, 50), 1);
    EXPECT_DOUBLE_EQ(Blocks::previewScale(600, 100), 0.5);
    EXPECT_DOUBLE_EQ(Blocks::previewScale(300, 260), 0.5);
}

}  // namespace
}  // namespace pelmora
