#pragma once
// The outline of the current pixel selection over its layer: a solid black line under white
// dashes 4 points long that crawl along it at 12 points a second. The outline is traced in the
// pixel space of the selection mask; it is placed like the layer (crop, size, flips, rotation
// about the centre) at the canvas zoom. The pens are cosmetic, so the dashes and the line keep
// their length and width at every zoom. A pure drawing: no state, no input.

#include <optional>

#include <QPainterPath>
#include <QRectF>
#include <QSizeF>
#include <QTransform>

#include "model/Layer.h"

class QPainter;

namespace pelmora {

class MarchingAnts {
public:
    static constexpr double dashLength = 4;
    static constexpr double pointsPerSecond = 12;
    // The ants move at most this many times a second.
    static constexpr int ticksPerSecond = 12;

    // The mask's pixels to the overlay (page points times the zoom, origin at the page's
    // top-left corner); none for a source without area.
    static std::optional<QTransform> makeTransform(const Layer& layer, double zoom, QSizeF source);
    // The outline placed on the overlay; empty when nothing is drawn.
    static QPainterPath place(const QPainterPath& path, const Layer& layer, double zoom,
                              QSizeF source);
    // The dash phase at `seconds`: 12 points a second, repeating every 8.
    static double dashOffset(double seconds);
    // Draws the placed outline: the black line, then the white dashes at that phase.
    static void draw(QPainter& painter, const QPainterPath& placed, double seconds);
    // What the drawing of a placed outline touches, with room for the pens.
    static QRectF paintedBounds(const QPainterPath& placed);
};

}  // namespace pelmora
