#pragma once
// The contour functions behind extruded shapes, 3D text and picture meshes: cleaning, area,
// even-odd nesting, inward offset, hole bridging, ear clipping, flattening of curved paths and
// the tracing of picture masks.

#include <cstdint>
#include <vector>

#include "scene3d/Math3D.h"

class QPainterPath;

namespace pelmora {

// A closed outline (the last point joins the first), y up; counter-clockwise has positive area.
using Contour = std::vector<Point2>;

// One outer contour with its holes.
struct ContourGroup {
    Contour outer;
    std::vector<Contour> holes;
};

// The merged contour of a triangulation and its triangles, three positions into `points` each.
struct Triangulation {
    Contour points;
    std::vector<std::uint32_t> triangles;
};

// W × H cells, row-major, row 0 at the bottom of the picture.
struct AlphaMask {
    std::vector<std::uint8_t> cells;  // 1 where set
    int width = 0;
    int height = 0;
    bool isSet(int x, int y) const { return cells[std::size_t(y) * width + x] != 0; }
};

struct Polygon2D {
    static Contour clean(const Contour& contour);
    static float signedArea(const Contour& contour);
    static bool containsEvenOdd(const Contour& contour, Point2 q);
    static std::vector<ContourGroup> nest(const std::vector<Contour>& contours);
    static Point2 offsetVertex(const Contour& contour, std::size_t i, float distance);
    static Contour inset(const Contour& contour, float distance);
    static Triangulation triangulate(const Contour& outer, const std::vector<Contour>& holes);
    static Contour bridgeHole(const Contour& outer, const Contour& hole);
    static std::vector<std::uint32_t> earClip(const Contour& contour);
    static int curveSteps(float controlLength, float tolerance);
    static std::vector<Contour> flattenPath(const QPainterPath& path, float tolerance);

    static std::vector<Contour> traceMask(const AlphaMask& mask);
    static Contour simplify(const Contour& contour, float tolerance);
    static Contour simplifyRun(const Contour& run, float tolerance);
    static std::vector<float> distanceField(const AlphaMask& mask);
};

}  // namespace pelmora
