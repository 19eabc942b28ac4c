#include "render/LiveRasterFrame.h"
#include "platform/core/Finite.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <optional>

#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

namespace pelmora {
namespace {

// x' = m00 x + m01 y + m02, y' = m10 x + m11 y + m12, in continuous pixel coordinates
// (pixel i covers [i, i + 1]), y down.
struct Map {
    double m00 = 1, m01 = 0, m02 = 0, m10 = 0, m11 = 1, m12 = 0;
    // This map after `first`.
    Map after(const Map& f) const {
        return {m00 * f.m00 + m01 * f.m10,       m00 * f.m01 + m01 * f.m11,
                m00 * f.m02 + m01 * f.m12 + m02, m10 * f.m00 + m11 * f.m10,
                m10 * f.m01 + m11 * f.m11,       m10 * f.m02 + m11 * f.m12 + m12};
    }
    static Map translation(double x, double y) { return {1, 0, x, 0, 1, y}; }
    static Map scale(double x, double y) { return {x, 0, 0, 0, y, 0}; }
    // OpenCV's matrix, which addresses pixel centres by their index.
    cv::Matx23d toCentres() const {
        return {m00, m01, m02 + 0.5 * (m00 + m01) - 0.5, m10, m11, m12 + 0.5 * (m10 + m11) - 0.5};
    }
};

QImage wrap(const cv::Mat& m) {
    const QImage::Format format =
        m.type() == CV_8UC1 ? QImage::Format_Grayscale8 : QImage::Format_ARGB32_Premultiplied;
    return QImage(m.data, m.cols, m.rows, qsizetype(m.step), format);
}

cv::Mat view(const QImage& image) {
    const int type = image.format() == QImage::Format_Grayscale8 ? CV_8UC1 : CV_8UC4;
    return cv::Mat(image.height(), image.width(), type, const_cast<uchar*>(image.constBits()),
                   std::size_t(image.bytesPerLine()));
}

// Source tiles are this many blocks on a side.
constexpr int kTileBlocks = 128;

// The region averaged over nx x ny blocks into scratch.reduced, tile by tile: every tile when
// the cache was made from something else or nothing is known of the change, else only the
// tiles the change touches (`changed` in the region's pixels).
// Returns what changed in scratch.reduced: inside a tile of whole blocks, the blocks the change
// touches; the whole of a tile at the region's edge (its blocks are not whole).
cv::Rect reduceInTiles(const cv::Mat& region, const void* memory, const cv::Rect& where, int nx,
                       int ny, const std::optional<QRect>& changed, LiveRasterScratch& scratch) {
    const int tw = kTileBlocks * nx, th = kTileBlocks * ny;
    const int columns = (region.cols + tw - 1) / tw, rows = (region.rows + th - 1) / th;
    const auto reducedSide = [](int length, int tile, int block) {
        const int whole = length / tile, rest = length % tile;
        return whole * kTileBlocks + (rest > 0 ? std::max(1, int(std::lround(double(rest) / block))) : 0);
    };
    const cv::Size size(reducedSide(region.cols, tw, nx), reducedSide(region.rows, th, ny));
    const bool reuse = scratch.reducedFrom == memory && scratch.reducedRegion == where &&
                       scratch.blockX == nx && scratch.blockY == ny &&
                       scratch.reduced.size() == size && scratch.reduced.type() == region.type() &&
                       changed.has_value();
    if (!reuse) {
        scratch.reduced.create(size, region.type());
        scratch.reducedFrom = memory;
        scratch.reducedRegion = where;
        scratch.blockX = nx;
        scratch.blockY = ny;
    }
    scratch.tileCount = columns * rows;
    scratch.tilesRedone = 0;
    cv::Rect dirty;
    // The blocks the change touches, in reduced pixels.
    cv::Rect blocks;
    if (reuse) {
        const int bx0 = std::max(changed->left(), 0) / nx;
        const int by0 = std::max(changed->top(), 0) / ny;
        const int bx1 = (std::max(changed->right() + 1, 0) + nx - 1) / nx;
        const int by1 = (std::max(changed->bottom() + 1, 0) + ny - 1) / ny;
        blocks = cv::Rect(bx0, by0, std::max(bx1 - bx0, 0), std::max(by1 - by0, 0));
    }
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            const cv::Rect tile(column * tw, row * th, std::min(tw, region.cols - column * tw),
                                std::min(th, region.rows - row * th));
            if (reuse && !changed->intersects(QRect(tile.x, tile.y, tile.width, tile.height))) continue;
            const int ox = column * kTileBlocks, oy = row * kTileBlocks;
            const bool lastColumn = column + 1 == columns, lastRow = row + 1 == rows;
            const cv::Rect out(ox, oy, !lastColumn ? kTileBlocks : size.width - ox,
                               !lastRow ? kTileBlocks : size.height - oy);
            cv::Mat into = scratch.reduced(out);
            cv::resize(region(tile), into, out.size(), 0, 0, cv::INTER_AREA);
            ++scratch.tilesRedone;
            if (!reuse) continue;
            cv::Rect touched = out;
            if (!lastColumn && tile.width == tw) {
                touched.x = std::max(out.x, blocks.x);
                touched.width = std::min(out.x + out.width, blocks.x + blocks.width) - touched.x;
            }
            if (!lastRow && tile.height == th) {
                touched.y = std::max(out.y, blocks.y);
                touched.height = std::min(out.y + out.height, blocks.y + blocks.height) - touched.y;
            }
            if (touched.width > 0 && touched.height > 0) dirty |= touched;
        }
    }
    return reuse ? dirty : cv::Rect(0, 0, size.width, size.height);
}

