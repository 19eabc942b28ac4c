#pragma once
// What the page canvas composes its frames from, without ever rasterising on the main thread:
// the latest raster of each layer (stretched to the layer's size while a fresh one is made in
// the background), group layers flattened into bitmaps once they stop changing, and small
// rasters of gradient backgrounds. When background work lands, every canvas view redraws.
//
// Main thread only. Rasterisations run on the worker pool, the most recent request first; the
// group flattening waits 0.12 s on the scheduler seam.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <QImage>
#include <opencv2/core.hpp>

#include "model/Design.h"
#include "model/Hashing.h"
#include "model/Layer.h"
#include "platform/core/Scheduler.h"
#include "platform/imaging/Image.h"
#include "platform/imaging/MovingLayerFrame.h"
#include "render/LayerRasterizer.h"
#include "render/RenderScope.h"

namespace pelmora {

// A view drawn from the canvas caches (the page canvas): told to redraw when work lands.
class CanvasView {
public:
    virtual ~CanvasView() = default;
    virtual void scheduleRedraw() = 0;
    // The page the view shows; its layers keep their cache entries alive.
    virtual const Design& shownDesign() const = 0;
};

class CanvasBitmaps {
public:
    struct LastKey {
        Uuid id;
        bool plain = false;  // no effect and no fill opacity
        bool operator==(const LastKey&) const = default;
    };
    struct LastKeyHash {
        std::size_t operator()(const LastKey& k) const {
            return std::hash<Uuid>{}(k.id) * 2 + (k.plain ? 1 : 0);
        }
    };
    // The latest raster of a layer, its fallback.
    struct Last {
        QImage image;
        double padding = 0;  // page points on each side
        Size frame;          // the layer's frame size when rasterised
        double scale = 0;
        // The request it answers: a fallback made for the very appearance and scale asked
        // for serves as the raster itself, even once the rasterizer's cache let it go.
        std::string request;
    };
    struct GroupBitmap {
        std::uint64_t key = 0;
        QImage image;
        PixelRect rect;  // the page pixels it covers, y up
        bool whole = false;
    };

    // What lay under an adjustment layer: the float pixels of the visible part of the page.
    struct Under {
        std::uint64_t key = 0;
        PixelRect rect;  // the page pixels it covers, y up
        cv::Mat pixels;  // CV_32FC4, premultiplied, top row first
        std::uint64_t used = 0;
    };

    static constexpr double kGroupDelay = 0.12;                  // seconds
    static constexpr std::int64_t kGroupPixelLimit = 16000000;   // pixels of one group bitmap
    static constexpr std::int64_t kGroupSideLimit = 16000;
    static constexpr std::size_t kBackdropLimit = 8;
    static constexpr double kLayerRasterPixels = 32000000;  // padded area of one layer raster
    static constexpr std::int64_t kUnderPixelLimit = 8400000;  // 134 MB of float pixels
    static constexpr std::size_t kUnderLimit = 2;
    static constexpr std::int64_t kKeptPixelLimit = 4200000;  // 151 MB kept around a layer

    // The application's instance; tests may make their own.
    static CanvasBitmaps& shared();
    CanvasBitmaps();
    ~CanvasBitmaps();
    CanvasBitmaps(const CanvasBitmaps&) = delete;
    CanvasBitmaps& operator=(const CanvasBitmaps&) = delete;

    // The scheduler the group flattening waits on (the application's when none is set).
    void setScheduler(Scheduler* scheduler) { scheduler_ = scheduler; }

    // The raster scale for a layer drawn at pixel scale x: a quarter octave at or above x,
    // lowered so the padded long side stays within 16000 pixels and the padded area within
    // 32 million.
    static double layerScale(const Layer& layer, double x);
    // "<UUID> <appearance hash> <scale>": one rasterisation of a layer.
    static std::string requestKey(const Layer& layer, double s);
    static LastKey lastKey(const Layer& layer);

    // The layer's picture at pixel scale x: the rasterizer's cached raster, else the latest one
    // stretched to the layer's current size (asking for a fresh one), else nothing.
    std::optional<LayerPicture> layerImage(const Layer& layer, const RenderScope& scope, double x);
    // Starts a background rasterisation unless one is under way or failed before.
    void requestLayer(const Layer& layer, const RenderScope& scope, double s);
    // A group's picture in page pixel space: its stored bitmap while the key matches and the
    // visible part lies inside it, else `build`'s live composite, flattened in the background
    // once the group has shown the same key for 0.12 s. Key 0 is never stored.
    Image groupImage(const Layer& group, std::uint64_t key, const std::function<Image()>& build,
                     const ImageRect& page, const ImageRect& viewport);
    // The page background over (0, 0, W, H); gradients come from small cached rasters.
    Image backdrop(const Fill& fill, double width, double height);
    // Called before a frame is composed: what lies under an adjustment layer is known by the
    // pictures handed out since.
    void beginComposition();
    // What lies under an adjustment layer (the backdrop, whose layers' placement gives
    // `signature`): while the same pictures lie there the same way, the pixels of the visible
    // part kept from an earlier frame, so a step of the adjustment computes only the
    // adjustment and what lies above it. Kept in the background once the backdrop has shown
    // the same key for 0.12 s with no layer drawn from a fallback.
    Image underImage(const Layer& adjustment, std::uint64_t signature, const Image& backdrop,
                     const ImageRect& page, const ImageRect& viewport);

