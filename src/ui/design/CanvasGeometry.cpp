/*
 * Does the arithmetic behind the design canvas: zoom, the visible part of the page, snapping,
 * moving, resizing, rotating and corner pinning. The functions hold no state; callers pass the
 * values from the start of a drag and the current pointer, and get a new result each time, so
 * rounding doesn't build up over a drag. Layer frames are unrotated boxes in page units, turned
 * about their centre, with y pointing down. Screen distances are page distances times the zoom.
 */
#include "ui/design/CanvasGeometry.h"
#include "platform/core/Finite.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <fmt/format.h>

namespace pelmora {
namespace {

// Calls `visit` on every line of one axis in list order: the page's edges and centre, the
// extra lines, then each candidate's min, mid and max. Stops when `visit` answers false.
template <class Visit>
void forEachLine(const std::vector<Rect>& candidates, double pageExtent,
                 const std::vector<double>& extra, bool vertical, Visit&& visit) {
    // The order matters for ties: at equal distance the line visited first wins, so the page's own
    // lines come before guides, grid and other layers.
    for (double c : {0.0, pageExtent * 0.5, pageExtent}) visit(c);
    for (double c : extra) visit(c);
    for (const Rect& r : candidates) {
        if (vertical) {
            visit(r.minX());
            visit(r.midX());
            visit(r.maxX());
        } else {
            visit(r.minY());
            visit(r.midY());
            visit(r.maxY());
        }
    }
}

// The nearest line to any of `moving` (earlier pairs win ties) strictly within `threshold`.
struct AxisSnap {
    double delta = 0;
    // Empty means nothing was in range. A line with a delta of 0 is different: the edge is already
    // aligned and its guide should still show.
    std::optional<double> line;
};

AxisSnap snapAxis(const std::vector<Rect>& candidates, double pageExtent,
                  const std::vector<double>& extra, bool vertical,
                  std::initializer_list<double> moving, double threshold) {
    AxisSnap out;
    double best = threshold;
    for (double m : moving) {
        forEachLine(candidates, pageExtent, extra, vertical, [&](double c) {
            double d = std::fabs(c - m);
            if (d < best) {
                best = d;
                out.delta = c - m;
                out.line = c;
            }
        });
    }
    return out;
}

constexpr double degrees(double radians) {
    return radians * 180 / std::numbers::pi;
}
constexpr double radians(double degrees) {
    return degrees * std::numbers::pi / 180;
}

Point centreOf(const Rect& r) {
    return {r.midX(), r.midY()};
}

}  // namespace

std::optional<double> fitZoom(Size available, Size page, CanvasMargins margins) {
    double w = available.width, h = available.height;
    if (!finite(w) || !finite(h) || w <= 50 || h <= 50) return std::nullopt;
    // Leaves 120 points in width, and the margins plus 30 in height. With 1120 by 900 available,
    // margins of 40 and 30 and a 1000 by 1000 page, the candidates are 1.0 and 0.8; the smaller
    // one fits both ways.
    double zoomW = (w - 120) / page.width;
    double zoomH = (h - margins.top - margins.bottom - 30) / page.height;
    double zoom = std::max(std::min(zoomH, zoomW), kMinZoom);
    // A zero page side can make the divisions infinite or NaN, and such a zoom must not reach the
    // view.
    if (!finite(zoom)) return std::nullopt;
    return zoom;
}

std::optional<double> pinchZoom(double startZoom, double magnification) {
    double zoom = startZoom * magnification;
    // Checked before clamping, because an infinite product would otherwise come out as kMaxZoom.
    if (!finite(zoom)) return std::nullopt;
    return std::max(std::min(zoom, kMaxZoom), kMinZoom);
}

Rect visibleRect(Size pageSize, double zoom, Size viewport, const Rect& inViewport) {
    double w = pageSize.width * zoom, h = pageSize.height * zoom;
    if (!finite(w) || !finite(h)) return {};
    if (inViewport.width() > 0) {
        // Negating the page's position in the viewport gives the viewport's corner in zoomed page
        // coordinates, widened by 48 on each side. A page at x = -500 in an 800 wide viewport
        // gives 452 to 1348, which is then cut to the page.
        double x0 = -inViewport.minX() - 48, y0 = -inViewport.minY() - 48;
        double x1 = x0 + viewport.width + 96, y1 = y0 + viewport.height + 96;
        x0 = std::max(x0, 0.0);
        y0 = std::max(y0, 0.0);
        x1 = std::min(x1, w);
        y1 = std::min(y1, h);
        if (!(x1 > x0) || !(y1 > y0)) return {};
        // Rounds outward to whole units so that no partly visible strip is lost at the edges.
        x0 = std::floor(x0);
        y0 = std::floor(y0);
        x1 = std::ceil(x1);
        y1 = std::ceil(y1);
        return Rect{{x0, y0}, {x1 - x0, y1 - y0}};
    }
    // Without a placement the whole page counts as visible only while it is small: 1080 by 1920 is
    // 2,073,600 at zoom 1 and passes, but 8,294,400 at zoom 2 gives an empty rectangle.
    if (w * h < 4'000'000) return Rect{{0, 0}, {w, h}};
    return {};
}

SnapLines makeSnapLines(const Design& page, bool showsGuides, bool showsGrid, double gridSpacing) {
    SnapLines lines;
    if (showsGuides && page.guides) {
        for (const PageGuide& guide : *page.guides) {
            (guide.axis == PageGuide::Axis::vertical ? lines.x : lines.y).push_back(guide.position);
        }
    }
    if (showsGrid && finite(gridSpacing) && gridSpacing >= 2) {
        auto fill = [&](std::vector<double>& out, double extent) {
            if (!finite(extent)) return;
            // Multiplies the index instead of adding up the spacing, so no error accumulates. A
            // spacing of 250 on an extent of 1080 gives 0, 250, 500, 750 and 1000.
            for (long i = 0; double(i) * gridSpacing <= extent; ++i) out.push_back(i * gridSpacing);
        };
        fill(lines.x, page.size.width);
        fill(lines.y, page.size.height);
    }
    return lines;
}

// The axes snap independently, each with at most one guide. The result holds corrections to add to
// the movement, not a new position.
SnapResult snapMoving(const std::vector<Rect>& candidates, const Rect& moving, double pageWidth,
                      double pageHeight, double threshold, const SnapLines& extra) {
    SnapResult out;
    AxisSnap x = snapAxis(candidates, pageWidth, extra.x, true,
                          {moving.minX(), moving.midX(), moving.maxX()}, threshold);
    AxisSnap y = snapAxis(candidates, pageHeight, extra.y, false,
                          {moving.minY(), moving.midY(), moving.maxY()}, threshold);
    if (x.line) out.guides.push_back({SnapGuide::Axis::vertical, *x.line});
    if (y.line) out.guides.push_back({SnapGuide::Axis::horizontal, *y.line});
    out.dx = x.delta;
    out.dy = y.delta;
    return out;
}

// Only the edge being dragged may snap; a handle value of 0 leaves that axis alone, as its edges
// don't move.
SnapResult snapResizedEdges(const std::vector<Rect>& candidates, const Rect& frame, double hx,
                            double hy, double pageWidth, double pageHeight, double threshold,
                            const SnapLines& extra) {
    SnapResult out;
    if (hx != 0) {
        AxisSnap x = snapAxis(candidates, pageWidth, extra.x, true,
                              {hx > 0 ? frame.maxX() : frame.minX()}, threshold);
        if (x.line) {
            out.guides.push_back({SnapGuide::Axis::vertical, *x.line});
            out.dx = x.delta;
        }
    }
    if (hy != 0) {
        AxisSnap y = snapAxis(candidates, pageHeight, extra.y, false,
                              {hy > 0 ? frame.maxY() : frame.minY()}, threshold);
        if (y.line) {
            out.guides.push_back({SnapGuide::Axis::horizontal, *y.line});
            out.dy = y.delta;
        }
    }
    return out;
}

MoveStep moveStep(const Rect& box, double tx, double ty, bool shift, bool noSnap,
                  const std::vector<Rect>& candidates, Size page, double zoom,
                  const SnapLines& extra) {
    MoveStep out;
    if (!finite(tx) || !finite(ty) || !finite(zoom) || zoom <= 0) return out;
    if (shift) {
        // Shift locks the drag to its longer direction; an exact tie keeps the vertical movement.
        if (std::fabs(ty) < std::fabs(tx)) {
            ty = 0;
        } else {
            tx = 0;
        }
    }
    double dx = tx, dy = ty;
    if (!noSnap) {
        Rect moved = box;
        moved.origin.x += tx;
        moved.origin.y += ty;
        // Dividing by the zoom keeps the snapping distance constant on screen: at zoom 0.5 it
        // reaches twice as far in page units.
        SnapResult s =
            snapMoving(candidates, moved, page.width, page.height, kSnapScreenPoints / zoom, extra);
        if (!shift) {
            dx = tx + s.dx;
            dy = ty + s.dy;
            out.guides = std::move(s.guides);
        } else {
            // Snapping must not pull the layer along the locked axis, so its correction is
            // dropped, and the loop below drops its guide as well.
            dx = tx != 0 ? tx + s.dx : 0;
            dy = ty != 0 ? ty + s.dy : 0;
            for (const SnapGuide& g : s.guides) {
                if (g.axis == SnapGuide::Axis::vertical ? dx != 0 : dy != 0)
                    out.guides.push_back(g);
            }
        }
    }
    // Rounds the final position, not the offset, so a layer lands on whole units even from a
    // fractional start: from 10.4 with an offset of 3, it goes to 13 and the returned offset is
    // 2.6.
    out.dx = std::round(dx + box.minX()) - box.minX();
    out.dy = std::round(dy + box.minY()) - box.minY();
    return out;
}

std::string positionReadout(double x, double y) {
    return fmt::format("X {}  Y {}", std::int64_t(std::round(x)), std::int64_t(std::round(y)));
}

std::string sizeReadout(double width, double height) {
    return fmt::format("{} × {}", std::int64_t(std::round(width)),
                       std::int64_t(std::round(height)));
}

// Side handles never keep the proportions. Corners do, except for a shape while Shift is held.
bool keepsAspect(const Layer& start, bool shift, double hx, double hy) {
    bool corner = hx != 0 && hy != 0;
    return corner && !(start.content.is<LayerContent::Shape>() && shift);
}

Layer resizeLayer(const Layer& start, bool shift, double hx, double hy, Point p) {
    if ((hx == 0 && hy == 0) || !finite(p.x) || !finite(p.y)) return start;
    const double t = radians(start.rotation);
    const double cs = std::cos(t), sn = std::sin(t);
    const Point c = centreOf(start.frame);
    const double w = start.frame.width(), h = start.frame.height();
    // Divisors: a zero-size layer counts as 1 point so that nothing becomes infinite.
    const double wd = std::max(w, 1.0), hd = std::max(h, 1.0);
    // Turns the pointer into the layer's own unrotated axes, measured from its centre, so the
    // sizes below work the same at any angle.
    const double lx = (p.x - c.x) * cs + (p.y - c.y) * sn;
    const double ly = (p.y - c.y) * cs - (p.x - c.x) * sn;

    // The size runs from the fixed opposite edge to the pointer, at least 8. For width 100, a
    // right handle at lx = 70 gives 70 + 50 = 120; the left handle at lx = -70 gives the same.
    double W = hx != 0 ? std::max(hx * (lx + hx * w / 2), 8.0) : w;
    double H = hy != 0 ? std::max(hy * (ly + hy * h / 2), 8.0) : h;
    if (keepsAspect(start, shift, hx, hy)) {
        // The larger ratio drives both sides: 100 by 50 dragged to 120 by 55 gives 1.2, so 120 by
        // 60.
        double v = std::max(W / wd, H / hd);
        W = w * v;
        H = h * v;
    }
    const bool corner = hx != 0 && hy != 0;
    // The centre shifts by half the growth, which holds the opposite edge still: growing from 100
    // to 120 on the right moves it by 10, and the left edge stays at 10 - 60 = -50.
    const double P = hx * W / 2 - hx * w / 2;
    const double O = hy * H / 2 - hy * h / 2;

    Layer out = start;
    auto frameAbout = [&](double P, double O, double W, double H) {
        return Rect{{c.x + P * cs - O * sn - W / 2, c.y + P * sn + O * cs - H / 2}, {W, H}};
    };
    // A side handle on an image changes its crop instead of stretching it, so the picture keeps
    // its scale and the frame stops where the picture ends.
    if (auto* image = out.content.getMutable<LayerContent::Image>(); image && !corner) {
        Rect crop = image->crop;
        double W2 = w, H2 = h;
        if (hx != 0 && crop.width() > 0) {
            double cw = W * crop.width() / wd;
            if (hx > 0) {
                // The crop is a fraction of the picture and can't pass 1. With width 200 and a
                // crop of 0.5 starting at 0.25, dragging to 400 asks for 1.0 but gets 0.75, and
                // the frame ends at 300.
                cw = std::min(cw, 1 - crop.minX());
            } else {
                cw = std::min(cw, crop.maxX());
                crop.origin.x = crop.maxX() - cw;
            }
            // Must run before the crop's width is overwritten, because the ratio needs the old
            // value.
            W2 = w * cw / crop.width();
            crop.size.width = cw;
        }
        if (hy != 0 && crop.height() > 0) {
            double ch = H * crop.height() / hd;
            if (hy > 0) {
                ch = std::min(ch, 1 - crop.minY());
            } else {
                ch = std::min(ch, crop.maxY());
                crop.origin.y = crop.maxY() - ch;
            }
            H2 = h * ch / crop.height();
            crop.size.height = ch;
        }
        image->crop = crop;
        out.frame = frameAbout(hx * W2 / 2 - hx * w / 2, hy * H2 / 2 - hy * h / 2, W2, H2);
        return out;
    }
    if (auto* text = out.content.getMutable<LayerContent::Text>()) {
        // Side handles change only the width of a text box and keep its height, so the top and
        // bottom handles leave the frame unchanged.
        if (!corner) {
            out.frame = Rect{{c.x + P * cs - W / 2, c.y + P * sn - h / 2}, {W, h}};
            return out;
        }
        // A corner scales the font along with the box, but never below 4.
        text->style.size = std::max(text->style.size * W / wd, 4.0);
    }
    out.frame = frameAbout(P, O, W, H);
    return out;
}

double stepRotation(double r, bool shift) {
    double step = shift ? 15 : 45;
    double s = step * std::round(r / step);
    // Without Shift the angle sticks only within 3 degrees of a multiple of 45: 47 becomes 45,
    // while 50 stays 50. With Shift it always goes to the nearest multiple of 15.
    if (shift || std::fabs(r - s) < 3) return s;
    return r;
}

double dragRotation(double r0, double a0, double a, bool shift) {
    // The pointer angles are in radians and the rotation in degrees. The remainder drops full
    // turns but keeps the sign: 350 plus 20 gives 10.
    return stepRotation(std::fmod(r0 + degrees(a - a0), 360), shift);
}

std::string rotationReadout(double r) {
    // Rounds before wrapping, so the text can't show -180: 270 reads as -90 and -180 as 180. A
    // single correction is enough for angles within one turn.
    double n = std::round(r);
    if (n > 180) {
        n -= 360;
    } else if (n <= -180) {
        n += 360;
    }
    return fmt::format("{}°", std::int64_t(n));
}

std::array<Point, 4> baseCorners(Size size) {
    double w = size.width / 2, h = size.height / 2;
    // Clockwise from the top left, the same index order that pinAt and dragCorner use.
    return {Point{-w, -h}, Point{w, -h}, Point{w, h}, Point{-w, h}};
}

// Flips, rotates about the centre, then scales. toLocal undoes these steps in reverse order, so a
// change to one must be mirrored in the other.
Point toScreen(const Layer& layer, double zoom, Point local) {
    double x = layer.flipX ? -local.x : local.x;
    double y = layer.flipY ? -local.y : local.y;
    const double t = radians(layer.rotation);
    const double cs = std::cos(t), sn = std::sin(t);
    const Point c = centreOf(layer.frame);
    return {(x * cs - y * sn + c.x) * zoom, (x * sn + y * cs + c.y) * zoom};
}

// Divides by the zoom, so callers must rule out zero first, as dragCorner does.
Point toLocal(const Layer& layer, double zoom, Point screen) {
    const Point c = centreOf(layer.frame);
    const double x = screen.x / zoom - c.x, y = screen.y / zoom - c.y;
    const double t = radians(layer.rotation);
    const double cs = std::cos(t), sn = std::sin(t);
    Point out{x * cs + y * sn, y * cs - x * sn};
    if (layer.flipX) out.x = -out.x;
    if (layer.flipY) out.y = -out.y;
    return out;
}

Point& pinAt(CornerPins& pins, int index) {
    switch (index) {
        case 0:
            return pins.topLeft;
        case 1:
            return pins.topRight;
        case 2:
            return pins.bottomRight;
        default:
            return pins.bottomLeft;
    }
}

std::optional<CornerPins> dragCorner(const Layer& layer, double zoom, const CornerPins& start,
                                     int index, Point pointer, bool perspective) {
    CornerPins pins = start;
    if (!finite(pointer.x) || !finite(pointer.y) || !finite(zoom) || zoom <= 0) {
        if (pins.isZero()) return std::nullopt;
        return pins;
    }
    const Point l = toLocal(layer, zoom, pointer);
    // The index must be 0 to 3, as it goes straight into the four corners.
    const Point base = baseCorners(layer.frame.size)[std::size_t(index)];
    Point& moved = pinAt(pins, index);
    // Pins are whole offsets from the unpinned corner. Adding 0.0 turns a negative zero into a
    // plain zero.
    moved = {std::round(l.x - base.x) + 0.0, std::round(l.y - base.y) + 0.0};
    if (perspective) {
        const Point from = start.getCorner(index);
        const double dx = moved.x - from.x, dy = moved.y - from.y;
        // Perspective moves the neighbouring corner by the opposite amount along the stronger
        // direction. Dragging the top left corner 20 to the right moves the top right one 20 to
        // the left, measured from its starting pin.
        if (std::fabs(dy) <= std::fabs(dx)) {
            static constexpr int across[4] = {1, 0, 3, 2};
            int partner = across[index];
            pinAt(pins, partner).x = start.getCorner(partner).x - dx;
        } else {
            static constexpr int down[4] = {3, 2, 1, 0};
            int partner = down[index];
            pinAt(pins, partner).y = start.getCorner(partner).y - dy;
        }
    }
    // All pins at zero mean no distortion, which is returned as no pins at all.
    if (pins.isZero()) return std::nullopt;
    return pins;
}

}  // namespace pelmora
