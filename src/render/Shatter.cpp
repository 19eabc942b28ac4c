#include "render/Shatter.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <deque>
#include <map>
#include <mutex>
#include <numbers>

#include <QImage>

#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <opencv2/core.hpp>

#include "model/Curve.h"
#include "motion/Noise.h"
#include "platform/core/CachePurges.h"
#include "platform/imaging/ImageRenderer.h"

namespace pelmora {
namespace {

constexpr double kPi = std::numbers::pi;
// Patterns wider or taller than this are never built: no bitmap is allocated for them.
constexpr double kLargestSide = 19999;
// A miss that finds more than this many patterns empties the cache.
constexpr std::size_t kCacheLimit = 12;

double h(std::int64_t n, std::int64_t k) {
    return hashToUnit(n, k);
}

bool finiteRect(const ImageRect& r) {
    return r.isFinite() && std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) &&
           std::isfinite(r.height);
}

bool buildable(const ImageRect& r) {
    return finiteRect(r) && r.width > 0 && r.height > 0 && r.width <= kLargestSide &&
           r.height <= kLargestSide;
}

struct PatternCache {
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<const Shatter::Pattern>> patterns;
};

PatternCache& patternCache() {
    static PatternCache* cache = [] {
        auto* made = new PatternCache;
        CachePurges::shared().fill(CacheSlot::shatterPatterns,
                                   [](PurgeLevel) { Shatter::purgePatterns(); });
        return made;
    }();
    return *cache;
}

// A whole-pixel box (y up) holding a rectangle, and the map from image space into a y-down
// bitmap of that box.
struct PixelBox {
    double x0 = 0, y0 = 0;  // bottom-left corner, whole numbers
    int width = 0, height = 0;

