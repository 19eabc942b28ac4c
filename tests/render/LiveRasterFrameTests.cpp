// A shrinking live raster frame averages the raster over blocks once and afterwards only the
// tiles whose pixels changed: the frame equals one drawn afresh, and a dab redoes few tiles.

#include <gtest/gtest.h>

#include <QPainter>

#include "render/LiveRaster.h"
#include "render/LiveRasterFrame.h"

namespace pelmora {
namespace {

TEST(LiveRasterFrame, ADabRedrawsOnlyTheTilesItTouches) {
    const std::shared_ptr<LiveRaster> raster = LiveRaster::make(4096, 4096, false);
    ASSERT_TRUE(raster);
    {
        std::optional<QImage> context = raster->makeContext();
        ASSERT_TRUE(context);
        context->fill(QColor(200, 200, 200));
    }
    LiveRasterPlacement placement;
    placement.size = {1000, 1000};
    QImage frame(1000, 1000, QImage::Format_ARGB32_Premultiplied);
    LiveRasterScratch scratch;
    ASSERT_EQ(drawLiveRaster(raster->makeImage(), placement, {}, 1, frame, scratch, raster->takeChanged()),
              LiveResample::lanczos);
    EXPECT_EQ(scratch.tilesRedone, scratch.tileCount);
    EXPECT_GT(scratch.tileCount, 4);

    // A red disc near one corner, noted as changed.
    {
        std::optional<QImage> context = raster->makeContext();
        QPainter painter(&*context);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::red);
        painter.drawEllipse(QPointF(300, 300), 60, 60);
    }
    raster->markChanged(QRectF(238, 238, 124, 124));
    drawLiveRaster(raster->makeImage(), placement, {}, 1, frame, scratch, raster->takeChanged());
    EXPECT_EQ(scratch.tilesRedone, 1);
    // The same as a frame drawn afresh.
    QImage fresh(1000, 1000, QImage::Format_ARGB32_Premultiplied);
    LiveRasterScratch other;
    drawLiveRaster(raster->makeImage(), placement, {}, 1, fresh, other);
    EXPECT_EQ(frame, fresh);
    EXPECT_GT(qRed(frame.pixel(73, 73)), 200);
    EXPECT_LT(qGreen(frame.pixel(73, 73)), 60);

    // Nothing changed: no tile redone; a frame of another kind forgets the cache.
    drawLiveRaster(raster->makeImage(), placement, {}, 1, frame, scratch, raster->takeChanged());
    EXPECT_EQ(scratch.tilesRedone, 0);
    placement.size = {4096, 4096};
    QImage large(4096, 4096, QImage::Format_ARGB32_Premultiplied);
    drawLiveRaster(raster->makeImage(), placement, {}, 1, large, scratch, raster->takeChanged());
    EXPECT_EQ(scratch.reducedFrom, nullptr);
}

}  // namespace
}  // namespace pelmora
