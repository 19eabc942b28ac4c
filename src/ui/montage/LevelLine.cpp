/*
 * Places a clip's gain points on a decibel scale and strokes them as one open path.
 */
#include "ui/montage/LevelLine.h"

#include <algorithm>
#include <cmath>

#include <QPainter>
#include <QPainterPath>
#include <QPen>

namespace pelmora {

std::vector<QPointF> LevelLine::corners(double w, double h) const {
    std::vector<QPointF> out;
    if (points.size() < 2 || !(clip.duration > 0)) return out;
    out.reserve(points.size());
    // The 0.0001 floors here and below keep the division and the logarithm finite when the volume
    // or a gain is zero.
    const double volume = std::max(clip.volume, 0.0001);
    for (const AudioMix::Point& point : points) {
        const double x = w * (point.time - clip.start) / clip.duration;
        const double level = 20 * std::log10(std::max(point.gain / volume, 0.0001));
        // A gain of 0.5 at volume 1 is about −6 dB, so depth is 0.2 and, with h at 50, y is 4 + 42
        // × 0.2 = 12.4.
        const double depth = level >= kFloorDecibels ? level / kFloorDecibels : 1;
        const double y = kInset + (h - 2 * kInset) * depth;
        if (std::isfinite(x) && std::isfinite(y)) out.emplace_back(x, y);
    }
    return out;
}

void LevelLine::paint(QPainter& painter, const QRectF& rect) const {
    const std::vector<QPointF> line = corners(rect.width(), rect.height());
    if (line.size() < 2) return;
    QPainterPath path(line.front() + rect.topLeft());
    for (std::size_t i = 1; i < line.size(); ++i) path.lineTo(line[i] + rect.topLeft());
    QPen pen(QColor::fromRgbF(1, 1, 1, kOpacity), kLineWidth, Qt::SolidLine, Qt::FlatCap,
             Qt::RoundJoin);
    pen.setMiterLimit(10);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.strokePath(path, pen);
    painter.restore();
}

}  // namespace pelmora