cv::Rect intersected(const cv::Rect& a, const cv::Size& size) {
    return a & cv::Rect(0, 0, size.width, size.height);
}

// Destination pixels along one axis that a Lanczos resize from `from` to `to` samples can reach
// from source pixels [a, b): its eight taps, and a pixel more for rounding.
std::pair<int, int> lanczosReach(int a, int b, int from, int to) {
    const double scale = double(to) / from;
    const int d0 = int(std::floor((a - 4.5) * scale - 0.5)) - 1;
    const int d1 = int(std::ceil((b + 4.5) * scale + 0.5)) + 1;
    return {std::clamp(d0, 0, to), std::clamp(d1, 0, to)};
}

// Each pass of the Lanczos filter runs in bands along its axis fixed by the sizes alone. A band
// is resized from its own source pixels, with margins of whole periods of the ratio on either
// side, so its pixels map as they do within the whole and its taps stay inside; a band then
// comes out the same whether every band or only those a change reaches are redone.
struct Bands {
    int period = 0, sourcePeriod = 0;  // destination and source pixels of one period of the ratio
    int periods = 0;                   // periods in the whole
    int bandPeriods = 0, marginPeriods = 0;
    int size() const { return bandPeriods * period; }
    int count() const { return (periods + bandPeriods - 1) / bandPeriods; }
    int largest() const { return (bandPeriods + 2 * marginPeriods) * period; }
};

// Bands from `from` source pixels to `to`, or none where the ratio's period is too long to cut.
std::optional<Bands> bandsOf(int from, int to) {
    constexpr int kBandSize = 48, kMaxPeriod = 64, kReach = 6;  // eight taps, and rounding
    const int common = std::gcd(from, to);
    if (common <= 0) return std::nullopt;
    Bands bands;
    bands.period = to / common;
    bands.sourcePeriod = from / common;
    if (bands.period > kMaxPeriod) return std::nullopt;
    bands.periods = common;
    bands.bandPeriods = std::max(1, (kBandSize + bands.period - 1) / bands.period);
    bands.marginPeriods = std::max(1, (kReach + bands.sourcePeriod - 1) / bands.sourcePeriod);
    return bands;
}

