// The retouch tools of a pixels session: tone, focus, smudge and liquify dabs, by per-pixel
// arithmetic on the session bitmap.

#include <algorithm>
#include <cmath>
#include <vector>

#include "render/RasterSession.h"
#include "render/Retouch.h"

namespace pelmora {

namespace {

// Pixel range of a dab clipped to the bitmap; empty when x1 < x0 or y1 < y0.
struct DabRange {
    // Both ends are inclusive, so x0 = 7 and x1 = 13 cover seven pixels.
    int x0, y0, x1, y1;
};

DabRange dabRange(QPointF p, double radius, int width, int height) {
    const double r = radius;
    // Clamped before the cast because converting an out-of-range double to int is undefined.
    auto lo = [](double v) { return static_cast<int>(std::clamp(std::trunc(v), -1e9, 1e9)); };
    // A centre of 10.5 with radius 3 gives 7 to 13. A dab wholly to the left, at -20 with radius
    // 5, gives x0 = 0 and x1 = -15, which callers read as empty.
    return {std::max(lo(p.x() - r), 0), std::max(lo(p.y() - r), 0),
            std::min(width - 1, lo(p.x() + r)), std::min(height - 1, lo(p.y() + r))};
}

// The clamp stops a sharpened value above 255 or below 0 from wrapping round in the byte.
inline std::uint8_t roundByte(float v) {
    return static_cast<std::uint8_t>(std::clamp(std::round(v), 0.0f, 255.0f));
}

// NaN fails the comparison as well. The bound keeps later conversions of the position to whole
// numbers in range.
bool finitePoint(QPointF p) {
    return std::abs(p.x()) < 1e9 && std::abs(p.y()) < 1e9;
}

// Samples a smudge brush can carry: a square of 2 × 2048 + 1 pixels a side.
constexpr double kLargestSmudgeRadius = 2048;

}  // namespace

std::array<int, 3> RasterSession::channelOrder() const {
    // The namespace is spelled out because the plain name would find this member instead of the
    // free function.
    return pelmora::channelOrder(format_);
}

// Cuts the move from the last point into short steps and applies one dab per step. Putting back
// pixels outside the selection is left to strokeTo, so a direct caller has to see to that itself.
void RasterSession::retouchStroke(const BrushSettings& brush, CanvasTool tool,
                                  const RetouchOptions& options, QPointF p, double radius) {
    const auto pixelsGuard = lockPixels();
    if (target_ != Target::pixels || !hasMemory() || !finitePoint(p)) return;
    const QPointF q = lastPoint_.value_or(p);
    // Moved on before any dab is made; q still holds the start of this step.
    lastPoint_ = p;
    const bool smudge = tool == CanvasTool::focus && options.focusMode == FocusMode::smudge;
    // Step length as a share of the radius: at radius 100 a smudge moves 2 pixels, liquify 12 and
    // the others 20. Smudge needs the finest steps because each dab carries colour on from the one
    // before.
    const double f = smudge ? 0.02 : tool == CanvasTool::liquify ? 0.12 : 0.2;
    // Colour is picked up where the step starts, before the first dab can change it. endStroke
    // empties the samples, so this runs afresh for each stroke.
    if (smudge && carried_.empty()) pickUpSmudge(q, radius);
    const QPointF delta = p - q;
    const double length = std::hypot(delta.x(), delta.y());
    // Rounding up keeps each step within the intended length, and a press without movement still
    // gets one step.
    const double steps = std::max(1.0, std::ceil(length / std::max(radius * f, 1.0)));
    // Also stops a count that is NaN, before the cast to int.
    if (!(steps < 1e9)) return;
    const int n = static_cast<int>(steps);
    uchar* bits = bits_;
    if (tool == CanvasTool::liquify && !warp_) {
        // The field is made from the bitmap as it is now, at the first liquify step, and endStroke
        // keeps it for later strokes.
        warp_ = std::make_unique<LiquifyField>(bits, width_, height_, rowBytes_);
    }
    QRectF touched;
    // Steps whose dab cannot reach the bitmap (nor the liquify grid's outer ring) change
    // nothing; a point far off the layer would otherwise cost millions of them.
    const double margin = radius + 8;
    int first = 1, last = n;
    double t0 = 0, t1 = 1;
    if (!clipSegment(q, p, QRectF(-margin, -margin, width_ + 2 * margin, height_ + 2 * margin), t0,
                     t1)) {
        last = 0;
    } else {
        // Step 0 is where the previous move ended, so counting starts at 1. The clipped range is
        // rounded inwards to whole steps.
        first = std::max(1, static_cast<int>(std::ceil(t0 * n)));
        last = std::min(n, static_cast<int>(std::floor(t1 * n)));
    }
    for (int i = first; i <= last; ++i) {
        const QPointF at = q + delta * (static_cast<double>(i) / n);
        // Liquify needs the movement of this one step; over all steps these movements add up to
        // the whole move.
        const QPointF previous = q + delta * (static_cast<double>(i - 1) / n);
        switch (tool) {
            case CanvasTool::liquify: {
                const Displacement m{static_cast<float>(at.x() - previous.x()),
                                     static_cast<float>(at.y() - previous.y())};
                // Pushing forward without movement would change nothing, so the first press is
                // skipped. The other modes also act at rest.
                if (options.liquifyMode != LiquifyMode::forward || m.x != 0 || m.y != 0) {
                    warp_->warp(options.liquifyMode, options.alternate, static_cast<float>(at.x()),
                                static_cast<float>(at.y()), static_cast<float>(radius),
                                static_cast<float>(brush.hardness),
                                static_cast<float>(brush.opacity), m);
                }
                break;
            }
            case CanvasTool::focus:
                if (smudge) {
                    smudgeDab(at, radius, brush);
                } else {
                    focusDab(at, radius, brush, options.focusMode == FocusMode::sharpen);
                }
                break;
            case CanvasTool::tone:
                toneDab(at, radius, brush, options);
                break;
            default:
                break;
        }
        // Gathers one box around all the dabs, for the single render and the change report below.
        touched |= QRectF(at.x() - radius, at.y() - radius, 2 * radius, 2 * radius);
    }
    // The warps above change just the field. Pixels are drawn once, after the last step, instead
    // of once per dab.
    if (tool == CanvasTool::liquify) warp_->render(bits, touched.adjusted(-2, -2, 2, 2));
    // Liquify moves pixels up to its grid's outer ring beyond the dabs.
    markChanged(touched.adjusted(-10, -10, 10, 10));
}

// Forward mode is refused because a resting brush has no movement to push with. It also needs a
// stroke in progress, since endStroke clears the last point.
void RasterSession::applyLiquify(const BrushSettings& brush, const RetouchOptions& options) {
    const auto pixelsGuard = lockPixels();
    if (!lastPoint_ || options.liquifyMode == LiquifyMode::forward || !hasMemory() ||
        target_ != Target::pixels) {
        return;
    }
    uchar* bits = bits_;
    if (!warp_) {
        warp_ = std::make_unique<LiquifyField>(bits, width_, height_, rowBytes_);
    }
    // The same radius rule as a moving stroke, with a minimum of one pixel, so holding still does
    // not change the brush's size.
    const double r = std::max(brush.size * pixelsPerPoint() * 0.5, 1.0);
    const QPointF p = *lastPoint_;
    warp_->warp(options.liquifyMode, options.alternate, static_cast<float>(p.x()),
                static_cast<float>(p.y()), static_cast<float>(r),
                static_cast<float>(brush.hardness), static_cast<float>(brush.opacity), {});
    warp_->render(bits, QRectF(p.x() - (r + 2), p.y() - (r + 2), 2 * r + 4, 2 * r + 4));
    markChanged(QRectF(p.x() - (r + 10), p.y() - (r + 10), 2 * r + 20, 2 * r + 20));
    // Called here because this path does not pass through strokeTo.
    keepOutsideSelection();
}

void RasterSession::toneDab(QPointF p, double radius, const BrushSettings& brush,
                            const RetouchOptions& options) {
    const auto pixelsGuard = lockPixels();
    if (!hasMemory() || target_ != Target::pixels || !finitePoint(p)) return;
    const DabRange range = dabRange(p, radius, width_, height_);
    // A dab wholly off the bitmap ends here, before any pixel is addressed.
    if (range.x1 < range.x0 || range.y1 < range.y0) return;
    const std::array<int, 3> order = channelOrder();
    const float r = static_cast<float>(radius), opacity = static_cast<float>(brush.opacity);
    const float px = static_cast<float>(p.x()), py = static_cast<float>(p.y());
    uchar* bits = bits_;
    const qsizetype rb = rowBytes_;
    for (int y = range.y0; y <= range.y1; ++y) {
        for (int x = range.x0; x <= range.x1; ++x) {
            // Distance is given as a share of the radius. The edge softness is fixed at 0.5, so
            // the brush's hardness has no effect on this tool.
            const float w = brushFalloff(
                std::hypot(static_cast<float>(x) - px, static_cast<float>(y) - py) / r, 0.5f);
            if (w <= 0) continue;
            // Where the falloff is 1, full opacity gives a strength of 0.12 per dab; repeated dabs
            // build up the effect.
            tonePixel(bits + y * rb + x * 4, order, w * opacity * 0.12f, options.toneMode,
                      options.toneRange, options.alternate);
        }
    }
}

// Blurs or sharpens by comparing each pixel with the mean of its four neighbours, read from a copy
// taken before the dab.
void RasterSession::focusDab(QPointF p, double radius, const BrushSettings& brush, bool sharpen) {
    const auto pixelsGuard = lockPixels();
    if (!hasMemory() || target_ != Target::pixels || !finitePoint(p)) return;
    const DabRange inner = dabRange(p, radius, width_, height_);
    // The snapshot window: the dab's square plus one pixel, clipped.
    auto whole = [](double v) { return static_cast<int>(std::clamp(std::trunc(v), -1e9, 1e9)); };
    // The extra pixel on each side gives the pixels at the dab's edge their outer neighbours.
    const int wx0 = std::max(whole(p.x() - radius) - 1, 0);
    const int wy0 = std::max(whole(p.y() - radius) - 1, 0);
    const int wx1 = std::min(whole(p.x() + radius) + 1, width_ - 1);
    const int wy1 = std::min(whole(p.y() + radius) + 1, height_ - 1);
    if (!(wx0 < wx1) || !(wy0 < wy1)) return;
    const int ww = wx1 - wx0 + 1, wh = wy1 - wy0 + 1;
    uchar* bits = bits_;
    const qsizetype rb = rowBytes_;
    // Without the copy, a pixel would read left and upper neighbours that this dab had already
    // changed, and the effect would drift in scan order. The copy's rows are packed, ww * 4 bytes
    // each, unlike the bitmap's stride.
    std::vector<std::uint8_t> snapshot(static_cast<std::size_t>(ww) * wh * 4);
    for (int y = 0; y < wh; ++y) {
        std::copy_n(bits + (wy0 + y) * rb + wx0 * 4, ww * 4, snapshot.data() + y * ww * 4);
    }
    // Sharpening is weaker than blurring: at full opacity the factors are 0.35 and 0.5.
    const float s = static_cast<float>((sharpen ? 0.35 : 0.5) * brush.opacity);
    const float r = static_cast<float>(radius);
    const float px = static_cast<float>(p.x()), py = static_cast<float>(p.y());
    const std::array<int, 3> order = channelOrder();
    for (int y = inner.y0; y <= inner.y1; ++y) {
        // The window's outer ring has no complete set of neighbours. Where the window was cut at
        // the bitmap's edge, this leaves the outermost row and column unchanged.
        if (y <= wy0 || y >= wy1) continue;
        for (int x = inner.x0; x <= inner.x1; ++x) {
            if (x <= wx0 || x >= wx1) continue;
            const float w = brushFalloff(
                std::hypot(static_cast<float>(x) - px, static_cast<float>(y) - py) / r, 0.5f);
            if (w <= 0) continue;
            const std::uint8_t* c = snapshot.data() + ((y - wy0) * ww + (x - wx0)) * 4;
            const std::uint8_t* left = c - 4;
            const std::uint8_t* right = c + 4;
            const std::uint8_t* up = c - ww * 4;
            const std::uint8_t* down = c + ww * 4;
            std::uint8_t* out = bits + y * rb + x * 4;
            for (int k = 0; k < 4; ++k) {
                const float v = c[k];
                const float a = (static_cast<float>(left[k]) + right[k] + up[k] + down[k]) / 4.0f;
                // With a value of 100, a neighbour mean of 80 and s * w = 0.5, sharpening gives
                // 110 and blurring 90. Alpha is treated in the same way as the colours.
                out[k] = roundByte(sharpen ? v + s * w * (v - a) : v + s * w * (a - v));
            }
            // In premultiplied pixels a colour must not exceed its alpha. The four channels were
            // changed separately, so the limit is restored here.
            for (int k : order) out[k] = std::min(out[k], out[3]);
        }
    }
}

// Takes no lock itself; both callers already hold it.
void RasterSession::pickUpSmudge(QPointF p, double radius) {
    if (!hasMemory() || target_ != Target::pixels || !finitePoint(p)) return;
    // Larger brushes carry nothing, since the samples grow with the square of the radius: 2048
    // already needs 4097 × 4097 × 4 floats. A NaN radius is refused as well.
    if (!(radius <= kLargestSmudgeRadius)) return;
    // A radius of 3.2 gives n = 4 and a side of 9, so 324 floats.
    const int n = static_cast<int>(std::ceil(radius));
    const int side = 2 * n + 1;
    // Samples off the bitmap stay at zero, which is transparent.
    carried_.assign(static_cast<std::size_t>(side) * side * 4, 0.0f);
    const long cx = std::lround(p.x()), cy = std::lround(p.y());
    const uchar* bits = bits_;
    const qsizetype rb = rowBytes_;
    for (int v = -n; v <= n; ++v) {
        const long y = cy + v;
        if (y < 0 || y >= height_) continue;
        for (int u = -n; u <= n; ++u) {
            const long x = cx + u;
            if (x < 0 || x >= width_) continue;
            const uchar* px = bits + y * rb + x * 4;
            float* sample = carried_.data() + ((n + v) * side + (n + u)) * 4;
            // Bytes are kept in memory order, so neither byte order needs special handling when
            // they are mixed back.
            for (int k = 0; k < 4; ++k) sample[k] = px[k];
        }
    }
}

void RasterSession::smudgeDab(QPointF p, double radius, const BrushSettings& brush) {
    const auto pixelsGuard = lockPixels();
    if (!hasMemory() || target_ != Target::pixels || !finitePoint(p)) return;
    if (!(radius <= kLargestSmudgeRadius)) return;
    const int n = static_cast<int>(std::ceil(radius));
    const int side = 2 * n + 1;
    // Samples that are missing or of another size, as after a change of radius, are picked up here
    // instead. This position is then left unpainted.
    if (carried_.size() != static_cast<std::size_t>(side) * side * 4) {
        pickUpSmudge(p, radius);
        return;
    }
    const long cx = std::lround(p.x()), cy = std::lround(p.y());
    uchar* bits = bits_;
    const qsizetype rb = rowBytes_;
    const float r = static_cast<float>(radius), hardness = static_cast<float>(brush.hardness);
    const float opacity = static_cast<float>(brush.opacity);
    for (int v = -n; v <= n; ++v) {
        const long y = cy + v;
        if (y < 0 || y >= height_) continue;
        for (int u = -n; u <= n; ++u) {
            const long x = cx + u;
            if (x < 0 || x >= width_) continue;
            const float w =
                brushFalloff(std::sqrt(static_cast<float>(u * u + v * v)) / r, hardness);
            if (w <= 0) continue;
            uchar* px = bits + y * rb + x * 4;
            float* sample = carried_.data() + ((n + v) * side + (n + u)) * 4;
            for (int k = 0; k < 4; ++k) {
                // A pixel of 100 and a sample of 200, with w * opacity = 0.5, both become 150: the
                // canvas takes on carried colour and the brush takes on canvas colour.
                const float mixed = px[k] + w * (sample[k] - px[k]) * opacity;
                px[k] = roundByte(mixed);
                // The sample keeps its fraction, while the pixel is rounded to a byte. Otherwise
                // rounding errors would build up over the many short steps.
                sample[k] = mixed;
            }
        }
    }
}

}  // namespace pelmora
