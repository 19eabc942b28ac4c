/*
 * Drives the canvas through its redraw cycle and checks how many frames start, finish and reach
 * the drawable. Where a test needs control over timing it installs the HeldFrames executor before
 * the first updateView, so a started frame stays in flight until release(). Scheduling and
 * completion both arrive through the Qt event loop, so the tests pump events between a change and
 * its check. The last two tests work on process-wide caches, and so measure against a count or
 * state they read or set up themselves.
 */
#include "ui/design/PageCanvas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include <QCoreApplication>
#include <QMouseEvent>
#include <QTest>

#include "render/CanvasTextures.h"
#include "render/LayerRasterizer.h"
#include "state/MemoryWatch.h"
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

// The frame is in page points; at backing scale 2 its pixels lie at twice these coordinates.
Layer colorLayer(const RGBA& color, const Rect& frame) {
    Layer layer;
    layer.name = "Colour";
    layer.content = LayerContent::color(Fill::color(color));
    layer.frame = frame;
    return layer;
}

// A white page of w x h points shown whole at zoom 1 in a view of its size.
PageCanvas::Content wholePage(double w, double h) {
    PageCanvas::Content content;
    content.design.size = {w, h};
    content.design.background = Fill::color({1, 1, 1, 1});
    content.visible = {{0, 0}, {w, h}};
    return content;
}

TEST(PageCanvas, RedrawsAreCoalescedWithOneFrameInFlight) {
    CanvasBitmaps bitmaps;
    HeldFrames held;
    PageCanvas canvas(nullptr, &bitmaps);
    canvas.setFrameExecutor(held.executor());
    canvas.resize(100, 80);
    EXPECT_EQ(canvas.backingScale(), 2);  // no window

    for (int i = 0; i < 10; ++i) canvas.updateView(wholePage(100, 80));
    EXPECT_TRUE(canvas.isScheduled());
    // The ten updates above only marked a redraw as due; this turn of the event loop starts it,
    // once.
    QCoreApplication::processEvents();
    EXPECT_EQ(canvas.frameCount(), 1);
    EXPECT_TRUE(canvas.isInFlight());

    // Updates while the frame is in flight: exactly one frame more, after it completes.
    for (int i = 0; i < 3; ++i) {
        canvas.updateView(wholePage(100, 80));
        QCoreApplication::processEvents();
    }
    // The three updates collapse into one pending flag, since no second frame may start before the
    // first is released.
    EXPECT_TRUE(canvas.isPending());
    EXPECT_EQ(canvas.frameCount(), 1);
    held.release();
    ASSERT_TRUE(runEventsUntil([&] { return canvas.completedCount() == 1; }));
    // frameCount counts frames started and completedCount frames finished: completing the first
    // starts the pending one, giving 2 and 1 here.
    EXPECT_EQ(canvas.frameCount(), 2);
    EXPECT_FALSE(canvas.isPending());
    // The follow-up frame is held like the first and needs its own release.
    held.release();
    ASSERT_TRUE(runEventsUntil([&] { return canvas.completedCount() == 2; }));
    EXPECT_EQ(canvas.frameCount(), 2);
    EXPECT_FALSE(canvas.isInFlight());
    // 100 x 80 points at scale 2 give 200 x 160 pixels, and the probe reads the middle pixel.
    EXPECT_EQ(canvas.drawable().size(), QSize(200, 160));
    EXPECT_TRUE(near(probe(canvas.drawable(), 100, 80), {255, 255, 255, 255}));
    // Warm frames of one size allocate no buffer.
    EXPECT_EQ(canvas.buffers().allocations(), 2);
    for (int i = 0; i < 3; ++i) {
        canvas.render();
        held.release();
        ASSERT_TRUE(runEventsUntil([&] { return !canvas.isInFlight(); }));
    }
    EXPECT_EQ(canvas.buffers().allocations(), 2);
}

TEST(PageCanvas, DrawsNothingWithoutSomethingToDraw) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        QSize size;
        PageCanvas::Content content;
    };
    PageCanvas::Content emptyVisible = wholePage(100, 80);
    emptyVisible.visible = {{10, 10}, {0, 0}};
    PageCanvas::Content nanZoom = wholePage(100, 80);
    // Every ordered comparison with NaN is false, so a check such as "zoom <= 0" alone would let
    // this case through.
    nanZoom.zoom = nan;
    PageCanvas::Content nanVisible = wholePage(100, 80);
    nanVisible.visible.size.width = nan;
    const Case cases[] = {
        {"0 x 0 view", {0, 0}, wholePage(100, 80)},
        {"empty visible", {100, 80}, emptyVisible},
        {"18000 pixels wide at scale 2", {9000, 100}, wholePage(9000, 100)},
        {"zoom not a number", {100, 80}, nanZoom},
        {"visible not a number", {100, 80}, nanVisible},
    };
    for (const Case& c : cases) {
        CanvasBitmaps bitmaps;
        HeldFrames held;
        PageCanvas canvas(nullptr, &bitmaps);
        canvas.setFrameExecutor(held.executor());
        canvas.resize(c.size);
        canvas.updateView(c.content);
        // Gives a wrongly scheduled frame its chance to start; without this turn the zero counts
        // below would prove nothing.
        QCoreApplication::processEvents();
        EXPECT_EQ(canvas.frameCount(), 0) << c.name;
        EXPECT_FALSE(canvas.isInFlight()) << c.name;
        EXPECT_EQ(held.held(), 0u) << c.name;
    }
}

