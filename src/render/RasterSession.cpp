/*
 * Paints dabs into one working bitmap that stands for a layer's pixels or its mask. Opening a
 * session picks the bitmap's size, finds memory for it in a live raster or its own buffers, and
 * fills it with the starting picture. Each stroke step then maps a page point to bitmap pixels,
 * spaces dabs along the line from the previous point, stamps them, and reports the changed box.
 * Healing works in two stages: dabs gather coverage, and the finish call changes the pixels.
 * Cloning needs a source point first, then a start point, before its dabs draw anything.
 */
#include "render/RasterSession.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include <QPainter>
#include <QPainterPath>

#include "platform/core/SecureRandom.h"
#include "platform/imaging/ImageProbe.h"
#include "render/AssetImageCache.h"
#include "render/HealKernel.h"
#include "render/ImageEncoders.h"
#include "render/RadialDab.h"
#include "storage/AssetFiles.h"

namespace pelmora {

namespace {

// Sides of this many pixels or more are never drawn.
constexpr int kLargestSide = 20000;
// Far beyond any bitmap; keeps the dab arithmetic finite.
constexpr double kLargestRadius = 1e6;

// Checked before any bitmap memory is requested; zero and negative sides are refused too.
bool usableSize(int width, int height) {
    return width > 0 && height > 0 && width < kLargestSide && height < kLargestSide;
}

// The asset picture's own pixel size (long side), or 0 when unknown (SVG, a missing record).
std::int64_t ownLongSide(const Uuid& asset) {
    // The stored record is asked first; the file's own properties are read only when the record is
    // missing or holds no positive size. A result of 0 makes the caller ask for a picture of
    // kLargestMaskSide instead.
    const AssetFiles& files = AssetFiles::shared();
    if (const std::optional<Asset> record = files.lookupAsset(asset)) {
        const std::int64_t side = std::max(record->pixelWidth, record->pixelHeight);
        if (side > 0) return side;
    }
    if (const std::optional<std::filesystem::path> url = files.lookupURL(asset)) {
        if (const std::optional<ImageProperties> props = readImageProperties(*url)) {
            return std::max(props->orientedWidth(), props->orientedHeight());
        }
    }
    return 0;
}

// The picture's rows copied into the bitmap of the same size, converted to its format.
void copyInto(const QImage& picture, std::uint8_t* bits, qsizetype rowBytes, QImage::Format format,
              int bytesPerPixel) {
    // A failed conversion leaves the bitmap as it was. Nothing here checks bounds, so the picture
    // must not be larger than the bitmap.
    const QImage converted = picture.format() == format ? picture : picture.convertToFormat(format);
    if (converted.isNull()) return;
    // Rows are copied one at a time because the two strides may differ. A grey QImage 5 pixels
    // wide has 8-byte rows, but just 5 bytes of each are copied.
    const std::size_t rowLength = static_cast<std::size_t>(converted.width()) * bytesPerPixel;
    for (int y = 0; y < converted.height(); ++y) {
        std::memcpy(bits + y * rowBytes, converted.constScanLine(y), rowLength);
    }
}

// Draws the picture upright over the whole bitmap, scaled to it.
QImage fitted(const QImage& picture, int width, int height) {
    // A picture that already fits is returned without resampling, which would soften it. Otherwise
    // the proportions may change, since the mask has to cover the whole bitmap.
    if (picture.width() == width && picture.height() == height) return picture;
    return picture.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

}  // namespace

// Works in a fixed order: choose the size, check it, find memory, then fill it. A null result at
// any stage means no session. The size comes first because the live raster, the fallback buffers
// and the mask scaling all depend on it.
std::unique_ptr<RasterSession> RasterSession::make(const Layer& layer, Target target,
                                                   const std::optional<Uuid>& maskAssetID,
                                                   bool useLiveRaster,
                                                   const std::optional<Size>& pageSize,
                                                   const std::optional<QImage>& startPicture) {
    std::unique_ptr<RasterSession> session(new RasterSession());
    RasterSession& s = *session;
    Layer copy = layer;
    std::optional<QImage> picture;
    if (const std::optional<ImageContent> image = layer.getImageContent()) {
        // A mask session on an image layer also loads the picture, but just to give the mask the
        // same size; there `startPicture` is the mask and is used further down.
        if (target == Target::pixels && startPicture) {
            picture = *startPicture;
        } else {
            // The picture at its own size up to the largest bucket, so a commit does not lower
            // the resolution of a photo that fits; a larger one is reduced and says so.
            const std::int64_t own = ownLongSide(image->assetID);
            // A photo with a long side of 3000 is requested at 3000 and one of 12000 at 8192. An
            // unknown size (0) is requested at 4096.
            const double wanted =
                own > 0 ? static_cast<double>(std::min<std::int64_t>(own, kLargestPictureSide))
                        : static_cast<double>(kLargestMaskSide);
            picture = loadAssetImage(image->assetID, wanted);
            // With an unknown size `own` is 0, so the session does not report a reduction.
            if (picture && own > std::max(picture->width(), picture->height())) s.reduced_ = true;
        }
        if (!picture || picture->isNull()) return nullptr;
        s.width_ = picture->width();
        s.height_ = picture->height();
    } else {
        if (target == Target::pixels) return nullptr;
        Size logical = layer.frame.size;
        // These layers are masked over the whole page, so the copy gets the page as its frame,
        // without rotation or flips. mapToPixels later reads this copy, not the caller's layer.
        if (layer.isGroupLayer() || layer.isAdjustmentLayer()) {
            if (!pageSize) return nullptr;
            copy.frame = Rect{{0, 0}, *pageSize};
            copy.rotation = 0;
            copy.flipX = false;
            copy.flipY = false;
            logical = *pageSize;
        }
        // Infinite or NaN sides count as 0 and negative ones lose their sign, so the conversion to
        // int below stays defined.
        const double w = std::isfinite(logical.width) ? std::abs(logical.width) : 0;
        const double h = std::isfinite(logical.height) ? std::abs(logical.height) : 0;
        const double m = std::max(w, h);
        // Two pixels per point, less when the long side would pass 4096: 1000 × 500 gives 2000 ×
        // 1000, while 3000 × 1500 gives 4096 × 2048. A long side under 1 skips the division, so
        // zero cannot divide.
        const double scale = m >= 1 ? std::min(kLargestMaskSide / m, 2.0) : 2.0;
        s.width_ = std::max(1, static_cast<int>(std::round(w * scale)));
        s.height_ = std::max(1, static_cast<int>(std::round(h * scale)));
    }
    if (!usableSize(s.width_, s.height_)) return nullptr;
    s.layer_ = std::move(copy);
    s.layerID_ = layer.id;
    s.target_ = target;

    const bool isMask = target == Target::mask;
    if (useLiveRaster) {
        s.live_ = LiveRaster::make(s.width_, s.height_, isMask);
        if (s.live_) {
            // The QImage ends with this block and just its pointer, stride and format are kept, so
            // the memory has to live as long as `live_`. If no context comes back, `bits_` stays
            // null and the session's own memory is used below, with `live_` still set.
            if (std::optional<QImage> context = s.live_->makeContext()) {
                s.bits_ = context->bits();
                s.rowBytes_ = context->bytesPerLine();
                s.format_ = context->format();
            }
        }
    }
    if (!s.bits_) {
        if (isMask) {
            s.ownMask_ = makeGrayMaskContext(s.width_, s.height_);
            if (!s.ownMask_) return nullptr;
            s.bits_ = s.ownMask_->bits();
            s.rowBytes_ = s.ownMask_->rowBytes();
            s.format_ = QImage::Format_Grayscale8;
        } else {
            s.ownPixels_ = QImage(s.width_, s.height_, QImage::Format_RGBA8888_Premultiplied);
            if (s.ownPixels_.isNull()) return nullptr;
            // A new QImage holds undefined bytes, and copyInto may return without writing.
            s.ownPixels_.fill(Qt::transparent);
            s.bits_ = s.ownPixels_.bits();
            s.rowBytes_ = s.ownPixels_.bytesPerLine();
            s.format_ = s.ownPixels_.format();
        }
    }

    if (!isMask) {
        if (picture) {
            copyInto(*picture, s.bits_, s.rowBytes_, s.format_, 4);
            // The clone stamp copies from the starting picture, in the bitmap's own byte order.
            s.sourceImage_ = picture->convertToFormat(s.format_);
        }
        return session;
    }
    std::optional<QImage> mask;
    // The first source present wins: the given mask picture, then `maskAssetID`, then the layer's
    // own mask asset.
    if (startPicture && !startPicture->isNull()) {
        mask = *startPicture;
    } else {
        std::optional<Uuid> asset = maskAssetID;
        if (!asset && layer.mask) asset = layer.mask->assetID;
        if (asset) mask = loadAssetImage(*asset, std::max(s.width_, s.height_));
    }
    const QImage grey = mask ? toGrayMask(fitted(*mask, s.width_, s.height_)) : QImage();
    if (grey.isNull()) {
        // No mask, or one that did not load, starts fully shown. The bytes between `width_` and
        // the stride are left untouched.
        for (int y = 0; y < s.height_; ++y) std::memset(s.bits_ + y * s.rowBytes_, 255, s.width_);
    } else {
        copyInto(grey, s.bits_, s.rowBytes_, s.format_, 1);
    }
    return session;
}

// Parameter range [t0, t1] of the segment q + (p - q) t, t in [0, 1], inside the rectangle.
bool RasterSession::clipSegment(QPointF q, QPointF p, const QRectF& box, double& t0, double& t1) {
    // Each axis narrows the range to the part inside its two edges. With q.x = -10, p.x = 30 and
    // edges at 0 and 20, x leaves 10/40 to 30/40, so t runs from 0.25 to 0.75.
    t0 = 0;
    t1 = 1;
    const double d[2] = {p.x() - q.x(), p.y() - q.y()};
    const double lo[2] = {box.left() - q.x(), box.top() - q.y()};
    const double hi[2] = {box.right() - q.x(), box.bottom() - q.y()};
    for (int k = 0; k < 2; ++k) {
        if (d[k] == 0) {
            // Without movement on this axis the segment lies wholly inside or outside its band,
            // and dividing would fail. A zero-length segment inside the box keeps the full range 0
            // to 1.
            if (lo[k] > 0 || hi[k] < 0) return false;
            continue;
        }
        double a = lo[k] / d[k], b = hi[k] / d[k];
        // Moving towards smaller coordinates meets the far edge first, so the two crossings are
        // put in order.
        if (a > b) std::swap(a, b);
        t0 = std::max(t0, a);
        t1 = std::min(t1, b);
    }
    // Entering one axis's band after leaving the other's means the box is missed. Both outputs
    // have been written even then, so check the result before using them.
    return t0 <= t1;
}

// Two extra pixels on each side cover soft and antialiased edges.
void RasterSession::markChanged(QPointF centre, double radius) const {
    markChanged(QRectF(centre.x() - radius - 2, centre.y() - radius - 2, 2 * radius + 4,
                       2 * radius + 4));
}

// The box is collected just while a selection limits the strokes, for keepOutsideSelection to use;
// hence `touched_` is mutable.
void RasterSession::markChanged(const QRectF& area) const {
    if (live_) live_->markChanged(area);
    if (selected_) touched_ |= area;
}

// `bits_` must stay a non-const pointer: QImage treats const memory as read-only and would copy it
// on the first write, so painting would miss the bitmap. The result must not outlive the memory.
QImage RasterSession::wrapBitmap() const {
    return QImage(bits_, width_, height_, rowBytes_, format_);
}

QPointF RasterSession::mapToPixels(const Point& point) const {
    return mapToPixels(layer_, width_, height_, point);
}

// Undoes the layer's placement in reverse: rotation about the frame's centre first, then flips,
// then the frame's origin and size. The order matters, because the flips act on the layer's own
// axes.
QPointF RasterSession::mapToPixels(const Layer& layer, int width, int height, const Point& point) {
    const Rect& f = layer.frame;
    const double w = f.width(), h = f.height();
    const double a = -layer.rotation * std::numbers::pi / 180;
    const double dx = point.x - f.midX(), dy = point.y - f.midY();
    double x = dx * std::cos(a) - dy * std::sin(a);
    double y = dx * std::sin(a) + dy * std::cos(a);
    if (layer.flipX) x = -x;
    if (layer.flipY) y = -y;
    // u and v run from 0 to 1 across the frame. A frame side of zero makes them non-finite, which
    // strokeTo rejects.
    const double u = (x + w / 2) / w, v = (y + h / 2) / h;
    Rect k{{0, 0}, {1, 1}};
    if (const std::optional<ImageContent> image = layer.getImageContent()) k = image->crop;
    // With a crop starting at 0.25 and 0.5 wide on a 1000-pixel picture, u = 0 lands at 250 and u
    // = 1 at 750.
    return {(k.minX() + u * k.width()) * width, (k.minY() + v * k.height()) * height};
}

// Only the mapping changes; the bitmap keeps its size and pixels. Mask sessions are excluded
// because their stored frame may be the page instead of the layer's frame.
void RasterSession::placeLayer(const Layer& layer) {
    if (layer.id != layerID_ || target_ != Target::pixels || !layer.isImageLayer()) return;
    layer_ = layer;
}

// Measured along the width alone. A full crop 2000 pixels wide in a 500-point frame gives 4, so a
// brush of size 20 gets a radius of 40 pixels. Frames narrower than 1 point count as 1.
double RasterSession::pixelsPerPoint() const {
    Rect k{{0, 0}, {1, 1}};
    if (const std::optional<ImageContent> image = layer_.getImageContent()) k = image->crop;
    return k.width() * width_ / std::max(layer_.frame.width(), 1.0);
}

void RasterSession::strokeTo(const BrushSettings& brush, CanvasTool tool, bool alternate,
                             const RetouchOptions& options, const Point& point) {
    // The lock is recursive, so retouchStroke and its dabs can take it again on the same thread.
    const auto pixelsGuard = lockPixels();
    const QPointF p = mapToPixels(point);
    // A dropped point leaves `lastPoint_` alone, so the next valid point joins to the last good
    // one.
    if (!std::isfinite(p.x()) || !std::isfinite(p.y())) return;
    double radius = brush.size * pixelsPerPoint() * 0.5;
    if (!(radius >= 1)) radius = 1;  // also a size that is not a number
    radius = std::min(radius, kLargestRadius);
    // These tools space their own dabs and update `lastPoint_` themselves. In a mask session they
    // go on to stampDab, whose switch paints nothing for them.
    if (target_ == Target::pixels &&
        (tool == CanvasTool::tone || tool == CanvasTool::focus || tool == CanvasTool::liquify)) {
        retouchStroke(brush, tool, options, p, radius);
        keepOutsideSelection();
        return;
    }
    const QPointF q = lastPoint_.value_or(p);
    const double spacing = std::max(radius * 0.25, 1.0);
    const QPointF delta = p - q;
    // Rounding down makes the gaps at least the spacing: radius 40 gives spacing 10, and a move of
    // 35 gives 3 gaps of about 11.7. A shorter move still stamps once, at p.
    const double n = std::max(1.0, std::floor(std::hypot(delta.x(), delta.y()) / spacing));
    // Only the positions whose dab can reach the bitmap are visited: a point far off the layer
    // would otherwise cost millions of empty dabs.
    double t0 = 0, t1 = 1;
    const QRectF reach(-radius - 1, -radius - 1, width_ + 2 * radius + 2, height_ + 2 * radius + 2);
    if (clipSegment(q, p, reach, t0, t1)) {
        // Position 0 was stamped by the previous step, so a continuing stroke starts at 1. With n
        // = 100 and a range of 0.25 to 0.75, positions 25 to 75 are visited.
        const double first = std::max(lastPoint_ ? 1.0 : 0.0, std::ceil(t0 * n));
        const double last = std::min(n, std::floor(t1 * n));
        // The counter is a double because n can exceed an int for a far-off point.
        for (double i = first; i <= last; ++i) {
            stampDab(brush, tool, alternate, q + delta * (i / n), radius);
        }
    }
    // Stored even when no dab reached the bitmap, so a stroke that returns enters from the right
    // direction.
    lastPoint_ = p;
    keepOutsideSelection();
}

void RasterSession::stampDab(const BrushSettings& brush, CanvasTool tool, bool alternate,
                             QPointF centre, double radius) {
    if (!hasMemory()) return;
    markChanged(centre, radius);
    const bool isMask = target_ == Target::mask;
    // One dab carries 35% of the brush's opacity; overlapping dabs build up the rest.
    DabShape dab{centre.x(), centre.y(), radius, brush.hardness, brush.opacity * 0.35};
    auto paint = [&](std::array<float, 3> rgb, DabBlend blend) {
        if (isMask) {
            if (blend == DabBlend::destinationOut) {
                // Without alpha, removing coverage darkens towards hidden.
                dab.alpha = std::clamp(dab.alpha, 0.0, 1.0);
                drawRadialDabGray(bits_, width_, height_, rowBytes_, 0.0f, dab);
            } else {
                // A mask stores brightness, so the colour is weighted to grey: pure red gives
                // 0.299, about 76 of 255.
                const float grey = 0.299f * rgb[0] + 0.587f * rgb[1] + 0.114f * rgb[2];
                drawRadialDabGray(bits_, width_, height_, rowBytes_, grey, dab);
            }
        } else {
            drawRadialDab(bits_, width_, height_, rowBytes_, channelOrder(), rgb, dab, blend);
        }
    };
    switch (tool) {
        case CanvasTool::brush:
            paint({static_cast<float>(brush.color.r), static_cast<float>(brush.color.g),
                   static_cast<float>(brush.color.b)},
                  DabBlend::normal);
            break;
        case CanvasTool::eraser:
            paint({0, 0, 0}, DabBlend::destinationOut);
            break;
        case CanvasTool::maskBrush: {
            // The plain mask brush hides with black; the alternate one reveals with white.
            const float grey = alternate ? 1.0f : 0.0f;
            paint({grey, grey, grey}, DabBlend::normal);
            break;
        }
        case CanvasTool::heal: {
            // A mask has no colour to heal from: the four-byte kernel never runs on grey.
            if (isMask) break;
            // Heal dabs collect in a separate grey map, made at the first dab, and leave the
            // bitmap unchanged until finishHeal. The brush's own hardness and opacity play no part
            // in it.
            if (!coverage_) coverage_ = makeGrayMaskContext(width_, height_);
            if (!coverage_) break;
            const DabShape cover{centre.x(), centre.y(), radius, 0.85, 1.0};
            drawRadialDabGray(coverage_->bits(), width_, height_, coverage_->rowBytes(), 1.0f,
                              cover);
            break;
        }
        case CanvasTool::clone:
            if (!isMask) cloneDab(brush, centre, radius);
            break;
        default:
            break;
    }
}

void RasterSession::cloneDab(const BrushSettings& brush, QPointF centre, double radius) {
    // Draws nothing until beginClone has set the offset.
    if (!cloneOffset_ || !sourceImage_ || sourceImage_->isNull()) return;
    QImage canvas = wrapBitmap();
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath disc;
    disc.addEllipse(QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius));
    painter.setClipPath(disc);
    painter.setOpacity(std::clamp(brush.opacity, 0.0, 1.0));
    // The whole starting picture is drawn shifted, and the clip lets one disc through. With the
    // source at x = 100 and the stroke begun at 300, the offset is 200 and pixel 100 lands at 300.
    // Since the source is the picture from the session's start, cloned pixels are not cloned
    // again.
    painter.drawImage(QRectF(cloneOffset_->x(), cloneOffset_->y(), width_, height_), *sourceImage_);
}

// Without this the next stroke would be joined to this one by a line of dabs, and a smudge would
// carry on with old colour. The liquify field and heal coverage are kept.
void RasterSession::endStroke() {
    lastPoint_.reset();
    carried_.clear();
}

void RasterSession::finishHeal() {
    const auto pixelsGuard = lockPixels();
    if (!coverage_ || target_ != Target::pixels || !hasMemory()) return;
    const std::uint32_t seed = secureRandom32();
    // Coverage is read here and dropped last, so the next heal stroke starts empty.
    healKernel(bits_, coverage_->bits(), width_, height_, rowBytes_, seed, 1.0f);
    // The whole bitmap is marked, and before keepOutsideSelection, which works from the marked
    // area.
    markChanged(QRectF(0, 0, width_, height_));
    keepOutsideSelection();
    coverage_.reset();
}

// Dropping the offset stops clone dabs until beginClone measures a new one.
void RasterSession::setCloneSource(const Point& point) {
    cloneSourcePixel_ = mapToPixels(point);
    cloneOffset_.reset();
}

bool RasterSession::beginClone(const Point& point) {
    if (!cloneSourcePixel_) return false;
    // The source pixel is kept, so each new beginClone measures from the same source again.
    cloneOffset_ = mapToPixels(point) - *cloneSourcePixel_;
    return true;
}

std::optional<QImage> RasterSession::makeImage() const {
    if (!hasMemory()) return std::nullopt;
    const QImage view = wrapBitmap();
    // copy() is needed when the format already matches: a conversion would then share the
    // session's memory, and later strokes could show in the result.
    QImage image = target_ == Target::mask || format_ == QImage::Format_RGBA8888_Premultiplied
                       ? view.copy()
                       : view.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    if (image.isNull()) return std::nullopt;
    return image;
}

std::optional<std::string> RasterSession::makePNGData() const {
    const std::optional<QImage> image = makeImage();
    if (!image) return std::nullopt;
    return encodePNG(*image);
}

}  // namespace pelmora