// The pass from `in` into `out` along rows (`alongRows`, the rows [a0, a1) of both, 1:1) or
// along columns (the columns [a0, a1)), over destination pixels [d0, d1) of its axis: whole
// bands, each through `store`.
void resizeInBands(const cv::Mat& in, cv::Mat& out, bool alongRows, int a0, int a1, int d0, int d1,
                   cv::Mat& store) {
    const int from = alongRows ? in.cols : in.rows, to = alongRows ? out.cols : out.rows;
    const cv::Range across(a0, a1);
    auto part = [&](const cv::Mat& m, cv::Range along) {
        return alongRows ? m(across, along) : m(along, across);
    };
    const std::optional<Bands> bands = bandsOf(from, to);
    if (!bands) {
        cv::Mat into = part(out, cv::Range::all());
        cv::resize(part(in, cv::Range::all()), into, into.size(), 0, 0, cv::INTER_LANCZOS4);
        return;
    }
    const int length = a1 - a0;
    const cv::Size largest = alongRows ? cv::Size(bands->largest(), length) : cv::Size(length, bands->largest());
    if (store.cols < largest.width || store.rows < largest.height || store.type() != out.type())
        store.create(std::max(store.rows, largest.height), std::max(store.cols, largest.width), out.type());
    const int first = d0 / bands->size(), last = std::min(bands->count() - 1, (d1 - 1) / bands->size());
    for (int index = first; index <= last; ++index) {
        const int k0 = std::max(0, index * bands->bandPeriods - bands->marginPeriods);
        const int k1 = std::min(bands->periods, (index + 1) * bands->bandPeriods + bands->marginPeriods);
        const int span = (k1 - k0) * bands->period;
        cv::Mat band = store(alongRows ? cv::Rect(0, 0, span, length) : cv::Rect(0, 0, length, span));
        cv::resize(part(in, cv::Range(k0 * bands->sourcePeriod, k1 * bands->sourcePeriod)), band, band.size(),
                   0, 0, cv::INTER_LANCZOS4);
        const int b0 = index * bands->size(), b1 = std::min(to, (index + 1) * bands->size());
        const cv::Range kept(b0 - k0 * bands->period, b1 - k0 * bands->period);
        const cv::Mat shown = alongRows ? band.colRange(kept) : band.rowRange(kept);
        cv::Mat into = part(out, cv::Range(b0, b1));
        shown.copyTo(into);
    }
}

// The Lanczos filter from `source` to `size` in two passes, along rows into scratch.across and
// then along columns into scratch.resized; with a known change only the rows, and the bands of
// columns, it reaches, then the columns, and the bands of rows, it reaches. Each pass leaves the
// other axis 1:1, so a set of rows (or columns) comes out as it would within the whole. Returns
// what changed in scratch.resized.
cv::Rect lanczosInPasses(const cv::Mat& source, const cv::Rect& dirty, bool whole, cv::Size size,
                         LiveRasterScratch& scratch) {
    const cv::Size acrossSize(size.width, source.rows);
    if (whole || scratch.across.size() != acrossSize || scratch.across.type() != source.type() ||
        scratch.resized.size() != size || scratch.resized.type() != source.type()) {
        scratch.across.create(acrossSize, source.type());
        scratch.resized.create(size, source.type());
        resizeInBands(source, scratch.across, true, 0, source.rows, 0, size.width, scratch.acrossBand);
        resizeInBands(scratch.across, scratch.resized, false, 0, size.width, 0, size.height,
                      scratch.resizedBand);
        return cv::Rect(0, 0, size.width, size.height);
    }
    if (dirty.empty()) return {};
    const auto [c0, c1] = lanczosReach(dirty.x, dirty.x + dirty.width, source.cols, size.width);
    const auto [r0, r1] = lanczosReach(dirty.y, dirty.y + dirty.height, source.rows, size.height);
    if (c1 <= c0 || r1 <= r0) return {};
    resizeInBands(source, scratch.across, true, dirty.y, dirty.y + dirty.height, c0, c1, scratch.acrossBand);
    resizeInBands(scratch.across, scratch.resized, false, c0, c1, r0, r1, scratch.resizedBand);
    return cv::Rect(c0, r0, c1 - c0, r1 - r0);
}