    static PixelBox around(const ImageRect& r) {
        PixelBox b;
        b.x0 = std::floor(r.x);
        b.y0 = std::floor(r.y);
        b.width = int(std::ceil(r.maxX()) - b.x0);
        b.height = int(std::ceil(r.maxY()) - b.y0);
        return b;
    }
    QPointF toBitmap(const ImagePoint& p) const { return {p.x - x0, y0 + height - p.y}; }
    // The bitmap as an image placed over the box.
    Image place(const QImage& bitmap) const {
        return Image::fromBitmap(bitmap).transformed(Affine::translation(x0, y0));
    }
};

QPainterPath outlinePath(const std::vector<ImagePoint>& polygon, const PixelBox& box) {
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    path.moveTo(box.toBitmap(polygon.front()));
    for (std::size_t i = 1; i < polygon.size(); ++i) path.lineTo(box.toBitmap(polygon[i]));
    path.closeSubpath();
    return path;
}

// A grey mask painted white inside the path. Painting on 8-bit grey is supported by the raster
// engine; the check below falls back to colour reduced to grey should a build lack it.
QImage greyMask(const QPainterPath& path, int width, int height) {
    QImage mask(width, height, QImage::Format_Grayscale8);
    if (mask.isNull()) return mask;
    mask.fill(0);
    QPainter painter(&mask);
    if (!painter.isActive()) {
        QImage colour(width, height, QImage::Format_RGB32);
        if (colour.isNull()) return colour;
        colour.fill(Qt::black);
        QPainter fallback(&colour);
        fallback.setRenderHint(QPainter::Antialiasing, true);
        fallback.fillPath(path, Qt::white);
        fallback.end();
        return colour.convertToFormat(QImage::Format_Grayscale8);
    }
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.fillPath(path, Qt::white);
    return mask;
}

// The outline's highlight, kept inside the polygon.
QImage edgeHighlight(const QPainterPath& path, int width, int height, double lineWidth) {
    QImage edge(width, height, QImage::Format_RGBA8888_Premultiplied);
    if (edge.isNull()) return edge;
    edge.fill(Qt::transparent);
    QPainter painter(&edge);
    if (!painter.isActive()) return QImage();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.strokePath(path, QPen(QColor::fromRgbF(1, 1, 1, 0.85f), lineWidth));
    // An antialiased clip: keep what lies inside the filled polygon.
    painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    painter.fillPath(path, Qt::white);
    return edge;
}

// Float pixels of the flying pieces, reused from frame to frame: a block is free again once
// no frame picture still holds a view of it, so steady playback allocates nothing.
class PiecePool {
public:
    static PiecePool& shared() {
        static PiecePool* pool = new PiecePool;
        return *pool;
    }
    // A CV_32FC4 matrix of rows x cols over a free block (one made when none fits).
    cv::Mat acquire(int rows, int cols) {
        const std::int64_t pixels = std::int64_t(rows) * cols;
        const std::int64_t capacity = (pixels + kStep - 1) / kStep * kStep;
        std::lock_guard lock(mutex_);
        cv::Mat* best = nullptr;
        for (cv::Mat& block : blocks_) {
            if (block.u->refcount != 1 || block.cols < capacity) continue;
            if (!best || block.cols < best->cols) best = &block;
        }
        if (!best || best->cols > 2 * capacity) {
            if (blocks_.size() >= kMaxBlocks) blocks_.clear();  // held blocks live on in frames
            blocks_.emplace_back(1, int(capacity), CV_32FC4);
            best = &blocks_.back();
        }
        return viewOf(*best, rows, cols);
    }
    void clear() {
        std::lock_guard lock(mutex_);
        blocks_.clear();
    }

private:
    static cv::Mat viewOf(const cv::Mat& block, int rows, int cols) {
        // A view sharing the block's reference count.
        return block.colRange(0, rows * cols).reshape(4, rows);
    }
    static constexpr std::int64_t kStep = std::int64_t{1} << 14;
    static constexpr std::size_t kMaxBlocks = 256;
    std::mutex mutex_;
    std::deque<cv::Mat> blocks_;
};

// One flown piece, rendered over the pixels it covers (y up; the top row first).
struct PieceTile {
    PixelRect rect;
    cv::Mat pixels;
};

// The tiles composited in order, each over the ones before, as one lazy image.
Image stackedTiles(std::shared_ptr<const std::vector<PieceTile>> tiles) {
    ImageRect extent = ImageRect::empty();
    for (const PieceTile& t : *tiles) extent = extent.united(t.rect.toImageRect());
    if (extent.isEmpty()) return {};
    return Image::generated(extent, [tiles](std::int64_t x, std::int64_t y, std::size_t n,
                                            float* out) {
        std::fill(out, out + 4 * n, 0.f);
        const std::int64_t end = x + std::int64_t(n);
        for (const PieceTile& t : *tiles) {
            if (y < t.rect.y || y >= t.rect.maxY()) continue;
            const std::int64_t x0 = std::max(x, t.rect.x), x1 = std::min(end, t.rect.maxX());
            if (x0 >= x1) continue;
            const float* s = t.pixels.ptr<float>(int(t.rect.maxY() - 1 - y)) + 4 * (x0 - t.rect.x);
            float* o = out + 4 * (x0 - x);
            for (std::int64_t i = x0; i < x1; ++i, s += 4, o += 4) {
                const float keep = 1 - s[3];
                o[0] = s[0] + o[0] * keep;
                o[1] = s[1] + o[1] * keep;
                o[2] = s[2] + o[2] * keep;
                o[3] = s[3] + o[3] * keep;
            }
        }
    });
}

const Curve kReach = Curve::bezier(0.16, 1, 0.3, 1);
const Curve kTravel = Curve::bezier(0.1, 0.7, 0.4, 1);
const Curve kFade = Curve::bezier(0.4, 0, 0.2, 1);

}  // namespace

std::string Shatter::patternKey(const ImageRect& rect) {
    auto whole = [](double v) {
        const double t = std::trunc(v);
        return std::to_string(std::int64_t(std::clamp(t, -9.0e18, 9.0e18)));
    };
    return whole(rect.x) + "," + whole(rect.y) + "," + whole(rect.width) + "x" + whole(rect.height);
}

