#include "render/FillPainter.h"

#include <algorithm>
#include <cmath>

#include <QLinearGradient>
#include <QRadialGradient>

#include "render/FillImage.h"

namespace pelmora {
namespace {

constexpr int kLargestSide = 15999;

float unit(double v) {
    return std::isnan(v) ? 0.0f : float(std::clamp(v, 0.0, 1.0));
}

// Qt merges stops that share a location in the wrong order; a hair's breadth apart keeps the
// later one winning past the edge, as a hard edge should.
QGradientStops makeStops(const Gradient& gradient) {
    QGradientStops stops;
    double previous = -1;
    for (std::size_t i = 0; i < gradient.colors.size(); ++i) {
        double at = std::clamp(gradient.locations[i], 0.0, 1.0);
        if (std::isnan(at)) at = 0;
        if (at <= previous) at = std::min(previous + 1e-9, 1.0);
        previous = at;
        const Color4& c = gradient.colors[i];
        stops.append({at, QColor::fromRgbF(unit(c.r), unit(c.g), unit(c.b), unit(c.a))});
    }
    return stops;
}

}  // namespace

QColor toQColor(const RGBA& c) {
    return QColor::fromRgbF(unit(c.r), unit(c.g), unit(c.b), unit(c.a));
}

void paintFill(QPainter& painter, const Fill& fill, const QRectF& rect) {
    if (const std::optional<QBrush> brush = makeFillBrush(fill, rect))
        painter.fillRect(rect, *brush);
}

std::optional<QBrush> makeFillBrush(const Fill& fill, const QRectF& rect) {
    if (const auto* color = std::get_if<Fill::Color>(&fill.value))
        return QBrush(toQColor(color->color));
    const auto* linear = std::get_if<Fill::Linear>(&fill.value);
    const auto* radial = std::get_if<Fill::Radial>(&fill.value);
    const std::optional<Gradient> gradient = makeGradient(linear ? linear->stops : radial->stops);
    if (!gradient) return std::nullopt;
    const QPointF c = rect.center();
    const double w = rect.width(), h = rect.height();
    if (linear) {
        const double theta = linear->angle * M_PI / 180;
        if (!std::isfinite(theta)) return std::nullopt;
        const QPointF half(std::cos(theta) * w / 2, std::sin(theta) * h / 2);
        QLinearGradient g(c - half, c + half);
        g.setStops(makeStops(*gradient));
        g.setSpread(QGradient::PadSpread);
        return QBrush(g);
    }
    QRadialGradient g(c, 0.6 * std::max(w, h));
    g.setStops(makeStops(*gradient));
    g.setSpread(QGradient::PadSpread);
    return QBrush(g);
}

std::optional<QImage> makeBlankBitmap(int width, int height) {
    if (width < 1 || height < 1) return std::nullopt;
    QImage bitmap(width, height, QImage::Format_ARGB32_Premultiplied);
    if (bitmap.isNull()) return std::nullopt;
    bitmap.fill(Qt::transparent);
    return bitmap;
}

std::optional<int> bitmapSide(double pixelSize) {
    if (!std::isfinite(pixelSize)) return std::nullopt;
    const double side = std::ceil(pixelSize);
    if (side < 1 || side > kLargestSide) return std::nullopt;
    return int(side);
}

}  // namespace pelmora
