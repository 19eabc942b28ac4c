#pragma once
// The design canvas's geometry, without views: fitting the page, the part of the page worth
// rendering, the page's extra snap lines, snapping a moved box or a resized edge, the move
// offset, the resize and rotation of a layer, and the corner pins between the layer's own
// axes and the screen. Page points throughout (y down); "screen" means page points × zoom
// with the origin at the page's top-left corner.

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "editor/EditorTools.h"
#include "model/Design.h"
#include "model/Geometry.h"
#include "model/Layer.h"

namespace pelmora {

// The pinch stops at these; fitting applies only the lower bound.
inline constexpr double kMinZoom = 0.05;
inline constexpr double kMaxZoom = 8;
// Snapping works within this many screen points at every zoom.
inline constexpr double kSnapScreenPoints = 6;

// The room kept free above and below a fitted page for the bars that float over the canvas (the
// context toolbar and the selection's bar on top, the prompt and pages bars below); the page
// also leaves 30 points more, shared above and below it, and 60 on each side.
struct CanvasMargins {
    double top = 64;
    double bottom = 138;
    bool operator==(const CanvasMargins&) const = default;
};

// The zoom that fits a page of `page` into an area of `available` screen points within
// `margins`, or none when the area is 50 points or less either way (or a number is not finite).
std::optional<double> fitZoom(Size available, Size page, CanvasMargins margins = {});
// A pinch's zoom: the zoom at its start times its magnification, at most 8, at least 0.05;
// none when a number is not finite.
std::optional<double> pinchZoom(double startZoom, double magnification);

// The part of the page (screen space) handed to the renderer: the viewport seen from the page
// widened by 48 points, within the page, rounded outward; before the page's place is measured
// (`inViewport` width 0) the whole page when under 4,000,000 square points, else nothing.
Rect visibleRect(Size pageSize, double zoom, Size viewport, const Rect& inViewport);

// The page's extra snap lines: guides (when shown), then grid lines (when shown, spacing ≥ 2).
struct SnapLines {
    std::vector<double> x;
    std::vector<double> y;
    bool operator==(const SnapLines&) const = default;
};
SnapLines makeSnapLines(const Design& page, bool showsGuides, bool showsGrid, double gridSpacing);

struct SnapResult {
    std::vector<SnapGuide> guides;  // at most one vertical, then at most one horizontal
    double dx = 0;
    double dy = 0;
    bool operator==(const SnapResult&) const = default;
};

// Snapping of a moved box to the page's edges and centre, the extra lines, then each
// candidate's edges and centre; a line wins only when strictly nearer than `threshold` and
// than every earlier pair.
SnapResult snapMoving(const std::vector<Rect>& candidates, const Rect& moving, double pageWidth,
                      double pageHeight, double threshold, const SnapLines& extra);
// Snapping of the edges a resize handle (hx, hy) moves, to the same lines.
SnapResult snapResizedEdges(const std::vector<Rect>& candidates, const Rect& frame, double hx,
                            double hy, double pageWidth, double pageHeight, double threshold,
                            const SnapLines& extra);

// One step of a move drag: the offset that lands the box on whole page points, with the
// guides it snapped to.
struct MoveStep {
    double dx = 0;
    double dy = 0;
    std::vector<SnapGuide> guides;
};
// `box`: the union of the start frames; (tx, ty): the pointer's translation in page points.
// Shift locks the dominant axis (a tie keeps the vertical), `noSnap` (Ctrl) switches snapping
// off but still rounds.
MoveStep moveStep(const Rect& box, double tx, double ty, bool shift, bool noSnap,
                  const std::vector<Rect>& candidates, Size page, double zoom,
                  const SnapLines& extra);
// "X 15  Y 7".
std::string positionReadout(double x, double y);
// "300 × 150".
std::string sizeReadout(double width, double height);

// The resize geometry of handle (hx, hy) with the pointer at `point`, from the layer at the
// start of the drag; shift frees a shape's corner aspect. A zero-size layer stays finite.
Layer resizeLayer(const Layer& start, bool shift, double hx, double hy, Point point);
// Whether a resize by that handle keeps the aspect ratio.
bool keepsAspect(const Layer& start, bool shift, double hx, double hy);

// The rotation of a drag from the start rotation `r0` (degrees) with the pointer's angle
// moving from `a0` to `a` (radians) about the layer's centre, with the 45° click or the 15°
// shift step.
double dragRotation(double r0, double a0, double a, bool shift);
// The rotation `r` (degrees) stepped: to 15° with shift, else onto the 45° marks within 3°.
double stepRotation(double r, bool shift);
// "-170°": the rotation as a whole number within (-180, 180].
std::string rotationReadout(double r);

// The corners of the frame about its centre: top left, top right, bottom right, bottom left.
std::array<Point, 4> baseCorners(Size size);
// A point about the layer's centre (its own axes) to the screen, and the exact inverse.
Point toScreen(const Layer& layer, double zoom, Point local);
Point toLocal(const Layer& layer, double zoom, Point screen);
// The pins with corner `index` under the pointer (screen space), in whole page points, and in
// perspective the partner corner mirrored; none when every offset is 0.
std::optional<CornerPins> dragCorner(const Layer& layer, double zoom, const CornerPins& start,
                                     int index, Point pointer, bool perspective);
Point& pinAt(CornerPins& pins, int index);

}  // namespace pelmora
