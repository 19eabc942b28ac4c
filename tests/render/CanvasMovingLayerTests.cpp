/*
 * Checks that a canvas can draw a dragged layer over pixels kept from the rest of the page, and
 * that it composes the whole frame again when those pixels no longer hold. MovingPage builds the
 * layer stack, while MovingCanvas owns the caches and a manual clock. A canvas must settle before
 * startMoving, which then brings it to the point where pixels are kept. Frames are compared with
 * composedWhole, which draws the same design through new caches, and the kept counters tell which
 * way a frame was made.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <QImage>

#include "platform/ScratchFolder.h"
#include "platform/core/Scheduler.h"
#include "render/CanvasBitmaps.h"
#include "render/CanvasFrame.h"
#include "render/LayerFixtures.h"
#include "support/EventLoopWait.h"

namespace pelmora {
namespace {

using testing::colorLayer;
using testing::runEventsUntil;

// A photograph-like picture of odd size (colour fields, a pattern, grain) made by ffmpeg once.
const QImage& grainyPhoto() {
    // The command runs on the first call only, and later calls share the picture. QImage reads the
    // file in its constructor, so the pixels are in memory before the scratch folder goes out of
    // scope.
    static const QImage made = [] {
        ScratchFolder folder;
        const std::string file = (folder / "photo.png").string();
        const std::string command =
            "timeout 60 ffmpeg -nostdin -v error -y -f lavfi -i "
            "\"gradients=s=301x197:c0=0x7a5c2f:c1=0x40b0e0:c2=0xf0e0d0:nb_colors=3:type=radial:"
            "seed=3,format=gbrp\" -f lavfi -i \"testsrc2=s=301x197,gblur=sigma=2,format=gbrp\" "
            "-filter_complex \"[0][1]blend=all_mode=overlay:all_opacity=0.5,noise=alls=14:"
            "allf=t,format=rgb24\" -frames:v 1 '" +
            file + "'";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return QImage(QString::fromStdString(file));
    }();
    return made;
}

Layer pictureLayer(const std::string& name, const Uuid& asset, const Rect& frame) {
    Layer layer;
    layer.name = name;
    layer.content = LayerContent::image({asset});
    layer.frame = frame;
    return layer;
}

// At zoom 0.93 the 181 x 323 page measures 168.33 x 300.39 points, so the visible part, which ends
// at (164.8, 294.6), lies inside it. At screen scale 2 its corner falls at pixel (14.6, 22.2),
// which puts layer edges at fractions of a pixel.
constexpr double kZoom = 0.93;
const Rect kVisible{{7.3, 11.1}, {157.5, 283.5}};

QImage drawn(CanvasBitmaps& bitmaps, const Design& design) {
    const double scale = 2;
    const int pw = int(std::round(kVisible.size.width * scale));
    const int ph = int(std::round(kVisible.size.height * scale));
    QImage target(pw, ph, QImage::Format_ARGB32_Premultiplied);
    EXPECT_TRUE(drawFrame(
        composeCanvasFrame(bitmaps, design, {}, {}, kZoom, kVisible, scale, pw, ph), target));
    return target;
}

// The same frame composed whole, by caches that have seen no frame before.
QImage composedWhole(const Design& design) {
    // The layers have to come at once from rasters already made for the moving canvas, hence the
    // check on missed(). Call this only when the rasters of the design have landed there.
    CanvasBitmaps fresh;
    const QImage shown = drawn(fresh, design);
    EXPECT_FALSE(fresh.missed());
    EXPECT_EQ(fresh.keptFrameCount(), 0u);
    return shown;
}

struct LevelDifference {
    int pixels = 0;   // pixels differing at all
    int largest = 0;  // the largest difference of one channel, in levels
};

// Alpha counts like the colours. Pictures of different size give 256, one more than two bytes can
// differ by, so a limit on `largest` fails; `pixels` is then -1 and would pass an upper limit by
// itself.
LevelDifference levelDifference(const QImage& a, const QImage& b) {
    LevelDifference d;
    if (a.size() != b.size()) return {-1, 256};
    for (int y = 0; y < a.height(); ++y) {
        const std::uint8_t* p = a.constScanLine(y);
        const std::uint8_t* q = b.constScanLine(y);
        for (int x = 0; x < a.width(); ++x) {
            int most = 0;
            for (int k = 0; k < 4; ++k)
                most = std::max(most, std::abs(p[4 * x + k] - q[4 * x + k]));
            d.pixels += most > 0;
            d.largest = std::max(d.largest, most);
        }
    }
    return d;
}

struct MovingCanvas {
    // Declared before the caches that are given a pointer to it, so it is destroyed after them.
    ManualScheduler clock;
    CanvasBitmaps bitmaps;
    MovingCanvas() { bitmaps.setScheduler(&clock); }
    bool idle() const {
        return bitmaps.pending().empty() && bitmaps.pendingGroups().empty() &&
               bitmaps.pendingUnders().empty() && bitmaps.pendingKept().empty();
    }
    // Draws first and asks idle() afterwards, because a frame can itself start work; the frame
    // returned is one that left nothing pending. Advancing the clock ends the timed waits, and the
    // event loop lets background results land. After eight tries the test fails and a null picture
    // comes back.
    QImage settled(const Design& design) {
        for (int i = 0; i < 8; ++i) {
            const QImage shown = drawn(bitmaps, design);
            if (idle()) return shown;
            clock.advanceSeconds(CanvasBitmaps::kGroupDelay);
            EXPECT_TRUE(runEventsUntil([&] { return idle(); }));
        }
        ADD_FAILURE() << "the canvas never settles";
        return {};
    }
};

// A page of pictures and colours, the moving picture in the middle of the stack: under it a
// photo, a turned inset and a multiplied veil; above it a translucent band, a turned photo and
// a screened spot in one corner.
struct MovingPage {
    Design design;
    std::size_t moving = 0;
    std::size_t spot = 0;

    // Layers are pushed from the bottom up, and `moving` takes the size just before its layer is
    // added, here 3. Cases reach the veil as moving - 1 and the band as moving + 1, so a layer
    // inserted between them would change what those cases edit.
    MovingPage() {
        const Uuid asset = testing::addPictureAsset(grainyPhoto(), "grainy.png").id;
        design = testing::page(181, 323, {0.95, 0.93, 0.9, 1});
        design.layers.push_back(pictureLayer("Photo", asset, {{0, 0}, {181, 323}}));
        Layer inset = pictureLayer("Inset", asset, {{20, 40}, {131, 97}});
        inset.rotation = 12;
        design.layers.push_back(inset);
        Layer veil = colorLayer("Veil", {0.1, 0.3, 0.8, 0.45}, {{0, 150}, {181, 61}});
        veil.blend = BlendMode::multiply;
        design.layers.push_back(veil);
        moving = design.layers.size();
        design.layers.push_back(pictureLayer("Moving", asset, {{30.4, 90.7}, {77, 51}}));
        design.layers.push_back(colorLayer("Band", {1, 0.9, 0.2, 0.4}, {{0, 100}, {181, 37}}));
        Layer turned = pictureLayer("Turned", asset, {{90, 170}, {71, 47}});
        turned.rotation = -31;
        turned.opacity = 0.8;
        design.layers.push_back(turned);
        spot = design.layers.size();
        Layer corner = colorLayer("Spot", {0.9, 0.2, 0.5, 1}, {{140, 280}, {41, 43}});
        corner.blend = BlendMode::screen;
        design.layers.push_back(corner);
    }
    Layer& layer(std::size_t i) { return design.layers.mutableAt(i); }
};

// Moves the layer in two steps (the second step of a move starts the keeping) and lets the
// kept pixels land.
void startMoving(MovingCanvas& canvas, MovingPage& page) {
    // Only the origin changes, from (30.4, 90.7) to (31.7, 92.9), so no raster needs another size.
    // Settle the canvas beforehand: the clock is not advanced here, and idle() must come true
    // through the event loop alone.
    page.layer(page.moving).frame.origin.x += 1.3;
    drawn(canvas.bitmaps, page.design);
    page.layer(page.moving).frame.origin.y += 2.2;
    drawn(canvas.bitmaps, page.design);
    EXPECT_TRUE(runEventsUntil([&] { return canvas.idle(); }));
}

TEST(CanvasMovingLayer, AMovedLayerIsBlendedOverKeptPixelsWithinOneLevelOfTheWholeComposite) {
    struct Case {
        const char* what;
        BlendMode blend;
        double opacity;
        double rotation;
        bool flip;
    };
    const std::vector<Case> cases{
        {"normal", BlendMode::normal, 1, 0, false},
        {"translucent and turned", BlendMode::normal, 0.55, 17, false},
        {"multiplied and flipped", BlendMode::multiply, 0.8, 0, true},
        {"overlay, turned", BlendMode::overlay, 1, -40, false},
        {"difference", BlendMode::difference, 0.7, 0, false},
        {"luminosity", BlendMode::luminosity, 1, 5, false},
    };
    // A new page and canvas for each case start the counters at zero. The look of the layer is set
    // before settling, so that its position is all that changes during the drag.
    for (const Case& c : cases) {
        MovingPage page;
        Layer& moving = page.layer(page.moving);
        moving.blend = c.blend;
        moving.opacity = c.opacity;
        moving.rotation = c.rotation;
        moving.flipX = c.flip;
        MovingCanvas canvas;
        canvas.settled(page.design);
        startMoving(canvas, page);
        ASSERT_EQ(canvas.bitmaps.keptRenderCount(), 1u) << c.what;

        // Steps of the drag over the band and the turned photo above, and the photo under it.
        const std::vector<Point> steps{{40.2, 95.1}, {61.7, 133.3}, {88.05, 160.6}, {-20.5, 290}};
        // The steps stay clear of the screened spot, which would force a whole composite. The
        // third puts an unturned layer at y 160.6 to 211.6, while the spot begins at y 280.
        for (const Point& at : steps) {
            page.layer(page.moving).frame.origin = at;
            const std::size_t before = canvas.bitmaps.keptFrameCount();
            const QImage fast = drawn(canvas.bitmaps, page.design);
            EXPECT_EQ(canvas.bitmaps.keptFrameCount(), before + 1) << c.what;
            const LevelDifference d = levelDifference(fast, composedWhole(page.design));
            // One level of difference is allowed, but in fewer than 893 pixels: 315 x 567 =
            // 178605, divided by 200 in whole numbers.
            EXPECT_LE(d.largest, 1) << c.what << " at " << at.x << ", " << at.y;
            EXPECT_LT(d.pixels, fast.width() * fast.height() / 200) << c.what;
        }
        EXPECT_EQ(canvas.bitmaps.keptRenderCount(), 1u) << c.what;
    }
}

TEST(CanvasMovingLayer, FramesItCannotDrawOverKeptPixelsAreComposedWholeAndNothingStaleShows) {
    struct Case {
        const char* what;
        std::function<void(MovingPage&)> change;
        bool keptAfter;  // the drag may go on over kept pixels afterwards
    };
    const std::vector<Case> cases{
        {"into the screened spot above",
         [](MovingPage& p) {
             // The 77 x 51 layer now covers x 120 to 197 and y 260 to 311, and so overlaps the
             // spot, which starts at (140, 280). The rest of the page is unchanged, so the kept
             // pixels serve again once the layer leaves that corner.
             p.layer(p.moving).frame.origin = {120, 260};
         },
         true},
        {"another layer moved along",
         [](MovingPage& p) {
             p.layer(p.moving).frame.origin.x += 3;
             p.layer(p.moving + 1).frame.origin.y += 5;
         },
         false},
        {"the veil beneath recoloured",
         [](MovingPage& p) {
             p.layer(p.moving - 1).content = LayerContent::color(Fill::color({0.9, 0.1, 0.1, 0.5}));
         },
         false},
        {"the band above hidden", [](MovingPage& p) { p.layer(p.moving + 1).isVisible = false; },
         false},
        {"an exposure layer above",
         [](MovingPage& p) {
             Layer exposure;
             exposure.name = "Exposure";
             AdjustmentLayerContent content =
                 AdjustmentLayerContent::makeDefault(AdjustmentKind::exposure);
             content.adjustments.exposure = 0.5;
             exposure.content = LayerContent::adjustment(content);
             exposure.frame = {{0, 0}, {181, 323}};
             std::vector<Layer> layers(p.design.layers.begin(), p.design.layers.end());
             layers.push_back(exposure);
             p.design.layers = layers;
         },
         false},
        {"turned into a base of a clipped layer",
         [](MovingPage& p) { p.layer(p.moving + 1).clipped = true; }, false},
    };
    for (const Case& c : cases) {
        MovingPage page;
        MovingCanvas canvas;
        canvas.settled(page.design);
        startMoving(canvas, page);
        ASSERT_EQ(canvas.bitmaps.keptRenderCount(), 1u) << c.what;
        c.change(page);
        // Composed whole until the changed rasters land, and then as well: exactly as by fresh
        // caches, also where the under cache keeps what lies under an exposure layer.
        const std::size_t before = canvas.bitmaps.keptFrameCount();
        const QImage first = canvas.settled(page.design);
        EXPECT_EQ(canvas.bitmaps.keptFrameCount(), before) << c.what;
        const LevelDifference whole = levelDifference(first, composedWhole(page.design));
        // Two whole composites of one design must match exactly; the one level of tolerance is for
        // frames drawn over kept pixels.
        EXPECT_EQ(whole.largest, 0) << c.what;
        // The drag goes on: over kept pixels only where they still hold, and always right.
        page.layer(page.moving).frame.origin = {40.6, 101.2};
        const std::size_t kept = canvas.bitmaps.keptFrameCount();
        const QImage next = drawn(canvas.bitmaps, page.design);
        const LevelDifference d = levelDifference(next, composedWhole(page.design));
        EXPECT_LE(d.largest, 1) << c.what;
        // Checked both ways: the first case must use the kept pixels again, and the others must
        // not. For those this is the first step of a new drag, and keeping starts with the second.
        EXPECT_EQ(canvas.bitmaps.keptFrameCount() > kept, c.keptAfter) << c.what;
    }

    // A purge lets the kept pixels go.
    MovingPage page;
    MovingCanvas canvas;
    canvas.settled(page.design);
    startMoving(canvas, page);
    // The counter is read after the purge, so just the one frame that follows could raise it.
    canvas.bitmaps.purge();
    const std::size_t before = canvas.bitmaps.keptFrameCount();
    page.layer(page.moving).frame.origin.x += 1;
    drawn(canvas.bitmaps, page.design);
    EXPECT_EQ(canvas.bitmaps.keptFrameCount(), before);
}

}  // namespace
}  // namespace pelmora
