#pragma once
// How a change of the canvas moves a point of the old page onto the new one:
// x' = a·x + c·y + tx, y' = b·x + d·y + ty, in page points (origin top-left, y down).

#include "model/Geometry.h"

namespace pelmora {

struct CanvasTransform {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    static CanvasTransform translation(double dx, double dy) { return {1, 0, 0, 1, dx, dy}; }
    // A quarter turn of a page `width` × `height`: clockwise (H − y, x), else (y, W − x).
    static CanvasTransform quarterTurn(bool clockwise, double width, double height) {
        return clockwise ? CanvasTransform{0, 1, -1, 0, height, 0}
                         : CanvasTransform{0, -1, 1, 0, 0, width};
    }
    // A mirror of a page: left to right (W − x, y), else top to bottom (x, H − y).
    static CanvasTransform mirror(bool horizontal, double width, double height) {
        return horizontal ? CanvasTransform{-1, 0, 0, 1, width, 0}
                          : CanvasTransform{1, 0, 0, -1, 0, height};
    }

    Point apply(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }

    bool operator==(const CanvasTransform&) const = default;
};

}  // namespace pelmora