std::shared_ptr<const Shatter::Pattern> Shatter::pattern(const ImageRect& rect) {
    if (!buildable(rect)) return std::make_shared<const Pattern>();
    const std::string key = patternKey(rect);
    PatternCache& cache = patternCache();
    std::lock_guard lock(cache.mutex);
    if (auto found = cache.patterns.find(key); found != cache.patterns.end()) return found->second;
    auto made = std::make_shared<const Pattern>(makePattern(rect));
    if (cache.patterns.size() > kCacheLimit) cache.patterns.clear();
    cache.patterns.emplace(key, made);
    return made;
}

std::size_t Shatter::cachedPatternCount() {
    PatternCache& cache = patternCache();
    std::lock_guard lock(cache.mutex);
    return cache.patterns.size();
}

void Shatter::purgePatterns() {
    PatternCache& cache = patternCache();
    std::map<std::string, std::shared_ptr<const Pattern>> dropped;
    {
        std::lock_guard lock(cache.mutex);
        dropped.swap(cache.patterns);
    }
    PiecePool::shared().clear();
}

Shatter::Pattern Shatter::makePattern(const ImageRect& rect) {
    Pattern pattern;
    if (!buildable(rect)) return pattern;
    const double w = rect.width, ht = rect.height;
    const double diag = std::sqrt(w * w + ht * ht);
    const ImagePoint impact{rect.x + w / 2 + 0.04 * w, rect.y + ht / 2 + 0.06 * ht};
    pattern.impact = impact;

    std::array<double, 11> spoke{};
    for (int j = 0; j < 11; ++j) spoke[j] = (h(j, 7) * 0.7 + j - 0.35) / 11 * 2 * kPi;
    constexpr std::array<double, 6> ring = {0, 0.07, 0.17, 0.32, 0.55, 1.1};
    auto corner = [&](int j, std::int64_t na, double q, std::int64_t nr) {
        const double a = spoke[j] + (h(na, 13) - 0.5) * 0.12;
        const double rho = (0.85 + 0.3 * h(nr, 11)) * diag * q;
        return ImagePoint{impact.x + rho * std::cos(a), impact.y + rho * std::sin(a)};
    };

    std::vector<std::vector<ImagePoint>> polygons;
    polygons.reserve(77);
    for (int r = 0; r < 5; ++r) {
        for (int s = 0; s < 11; ++s) {
            const int t = (s + 1) % 11;
            const ImagePoint a = corner(s, 17 * r + s, ring[r], 31 * r + s);
            const ImagePoint b = corner(t, 17 * r + t, ring[r], 31 * r + t);
            const ImagePoint a2 = corner(s, 17 * (r + 1) + s, ring[r + 1], 31 * (r + 1) + s);
            const ImagePoint b2 = corner(t, 17 * (r + 1) + t, ring[r + 1], 31 * (r + 1) + t);
            if (r == 0) {
                polygons.push_back({impact, b2, a2});
            } else if (r >= 3 && h(7 * r + s, 5) < 0.7) {
                if (h(r + s, 9) < 0.5) {
                    polygons.push_back({a, b, b2});
                    polygons.push_back({a, b2, a2});
                } else {
                    polygons.push_back({a, b, a2});
                    polygons.push_back({b, b2, a2});
                }
            } else {
                polygons.push_back({a, b, b2, a2});
            }
        }
    }

    const ImageRect limit = rect.insetBy(2);
    const double edgeWidth = std::max(w / 360, 2.0);
    for (std::size_t c = 0; c < polygons.size(); ++c) {
        const auto& polygon = polygons[c];
        double minX = polygon[0].x, maxX = minX, minY = polygon[0].y, maxY = minY;
        ImagePoint sum{0, 0};
        for (const ImagePoint& p : polygon) {
            minX = std::min(minX, p.x);
            maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y);
            maxY = std::max(maxY, p.y);
            sum.x += p.x;
            sum.y += p.y;
        }
        const ImageRect box =
            ImageRect::make(minX, minY, maxX - minX, maxY - minY).insetBy(3).intersected(limit);
        if (!box.isFinite() || !(box.width > 2 && box.height > 2)) continue;
        const PixelBox pixels = PixelBox::around(box);
        const QPainterPath path = outlinePath(polygon, pixels);
        const QImage mask = greyMask(path, pixels.width, pixels.height);
        const QImage edge = edgeHighlight(path, pixels.width, pixels.height, edgeWidth);
        if (mask.isNull() || edge.isNull()) continue;
        Shard shard;
        shard.polygon = polygon;
        shard.centroid = {sum.x / double(polygon.size()), sum.y / double(polygon.size())};
        shard.mask = pixels.place(mask);
        shard.edge = pixels.place(edge);
        shard.seed = int(c);
        pattern.shards.push_back(std::move(shard));
    }

    // The cracks: every outline, pieces or not, stroked at once.
    const PixelBox whole = PixelBox::around(rect);
    QImage cracks(whole.width, whole.height, QImage::Format_RGBA8888_Premultiplied);
    if (!cracks.isNull()) {
        cracks.fill(Qt::transparent);
        QPainterPath all;
        all.setFillRule(Qt::WindingFill);
        for (const auto& polygon : polygons) all.addPath(outlinePath(polygon, whole));
        QPainter painter(&cracks);
        if (painter.isActive()) {
            painter.setRenderHint(QPainter::Antialiasing, true);
            QPen pen(QColor::fromRgbF(1, 1, 1, 0.95f), std::max(w / 300, 2.0));
            pen.setJoinStyle(Qt::RoundJoin);
            painter.strokePath(all, pen);
            painter.end();
            pattern.cracks = whole.place(cracks);
        }
    }
    return pattern;
}

