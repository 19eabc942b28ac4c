#pragma once
// Dashed outlines without QPainterPathStroker's dashes, which turn every flattened point of
// every dash into a round join (trigonometry per point) and cost tens of milliseconds for the
// many-part shapes. The path is split into dashes by arc length with Qt's dash rules (curves
// flattened as Qt's dasher flattens them, the pattern restarting on every subpath), and each
// dash is stroked here as one outline with flat ends and round joins.

#include <array>
#include <cstddef>
#include <optional>
#include <vector>

#include <QPainterPath>
#include <QPointF>
#include <QRectF>

#include "render/CoverageRaster.h"

namespace pelmora {

// A pen of some width with round joins: for each k, the cosine of k steps of the angle whose
// chord strays 0.05 pixels from the pen's circle (k = 0...35; past half a turn: -1).
struct RoundJoins {
    explicit RoundJoins(double width);
    double width;
    std::array<double, 37> stepCosines;
};

class DashStroker {
public:
    // `pattern`: on and off lengths in pixels (Qt's pattern times the pen width; an odd last
    // length is dropped as Qt drops it); `offset`: how far into the pattern each subpath starts.
    DashStroker(std::vector<double> pattern, double offset);

    // Splits the path into its dashes, open polylines: points() holds their points, ends()
    // where each one stops. A dash that runs over a whole closed subpath ends where it began.
    void split(const QPainterPath& path);
    const std::vector<QPointF>& points() const { return points_; }
    const std::vector<std::size_t>& ends() const { return ends_; }

    // Adds the stroke of every dash (width in pixels, flat ends, round joins) to the raster.
    // Dashes wholly outside `visible` (grown by the width) are left out.
    void addStroke(CoverageRaster& raster, double width, const QRectF& visible) const;

private:
    void flatten(const QPainterPath& path, int& i, std::vector<QPointF>& out) const;
    void dashPolyline(const std::vector<QPointF>& line);

    std::vector<double> pattern_;
    double offset_ = 0;
    std::vector<QPointF> points_;
    std::vector<std::size_t> ends_;
    mutable std::optional<RoundJoins> joins_;  // of the last width stroked
};

// Adds the stroke of one open polyline (closed when its last point repeats its first): flat
// ends, round joins. One outline where every joint's inner corner lies within its two
// segments; else each segment's rectangle and each joint's round part, turning the same way.
void addRoundJoinedStroke(CoverageRaster& raster, const QPointF* points, std::size_t count,
                          const RoundJoins& joins);

}  // namespace pelmora
