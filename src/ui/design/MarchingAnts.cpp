/*
 * Places a selection outline over its layer and paints it as moving dashes. place maps the path
 * through makeTransform, draw paints the result with a phase taken from the time, and
 * paintedBounds gives the area to repaint. The caller keeps the placed path and the clock.
 */
#include "ui/design/MarchingAnts.h"

#include <algorithm>
#include <cmath>

#include <QPainter>
#include <QPen>

namespace pelmora {

// With a 200 by 100 source, no crop, a 100 by 50 frame at (10, 20) and zoom 2, the mask's corner
// (200, 100) scales to (100, 50), centres to (50, 25), moves to (110, 70) and ends at (220, 140).
// Flips and rotation come while the centre is at the origin, so the layer turns in place.
std::optional<QTransform> MarchingAnts::makeTransform(const Layer& layer, double zoom,
                                                      QSizeF source) {
    if (!(source.width() > 0) || !(source.height() > 0) || !std::isfinite(zoom)) return std::nullopt;
    Rect crop{{0, 0}, {1, 1}};
    if (const ImageContent* image = layer.content.get<LayerContent::Image>()) crop = image->crop;
    const Rect& f = layer.frame;
    // At least one pixel, so an empty crop does not divide by zero below.
    const double sw = std::max(source.width() * crop.width(), 1.0);
    const double sh = std::max(source.height() * crop.height(), 1.0);
    // Each step applies after the one before it.
    QTransform t = QTransform::fromTranslate(-crop.minX() * source.width(),
                                             -crop.minY() * source.height());
    t *= QTransform::fromScale(f.width() / sw, f.height() / sh);
    t *= QTransform::fromTranslate(-f.width() / 2, -f.height() / 2);
    t *= QTransform::fromScale(layer.flipX ? -1 : 1, layer.flipY ? -1 : 1);
    QTransform turn;
    turn.rotate(layer.rotation);
    t *= turn;
    t *= QTransform::fromTranslate(f.midX(), f.midY());
    t *= QTransform::fromScale(zoom, zoom);
    for (double v : {t.m11(), t.m12(), t.m21(), t.m22(), t.dx(), t.dy()})
        if (!std::isfinite(v)) return std::nullopt;
    return t;
}

QPainterPath MarchingAnts::place(const QPainterPath& path, const Layer& layer, double zoom,
                                 QSizeF source) {
    const std::optional<QTransform> t = makeTransform(layer, zoom, source);
    if (!t) return {};
    return t->map(path);
}

double MarchingAnts::dashOffset(double seconds) {
    // One second gives 12 modulo 8, a phase of 4. A time that is not finite gives NaN, which
    // becomes 0.
    const double phase = std::fmod(pointsPerSecond * seconds, 2 * dashLength);
    return std::isfinite(phase) ? phase : 0;
}

void MarchingAnts::draw(QPainter& painter, const QPainterPath& placed, double seconds) {
    if (placed.isEmpty()) return;
    painter.save();
    // Crisp one-pixel lines: smoothed, a line along a pixel edge turns into two grey rows.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setBrush(Qt::NoBrush);
    QPen under(Qt::black, 1, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    under.setCosmetic(true);
    under.setMiterLimit(10);
    painter.setPen(under);
    // The solid line goes first, so black shows through the gaps of the white dashes and the
    // outline stands out on light and dark pixels.
    painter.drawPath(placed);
    QPen dashes(Qt::white, 1, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
    dashes.setCosmetic(true);
    dashes.setMiterLimit(10);
    // Qt measures dashes in pen widths; at width 1 these are plain lengths.
    dashes.setDashPattern({dashLength, dashLength});
    dashes.setDashOffset(dashOffset(seconds));
    painter.setPen(dashes);
    painter.drawPath(placed);
    painter.restore();
}

QRectF MarchingAnts::paintedBounds(const QPainterPath& placed) {
    if (placed.isEmpty()) return {};
    return placed.boundingRect().adjusted(-2, -2, 2, 2);
}

}  // namespace pelmora