namespace {

// The shattered picture; with a clip, flying pieces are drawn only within it.
Image shatterWithin(const Image& image, bool flash, double progress, const ImageRect& rect,
                    const std::optional<PixelRect>& clip) {
    if (!std::isfinite(progress) || !finiteRect(rect)) return {};
    const std::shared_ptr<const Shatter::Pattern> pattern = Shatter::pattern(rect);
    const double w = rect.width, ht = rect.height;
    const double diag = std::sqrt(w * w + ht * ht);
    const Image picture = image.cropped(rect);

    if (progress < 0.2) {
        const double a = progress / 0.2;
        const double d = (1 - a) * std::sin(3 * kPi * a) * w * 0.012;
        const Image shaken =
            d == 0 ? picture : picture.transformed(Affine::translation(d, -0.6 * d));
        const double outer = diag * kReach.evaluate(a);
        const double inner = std::max(outer - 0.08 * diag, 0.0);
        const Image reach =
            Image::radialGradient(pattern->impact, inner, outer, {1, 1, 1, 1}, {1, 1, 1, 0})
                .cropped(rect);
        const Image revealed = pattern->cracks.blendedWithMask({}, reach, MaskChannel::alpha)
                                   .blendedWithMask({}, shaken, MaskChannel::alpha);
        const Image result = revealed.over(shaken);
        if (!flash) return result;
        const Image white = Image::constant({1, 1, 1, float((1 - a) * 0.5)}).cropped(rect);
        return white.over(result);
    }

    const double p = (progress - 0.2) / 0.8;
    const double travel = kTravel.evaluate(p);
    const double opacity = 1 - kFade.evaluate((p - 0.7) / 0.3);
    if (opacity <= 0) return {};  // every piece has faded out
    struct Flight {
        Image piece;
        PixelRect rect;
    };
    std::vector<Flight> flights;
    flights.reserve(pattern->shards.size());
    for (const Shatter::Shard& shard : pattern->shards) {
        const double r1 = h(shard.seed, 21), r2 = h(shard.seed, 22), r3 = h(shard.seed, 23);
        const double cx = shard.centroid.x - pattern->impact.x;
        const double cy = shard.centroid.y - pattern->impact.y;
        const double dist = std::max(std::hypot(cx, cy), 1.0);
        const double ux = cx / dist, uy = cy / dist;
        const double reach = diag * (0.1 + 0.22 * r1) * (1.5 - 1.1 * std::min(dist / diag, 1.0));
        const double dx = travel * ux * reach;
        const double dy = travel * uy * reach - (0.25 + 0.45 * r2) * p * p * ht;
        const double turn = travel * (r3 - 0.5) * 1.2 * kPi;
        const double size = 1 + travel * (0.08 + 0.3 * r2);

        const ImageRect box = shard.mask.extent();
        const Image inside = picture.cropped(box).blendedWithMask({}, shard.mask);
        const Image highlight = shard.edge.blendedWithMask({}, picture, MaskChannel::alpha);
        Image piece = highlight.over(inside);
        const Affine move =
            Affine::translation(-shard.centroid.x, -shard.centroid.y)
                .then(Affine::rotation(turn))
                .then(Affine::scale(size, size))
                .then(Affine::translation(shard.centroid.x + dx, shard.centroid.y + dy));
        piece = piece.transformed(move);
        if (opacity < 0.999) {
            ColorMatrix fade;
            fade.a = {0, 0, 0, float(opacity)};
            piece = piece.colorMatrix(fade);
        }
        if (piece.isEmpty()) continue;
        std::optional<PixelRect> rect = coveringPixels(piece.extent());
        if (rect && clip) rect = rect->intersected(*clip);
        if (!rect || rect->isEmpty()) continue;
        flights.push_back({std::move(piece), *rect});
    }
    // Each piece is rendered over its own pixels only (side by side), then the pieces are
    // stacked row by row: far cheaper than a chain of full-frame composites.
    auto tiles = std::make_shared<std::vector<PieceTile>>(flights.size());
    std::atomic<bool> failed{false};
    cv::parallel_for_(cv::Range(0, int(flights.size())), [&](const cv::Range& range) {
        for (int i = range.start; i < range.end; ++i) {
            PieceTile& tile = (*tiles)[std::size_t(i)];
            tile.rect = flights[std::size_t(i)].rect;
            tile.pixels = PiecePool::shared().acquire(int(tile.rect.height), int(tile.rect.width));
            if (tile.pixels.empty() ||
                !renderPixels(flights[std::size_t(i)].piece, tile.rect, tile.pixels)) {
                failed = true;
            }
        }
    });
    if (failed) return {};
    return stackedTiles(std::move(tiles));
}

}  // namespace

Image Shatter::shatterImage(const Image& image, bool flash, double progress,
                            const ImageRect& rect) {
    return shatterWithin(image, flash, progress, rect, std::nullopt);
}

Image Shatter::transition(const Image& outgoing, const Image& incoming, double progress,
                          const ImageRect& rect) {
    if (!std::isfinite(progress) || !finiteRect(rect)) return {};
    const Image black = Image::constant({0, 0, 0, 1}).cropped(rect);
    Image background = black;
    if (progress >= 0.2) {
        const double c = kReach.evaluate(std::max((progress - 0.2) / 0.8, 0.0));
        const double k = 1 + 0.12 * (1 - c);
        const double cx = rect.x + rect.width / 2, cy = rect.y + rect.height / 2;
        const Image settled = k == 1 ? incoming
                                     : incoming.transformed(Affine::translation(-cx, -cy)
                                                                .then(Affine::scale(k, k))
                                                                .then(Affine::translation(cx, cy)));
        background = settled.cropped(rect).over(black);
    }
    return shatterWithin(outgoing, true, progress, rect, coveringPixels(rect))
        .over(background)
        .cropped(rect);
}

}  // namespace pelmora
