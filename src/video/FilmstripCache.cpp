#include "video/FilmstripCache.h"

#include <algorithm>
#include <cmath>

#include <QPainter>
#include <QTransform>

#include "platform/core/CachePurges.h"
#include "platform/media/MediaProbe.h"
#include "platform/media/VideoDecoder.h"
#include "storage/AssetFiles.h"

namespace pelmora {

// One asset's decoder and the turn of its pictures; one thread decodes at a time.
struct FilmstripCache::Generator {
    std::mutex lock;
    std::unique_ptr<VideoDecoder> decoder;
    QTransform upright;
};

FilmstripCache& FilmstripCache::shared() {
    static FilmstripCache* cache = [] {
        auto* made = new FilmstripCache;
        CachePurges::shared().fill(CacheSlot::filmstrips,
                                   [made](PurgeLevel) { made->removeAll(); });
        followLimitShare(*made);
        return made;
    }();
    return *cache;
}

FilmstripCache::FilmstripCache() = default;
FilmstripCache::~FilmstripCache() = default;

std::string FilmstripCache::key(const Uuid& assetID, double time) {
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
            generators_.splice(generators_.begin(), generators_, found);
            return found->second;
        }
    }
    const std::optional<std::filesystem::path> file = AssetFiles::shared().lookupURL(assetID);
    if (!file) return nullptr;
    auto made = std::make_shared<Generator>();
    made->decoder = VideoDecoder::open(*file);
    if (!made->decoder) return nullptr;
    if (const auto probe = probeMediaFile(*file); probe && probe->video) {
        const auto& m = probe->video->displayMatrix;
        made->upright = QTransform(m[0], m[1], m[2], m[3], 0, 0);
    }
    std::lock_guard guard(lock_);
    // Another request may have opened one meanwhile: the later store wins.
    generators_.remove_if([&](const auto& entry) { return entry.first == assetID; });
    generators_.emplace_front(assetID, made);
    while (generators_.size() > kMaxDecoders) generators_.pop_back();
    return made;
}

std::optional<QImage> FilmstripCache::frame(const Uuid& assetID, double time) {
    const std::string k = key(assetID, time);
    if (auto cached = frames_.get(k)) return cached;
    const std::shared_ptr<Generator> source = generator(assetID);
    if (!source) return std::nullopt;
    const double at = std::isfinite(time) ? std::max(time, 0.0) : 0.0;
    QImage picture;
    {
        std::lock_guard guard(source->lock);
        picture = source->decoder->pictureAt(
            std::int64_t(std::llround(std::min(at, 1e9) * VideoDecoder::kTicksPerSecond)));
    }
    if (picture.isNull()) return std::nullopt;
    if (!source->upright.isIdentity()) picture = picture.transformed(source->upright);
    if (picture.width() > kMaxSide || picture.height() > kMaxSide) {
        picture = picture.scaled(kMaxSide, kMaxSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    } else {
        picture = picture.copy();  // off the decoder's pool
    }
    frames_.put(k, picture, 1);
    return picture;
}

std::size_t FilmstripCache::TileKeyHash::operator()(const TileKey& key) const noexcept {
    std::size_t h = std::hash<qint64>{}(key.picture);
    h ^= std::hash<int>{}(key.width) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    h ^= std::hash<int>{}(key.height) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    return h;
}

QImage FilmstripCache::scaledTile(const QImage& picture, QSize pixels) {
    if (picture.isNull() || pixels.isEmpty()) return {};
    const TileKey key{picture.cacheKey(), pixels.width(), pixels.height()};
    if (auto kept = tiles_.get(key)) return std::move(*kept);
    // Aspect fill: the picture's middle, cut to the tile's shape, sampled as the painter would.
    const double scale = std::max(double(pixels.width()) / picture.width(),
                                  double(pixels.height()) / picture.height());
    const QSizeF shown(pixels.width() / scale, pixels.height() / scale);
    const QRectF source((picture.width() - shown.width()) / 2, (picture.height() - shown.height()) / 2,
                        shown.width(), shown.height());
    QImage tile(pixels, QImage::Format_ARGB32_Premultiplied);
    tile.fill(Qt::transparent);
    {
        QPainter painter(&tile);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(QRectF(QPointF(0, 0), QSizeF(pixels)), picture, source);
    }
    tiles_.put(key, tile, std::size_t(tile.sizeInBytes()));
    return tile;
}

void FilmstripCache::removeAll() {
    frames_.removeAll();
    tiles_.removeAll();
    std::lock_guard guard(lock_);
    generators_.clear();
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
