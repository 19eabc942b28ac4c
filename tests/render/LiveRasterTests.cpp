/*
 * Exercises a pixel buffer that is painted into while a picture of it is already on show: which
 * sizes it takes, how images share its memory and outlive it, how a grey mask becomes a tinted
 * picture, and how its redraw signal ends with its receiver. Pixels are read back as red, green,
 * blue, alpha.
 */
#include "render/LiveRaster.h"

#include <gtest/gtest.h>

#include <QPainter>

#include "render/LayerFixtures.h"

namespace pelmora {
namespace {

TEST(LiveRaster, MemoryFormatsAndSizes) {
    EXPECT_FALSE(LiveRaster::make(0, 10, false));
    EXPECT_FALSE(LiveRaster::make(10, 0, true));
    EXPECT_FALSE(LiveRaster::make(-3, 10, false));
    // As a mask this would take only about 20,000 bytes, so it is the side length that is refused,
    // not the memory needed.
    EXPECT_FALSE(LiveRaster::make(20000, 1, true));
    const auto mask = LiveRaster::make(100, 100, true);
    const auto pixels = LiveRaster::make(100, 100, false);
    ASSERT_TRUE(mask && pixels);
    EXPECT_EQ(mask->bytesPerPixel(), 1);
    EXPECT_EQ(pixels->bytesPerPixel(), 4);
    EXPECT_GE(mask->rowBytes(), 100);
    EXPECT_GE(pixels->rowBytes(), 400);
    EXPECT_EQ(mask->makeImage().format(), QImage::Format_Grayscale8);
    EXPECT_EQ(pixels->makeImage().format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(testing::probe(pixels->makeImage(), 50, 50), (testing::Rgba8{0, 0, 0, 0}));
}

TEST(LiveRaster, ContextDrawsIntoTheMemoryTheImageShows) {
    auto raster = LiveRaster::make(40, 20, false);
    ASSERT_TRUE(raster);
    const QImage shown = raster->makeImage();
    std::optional<QImage> context = raster->makeContext();
    ASSERT_TRUE(context);
    {
        QPainter painter(&*context);
        painter.fillRect(0, 0, 10, 5, QColor(255, 0, 0));  // top-left: rows run top down
    }
    // The picture taken before the drawing shows it: no copy.
    EXPECT_EQ(testing::probe(shown, 2, 2), (testing::Rgba8{255, 0, 0, 255}));
    // Index 2 is red because each ARGB32 pixel is one 32-bit word, stored lowest byte first on a
    // little-endian machine.
    EXPECT_EQ(raster->makeImage().constBits()[2], 255);  // B, G, R, A in memory
    // The picture keeps the memory after the raster goes.
    raster.reset();
    EXPECT_EQ(testing::probe(shown, 2, 2), (testing::Rgba8{255, 0, 0, 255}));

    const std::optional<QImage> copy = LiveRaster::fromImage(testing::quarters(16));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->size(), QSize(16, 16));
    EXPECT_EQ(testing::probe(*copy, 12, 3), (testing::Rgba8{0, 255, 0, 255}));
    EXPECT_FALSE(LiveRaster::fromImage(QImage()));
}

TEST(LiveRaster, MaskLookTintsTheHiddenParts) {
    QImage mask(3, 1, QImage::Format_Grayscale8);
    mask.scanLine(0)[0] = 0;
    mask.scanLine(0)[1] = 255;
    mask.scanLine(0)[2] = 128;
    const QImage look = LiveRaster::maskLook(mask);
    EXPECT_EQ(testing::probe(look, 0, 0), (testing::Rgba8{128, 19, 26, 128}));
    EXPECT_EQ(testing::probe(look, 1, 0), (testing::Rgba8{0, 0, 0, 0}));
    // Mask value 128 leaves 127/255 of the full tint: 128 becomes about 64, 19 about 9.5 and 26
    // about 13, hence the allowance of 1 for rounding.
    EXPECT_TRUE(testing::near(testing::probe(look, 2, 0), {64, 10, 13, 64}, 1));
}

TEST(LiveRaster, RefreshReachesOnlyALiveView) {
    auto raster = LiveRaster::make(4, 4, false);
    int redraws = 0;
    auto view = std::make_unique<QObject>();
    QObject::connect(raster.get(), &LiveRaster::refresh, view.get(), [&] { ++redraws; });
    emit raster->refresh();
    emit raster->refresh();
    EXPECT_EQ(redraws, 2);
    // Qt drops a connection when its context object is destroyed, so the third emit no longer runs
    // the lambda.
    view.reset();
    emit raster->refresh();
    EXPECT_EQ(redraws, 2);
}

}  // namespace
}  // namespace pelmora
