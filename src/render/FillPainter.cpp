/*
 * Turns a fill into premultiplied 8-bit colours and blends them into bitmaps. The FillRows
 * constructor does the costly work once, reducing a fill to one colour or to a table of gradient
 * colours plus the numbers that map a pixel to a position t. row() then needs only arithmetic and
 * a table lookup for a pixel. paintFillThroughMask() builds a FillRows and composites its rows
 * through a grey mask. makeBlankBitmap() and bitmapSide() hold no state and return nothing for
 * sizes they cannot serve.
 */
#include "render/FillPainter.h"

#include <algorithm>
#include <cmath>

#include <QColor>

#include "render/FillImage.h"

namespace pelmora {
namespace {

constexpr int kLargestFillSide = 15999;

float unit(double v) {
    // Not a number is caught first, because std::clamp would hand it back unchanged.
    return std::isnan(v) ? 0.0f : float(std::clamp(v, 0.0, 1.0));
}

}  // namespace

QColor toQColor(const RGBA& c) {
    return QColor::fromRgbF(unit(c.r), unit(c.g), unit(c.b), unit(c.a));
}

namespace {

QRgb premultiplied(const Color4& c) {
    const float a = std::clamp(std::isnan(c.a) ? 0.0f : c.a, 0.0f, 1.0f);
    const auto byte = [&](float v) {
        // Colour is scaled by alpha before rounding, so no channel can exceed the alpha byte: red
        // 1 at alpha 0.5 gives 128, and so does alpha itself.
        return int(std::clamp(std::isnan(v) ? 0.0f : v, 0.0f, 1.0f) * a * 255 + 0.5f);
    };
    return qRgba(byte(c.r), byte(c.g), byte(c.b), int(a * 255 + 0.5f));
}

constexpr int kTableSize = 1024;

}  // namespace

FillRows::FillRows(const Fill& fill, const QRectF& rect) {
    if (const auto* color = std::get_if<Fill::Color>(&fill.value)) {
        const RGBA& c = color->color;
        solid_ = premultiplied({float(c.r), float(c.g), float(c.b), float(c.a)});
        opaque_ = qAlpha(solid_) == 255;
        return;
    }
    const auto* linear = std::get_if<Fill::Linear>(&fill.value);
    const auto* radial = std::get_if<Fill::Radial>(&fill.value);
    const std::optional<Gradient> gradient = makeGradient(linear ? linear->stops : radial->stops);
    // kind_ stays solid and solid_ stays 0 here, so the readers paint transparent pixels.
    if (!gradient) return;  // clear
    table_.resize(kTableSize);
    for (int i = 0; i < kTableSize; ++i)
        table_[std::size_t(i)] = premultiplied(gradient->colorAt(double(i) / (kTableSize - 1)));
    opaque_ = std::all_of(table_.begin(), table_.end(), [](QRgb c) { return qAlpha(c) == 255; });
    const QPointF c = rect.center();
    const double w = rect.width(), h = rect.height();
    if (linear) {
        kind_ = Kind::linear;
        const double theta = linear->angle * M_PI / 180;
        const double hx = std::cos(theta) * w / 2, hy = std::sin(theta) * h / 2;
        sx_ = c.x() - hx;
        sy_ = c.y() - hy;
        // Squared length of the whole axis (2hx, 2hy). Dividing the axis by it makes the dot
        // product with a pixel's offset from the start run from 0 to 1. At angle 0 and w = 200, hx
        // is 100, length2 40000 and dx_ 0.005, so 200 pixels reach 1. A zero length gives steps of
        // 0, hence the first colour everywhere.
        const double length2 = 4 * (hx * hx + hy * hy);
        dx_ = length2 > 0 ? 2 * hx / length2 : 0;
        dy_ = length2 > 0 ? 2 * hy / length2 : 0;
    } else {
        kind_ = Kind::radial;
        cx_ = c.x();
        cy_ = c.y();
        radius_ = 0.6 * std::max(w, h);
    }
}

void FillRows::row(int y, int x0, int x1, QRgb* out) const {
    if (kind_ == Kind::solid) {
        std::fill(out, out + (x1 - x0), solid_);
        return;
    }
    if (table_.empty()) {
        std::fill(out, out + (x1 - x0), QRgb(0));
        return;
    }
    // Pixels are sampled at their centres, half a pixel in from the corner.
    const double py = y + 0.5;
    const auto lookup = [&](double t) {
        // Written as a negation so that not a number also takes the first entry instead of
        // becoming an index.
        if (!(t > 0)) return table_.front();
        if (t >= 1) return table_.back();
        return table_[std::size_t(t * (kTableSize - 1) + 0.5)];
    };
    if (kind_ == Kind::linear) {
        // One pixel to the right changes the dot product by dx_ alone, so t is stepped instead of
        // recomputed.
        double t = (x0 + 0.5 - sx_) * dx_ + (py - sy_) * dy_;
        for (int x = x0; x < x1; ++x, t += dx_) out[x - x0] = lookup(t);
    } else {
        const double ry = (py - cy_) * (py - cy_);
        for (int x = x0; x < x1; ++x) {
            const double rx = x + 0.5 - cx_;
            out[x - x0] = radius_ > 0 ? lookup(std::sqrt(rx * rx + ry) / radius_) : table_.back();
        }
    }
}

void paintFillThroughMask(QImage& target, const QImage& grayMask, const Fill& fill,
                          const QRectF& pixelRect) {
    if (target.format() != QImage::Format_ARGB32_Premultiplied ||
        grayMask.format() != QImage::Format_Grayscale8 || grayMask.size() != target.size())
        return;
    const FillRows rows(fill, pixelRect);
    // Kept per thread between calls, so later bitmaps of no greater width need no new allocation.
    thread_local std::vector<QRgb> colors;
    colors.resize(std::size_t(target.width()));
    for (int y = 0; y < target.height(); ++y) {
        const uchar* mask = grayMask.constScanLine(y);
        int x0 = 0, x1 = target.width();
        while (x0 < x1 && mask[x0] == 0) ++x0;
        while (x1 > x0 && mask[x1 - 1] == 0) --x1;
        // Skipping before scanLine() means that a mask of zeros never detaches a shared target.
        if (x0 >= x1) continue;
        rows.row(y, x0, x1, colors.data());
        QRgb* out = reinterpret_cast<QRgb*>(target.scanLine(y));
        for (int x = x0; x < x1; ++x) {
            const int m = mask[x];
            if (m == 0) continue;
            const QRgb s = colors[std::size_t(x - x0)];
            const float c = m / 255.0f;
            const QRgb d = out[x];
            // Source-over with the source scaled by coverage. Opaque black at mask 128 over white
            // keeps 127/255 of the white: colour 127, alpha 255.
            const float keep = 1 - qAlpha(s) * c / 255;
            out[x] = qRgba(int(qRed(s) * c + qRed(d) * keep + 0.5f),
                           int(qGreen(s) * c + qGreen(d) * keep + 0.5f),
                           int(qBlue(s) * c + qBlue(d) * keep + 0.5f),
                           int(qAlpha(s) * c + qAlpha(d) * keep + 0.5f));
        }
    }
}

std::optional<QImage> makeBlankBitmap(int width, int height) {
    if (width < 1 || height < 1) return std::nullopt;
    QImage bitmap(width, height, QImage::Format_ARGB32_Premultiplied);
    if (bitmap.isNull()) return std::nullopt;
    // A new QImage has uninitialised pixels.
    bitmap.fill(Qt::transparent);
    return bitmap;
}

std::optional<int> bitmapSide(double pixelSize) {
    if (!std::isfinite(pixelSize)) return std::nullopt;
    const double side = std::ceil(pixelSize);
    // The rounded side is tested while still a double, since converting an out-of-range double to
    // int is undefined. 0.2 gives 1 and 15998.3 gives 15999, but 15999.5 rounds to 16000 and is
    // refused.
    if (side < 1 || side > kLargestFillSide) return std::nullopt;
    return int(side);
}

}  // namespace pelmora
