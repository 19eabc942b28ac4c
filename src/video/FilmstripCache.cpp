/*
 * Serves small video frames, and tiles scaled from them, out of memory where it can. A request
 * tries the stored frames first, then finds or opens the asset's decoder, decodes under that
 * decoder's own lock, turns and shrinks the picture and stores it. The decoder list is kept in
 * order of use under lock_, while opening files and decoding run outside it. Opening a decoder
 * also asks for a sweep on the main thread, which closes idle decoders and schedules itself again
 * while some remain open.
 */
#include "video/FilmstripCache.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <QPainter>
#include <QTransform>

#include "platform/core/Allocator.h"
#include "platform/core/CachePurges.h"
#include "platform/core/MainQueue.h"
#include "platform/media/MediaProbe.h"
#include "platform/media/VideoDecoder.h"
#include "storage/AssetFiles.h"

namespace pelmora {

// One asset's decoder and the turn of its pictures; one thread decodes at a time.
struct FilmstripCache::Generator {
    std::mutex lock;
    std::unique_ptr<VideoDecoder> decoder;
    QTransform upright;
    std::size_t bytes = 0;  // decoderBytes of its pictures
    Scheduler::Clock::time_point used;  // under the cache's lock
};

// The pending sweep of idle decoders; main thread only, but for `due`, under the cache's lock.
struct FilmstripCache::Sweep {
    FilmstripCache* cache = nullptr;
    std::unique_ptr<ScheduledTask> task;
    bool due = false;
};

FilmstripCache& FilmstripCache::shared() {
    // Made once and not deleted, so the pointer held by the purge handler stays valid.
    static FilmstripCache* cache = [] {
        auto* made = new FilmstripCache;
        CachePurges::shared().fill(CacheSlot::filmstrips, [made](PurgeLevel level) {
            if (level == PurgeLevel::warning) made->closeDecoders();
            else made->removeAll();
        });
        followLimitShare(*made);
        return made;
    }();
    return *cache;
}

FilmstripCache::FilmstripCache() : sweep_(std::make_shared<Sweep>()) {
    sweep_->cache = this;
}

// Work already posted to the main thread may still hold the sweep for a moment; the null pointer
// tells it the cache is gone.
FilmstripCache::~FilmstripCache() {
    sweep_->cache = nullptr;
    sweep_->task.reset();
}

void FilmstripCache::useScheduler(Scheduler& scheduler) {
    std::lock_guard guard(lock_);
    scheduler_ = &scheduler;
    // Dropping the pending sweep and its flag lets the next opened decoder schedule one on the new
    // clock.
    sweep_->task.reset();
    sweep_->due = false;
}

std::size_t FilmstripCache::decoderBytes(int width, int height) {
    // References a stream may keep (H.264's most at these sizes), one frame in flight per
    // thread, and the frame being converted.
    constexpr std::size_t frames = 6 + kDecoderThreads + 1;
    // Each frame takes 1.5 bytes a pixel and 9 frames are counted (6 + 2 + 1): 1920 x 1080 gives
    // 27,993,600 bytes, about 26.7 MiB. Seven such decoders fit in kMaxDecoderBytes, so the byte
    // limit can bind before the limit of eight decoders.
    return std::size_t(std::max(width, 0)) * std::size_t(std::max(height, 0)) * 3 / 2 * frames;
}

std::size_t FilmstripCache::openDecoderBytes() const {
    std::lock_guard guard(lock_);
    std::size_t total = 0;
    for (const auto& entry : generators_) total += entry.second->bytes;
    return total;
}

void FilmstripCache::fitDecoderLimits() {
    std::size_t total = 0;
    for (const auto& entry : generators_) total += entry.second->bytes;
    // The most recent one stays, whatever its size.
    while (generators_.size() > 1 &&
           (generators_.size() > kMaxDecoders || total > kMaxDecoderBytes)) {
        total -= generators_.back().second->bytes;
        generators_.pop_back();
    }
}

void FilmstripCache::wantSweep() {
    {
        std::lock_guard guard(lock_);
        // The flag, tested and set under the lock, makes simultaneous requests share one pending
        // sweep.
        if (sweep_->due) return;
        sweep_->due = true;
    }
    // Holds the sweep weakly, because this may run on the main thread after the cache has been
    // destroyed.
    auto schedule = [weak = std::weak_ptr<Sweep>(sweep_)] {
        const auto sweep = weak.lock();
        if (sweep && sweep->cache) sweep->cache->scheduleSweep(kDecoderIdle);
    };
    if (isMainThread()) schedule();
    else runOnMain(schedule);
}

// Main thread.
void FilmstripCache::scheduleSweep(Scheduler::Clock::duration delay) {
    Scheduler& clock = scheduler_ ? *scheduler_ : Scheduler::main();
    sweep_->task = clock.after(delay, [this] { closeIdleDecoders(); });
}

void FilmstripCache::closeIdleDecoders() {
    std::vector<std::shared_ptr<Generator>> closing;  // closed outside the lock
    std::optional<Scheduler::Clock::duration> next;
    {
        std::lock_guard guard(lock_);
        const Scheduler& clock = scheduler_ ? *scheduler_ : Scheduler::main();
        const auto now = clock.now();
        for (auto it = generators_.begin(); it != generators_.end();) {
            const auto idleUntil = it->second->used + kDecoderIdle;
            if (idleUntil <= now) {
                // A thread still decoding holds its own shared pointer, so removal here does not
                // destroy the decoder under it.
                closing.push_back(std::move(it->second));
                it = generators_.erase(it);
            } else {
                // Keeps the shortest remaining wait: decoders last used 2 s and 4 s ago have 3 s
                // and 1 s left, so the next sweep comes in 1 s.
                next = next ? std::min(*next, idleUntil - now) : idleUntil - now;
                ++it;
            }
        }
        // Off the main thread nothing can be scheduled: the next use asks for a sweep again.
        if (!isMainThread()) next.reset();
        sweep_->due = next.has_value();
    }
    if (next) scheduleSweep(*next);
    if (closing.empty()) return;
    // The decoders' frame pools are heap the allocator would keep for reuse: hand it back.
    closing.clear();
    releaseFreeMemory();
}

void FilmstripCache::closeDecoders() {
    // Declared before the guard and so destroyed after it: the decoders are released once the lock
    // is free again.
    std::list<std::pair<Uuid, std::shared_ptr<Generator>>> closing;
    std::lock_guard guard(lock_);
    closing.swap(generators_);
}

std::string FilmstripCache::key(const Uuid& assetID, double time) {
    // Truncation numbers the half seconds: 1.5 and 1.9 both give 3. A time that is not finite
    // gives 0, and the clamp keeps the conversion to an integer within range.
    const double halves = std::trunc(time * 2);
    const long long whole = std::isfinite(halves) ? (long long)std::clamp(halves, -1e15, 1e15) : 0;
    return assetID.toString() + "-" + std::to_string(whole);
}

std::shared_ptr<FilmstripCache::Generator> FilmstripCache::generator(const Uuid& assetID) {
    {
        std::lock_guard guard(lock_);
        const auto found = std::find_if(generators_.begin(), generators_.end(),
                                        [&](const auto& entry) { return entry.first == assetID; });
        if (found != generators_.end()) {
            // Splicing moves the entry to the front without invalidating `found`, which is still
            // used below.
            generators_.splice(generators_.begin(), generators_, found);
            found->second->used = (scheduler_ ? *scheduler_ : Scheduler::main()).now();
            return found->second;
        }
    }
    // Lookup and opening run without the lock, so a slow file does not hold up requests for other
    // assets.
    const std::optional<std::filesystem::path> file = AssetFiles::shared().lookupURL(assetID);
    if (!file) return nullptr;
    auto made = std::make_shared<Generator>();
    made->decoder = VideoDecoder::open(*file, nullptr, kDecoderThreads);
    if (!made->decoder) return nullptr;
    // Pictures at the frames' size: no full-size conversion, a pool of small pictures.
    made->decoder->fitWithin(kMaxSide);
    made->bytes = decoderBytes(made->decoder->codedWidth(), made->decoder->codedHeight());
    // Without a probed video stream the transform stays the identity and pictures are used as
    // decoded.
    if (const auto probe = probeMediaFile(*file); probe && probe->video) {
        const auto& m = probe->video->displayMatrix;
        made->upright = QTransform(m[0], m[1], m[2], m[3], 0, 0);
    }
    {
        std::lock_guard guard(lock_);
        made->used = (scheduler_ ? *scheduler_ : Scheduler::main()).now();
        // Another request may have opened one meanwhile: the later store wins.
        generators_.remove_if([&](const auto& entry) { return entry.first == assetID; });
        generators_.emplace_front(assetID, made);
        fitDecoderLimits();
    }
    // Takes lock_ itself, and the mutex is not recursive, so it must come after the block above.
    wantSweep();
    return made;
}

std::optional<QImage> FilmstripCache::frame(const Uuid& assetID, double time) {
    const std::string k = key(assetID, time);
    // A hit returns without touching the decoder, so it does not extend the decoder's idle time.
    if (auto cached = frames_.get(k)) return cached;
    const std::shared_ptr<Generator> source = generator(assetID);
    if (!source) return std::nullopt;
    const double at = std::isfinite(time) ? std::max(time, 0.0) : 0.0;
    QImage picture;
    {
        // This lock belongs to one asset: frames of different assets can decode at the same time.
        std::lock_guard guard(source->lock);
        picture = source->decoder->pictureAt(
            std::int64_t(std::llround(std::min(at, 1e9) * VideoDecoder::kTicksPerSecond)));
    }
    if (picture.isNull()) return std::nullopt;
    if (!source->upright.isIdentity()) picture = picture.transformed(source->upright);
    // Checked after the turn, since that can change the picture's bounds. A 320 x 180 picture
    // becomes 160 x 90.
    if (picture.width() > kMaxSide || picture.height() > kMaxSide) {
        picture = picture.scaled(kMaxSide, kMaxSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    } else {
        picture = picture.copy();  // off the decoder's pool
    }
    frames_.put(k, picture, std::size_t(picture.sizeInBytes()));
    return picture;
}

std::size_t FilmstripCache::TileKeyHash::operator()(const TileKey& key) const noexcept {
    std::size_t h = std::hash<qint64>{}(key.picture);
    // Mixing in the shifted hash makes the order count, so swapping width and height does not
    // simply cancel out.
    h ^= std::hash<int>{}(key.width) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    h ^= std::hash<int>{}(key.height) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    return h;
}

QImage FilmstripCache::scaledTile(const QImage& picture, QSize pixels) {
    if (picture.isNull() || pixels.isEmpty()) return {};
    // Qt's cache key is shared by copies of an image and changes when its pixels are altered, so
    // an altered picture gets a new tile.
    const TileKey key{picture.cacheKey(), pixels.width(), pixels.height()};
    if (auto kept = tiles_.get(key)) return std::move(*kept);
    // Aspect fill: the picture's middle, cut to the tile's shape, sampled as the painter would.
    const double scale = std::max(double(pixels.width()) / picture.width(),
                                  double(pixels.height()) / picture.height());
    // For a 160 x 90 picture on a 60 x 60 tile the scale is max(0.375, 0.667), the part shown is
    // 90 x 90, and it starts at x = 35, y = 0.
    const QSizeF shown(pixels.width() / scale, pixels.height() / scale);
    const QRectF source((picture.width() - shown.width()) / 2, (picture.height() - shown.height()) / 2,
                        shown.width(), shown.height());
    QImage tile(pixels, QImage::Format_ARGB32_Premultiplied);
    tile.fill(Qt::transparent);
    {
        QPainter painter(&tile);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // Replaces the tile's pixels, alpha included, instead of blending over the transparent
        // fill.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(QRectF(QPointF(0, 0), QSizeF(pixels)), picture, source);
    }
    tiles_.put(key, tile, std::size_t(tile.sizeInBytes()));
    return tile;
}

void FilmstripCache::removeAll() {
    frames_.removeAll();
    tiles_.removeAll();
    closeDecoders();
}

std::size_t FilmstripCache::openDecoders() const {
    std::lock_guard guard(lock_);
    return generators_.size();
}

bool FilmstripCache::hasDecoder(const Uuid& assetID) const {
    std::lock_guard guard(lock_);
    return std::any_of(generators_.begin(), generators_.end(),
                       [&](const auto& entry) { return entry.first == assetID; });
}

}  // namespace pelmora
