/*
 * Draws a clip's body into a shared offscreen image and cuts its rounded corners there with cached
 * alpha masks, instead of clipping to a path for each clip. begin() lends a painter that takes the
 * caller's own coordinates, and finish() masks the result and draws it to the target; each
 * successful begin() needs its finish() before the next clip can start. When begin() returns null,
 * nothing was started and the caller must draw in another way.
 */
#include "ui/montage/ClipBodyMask.h"

#include <algorithm>
#include <cmath>

#include <QPainterPath>
#include <QTransform>

#include "platform/ui/Squircle.h"

namespace pelmora {
namespace {

// How far along each side a continuous corner reaches, per point of radius (with room for the
// antialiased edge).
constexpr double cornerReach = 1.53;
constexpr double steps = 64;  // phases and sizes are kept to sixty-fourths of a device pixel

// Whole numbers let cache keys be compared exactly: 0.25 becomes 16, and differences too small to
// change the rounding share one mask.
int quantize(double value) {
    return int(std::lround(value * steps));
}

}  // namespace

ClipBodyMask& ClipBodyMask::shared() {
    static ClipBodyMask mask;
    return mask;
}

QPainter* ClipBodyMask::begin(QPainter& painter, const QRectF& shown, double radius) {
    // There is one scratch image, so a clip begun inside another gets null rather than drawing
    // over it.
    if (active_) return nullptr;
    const QTransform m = painter.deviceTransform();
    // Masks are upright, so rotation, shear and perspective are refused; translation and scaling
    // pass.
    if (m.type() > QTransform::TxScale) return nullptr;
    const double scale = m.m11();
    // Only whole scales from 1 to 4, equal on both axes, are taken; 1.5 is refused. The negated
    // range test also refuses NaN.
    if (scale != m.m22() || !(scale >= 1 && scale <= 4) || scale != std::floor(scale)) return nullptr;
    const double left = scale * shown.left() + m.dx(), top = scale * shown.top() + m.dy();
    const double width = scale * shown.width(), height = scale * shown.height();
    if (!std::isfinite(left) || !std::isfinite(top) || !std::isfinite(width) || !std::isfinite(height) ||
        std::abs(left) > 1.0e9 || std::abs(top) > 1.0e9 || !(width > 0) || !(height > 0))
        return nullptr;
    // The scratch starts on a whole device pixel. With left 10.25 and width 100.5, the origin is
    // 10, there are 101 columns, and both phaseX and rightGap are 0.25.
    const double originX = std::floor(left), originY = std::floor(top);
    Placement p;
    p.scale = scale;
    p.columns = int(std::ceil(left + width - originX));
    p.rows = int(std::ceil(top + height - originY));
    p.radius = radius * scale;
    // A radius of 8 device pixels gives 13 + 2 = 15 columns per corner, so a clip under 32 columns
    // is masked whole.
    p.corner = int(std::ceil(p.radius * cornerReach)) + 2;
    if (p.columns > maxWidth || p.rows > maxHeight) return nullptr;
    // Corners that reach each other, or a clip narrower than tall (its rounding then follows
    // its width), take a mask of the whole clip.
    p.whole = p.columns < 2 * p.corner + 2 || width < height;
    p.left = (originX - m.dx()) / scale;
    p.top = (originY - m.dy()) / scale;
    p.phaseX = std::lround((left - originX) * steps) / steps;
    p.phaseY = std::lround((top - originY) * steps) / steps;
    p.rightGap = std::lround((p.columns - (left + width - originX)) * steps) / steps;
    p.width = std::lround(width * steps) / steps;
    p.height = std::lround(height * steps) / steps;

    // The image only grows, so drawing clips of varying sizes doesn't allocate each time. It may
    // therefore be larger than this clip and hold an earlier one's pixels.
    if (scratch_.width() < p.columns || scratch_.height() < p.rows) {
        scratch_ = QImage(std::max(scratch_.width(), p.columns), std::max(scratch_.height(), p.rows),
                          QImage::Format_ARGB32_Premultiplied);
    }
    scratch_.setDevicePixelRatio(scale);
    if (!scratchPainter_.begin(&scratch_)) return nullptr;
    // Source mode replaces the old pixels; painting transparent in the usual mode would leave
    // them.
    scratchPainter_.setCompositionMode(QPainter::CompositionMode_Source);
    scratchPainter_.fillRect(QRectF(0, 0, p.columns / scale, p.rows / scale), Qt::transparent);
    scratchPainter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
    scratchPainter_.setTransform(QTransform::fromTranslate(-p.left, -p.top));
    scratchPainter_.setClipRect(QRectF(p.left, p.top, p.columns / scale, p.rows / scale));
    scratchPainter_.setRenderHints(painter.renderHints());
    scratchPainter_.setFont(painter.font());
    placed_ = p;
    active_ = true;
    return &scratchPainter_;
}

QRectF ClipBodyMask::covered() const {
    return QRectF(placed_.left, placed_.top, placed_.columns / placed_.scale, placed_.rows / placed_.scale);
}

void ClipBodyMask::finish(QPainter& painter) {
    if (!active_) return;
    active_ = false;
    const Placement& p = placed_;
    QPainter& s = scratchPainter_;
    // The caller may have left its own clip, transform or opacity on the painter, and any of them
    // would misplace or weaken the mask.
    s.setClipping(false);
    s.resetTransform();
    s.setOpacity(1);
    // Keeps what was drawn, multiplied by the alpha of what is painted next.
    s.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    const double unit = 1 / p.scale;
    if (p.whole) {
        s.drawImage(QPointF(0, 0), mask(Part::whole, p.phaseX, p.phaseY, p.width, p.height, p.radius,
                                        p.scale, p.columns, p.rows));
    } else {
        // The width is passed as 0 because an end doesn't depend on it, so clips of different
        // lengths share their end masks. The columns between the ends are not touched here.
        s.drawImage(QPointF(0, 0), mask(Part::left, p.phaseX, p.phaseY, 0, p.height, p.radius, p.scale,
                                        p.corner, p.rows));
        s.drawImage(QPointF((p.columns - p.corner) * unit, 0),
                    mask(Part::right, p.rightGap, p.phaseY, 0, p.height, p.radius, p.scale, p.corner, p.rows));
        // The top and bottom rows between the corners, where the edges fall inside a pixel.
        s.setRenderHint(QPainter::Antialiasing, false);
        const double middle = (p.columns - 2 * p.corner) * unit;
        // The share of the edge pixel that the clip covers. With phaseY 0.25 and height 30.5 there
        // are 31 rows, and both covers are 0.75; a full cover needs no fill.
        const double topCover = 1 - p.phaseY, bottomCover = p.phaseY + p.height - (p.rows - 1);
        if (topCover < 1)
            s.fillRect(QRectF(p.corner * unit, 0, middle, unit), QColor::fromRgbF(0, 0, 0, float(topCover)));
        if (p.rows > 1 && bottomCover < 1)
            s.fillRect(QRectF(p.corner * unit, (p.rows - 1) * unit, middle, unit),
                       QColor::fromRgbF(0, 0, 0, float(std::max(bottomCover, 0.0))));
    }
    s.end();
    // The source rectangle is in image pixels and leaves out the unused part of a larger scratch.
    painter.drawImage(QPointF(p.left, p.top), scratch_, QRectF(0, 0, p.columns, p.rows));
}

// The returned reference points into the cache, and a later call may overwrite that entry, so it
// must be used before the next one.
const QImage& ClipBodyMask::mask(Part part, double phaseX, double phaseY, double width, double height,
                                 double radius, double scale, int columns, int rows) {
    ++clock_;
    const int qx = quantize(phaseX), qy = quantize(phaseY), qw = quantize(width), qh = quantize(height),
              qr = quantize(radius);
    for (Mask& kept : masks_) {
        if (kept.part == part && kept.phaseX == qx && kept.phaseY == qy && kept.width == qw &&
            kept.height == qh && kept.radius == qr && kept.image.width() == columns &&
            kept.image.height() == rows && kept.image.devicePixelRatio() == scale) {
            kept.used = clock_;
            return kept.image;
        }
    }
    Mask* slot = nullptr;
    if (masks_.size() < maxMasks) {
        if (masks_.capacity() < maxMasks) masks_.reserve(maxMasks);
        slot = &masks_.emplace_back();
    } else {
        // With the cache full, the entry unused for longest gives up its place.
        slot = &*std::min_element(masks_.begin(), masks_.end(),
                                  [](const Mask& a, const Mask& b) { return a.used < b.used; });
    }
    *slot = Mask{part, qx, qy, qw, qh, qr, clock_, QImage(columns, rows, QImage::Format_ARGB32_Premultiplied)};
    QImage& image = slot->image;
    image.fill(Qt::transparent);
    // An end's mask is cut from a rounded rectangle as wide as tall at least (the rounding of
    // the clip it cuts then follows its height), its side at this mask's phase.
    const double wide = std::max(height, 4.0 * columns);
    QRectF shape(phaseX, phaseY, width, height);
    if (part == Part::left) shape = QRectF(phaseX, phaseY, wide, height);
    if (part == Part::right) shape = QRectF(columns - phaseX - wide, phaseY, wide, height);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(makeSquircle(shape, radius), Qt::white);
    painter.end();
    // Set after painting, because the shape above is given in device pixels and a ratio set
    // earlier would scale it again.
    image.setDevicePixelRatio(scale);
    return image;
}

}  // namespace pelmora
