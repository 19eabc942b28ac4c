#include "ui/design/LiveRasterLayer.h"

#include <gtest/gtest.h>

#include <memory>

#include <QCoreApplication>
#include <QPainter>

#include "support/EventLoopWait.h"
#include "support/PixelProbes.h"
#include "ui/design/HeldFrames.h"

namespace pelmora {
namespace {

using testing::HeldFrames;
using testing::near;
using testing::probe;
using testing::Rgba8;
using testing::runEventsUntil;

constexpr Rgba8 red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255},
    white{255, 255, 255, 255}, clear{0, 0, 0, 0};

// A w x h pixel raster in four quarters: red top left, green top right, blue bottom left,
// white bottom right.
std::shared_ptr<LiveRaster> quarters(int w, int h) {
    std::shared_ptr<LiveRaster> raster = LiveRaster::make(w, h, false);
    std::optional<QImage> context = raster->makeContext();
    QPainter painter(&*context);
    painter.fillRect(0, 0, w / 2, h / 2, Qt::red);
    painter.fillRect(w / 2, 0, w - w / 2, h / 2, Qt::green);
    painter.fillRect(0, h / 2, w / 2, h - h / 2, Qt::blue);
    painter.fillRect(w / 2, h / 2, w - w / 2, h - h / 2, Qt::white);
    return raster;
}

// Shows the raster at `size` points in a view of that size (no window: scale 2) and waits for
// the frame.
void showAndWait(LiveRasterLayer& view, const std::shared_ptr<LiveRaster>& raster,
                 const LiveRasterPlacement& placement, RasterLook look = {}) {
    view.resize(int(placement.size.width), int(placement.size.height));
    const int before = view.completedCount();
    view.showRaster(raster, placement, std::move(look));
    ASSERT_TRUE(runEventsUntil([&] { return view.completedCount() > before; }));
}

TEST(LiveRasterLayer, CoversTheLayersRotatedBox) {
    Layer layer;
    layer.frame = {{100, 50}, {300, 100}};
    layer.rotation = 90;
    LiveRasterLayer view;
    view.updateView(quarters(30, 10), layer, 1);
    EXPECT_EQ(view.size(), QSize(100, 300));
    EXPECT_EQ(view.geometry().center(), QRect(200, -50, 100, 300).center());
    EXPECT_EQ(view.placement().size.width, 300);
    // At zoom 2 without rotation, and an image layer's crop is kept.
    layer.rotation = 0;
    ImageContent image;
    image.crop = {{0.25, 0}, {0.5, 1}};
    layer.content = LayerContent::image(image);
    view.updateView(quarters(30, 10), layer, 2);
    EXPECT_EQ(view.geometry(), QRect(200, 100, 600, 200));
    EXPECT_EQ(view.placement().crop, image.crop);
    ASSERT_TRUE(runEventsUntil([&] { return !view.isInFlight(); }));
}

TEST(LiveRasterLayer, CropsFlipsAndPaths) {
    const std::shared_ptr<LiveRaster> raster = quarters(400, 200);
    LiveRasterLayer view;
    LiveRasterPlacement placement;

    // The left half, shown 200 x 200 points at scale 2: 400 x 400 pixels, as many as it has.
    placement.crop = {{0, 0}, {0.5, 1}};
    placement.size = {200, 200};
    showAndWait(view, raster, placement);
    EXPECT_EQ(view.drawable().size(), QSize(400, 400));
    EXPECT_TRUE(near(probe(view.drawable(), 200, 100), red));
    EXPECT_TRUE(near(probe(view.drawable(), 200, 300), blue));
    EXPECT_TRUE(near(probe(view.drawable(), 395, 100), red));

    // The bottom half (crops count from the top).
    placement.crop = {{0, 0.5}, {1, 0.5}};
    placement.size = {400, 100};
    showAndWait(view, raster, placement);
    EXPECT_TRUE(near(probe(view.drawable(), 200, 100), blue));
    EXPECT_TRUE(near(probe(view.drawable(), 600, 100), white));

    // Drawn at 50 % of the raster's pixels: Lanczos; at 200 %: the affine scale.
    placement.crop = {{0, 0}, {1, 1}};
    placement.size = {100, 50};
    showAndWait(view, raster, placement);
    EXPECT_EQ(view.lastResample(), LiveResample::lanczos);
    EXPECT_TRUE(near(probe(view.drawable(), 50, 25), red));
    EXPECT_TRUE(near(probe(view.drawable(), 150, 75), white));
    placement.size = {400, 200};
    showAndWait(view, raster, placement);
    EXPECT_EQ(view.lastResample(), LiveResample::affine);
    EXPECT_TRUE(near(probe(view.drawable(), 700, 100), green));

    // Flipped: the raster's left edge at the right.
    placement.size = {100, 50};
    placement.flipX = true;
    showAndWait(view, raster, placement);
    EXPECT_TRUE(near(probe(view.drawable(), 10, 10), green));
    EXPECT_TRUE(near(probe(view.drawable(), 190, 10), red));

    // A quarter turn of a 200 x 100 point layer in a 100 x 200 point view.
    placement.flipX = false;
    placement.size = {200, 100};
    placement.rotation = 90;
    view.resize(100, 200);
    const int before = view.completedCount();
    view.showRaster(raster, placement, {});
    ASSERT_TRUE(runEventsUntil([&] { return view.completedCount() > before; }));
    EXPECT_EQ(view.drawable().size(), QSize(200, 400));
    EXPECT_TRUE(near(probe(view.drawable(), 150, 50), red));  // top left turned to top right
    EXPECT_TRUE(near(probe(view.drawable(), 50, 350), white));

    // An empty crop draws nothing for that refresh: the last frame stays.
    const QImage kept = view.drawable();
    placement.crop = {{0, 0}, {0, 1}};
    view.showRaster(raster, placement, {});
    ASSERT_TRUE(runEventsUntil([&] { return !view.isInFlight(); }));
    EXPECT_EQ(view.drawable().cacheKey(), kept.cacheKey());
}

TEST(LiveRasterLayer, LongSidesStayWithin8192Pixels) {
    LiveRasterLayer view;
    LiveRasterPlacement placement;
    placement.size = {5000, 1000};
    showAndWait(view, quarters(50, 10), placement);
    EXPECT_EQ(view.drawable().size(), QSize(8192, 1638));
    EXPECT_TRUE(near(probe(view.drawable(), 8000, 1500), white));
}

TEST(LiveRasterLayer, MasksShowThroughTheirLook) {
    std::shared_ptr<LiveRaster> mask = LiveRaster::make(100, 100, true);
    ASSERT_EQ(mask->bytesPerPixel(), 1);
    std::optional<QImage> context = mask->makeContext();
    context->fill(0);
    QPainter(&*context).fillRect(50, 0, 50, 100, Qt::white);
    LiveRasterLayer view;
    LiveRasterPlacement placement;
    placement.size = {100, 100};
    showAndWait(view, mask, placement, LiveRaster::maskLookInto);
    EXPECT_TRUE(near(probe(view.drawable(), 40, 100), {128, 19, 26, 128}));
    EXPECT_TRUE(near(probe(view.drawable(), 160, 100), clear));
    // Without a look a mask shows as opaque grey.
    showAndWait(view, mask, placement);
    EXPECT_TRUE(near(probe(view.drawable(), 40, 100), {0, 0, 0, 255}));
    EXPECT_TRUE(near(probe(view.drawable(), 160, 100), white));
}

TEST(LiveRasterLayer, RefreshesDuringAFrameGiveOneMoreAndNoneAfterTheViewIsGone) {
    const std::shared_ptr<LiveRaster> raster = quarters(40, 40);
    HeldFrames held;
    auto view = std::make_unique<LiveRasterLayer>();
    view->setFrameExecutor(held.executor());
    view->resize(40, 40);
    LiveRasterPlacement placement;
    placement.size = {40, 40};
    view->showRaster(raster, placement, {});
    EXPECT_EQ(view->frameCount(), 1);
    for (int i = 0; i < 3; ++i) emit raster->refresh();
    EXPECT_EQ(view->frameCount(), 1);
    EXPECT_TRUE(view->isPending());
    held.release();
    ASSERT_TRUE(runEventsUntil([&] { return view->completedCount() == 1; }));
    EXPECT_EQ(view->frameCount(), 2);
    held.release();
    ASSERT_TRUE(runEventsUntil([&] { return view->completedCount() == 2; }));
    EXPECT_EQ(view->frameCount(), 2);

    // A frame in flight when the view goes, and a refresh after it: nothing happens.
    emit raster->refresh();
    ASSERT_EQ(held.held(), 1u);
    view.reset();
    held.release();
    emit raster->refresh();
    QCoreApplication::processEvents();
    EXPECT_EQ(held.held(), 0u);
}

}  // namespace
}  // namespace pelmora
