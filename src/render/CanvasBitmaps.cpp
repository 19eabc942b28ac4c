/*
 * Keeps finished pixels for the canvas: layer rasters, flattened groups, gradient backdrops, what
 * lies beneath an adjustment layer and what surrounds a layer being moved. A request is answered
 * at once with what is at hand, while a worker renders the better pixels and hands them back
 * through runOnMain. The maps and counters have no lock, so they belong to the main thread;
 * RasterQueue alone guards its jobs with a mutex. beginComposition opens each composition by
 * resetting the picture hashes and miss counts that takePictures and underImage read later.
 */
#include "render/CanvasBitmaps.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <deque>
#include <mutex>
#include <utility>

#include "model/Hashing.h"
#include "platform/core/CachePurges.h"
#include "platform/core/Finite.h"
#include "platform/core/MainQueue.h"
#include "platform/imaging/HeldRegion.h"
#include "platform/imaging/ImageRenderer.h"
#include "render/BitmapRender.h"
#include "render/CanvasTextures.h"
#include "render/FillImage.h"
#include "render/LayerEffects.h"

namespace pelmora {
namespace {

constexpr double kQuarterOctave = 1.189207115002721;  // 2^(1/4)

// Background rasterisations, the most recent request first: each request adds one job and
// one worker turn, and each turn takes the newest job waiting.
class RasterQueue {
public:
    static RasterQueue& shared() {
        static auto* queue = new RasterQueue;  // lives with the process
        return *queue;
    }
    void push(std::function<void()> job) {
        {
            std::lock_guard guard(mutex_);
            jobs_.push_back(std::move(job));
        }
        // The turn takes the newest job, which need not be the one just pushed. Jobs and turns are
        // equal in number, so older jobs are still reached.
        runOnWorker([this] {
            std::function<void()> next;
            {
                std::lock_guard guard(mutex_);
                if (jobs_.empty()) return;
                next = std::move(jobs_.back());
                jobs_.pop_back();
            }
            // Run after the lock is released, so a long rasterisation does not hold up push.
            next();
        });
    }

private:
    std::mutex mutex_;
    std::vector<std::function<void()>> jobs_;
};

// to_chars without a precision writes the shortest text that reads back as the same double, so
// different scales give different keys.
std::string shortest(double v) {
    char digits[32];
    const auto [end, error] = std::to_chars(digits, digits + sizeof digits, v);
    return error == std::errc() ? std::string(digits, end) : std::string("nan");
}

// The smallest rectangle of whole pixels holding r; none when it is empty or not finite.
std::optional<PixelRect> integral(const ImageRect& r) {
    if (!r.isFinite()) return std::nullopt;
    const ImageRect out = r.roundedOut();
    // The bound keeps the casts below within std::int64_t and under 2^53, where a double still
    // holds every whole number.
    if (!out.isFinite() || std::abs(out.x) > 1e15 || std::abs(out.y) > 1e15 || out.width > 1e15 ||
        out.height > 1e15) {
        return std::nullopt;
    }
    return PixelRect{std::int64_t(out.x), std::int64_t(out.y), std::int64_t(out.width),
                     std::int64_t(out.height)};
}

// A raster drawn stretched by (sx, sy) when placed: bilinear down to a quarter octave (a
// raster is never made further above its drawing), filtered below that.
LayerPicture stretched(const Image& image, double padding, double sx, double sy) {
    LayerPicture picture{image, padding, sx, sy};
    // A quarter octave down is a factor of about 0.84 and stays bilinear; 0.75 is filtered.
    picture.sampling = std::min(sx, sy) >= 0.8 ? Sampling::linear : Sampling::highQuality;
    return picture;
}

}  // namespace

CanvasBitmaps& CanvasBitmaps::shared() {
    static CanvasBitmaps* const instance = [] {
        auto* made = new CanvasBitmaps();  // lives with the process
        CachePurges::shared().fill(CacheSlot::canvasBitmaps, [made](PurgeLevel) {
            // The memory watch runs on the main thread; anything else hands the purge there.
            if (isMainThread()) {
                made->purge();
            } else {
                runOnMain([made] { made->purge(); });
            }
        });
        return made;
    }();
    return *instance;
}

CanvasBitmaps::CanvasBitmaps() = default;
CanvasBitmaps::~CanvasBitmaps() = default;

// The scale to rasterise at: x, limited by the side and pixel budgets and then quantised. A layer
// of 4000 x 4000 without padding may reach 4 by its side, but 32 million pixels allow only
// sqrt(2), about 1.41.
double CanvasBitmaps::layerScale(const Layer& layer, double x) {
    const double pad = measurePadding(layer.effects);
    double corner = 0;
    if (layer.corners && !layer.corners->isZero())
        corner = std::ceil(layer.corners->getMaxOffset());
    const double w = 2 * (pad + corner) + std::abs(layer.frame.size.width);
    const double h = 2 * (pad + corner) + std::abs(layer.frame.size.height);
    const double c = std::max(w, h);
    double limit = 16000;
    if (c >= 1) {
        limit = 16000 / c;
        x = std::min(x, limit);
    } else {
        x = std::min(x, 16000.0);
    }
    // Rasters live in memory, not on a graphics card: a large layer at a high zoom is drawn
    // from a raster of at most 32 million pixels, enlarged.
    if (w * h >= 1) {
        limit = std::min(limit, std::sqrt(kLayerRasterPixels / (w * h)));
        x = std::min(x, limit);
    }
    // Quantising may round up past the limit; one quarter octave less, quantised again, brings it
    // back down.
    const double q = LayerRasterizer::quantizeScale(x);
    if (q <= limit) return q;
    return LayerRasterizer::quantizeScale(q / kQuarterOctave);
}

std::string CanvasBitmaps::requestKey(const Layer& layer, double s) {
    return layer.id.toString() + " " + std::to_string(hashValue(layer.makeAppearance())) + " " +
           shortest(s);
}

// The flag separates rasters drawn with effects or a fill opacity from plain ones, so neither is
// stretched in place of the other.
CanvasBitmaps::LastKey CanvasBitmaps::lastKey(const Layer& layer) {
    return LastKey{layer.id, !layer.effects.hasAnyEffect() && !layer.fillOpacity};
}

// Tries the rasterizer's cache, then the last raster kept here for this very request. Failing
// both, it asks for a new raster and meanwhile stretches the layer's previous one, or returns
// nullopt when there is none.
std::optional<LayerPicture> CanvasBitmaps::layerImage(const Layer& layer, const RenderScope& scope,
                                                      double x) {
    if (!finite(x) || !(x > 0)) return std::nullopt;
    const double s = layerScale(layer, x);
    const LastKey key = lastKey(layer);
    std::string request = requestKey(layer, s);
    if (const std::optional<LayerRaster> raster =
            LayerRasterizer::shared().lookupCached(layer, scope, s)) {
        last_[key] = Last{raster->image, raster->padding, layer.frame.size, s, std::move(request)};
        notePicture(raster->image, raster->padding, x / s, x / s);
        const Image image = CanvasTextures::shared().textureOrPlain(raster->image);
        return stretched(image, raster->padding, x / s, x / s);
    }
    const auto found = last_.find(key);
    if (found != last_.end() && found->second.request == request) {
        const Last& L = found->second;
        notePicture(L.image, L.padding, x / s, x / s);
        const Image image = CanvasTextures::shared().textureOrPlain(L.image);
        return stretched(image, L.padding, x / s, x / s);
    }
    // groupImage reads this flag after its build, so a group containing an outdated or absent
    // raster is not flattened.
    missed_ = true;
    requestLayer(layer, scope, s);
    // A layer that failed stays as it is until a purge: what lies above it may still be kept.
    if (!failed_.contains(request)) ++composeMisses_;
    if (found == last_.end()) return std::nullopt;
    const Last& L = found->second;
    const Image image = CanvasTextures::shared().textureOrPlain(L.image);
    const Size& frame = layer.frame.size;
    // Fits the old raster, padding included, to the layer's present frame. With padding 10, a
    // raster 240 pixels wide and x = 2, a frame 100 wide gives 2 * 120 / 240 = 1; once the frame
    // is 200 wide it gives 1.83.
    const double sx = x * (2 * L.padding + frame.width) / std::max(L.image.width(), 1);
    const double sy = x * (2 * L.padding + frame.height) / std::max(L.image.height(), 1);
    if (!finite(sx) || !finite(sy) || !(sx > 0) || !(sy > 0)) return std::nullopt;
    notePicture(L.image, L.padding, sx, sy);
    return stretched(image, L.padding, sx, sy);
}

void CanvasBitmaps::requestLayer(const Layer& layer, const RenderScope& scope, double s) {
    std::string key = requestKey(layer, s);
    // The canvas asks again on each frame, so a request under way or already failed must not be
    // queued a second time.
    if (pending_.contains(key) || failed_.contains(key)) return;
    pending_.insert(key);
    ++requests_;
    std::weak_ptr<int> alive = alive_;
    const LastKey slot = lastKey(layer);
    const Size frame = layer.frame.size;
    RasterQueue::shared().push([this, alive, layer, scope, s, slot, frame, key]() mutable {
        std::optional<LayerRaster> raster =
            LayerRasterizer::shared().rasterizeLayer(layer, scope, s);
        runOnMain([this, alive = std::move(alive), key = std::move(key), slot, frame, s,
                   raster = std::move(raster)] {
            // The job carries `this` but does not use it until this test has passed, since the
            // object may be gone by the time the raster is ready.
            if (alive.expired()) return;
            pending_.erase(key);
            if (!raster) {
                failed_.insert(key);
                return;
            }
            // Kept here too: a raster too large for the rasterizer's cache would otherwise be
            // asked for again on every frame.
            last_[slot] = Last{raster->image, raster->padding, frame, s, key};
            redrawViews();
        });
    });
}

// Returns the group's flattened bitmap when it matches the key and covers what is shown. Otherwise
// it returns the freshly built composite and schedules a flattening for later frames. A key of 0
// turns both the lookup and the flattening off.
Image CanvasBitmaps::groupImage(const Layer& group, std::uint64_t key,
                                const std::function<Image()>& build, const ImageRect& page,
                                const ImageRect& viewport) {
    // The page size joins the key because the bitmap is cut to the page.
    Hasher hasher;
    hasher.combine(key);
    hasher.combine(page.width);
    hasher.combine(page.height);
    const std::uint64_t v = hasher.finalize();

    if (key != 0) {
        const auto found = groups_.find(group.id);
        if (found != groups_.end() && found->second.key == v) {
            const GroupBitmap& bitmap = found->second;
            const std::optional<PixelRect> shown = integral(viewport.intersected(page));
            // A bitmap of the whole group serves any viewport; a partial one must contain the
            // visible part of the page.
            if (bitmap.whole || (shown && bitmap.rect.contains(*shown))) {
                notePicture(bitmap.image, double(bitmap.rect.x), double(bitmap.rect.y), 1);
                return CanvasTextures::shared()
                    .textureOrPlain(bitmap.image)
                    .transformed(Affine::translation(double(bitmap.rect.x), double(bitmap.rect.y)));
            }
        }
    }

    lastShown_[group.id] = v;
    const bool saved = missed_;
    // Cleared around the build so that only misses inside this group count. The earlier value is
    // then merged back in, so an enclosing group learns of misses in a nested one.
    missed_ = false;
    const Image composite = build ? build() : Image();
    const bool m = missed_;
    missed_ = saved || m;
    if (composite.isEmpty() || key == 0 || m || pendingGroups_.contains(v)) return composite;

    const std::optional<PixelRect> r0 = integral(composite.extent().intersected(page));
    if (!r0 || r0->isEmpty()) return composite;
    const std::int64_t a0 = r0->area();
    PixelRect r = *r0;
    // A group over the pixel limit is kept only around the viewport, grown to twice its size about
    // its centre: 1000 x 800 at the origin becomes 2000 x 1600 at (-500, -400). If that is still
    // too large, the viewport alone is taken.
    if (a0 > kGroupPixelLimit) {
        const ImageRect grown =
            ImageRect::make(viewport.x - viewport.width / 2, viewport.y - viewport.height / 2,
                            viewport.width * 2, viewport.height * 2);
        const std::optional<PixelRect> around = integral(grown);
        const PixelRect r1 = around ? r0->intersected(*around) : PixelRect{};
        if (r1.area() > kGroupPixelLimit) {
            const std::optional<PixelRect> seen = integral(viewport);
            r = seen ? r1.intersected(*seen) : PixelRect{};
        } else {
            r = r1;
        }
    }
    if (r.isEmpty() || r.width > kGroupSideLimit || r.height > kGroupSideLimit ||
        r.area() > kGroupPixelLimit) {
        return composite;
    }
    const bool whole = a0 <= kGroupPixelLimit;
    pendingGroups_.insert(v);
    const Image cropped = composite.cropped(r.toImageRect());

    const Uuid id = group.id;
    std::weak_ptr<int> alive = alive_;
    // Waits until the group has settled: if it has been shown under another key meanwhile, the
    // work is dropped and its pending mark removed, so the same state can be asked for again.
    auto wait = scheduler().after(seconds(kGroupDelay), [this, alive, id, v, cropped, r, whole] {
        if (alive.expired()) return;
        const auto shown = lastShown_.find(id);
        if (shown == lastShown_.end() || shown->second != v) {
            pendingGroups_.erase(v);
            return;
        }
        runOnWorker([this, alive, id, v, cropped, r, whole] {
            std::optional<QImage> image;
            if (r.width > 0 && r.height > 0 && r.width < 20000 && r.height < 20000) {
                image = renderCGImage(cropped, r.toImageRect());
            }
            runOnMain([this, alive, id, v, image = std::move(image), r, whole] {
                if (alive.expired()) return;
                landGroup(id, v, image, r, whole);
            });
        });
    });
    // Finished waits are dropped as new ones come.
    std::erase_if(waits_, [](const std::unique_ptr<ScheduledTask>& t) { return !t->isPending(); });
    waits_.push_back(std::move(wait));
    return composite;
}

void CanvasBitmaps::landGroup(const Uuid& id, std::uint64_t v, const std::optional<QImage>& image,
                              const PixelRect& rect, bool whole) {
    // Removed before the test for failure, so a flattening that failed is tried again by a later
    // frame.
    pendingGroups_.erase(v);
    if (!image || image->isNull()) return;
    // Stored even if the group has changed since; groupImage compares the key before using it.
    groups_[id] = GroupBitmap{v, *image, rect, whole};
    ++flattens_;
    redrawViews();
}

Image CanvasBitmaps::backdrop(const Fill& fill, double width, double height) {
    // Noted before the early returns, so a change of a plain colour also changes the key
    // underImage derives.
    shownPictures_.combine(std::uint64_t(hashValue(fill)));
    shownPictures_.combine(width);
    shownPictures_.combine(height);
    if (std::holds_alternative<Fill::Color>(fill.value)) return makeFillImage(fill, width, height);
    if (!finite(width) || !finite(height) || !(width > 0) || !(height > 0)) return {};
    const double m = std::max(width, height);
    // The gradient is drawn with its longer side at no more than 1024 and enlarged when placed:
    // 4000 x 3000 gives c = 0.256 and a bitmap of 1024 x 768.
    const double c = m >= 1 ? std::min(1024 / m, 1.0) : 1.0;
    const int bw = std::max(1, int(std::round(width * c)));
    const int bh = std::max(1, int(std::round(height * c)));
    const std::string key =
        std::to_string(hashValue(fill)) + " " + std::to_string(bw) + " " + std::to_string(bh);
    auto found = backdrops_.find(key);
    if (found == backdrops_.end()) {
        const QImage bitmap = drawGradientBitmap(fill, bw, bh);
        if (bitmap.isNull()) return {};
        if (backdrops_.size() >= kBackdropLimit) backdrops_.clear();
        found = backdrops_.emplace(key, bitmap).first;
    }
    notePicture(found->second, 0, 1, 1);
    // Clamping first repeats the edge pixels outward, so smoothing during the enlargement does not
    // mix transparency into the page's border. The crop then ends the unbounded result.
    return CanvasTextures::shared()
        .textureOrPlain(found->second)
        .clampedToExtent()
        .transformed(Affine::scale(width / bw, height / bh))
        .cropped(ImageRect::make(0, 0, width, height));
}

// Records which picture was drawn and how it was placed. One hash runs over the whole composition,
// the other restarts at each takePictures. QImage::cacheKey changes when the pixels are modified,
// so a replaced raster gives a new hash.
void CanvasBitmaps::notePicture(const QImage& image, double a, double b, double c) {
    for (Hasher* h : {&shownPictures_, &partPictures_}) {
        h->combine(std::uint64_t(image.cacheKey()));
        h->combine(a);
        h->combine(b);
        h->combine(c);
    }
}

void CanvasBitmaps::beginComposition() {
    shownPictures_ = Hasher();
    composeMisses_ = 0;
    partPictures_ = Hasher();
    partMisses_ = 0;
}

std::uint64_t CanvasBitmaps::takePictures(bool& missed) {
    const std::uint64_t v = partPictures_.finalize();
    // Compares with the count at the previous call: 2 misses then and 3 now means this part had
    // one.
    missed = composeMisses_ != partMisses_;
    partPictures_ = Hasher();
    partMisses_ = composeMisses_;
    return v;
}

// Reports the layer whose placement alone changes from one call to the next. The lists are
// compared position by position, so a layer added, removed or reordered starts over. A call with
// no change keeps the moving layer and its count, so a pause does not end the move.
std::optional<Uuid> CanvasBitmaps::movingLayer(
    const Uuid& design, const std::vector<std::pair<Uuid, std::uint64_t>>& placements) {
    // Views of a few pages at most are tracked.
    if (tracked_.size() > 8 && !tracked_.contains(design)) tracked_.clear();
    Tracked& t = tracked_[design];
    bool same = t.placements.size() == placements.size();
    std::size_t changed = 0;
    std::optional<Uuid> which;
    for (std::size_t i = 0; same && i < placements.size(); ++i) {
        if (t.placements[i].first != placements[i].first) same = false;
        if (t.placements[i].second != placements[i].second) {
            ++changed;
            which = placements[i].first;
        }
    }
    t.placements = placements;
    if (!same || changed > 1) {
        t.moving.reset();
        t.steps = 0;
    } else if (changed == 1) {
        // Counts changes of the same layer in a row. If one layer moves in two successive calls
        // the steps are 1 and 2; a different layer begins at 1 again.
        t.steps = t.moving == which ? t.steps + 1 : 1;
        t.moving = which;
    }
    movingSteps_ = t.steps;
    return t.moving;
}

// Gives the kept pixels around a moving layer when the key matches. Otherwise it may start a
// render on a worker and returns null, leaving this frame without them.
std::shared_ptr<const KeptAroundLayer> CanvasBitmaps::keptAround(
    const Uuid& layer, std::uint64_t key, const Image& under, const Image& above,
    const std::function<Image()>& without, const PixelRect& rect) {
    if (kept_ && kept_->key == key) {
        ++keptFrames_;
        return kept_->pixels;
    }
    // Rendering starts only after two steps of the same layer, so a single nudge does not cost
    // three full renders. The count comes from movingLayer, which must therefore run first.
    if (movingSteps_ < 2 || pendingKept_.contains(key) || rect.isEmpty() ||
        rect.area() > kKeptPixelLimit || rect.width > kGroupSideLimit ||
        rect.height > kGroupSideLimit) {
        return nullptr;
    }
    const Image frame = without ? without() : Image();
    if (under.isEmpty() || frame.isEmpty()) return nullptr;
    pendingKept_.insert(key);
    std::weak_ptr<int> alive = alive_;
    runOnWorker([this, alive, layer, key, under, above, frame, rect] {
        auto made = std::make_shared<KeptAroundLayer>();
        made->rect = rect;
        bool ok = renderPixels(under, rect, made->under);
        if (ok && above.isEmpty()) {
            // Nothing above the layer becomes transparent pixels of the same size, so there are
            // pixels for both sides of the layer.
            made->above = cv::Mat::zeros(int(rect.height), int(rect.width), CV_32FC4);
        } else if (ok) {
            ok = renderPixels(above, rect, made->above);
        }
        if (ok) {
            made->without =
                QImage(int(rect.width), int(rect.height), QImage::Format_ARGB32_Premultiplied);
            // On a little-endian machine this QImage format lies in memory as blue, green, red,
            // alpha, hence the bgra order.
            ok = !made->without.isNull() &&
                 renderBytes(frame, rect, made->without.bits(),
                             std::size_t(made->without.bytesPerLine()), ByteOrder::bgra);
        }
        std::shared_ptr<const KeptAroundLayer> pixels;
        if (ok && made->fits()) pixels = std::move(made);
        runOnMain([this, alive, layer, key, pixels = std::move(pixels)]() mutable {
            if (alive.expired()) return;
            pendingKept_.erase(key);
            // A failed render leaves the previous kept pixels in place, and with its pending mark
            // gone the key can be tried again.
            if (!pixels) return;
            kept_ = Kept{key, layer, std::move(pixels)};
            ++keptRenders_;
            // The kept pixels give the frames shown already: nothing to redraw.
        });
    });
    return nullptr;
}

// Returns the backdrop with its visible region replaced by kept pixels when these match, so the
// layers beneath an adjustment need not be rendered again. Otherwise the backdrop itself is
// returned, and a render of the region may be scheduled.
Image CanvasBitmaps::underImage(const Layer& adjustment, std::uint64_t signature,
                                const Image& backdrop, const ImageRect& page,
                                const ImageRect& viewport) {
    if (backdrop.isEmpty() || signature == 0) return backdrop;
    Hasher hasher;
    hasher.combine(signature);
    // Includes the pictures drawn so far in this composition, so a new raster arriving for a layer
    // below changes the key although the signature stays the same.
    hasher.combine(shownPictures_.finalize());
    const std::uint64_t v = hasher.finalize();
    const std::optional<PixelRect> shown = integral(viewport.intersected(page));
    if (!shown || shown->isEmpty()) return backdrop;

    const auto found = unders_.find(adjustment.id);
    if (found != unders_.end() && found->second.key == v && found->second.rect.contains(*shown)) {
        // The clock value marks the entry as recently used; landUnder evicts the lowest.
        found->second.used = ++underClock_;
        return withHeldRegion(backdrop, found->second.rect, found->second.pixels);
    }
    lastUnder_[adjustment.id] = v;
    // A backdrop drawn from fallbacks is about to change; one being kept is awaited.
    if (composeMisses_ != 0 || pendingUnders_.contains(v)) return backdrop;
    const PixelRect r = *shown;
    if (r.area() > kUnderPixelLimit || r.width > kGroupSideLimit || r.height > kGroupSideLimit)
        return backdrop;
    pendingUnders_.insert(v);
    const Uuid id = adjustment.id;
    std::weak_ptr<int> alive = alive_;
    auto wait = scheduler().after(seconds(kGroupDelay), [this, alive, id, v, backdrop, r] {
        if (alive.expired()) return;
        const auto last = lastUnder_.find(id);
        if (last == lastUnder_.end() || last->second != v) {
            pendingUnders_.erase(v);
            return;
        }
        runOnWorker([this, alive, id, v, backdrop, r] {
            cv::Mat pixels;
            // An empty matrix tells landUnder that the render failed; it still has to run to
            // remove the pending mark.
            if (!renderPixels(backdrop, r, pixels)) pixels = cv::Mat();
            runOnMain([this, alive, id, v, pixels = std::move(pixels), r]() mutable {
                if (alive.expired()) return;
                landUnder(id, v, std::move(pixels), r);
            });
        });
    });
    std::erase_if(waits_, [](const std::unique_ptr<ScheduledTask>& t) { return !t->isPending(); });
    waits_.push_back(std::move(wait));
    return backdrop;
}

void CanvasBitmaps::landUnder(const Uuid& id, std::uint64_t v, cv::Mat pixels,
                              const PixelRect& rect) {
    pendingUnders_.erase(v);
    if (pixels.empty()) return;
    // Only while the layers beneath still lie as they did; else the next frame asks again.
    const auto last = lastUnder_.find(id);
    if (last == lastUnder_.end() || last->second != v) return;
    unders_[id] = Under{v, rect, std::move(pixels), ++underClock_};
    ++underRenders_;
    // The entry just added carries the highest clock value, so an older one goes first.
    while (unders_.size() > kUnderLimit) {
        const auto oldest = std::min_element(unders_.begin(), unders_.end(),
                                             [](const auto& a, const auto& b) {
                                                 return a.second.used < b.second.used;
                                             });
        unders_.erase(oldest);
    }
    // The kept pixels are those the frames show already: nothing to redraw.
}

// Drops what belongs to layers that none of the registered views shows; with no views left, all
// the per-layer maps empty.
void CanvasBitmaps::prune() {
    std::unordered_set<Uuid> shown;
    for (const CanvasView* view : views_) {
        for (const Layer& layer : view->shownDesign().layers) shown.insert(layer.id);
    }
    std::erase_if(last_, [&](const auto& entry) { return !shown.contains(entry.first.id); });
    std::erase_if(groups_, [&](const auto& entry) { return !shown.contains(entry.first); });
    std::erase_if(lastShown_, [&](const auto& entry) { return !shown.contains(entry.first); });
    std::erase_if(unders_, [&](const auto& entry) { return !shown.contains(entry.first); });
    std::erase_if(lastUnder_, [&](const auto& entry) { return !shown.contains(entry.first); });
    if (kept_ && !shown.contains(kept_->layer)) kept_.reset();
}

// The pending sets are left alone: renders under way still land and remove their own marks, and
// clearing these would let the same work start twice. Emptying failed_ is what gives failed layers
// another try.
void CanvasBitmaps::purge() {
    last_.clear();
    groups_.clear();
    lastShown_.clear();
    backdrops_.clear();
    unders_.clear();
    lastUnder_.clear();
    failed_.clear();
    kept_.reset();
    tracked_.clear();
    movingSteps_ = 0;
}

// The table holds plain pointers it does not own, so a view must be removed before it is
// destroyed. Null and repeated views are ignored.
void CanvasBitmaps::addView(CanvasView* view) {
    if (view && std::find(views_.begin(), views_.end(), view) == views_.end()) {
        views_.push_back(view);
    }
}

void CanvasBitmaps::removeView(CanvasView* view) {
    std::erase(views_, view);
}

void CanvasBitmaps::redrawViews() {
    // A view may leave the table while it is told to redraw.
    const std::vector<CanvasView*> views = views_;
    for (CanvasView* view : views) {
        // Looked up again in the live table, because a view removed by an earlier call in this
        // loop may no longer exist.
        if (std::find(views_.begin(), views_.end(), view) != views_.end()) view->scheduleRedraw();
    }
}

}  // namespace pelmora