TEST(PageCanvas, ClicksReachTheViewsBelow) {
    struct Below : QWidget {
        int presses = 0;
        void mousePressEvent(QMouseEvent*) override { ++presses; }
    };
    QWidget window;
    window.resize(200, 200);
    auto* below = new Below;
    below->setParent(&window);
    below->setGeometry(0, 0, 200, 200);
    // Created after its sibling and covering the same area, the canvas is stacked on top, so it
    // would take the click if it accepted mouse input.
    auto* canvas = new PageCanvas(&window);
    canvas->setGeometry(0, 0, 200, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Sent to the native window, not to a widget, so that Qt's own hit testing picks the receiver.
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(50, 60));
    EXPECT_EQ(below->presses, 1);
}

TEST(PageCanvas, ALayerShowsWhenItsRasterLandsWithoutInput) {
    CanvasBitmaps bitmaps;
    PageCanvas canvas(nullptr, &bitmaps);
    canvas.resize(50, 40);
    PageCanvas::Content content = wholePage(50, 40);
    content.design.layers.push_back(colorLayer({1, 0, 0, 1}, {{10, 10}, {20, 10}}));
    canvas.updateView(content);
    ASSERT_TRUE(runEventsUntil([&] { return canvas.completedCount() >= 1; }));
    // The first frame may come before the raster; then it lands and the canvas redraws itself.
    ASSERT_TRUE(runEventsUntil([&] {
        // Pixel 40, 30 is point 20, 15 at scale 2, the middle of the layer, which spans 10 to 30
        // by 10 to 20.
        return !canvas.drawable().isNull() &&
               near(probe(canvas.drawable(), 40, 30), Rgba8{255, 0, 0, 255});
    }));
    // Pixel 10, 10 is point 5, 5, outside the layer, so the page's white shows.
    EXPECT_TRUE(near(probe(canvas.drawable(), 10, 10), {255, 255, 255, 255}));
}

TEST(PageCanvas, AFrameLandingAfterItsViewIsGoneOnlyCountsTheFrame) {
    CanvasBitmaps bitmaps;
    HeldFrames held;
    auto canvas = std::make_unique<PageCanvas>(nullptr, &bitmaps);
    canvas->setFrameExecutor(held.executor());
    canvas->resize(30, 30);
    canvas->updateView(wholePage(30, 30));
    QCoreApplication::processEvents();
    ASSERT_TRUE(canvas->isInFlight());
    // The canvas dies while the executor still holds its frame; bitmaps and held are declared
    // earlier and outlive it.
    canvas.reset();
    const std::int64_t before = CanvasTextures::shared().frame();
    held.release();
    ASSERT_TRUE(runEventsUntil([&] { return CanvasTextures::shared().frame() == before + 1; }));
}

TEST(PageCanvas, MemoryPressureReachesTheCanvasCaches) {
    CanvasTextures& textures = CanvasTextures::shared();
    CanvasBitmaps& bitmaps = CanvasBitmaps::shared();
    textures.trim(false);
    QImage stale(8, 8, QImage::Format_ARGB32_Premultiplied);
    QImage fresh(8, 8, QImage::Format_ARGB32_Premultiplied);
    ASSERT_TRUE(textures.texture(stale));
    // Two frames end after stale was last used and before fresh is fetched, which is what sets
    // their ages apart for the warning below.
    textures.endFrame();
    textures.endFrame();
    ASSERT_TRUE(textures.texture(fresh));
    bitmaps.backdrop(Fill::linear({{{1, 0, 0, 1}, 0}, {{0, 0, 1, 1}, 1}}, 0), 20, 20);
    ASSERT_EQ(bitmaps.backdropCount(), 1u);

    MemoryWatch::purge(false);  // a warning: stale textures only
    EXPECT_FALSE(textures.holds(stale));
    EXPECT_TRUE(textures.holds(fresh));
    EXPECT_EQ(bitmaps.backdropCount(), 1u);
    MemoryWatch::purge(true);
    EXPECT_EQ(textures.bytes(), 0u);
    EXPECT_EQ(bitmaps.backdropCount(), 0u);

    // Refills the cache, as the purge above has already emptied it and the last check would
    // otherwise pass without purgeAfterClose doing anything.
    bitmaps.backdrop(Fill::linear({{{1, 0, 0, 1}, 0}, {{0, 0, 1, 1}, 1}}, 0), 20, 20);
    MemoryWatch::purgeAfterClose();
    EXPECT_EQ(textures.count(), 0u);
    EXPECT_EQ(bitmaps.backdropCount(), 0u);
}

}  // namespace
}  // namespace pelmora