// Frame tiles are this many pixels on a side: each is placed on its own (the same way whether
// the whole frame is drawn or a few of its tiles), so a partly redrawn frame equals a fresh one.
constexpr int kFrameTile = 64;

}  // namespace

LiveResample drawLiveRaster(const QImage& raster, const LiveRasterPlacement& p,
                            const RasterLook& look, double s, QImage& target,
                            LiveRasterScratch& scratch, const std::optional<QRect>& changed) {
    // A frame that does not bring the caches up to date (nothing drawn) leaves them unusable:
    // the changes it was told of are gone.
    struct CacheGuard {
        LiveRasterScratch& scratch;
        bool kept = false;
        ~CacheGuard() {
            if (!kept) scratch.forgetFrames();
        }
    } cacheGuard{scratch};
    scratch.redrawn = QRect();
    scratch.frameTilesRedone = 0;
    scratch.frameTileCount = 0;
    if (target.isNull()) return LiveResample::none;
    // Its own pixels: a frame shared with a copy is detached here (and drawn whole, as new).
    const void* const memory = target.bits();
    const bool grey = raster.format() == QImage::Format_Grayscale8;
    if (raster.isNull() || (!grey && raster.format() != QImage::Format_ARGB32_Premultiplied)) {
        target.fill(Qt::transparent);
        return LiveResample::none;
    }
    const double W = raster.width(), H = raster.height();
    const double x0 = p.crop.origin.x * W, y0 = p.crop.origin.y * H;
    const double cw = p.crop.size.width * W, ch = p.crop.size.height * H;
    const double K = s * p.size.width, L = s * p.size.height;
    for (double v : {x0, y0, cw, ch, K, L, p.rotation}) {
        if (!finite(v)) {
            target.fill(Qt::transparent);
            return LiveResample::none;
        }
    }
    if (!(cw > 0) || !(ch > 0) || !(K > 0) || !(L > 0)) {
        target.fill(Qt::transparent);
        return LiveResample::none;
    }
    const double sx = K / cw, sy = L / ch;

    // The pixels the crop touches, within the raster.
    const int rx0 = std::clamp(int(std::floor(x0)), 0, raster.width());
    const int ry0 = std::clamp(int(std::floor(y0)), 0, raster.height());
    const int rx1 = std::clamp(int(std::ceil(x0 + cw)), 0, raster.width());
    const int ry1 = std::clamp(int(std::ceil(y0 + ch)), 0, raster.height());
    if (rx1 <= rx0 || ry1 <= ry0) {
        target.fill(Qt::transparent);
        return LiveResample::none;
    }
    const cv::Mat region = view(raster)(cv::Rect(rx0, ry0, rx1 - rx0, ry1 - ry0));

    // Drawn only where the raster changed: the same raster, placement and frame as before, into
    // a frame buffer this scratch drew.
    const LiveRasterScratch::FrameKey key{raster.constBits(), raster.width(), raster.height(),
                                          int(raster.format()), x0, y0, cw, ch, K, L, p.rotation,
                                          p.flipX, p.flipY, bool(look), target.width(),
                                          target.height()};
    const bool sameFrames = changed && scratch.key == key;
    if (!sameFrames) {
        scratch.forgetFrames();
        scratch.key = key;
    }
    LiveRasterScratch::Drawn* drawn = nullptr;
    for (LiveRasterScratch::Drawn& t : scratch.targets) {
        if (t.bits == memory) drawn = &t;
    }
    // The caches of the steps before the placement hold the last frame's source; the buffer holds
    // a frame of it (but for its stale part) when this scratch drew it before.
    const bool partly = sameFrames;
    const bool known = sameFrames && drawn;
    if (!drawn) {
        // A buffer not seen yet takes a free place, or the one that is not the other buffer.
        drawn = scratch.targets[0].bits ? &scratch.targets[1] : &scratch.targets[0];
        *drawn = {memory, {}};
    }
    // The changed raster pixels within the region; what each step changed, in its own pixels.
    cv::Rect dirty(0, 0, region.cols, region.rows);
    if (partly) {
        const QRect inRegion = changed->translated(-rx0, -ry0) & QRect(0, 0, region.cols, region.rows);
        dirty = inRegion.isEmpty() ? cv::Rect()
                                   : cv::Rect(inRegion.x(), inRegion.y(), inRegion.width(),
                                              inRegion.height());
    }

    // Raster pixels to the drawable: crop, scale to the layer's size, centre, flip, turn.
    const double theta = p.rotation * M_PI / 180;
    const double c = std::cos(theta), n = std::sin(theta);
    const Map layerMap = Map::scale(sx, sy).after(Map::translation(-x0, -y0));
    const Map place = Map::translation(target.width() / 2.0, target.height() / 2.0)
                          .after(Map{c, -n, 0, n, c, 0})
                          .after(Map::scale(p.flipX ? -1 : 1, p.flipY ? -1 : 1))
                          .after(Map::translation(-K / 2, -L / 2))
                          .after(layerMap);

    // `source` covers raster pixels from (rx0, ry0), each of its pixels fx x fy of them.
    cv::Mat source = region;
    double fx = 1, fy = 1;
    LiveResample path = LiveResample::affine;
    if (std::min(sx, sy) < 1) {
        path = LiveResample::lanczos;
        // Whole blocks first (exact averages), then a Lanczos filter for what remains.
        const int nx = std::max(1, int(std::floor(1 / sx + 1e-9)));
        const int ny = std::max(1, int(std::floor(1 / sy + 1e-9)));
        if (nx > 1 || ny > 1) {
            const cv::Rect where(rx0, ry0, rx1 - rx0, ry1 - ry0);
            std::optional<QRect> inRegion;
            if (partly) inRegion = changed->translated(-rx0, -ry0);
            dirty = reduceInTiles(region, raster.constBits(), where, nx, ny, inRegion, scratch);
            source = scratch.reduced;
        }
        fx = double(source.cols) / region.cols;
        fy = double(source.rows) / region.rows;
        const double restX = sx / fx, restY = sy / fy;
        if (restX < 1 - 1e-6 || restY < 1 - 1e-6) {
            const cv::Size size(std::max(1, int(std::lround(source.cols * std::min(restX, 1.0)))),
                                std::max(1, int(std::lround(source.rows * std::min(restY, 1.0)))));
            dirty = lanczosInPasses(source, dirty, !partly, size, scratch);
            source = scratch.resized;
            fx = double(source.cols) / region.cols;
            fy = double(source.rows) / region.rows;
        }
    }
    // A look (or a bare mask shown as opaque grey) before the warp, so that what lies outside
    // the layer stays clear; per pixel, so only what changed is looked at again.
    if (look || grey) {
        if (!partly || scratch.looked.size() != QSize(source.cols, source.rows) ||
            scratch.looked.format() != QImage::Format_ARGB32_Premultiplied) {
            scratch.looked = QImage(source.cols, source.rows, QImage::Format_ARGB32_Premultiplied);
            dirty = cv::Rect(0, 0, source.cols, source.rows);
        }
        if (scratch.looked.isNull()) {
            target.fill(Qt::transparent);
            return LiveResample::none;
        }
        dirty = intersected(dirty, source.size());
        if (!dirty.empty()) {
            const cv::Mat in = source(dirty);
            cv::Mat out = view(scratch.looked)(dirty);
            if (look) {
                const QImage from = wrap(in);
                QImage into = wrap(out);
                look(from, into);
                // A look that made a buffer of its own is copied in.
                if (into.constBits() != out.data && into.size() == from.size())
                    view(into).copyTo(out);
            } else {
                cv::cvtColor(in, out, cv::COLOR_GRAY2BGRA);
            }
        }
        source = view(scratch.looked);
    }
    const Map fromSource =
        place.after(Map::translation(rx0, ry0)).after(Map::scale(1 / fx, 1 / fy));

    // The frame pixels the changed source pixels reach (a pixel more for the bilinear taps),
    // with what this buffer missed while the other one was drawn.
    const QRect frame(0, 0, target.width(), target.height());
    QRect redraw = frame;
    if (sameFrames) {
        QRect reached;
        dirty = intersected(dirty, source.size());
        if (!dirty.empty()) {
            double lo[2] = {1e300, 1e300}, hi[2] = {-1e300, -1e300};
            for (const auto& [u, v] : {std::pair{dirty.x, dirty.y},
                                       std::pair{dirty.x + dirty.width, dirty.y},
                                       std::pair{dirty.x, dirty.y + dirty.height},
                                       std::pair{dirty.x + dirty.width, dirty.y + dirty.height}}) {
                const double X = fromSource.m00 * u + fromSource.m01 * v + fromSource.m02;
                const double Y = fromSource.m10 * u + fromSource.m11 * v + fromSource.m12;
                lo[0] = std::min(lo[0], X), hi[0] = std::max(hi[0], X);
                lo[1] = std::min(lo[1], Y), hi[1] = std::max(hi[1], Y);
            }
            const double margin = 2 + std::max({std::abs(fromSource.m00), std::abs(fromSource.m01),
                                                std::abs(fromSource.m10), std::abs(fromSource.m11)});
            const double fx0 = std::clamp(std::floor(lo[0] - margin), -1.0, double(frame.width()));
            const double fy0 = std::clamp(std::floor(lo[1] - margin), -1.0, double(frame.height()));
            const double fx1 = std::clamp(std::ceil(hi[0] + margin), -1.0, double(frame.width()));
            const double fy1 = std::clamp(std::ceil(hi[1] + margin), -1.0, double(frame.height()));
            reached = QRect(QPoint(int(fx0), int(fy0)), QPoint(int(fx1) - 1, int(fy1) - 1)) & frame;
        }
        scratch.redrawn = reached;
        if (known) redraw = reached | drawn->stale;
    } else {
        scratch.redrawn = frame;
    }
    // What this frame draws the other buffer lacks; a buffer drawn afresh makes the other stale.
    for (LiveRasterScratch::Drawn& t : scratch.targets) {
        if (&t == drawn || !t.bits) continue;
        if (sameFrames) {
            t.stale |= scratch.redrawn;
        } else {
            t = {};
        }
    }
    drawn->stale = QRect();

    // Each frame tile placed on its own, the tiles side by side on the worker threads.
    const int columns = (frame.width() + kFrameTile - 1) / kFrameTile;
    const int rows = (frame.height() + kFrameTile - 1) / kFrameTile;
    scratch.frameTileCount = columns * rows;
    std::vector<cv::Rect>& tiles = scratch.frameTiles;
    tiles.clear();
    if (!redraw.isEmpty()) {
        for (int row = redraw.top() / kFrameTile; row <= redraw.bottom() / kFrameTile; ++row) {
            for (int column = redraw.left() / kFrameTile; column <= redraw.right() / kFrameTile;
                 ++column) {
                tiles.emplace_back(column * kFrameTile, row * kFrameTile,
                                   std::min(kFrameTile, frame.width() - column * kFrameTile),
                                   std::min(kFrameTile, frame.height() - row * kFrameTile));
            }
        }
    }
    scratch.frameTilesRedone = int(tiles.size());
    const cv::Mat out = view(target);
    const cv::Matx23d centres = fromSource.toCentres();
    cv::parallel_for_(cv::Range(0, int(tiles.size())), [&](const cv::Range& range) {
        for (int k = range.start; k < range.end; ++k) {
            const cv::Rect& tile = tiles[std::size_t(k)];
            cv::Matx23d m = centres;
            m(0, 2) -= tile.x;
            m(1, 2) -= tile.y;
            cv::Mat into = out(tile);
            cv::warpAffine(source, into, cv::Mat(m), tile.size(), cv::INTER_LINEAR,
                           cv::BORDER_CONSTANT, cv::Scalar::all(0));
        }
    });
    cacheGuard.kept = true;
    return path;
}

}  // namespace pelmora
