#include "render/LiveRasterFrame.h"
#include "platform/core/Finite.h"

#include <algorithm>
#include <cmath>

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
void reduceInTiles(const cv::Mat& region, const void* memory, const cv::Rect& where, int nx,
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
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            const cv::Rect tile(column * tw, row * th, std::min(tw, region.cols - column * tw),
                                std::min(th, region.rows - row * th));
            if (reuse && !changed->intersects(QRect(tile.x, tile.y, tile.width, tile.height))) continue;
            const int ox = column * kTileBlocks, oy = row * kTileBlocks;
            const cv::Rect out(ox, oy, column + 1 < columns ? kTileBlocks : size.width - ox,
                               row + 1 < rows ? kTileBlocks : size.height - oy);
            cv::Mat into = scratch.reduced(out);
            cv::resize(region(tile), into, out.size(), 0, 0, cv::INTER_AREA);
            ++scratch.tilesRedone;
        }
    }
}

}  // namespace

LiveResample drawLiveRaster(const QImage& raster, const LiveRasterPlacement& p,
                            const RasterLook& look, double s, QImage& target,
                            LiveRasterScratch& scratch, const std::optional<QRect>& changed) {
    // A frame that does not bring the block cache up to date (another path, or nothing drawn)
    // leaves it unusable: the changes it was told of are gone.
    struct CacheGuard {
        LiveRasterScratch& scratch;
        bool kept = false;
        ~CacheGuard() {
            if (!kept) scratch.reducedFrom = nullptr;
        }
    } cacheGuard{scratch};
    if (target.isNull()) return LiveResample::none;
    target.fill(Qt::transparent);
    const bool grey = raster.format() == QImage::Format_Grayscale8;
    if (raster.isNull() || (!grey && raster.format() != QImage::Format_ARGB32_Premultiplied)) {
        return LiveResample::none;
    }
    const double W = raster.width(), H = raster.height();
    const double x0 = p.crop.origin.x * W, y0 = p.crop.origin.y * H;
    const double cw = p.crop.size.width * W, ch = p.crop.size.height * H;
    const double K = s * p.size.width, L = s * p.size.height;
    for (double v : {x0, y0, cw, ch, K, L, p.rotation}) {
        if (!finite(v)) return LiveResample::none;
    }
    if (!(cw > 0) || !(ch > 0) || !(K > 0) || !(L > 0)) return LiveResample::none;
    const double sx = K / cw, sy = L / ch;

    // The pixels the crop touches, within the raster.
    const int rx0 = std::clamp(int(std::floor(x0)), 0, raster.width());
    const int ry0 = std::clamp(int(std::floor(y0)), 0, raster.height());
    const int rx1 = std::clamp(int(std::ceil(x0 + cw)), 0, raster.width());
    const int ry1 = std::clamp(int(std::ceil(y0 + ch)), 0, raster.height());
    if (rx1 <= rx0 || ry1 <= ry0) return LiveResample::none;
    const cv::Mat region = view(raster)(cv::Rect(rx0, ry0, rx1 - rx0, ry1 - ry0));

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
            if (changed) inRegion = changed->translated(-rx0, -ry0);
            reduceInTiles(region, raster.constBits(), where, nx, ny, inRegion, scratch);
            cacheGuard.kept = true;
            source = scratch.reduced;
        }
        fx = double(source.cols) / region.cols;
        fy = double(source.rows) / region.rows;
        const double restX = sx / fx, restY = sy / fy;
        if (restX < 1 - 1e-6 || restY < 1 - 1e-6) {
            const cv::Size size(std::max(1, int(std::lround(source.cols * std::min(restX, 1.0)))),
                                std::max(1, int(std::lround(source.rows * std::min(restY, 1.0)))));
            cv::resize(source, scratch.resized, size, 0, 0, cv::INTER_LANCZOS4);
            source = scratch.resized;
            fx = double(source.cols) / region.cols;
            fy = double(source.rows) / region.rows;
        }
    }
    // A look (or a bare mask shown as opaque grey) before the warp, so that what lies outside
    // the layer stays clear.
    if (look || grey) {
        const QImage in = wrap(source);
        if (look) {
            look(in, scratch.looked);
        } else {
            cv::Mat bgra;
            if (scratch.looked.size() != in.size() ||
                scratch.looked.format() != QImage::Format_ARGB32_Premultiplied) {
                scratch.looked = QImage(in.size(), QImage::Format_ARGB32_Premultiplied);
            }
            if (!scratch.looked.isNull()) {
                cv::Mat out = view(scratch.looked);
                cv::cvtColor(source, out, cv::COLOR_GRAY2BGRA);
            }
        }
        if (scratch.looked.isNull() || scratch.looked.size() != in.size())
            return LiveResample::none;
        source = view(scratch.looked);
    }
    const Map fromSource =
        place.after(Map::translation(rx0, ry0)).after(Map::scale(1 / fx, 1 / fy));
    cv::Mat out = view(target);
    cv::warpAffine(source, out, cv::Mat(fromSource.toCentres()), out.size(), cv::INTER_LINEAR,
                   cv::BORDER_CONSTANT, cv::Scalar::all(0));
    return path;
}

}  // namespace pelmora