    // The top-level layer of the page `design` that alone changed since that page's frame
    // before (`placements`: LayerCompositor::topPlacements), or, while nothing changed since,
    // the one that did then; none otherwise.
    std::optional<Uuid> movingLayer(const Uuid& design,
                                    const std::vector<std::pair<Uuid, std::uint64_t>>& placements);
    // The hash of the pictures handed out since the last call (or beginComposition), and
    // whether any of them was drawn from a fallback.
    std::uint64_t takePictures(bool& missed);
    // What frames of `layer` moving alone are drawn over, for `key` (the pictures and
    // placement of everything but the layer, and the frame): the kept pixels when at hand.
    // Else, from the second frame in a row that changed this layer alone on, they are made in
    // the background from the parts in frame pixels over `rect` (`without` built then), and
    // none meanwhile: a single edit of a layer is not worth keeping for.
    std::shared_ptr<const KeptAroundLayer> keptAround(const Uuid& layer, std::uint64_t key,
                                                      const Image& under, const Image& above,
                                                      const std::function<Image()>& without,
                                                      const PixelRect& rect);

    // At the start of each frame: drops entries of layers no view shows.
    void prune();
    // Empties the fallbacks, group bitmaps and backdrops, and forgets failures.
    void purge();

    void addView(CanvasView* view);
    void removeView(CanvasView* view);
    void redrawViews();

    // State, for inspection.
    bool missed() const { return missed_; }
    const std::unordered_map<LastKey, Last, LastKeyHash>& last() const { return last_; }
    const std::unordered_map<Uuid, GroupBitmap>& groups() const { return groups_; }
    const std::set<std::uint64_t>& pendingGroups() const { return pendingGroups_; }
    const std::unordered_map<Uuid, Under>& unders() const { return unders_; }
    const std::set<std::uint64_t>& pendingUnders() const { return pendingUnders_; }
    // Backdrops kept under adjustment layers since this instance was made.
    std::size_t underRenderCount() const { return underRenders_; }
    const std::set<std::string>& pending() const { return pending_; }
    const std::set<std::uint64_t>& pendingKept() const { return pendingKept_; }
    // Pixels kept around a moving layer since this instance was made, and frames drawn over them.
    std::size_t keptRenderCount() const { return keptRenders_; }
    std::size_t keptFrameCount() const { return keptFrames_; }
    const std::set<std::string>& failed() const { return failed_; }
    std::size_t backdropCount() const { return backdrops_.size(); }
    // Group bitmaps rendered since this instance was made.
    std::size_t flattenCount() const { return flattens_; }
    // Background rasterisations started since this instance was made.
    std::size_t requestCount() const { return requests_; }

private:
    struct Flattening;
    Scheduler& scheduler() const { return scheduler_ ? *scheduler_ : Scheduler::main(); }
    void landGroup(const Uuid& id, std::uint64_t v, const std::optional<QImage>& image,
                   const PixelRect& rect, bool whole);
    // Adds a picture handed out for the frame being composed (its placement numbers too).
    void notePicture(const QImage& image, double a, double b, double c);
    void landUnder(const Uuid& id, std::uint64_t v, cv::Mat pixels, const PixelRect& rect);

    struct Tracked {
        std::vector<std::pair<Uuid, std::uint64_t>> placements;
        std::optional<Uuid> moving;
        int steps = 0;  // frames in a row that changed `moving` alone
    };
    struct Kept {
        std::uint64_t key = 0;
        Uuid layer;
        std::shared_ptr<const KeptAroundLayer> pixels;
    };

    std::unordered_map<LastKey, Last, LastKeyHash> last_;
    bool missed_ = false;
    std::unordered_map<Uuid, GroupBitmap> groups_;
    std::set<std::uint64_t> pendingGroups_;
    std::unordered_map<Uuid, std::uint64_t> lastShown_;
    std::set<std::string> pending_;
    std::set<std::string> failed_;
    std::unordered_map<std::string, QImage> backdrops_;
    std::unordered_map<Uuid, Under> unders_;
    std::unordered_map<Uuid, std::uint64_t> lastUnder_;
    std::set<std::uint64_t> pendingUnders_;
    // The pictures handed out since beginComposition, and the layers drawn from fallbacks.
    Hasher shownPictures_;
    std::size_t composeMisses_ = 0;
    // The same since the last takePictures.
    Hasher partPictures_;
    std::size_t partMisses_ = 0;
    std::unordered_map<Uuid, Tracked> tracked_;
    std::optional<Kept> kept_;
    int movingSteps_ = 0;  // of the frame being composed
    std::set<std::uint64_t> pendingKept_;
    std::size_t keptRenders_ = 0;
    std::size_t keptFrames_ = 0;
    std::uint64_t underClock_ = 0;
    std::size_t underRenders_ = 0;
    std::vector<CanvasView*> views_;
    std::vector<std::unique_ptr<ScheduledTask>> waits_;
    Scheduler* scheduler_ = nullptr;
    std::size_t flattens_ = 0;
    std::size_t requests_ = 0;
    // Work that lands after this instance is gone finds the token expired and does nothing.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace pelmora
