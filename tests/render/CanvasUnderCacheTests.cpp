/*
 * Checks that the canvas keeps the composite of what lies under an adjustment layer, reuses it
 * while only the adjustment or layers above it change, and renews it once after a change beneath.
 * stepAndChangeBeneath settles a Canvas and then applies a list of edits that build on each other.
 * After each edit it reads the cache's counters to see whether kept pixels were used or rendered
 * again, and compares frames pixel by pixel with those of uncached, which draws through a new
 * instance.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <QCoreApplication>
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

// A photograph-like picture (soft colour fields, a radial light, grain) made by ffmpeg once.
const QImage& photo() {
    // Made on the first call and shared by later ones. The file is read into memory by the QImage
    // constructor, while the scratch folder is still in scope.
    static const QImage made = [] {
        ScratchFolder folder;
        const std::string file = (folder / "photo.png").string();
        const std::string command =
            "timeout 60 ffmpeg -nostdin -v error -y -f lavfi -i "
            "\"gradients=s=480x320:c0=0x6a8caf:c1=0xe0b080:c2=0x304020:nb_colors=3:type=radial:"
            "seed=7,format=gbrp\" -f lavfi -i \"testsrc2=s=480x320,gblur=sigma=6,format=gbrp\" "
            "-filter_complex \"[0][1]blend=all_mode=softlight:all_opacity=0.6,noise=alls=10:"
            "allf=t,format=rgb24\" -frames:v 1 '" + file + "'";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return QImage(QString::fromStdString(file));
    }();
    return made;
}

Layer photoLayer(const std::string& name, const Uuid& asset, const Rect& frame) {
    Layer layer;
    layer.name = name;
    layer.content = LayerContent::image({asset});
    layer.frame = frame;
    return layer;
}

// A page canvas of its own: frames composed and drawn as the view does, with the waits of its
// caches run on a manual clock.
struct Canvas {
    ManualScheduler clock;
    CanvasBitmaps bitmaps;
    Canvas() { bitmaps.setScheduler(&clock); }

    // Static, with the caches passed in, so that the canvas and the new instance in uncached()
    // draw through the same code and differ only in what their caches hold.
    static QImage frame(CanvasBitmaps& bitmaps, const Design& design,
                        const std::set<Uuid>& exclude, double zoom, const Rect& visible) {
        const double scale = 2;
        const int pw = int(std::round(visible.size.width * scale));
        const int ph = int(std::round(visible.size.height * scale));
        QImage target(pw, ph, QImage::Format_ARGB32_Premultiplied);
        EXPECT_TRUE(drawFrame(
            composeCanvasFrame(bitmaps, design, {}, exclude, zoom, visible, scale, pw, ph),
            target));
        return target;
    }
    bool idle() const {
        return bitmaps.pending().empty() && bitmaps.pendingGroups().empty() &&
               bitmaps.pendingUnders().empty();
    }
    // Frames until nothing is under way: rasters landed and what lies under the adjustment
    // kept; the last frame.
    QImage settled(const Design& design, const std::set<Uuid>& exclude, double zoom,
                   const Rect& visible) {
        // idle() is asked after drawing, since the frame itself may have requested rasters or
        // started a wait. A canvas still busy after eight rounds fails the test and yields a null
        // picture, which differs in size from a real frame.
        for (int i = 0; i < 8; ++i) {
            const QImage shown = frame(bitmaps, design, exclude, zoom, visible);
            if (idle()) return shown;
            clock.advanceSeconds(CanvasBitmaps::kGroupDelay);
            EXPECT_TRUE(runEventsUntil([&] { return idle(); }));
        }
        ADD_FAILURE() << "the canvas never settles";
        return {};
    }
};

// Compares whole 32-bit pixels, so a difference of one level in one channel counts. Different
// sizes give -1, which fails the callers' check for 0.
int differingPixels(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return -1;
    int count = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* p = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* q = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) count += p[x] != q[x];
    }
    return count;
}

// The same frame composed by caches that keep nothing under the adjustment: a fresh instance
// whose layers come from the rasters the canvas made.
QImage uncached(const Design& design, const std::set<Uuid>& exclude, double zoom,
                const Rect& visible) {
    // Layers must be available at once, so the canvas has to have landed its rasters for this
    // design and zoom before the call. One frame without any wait leaves nothing kept, as the
    // check on unders() confirms.
    CanvasBitmaps fresh;
    const QImage shown = Canvas::frame(fresh, design, exclude, zoom, visible);
    EXPECT_FALSE(fresh.missed());
    EXPECT_TRUE(fresh.unders().empty());
    return shown;
}

// A page with an exposure layer seen at `zoom` over `visible`, through steps of the adjustment
// and changes beneath it (the view itself changes last).
void stepAndChangeBeneath(const Uuid& asset, double zoom, Rect visible) {
    // Photo, inset, veil and the group with its badge lie under the exposure layer, and the bar
    // lies above it. `zoom` and `visible` are copies, because the last edit changes them for the
    // frames that follow.
    Design design = testing::page(180, 320, {0.95, 0.93, 0.9, 1});
    design.layers.push_back(photoLayer("Photo", asset, {{0, 0}, {180, 320}}));
    Layer inset = photoLayer("Inset", asset, {{20, 40}, {130, 100}});
    inset.rotation = 12;
    inset.opacity = 0.85;
    inset.blend = BlendMode::multiply;
    design.layers.push_back(inset);
    design.layers.push_back(colorLayer("Veil", {0.1, 0.3, 0.8, 0.35}, {{0, 200}, {180, 80}}));
    Layer group = colorLayer("Group", {0, 0, 0, 0}, {{14, 250}, {54, 54}});
    group.content = LayerContent::group({true, false});
    design.layers.push_back(group);
    Layer badge = colorLayer("Badge", {1, 0.8, 0.1, 0.9}, {{14, 250}, {54, 54}});
    badge.parentID = group.id;
    design.layers.push_back(badge);
    Layer exposure;
    exposure.name = "Exposure";
    AdjustmentLayerContent content = AdjustmentLayerContent::makeDefault(AdjustmentKind::exposure);
    content.adjustments.exposure = 0.6;
    exposure.content = LayerContent::adjustment(content);
    exposure.frame = {{0, 0}, {180, 320}};
    exposure.opacity = 0.9;
    design.layers.push_back(exposure);
    design.layers.push_back(colorLayer("Bar", {0, 0, 0, 0.5}, {{0, 280}, {180, 40}}));

    // Looks layers up by name at the time of each edit, since one edit swaps the inset and the
    // veil. An unknown name fails the test and gives 0, which keeps the access in range.
    const auto index = [&](const std::string& name) {
        for (std::size_t i = 0; i < design.layers.size(); ++i)
            if (design.layers[i].name == name) return i;
        ADD_FAILURE() << name;
        return std::size_t{0};
    };
    std::set<Uuid> exclude;

    Canvas canvas;
    canvas.settled(design, exclude, zoom, visible);
    ASSERT_EQ(canvas.bitmaps.unders().size(), 1u);
    ASSERT_EQ(canvas.bitmaps.underRenderCount(), 1u);

    struct Edit {
        const char* what;
        // True when the kept pixels can no longer serve. That covers more than the layers beneath:
        // the excluded set, the page size, the zoom and the visible part count as well.
        bool beneath;
        std::function<void()> apply;
    };
    const std::vector<Edit> edits{
        {"an exposure step", false,
         [&] {
             Layer& layer = design.layers.mutableAt(index("Exposure"));
             AdjustmentLayerContent stepped = *layer.content.get<LayerContent::Adjustment>();
             stepped.adjustments.exposure = -0.4;
             layer.content = LayerContent::adjustment(stepped);
         }},
        {"the adjustment's opacity", false,
         [&] { design.layers.mutableAt(index("Exposure")).opacity = 0.6; }},
        {"a layer above moved", false,
         [&] { design.layers.mutableAt(index("Bar")).frame.origin.y = 250; }},
        {"the photo's own colours", true,
         [&] { design.layers.mutableAt(index("Photo")).adjustments.saturation = -0.5; }},
        {"the inset hidden", true,
         [&] { design.layers.mutableAt(index("Inset")).isVisible = false; }},
        {"the inset shown again", true,
         [&] { design.layers.mutableAt(index("Inset")).isVisible = true; }},
        {"the veil's opacity", true, [&] { design.layers.mutableAt(index("Veil")).opacity = 0.6; }},
        {"the veil's blend", true,
         [&] { design.layers.mutableAt(index("Veil")).blend = BlendMode::screen; }},
        {"the veil under the inset", true,
         [&] {
             // Swaps within a copy of the list and assigns it whole. Both indices are looked up in
             // the design, which still has the old order at that point.
             std::vector<Layer> layers(design.layers.begin(), design.layers.end());
             std::swap(layers[index("Inset")], layers[index("Veil")]);
             design.layers = layers;
         }},
        {"the inset moved and turned", true,
         [&] {
             Layer& layer = design.layers.mutableAt(index("Inset"));
             layer.frame.origin = {34, 60};
             layer.rotation = -20;
             layer.flipX = true;
         }},
        {"a group member recoloured", true,
         [&] {
             design.layers.mutableAt(index("Badge")).content =
                 LayerContent::color(Fill::color({0.2, 0.9, 0.4, 1}));
         }},
        {"the veil left out", true, [&] { exclude = {design.layers[index("Veil")].id}; }},
        {"the page taller", true, [&] { design.size.height = 340; }},
        {"another exposure step", false,
         [&] {
             Layer& layer = design.layers.mutableAt(index("Exposure"));
             AdjustmentLayerContent stepped = *layer.content.get<LayerContent::Adjustment>();
             stepped.adjustments.exposure = 1.1;
             layer.content = LayerContent::adjustment(stepped);
         }},
        {"zoomed in on a part", true,
         [&] {
             // The view is measured in zoomed points, so this shows page points 26.7 to 113.3
             // across and 66.7 to 200 down, on a target of 260 x 400 pixels.
             zoom = 1.5;
             visible = {{40, 100}, {130, 200}};
         }},
    };
    const auto used = [&] {
        // The value grows when a frame draws from the kept pixels and stays as it is otherwise.
        // Reading the first entry is enough because a settled canvas here holds exactly one; with
        // none it gives 0.
        return canvas.bitmaps.unders().empty() ? 0 : canvas.bitmaps.unders().begin()->second.used;
    };
    std::size_t renders = canvas.bitmaps.underRenderCount();
    for (const Edit& edit : edits) {
        edit.apply();
        // The first frame after a change beneath never shows the kept pixels; after any other
        // it does, and matches a frame composed without them.
        const std::uint64_t before = used();
        const QImage first = Canvas::frame(canvas.bitmaps, design, exclude, zoom, visible);
        if (edit.beneath) {
            // The pixels of this frame are not compared, because rasters for the changed layers
            // may not have landed yet. Only the untouched entry is checked here.
            EXPECT_EQ(used(), before) << edit.what;
        } else {
            EXPECT_GT(used(), before) << edit.what;
            EXPECT_EQ(differingPixels(first, uncached(design, exclude, zoom, visible)), 0)
                << edit.what;
        }
        const QImage settled = canvas.settled(design, exclude, zoom, visible);
        renders += edit.beneath ? 1 : 0;
        // Each change beneath costs one render, however many frames settling took, and other edits
        // cost none. With eleven such changes in the list, the count goes from 1 to 12.
        EXPECT_EQ(canvas.bitmaps.underRenderCount(), renders) << edit.what;
        // A renewed composite replaces the old one. Hiding the inset and showing it again
        // therefore renders twice, although the second result equals an earlier one.
        ASSERT_EQ(canvas.bitmaps.unders().size(), 1u) << edit.what;
        // Once kept again, the frames come from the kept pixels, exactly as without them.
        const std::uint64_t kept = used();
        const QImage again = Canvas::frame(canvas.bitmaps, design, exclude, zoom, visible);
        EXPECT_GT(used(), kept) << edit.what;
        const QImage truth = uncached(design, exclude, zoom, visible);
        EXPECT_EQ(differingPixels(settled, truth), 0) << edit.what;
        EXPECT_EQ(differingPixels(again, truth), 0) << edit.what;
    }

    // Gone with the layer, and with a purge.
    canvas.bitmaps.purge();
    EXPECT_TRUE(canvas.bitmaps.unders().empty());
}

TEST(CanvasUnderCache, AnAdjustmentStepReusesWhatLiesUnderItAndEveryChangeBeneathRenewsIt) {
    const Uuid asset = testing::addPictureAsset(photo(), "photo.png").id;
    {
        SCOPED_TRACE("the whole page at its size");
        // An ASSERT that fails in the helper returns from the helper alone, so the second run
        // still takes place. The inner block ends this trace before the next one begins.
        stepAndChangeBeneath(asset, 1, {{0, 0}, {180, 320}});
    }
    // The pictures scaled and the kept pixels' corner a pixel off the frame's.
    SCOPED_TRACE("a fractional zoom on an odd part");
    // The view covers 157.5 x 283.5 points, 315 x 567 pixels at scale 2, with its corner at pixel
    // (14.6, 22.2). Frames from kept pixels must still match exactly here.
    stepAndChangeBeneath(asset, 0.93, {{7.3, 11.1}, {157.5, 283.5}});
}

}  // namespace
}  // namespace pelmora
