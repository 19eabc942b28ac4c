#pragma once
// The small drawn picture of a format on its create card: a page of the format's proportions
// with a mock-up of what such a page holds, drawn as vector paths (no image files), so it is
// sharp at any size. Every fill uses the non-zero rule and is clipped to the rounded page.

#include <vector>

#include <QColor>
#include <QPainter>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include "templates/Formats.h"

namespace pelmora::FormatArt {

// The night colour of hills, skies and dark pages, and the sun.
const QColor& navy();
const QColor& sun();

// Where the page lies in a canvas: the ratio fitted and centred; the whole canvas when a side
// of the ratio is not positive.
QRectF placePage(const QSizeF& canvas, const QSizeF& ratio);
// The rounded page: corner radius 0.09 of the shorter side, continuous corners.
QPainterPath pagePath(const QRectF& page);

// The canvas renderer: the page placed in `canvas`, then drawn.
void paint(QPainter& painter, const QRectF& canvas, Kind kind, const QSizeF& ratio);
// The kind's picture clipped to the rounded page, and the page's faint border (none for
// `custom`, which draws its own outline).
void drawPage(QPainter& painter, Kind kind, const QRectF& page);
// The kind's picture over the page rectangle, unclipped.
void drawKind(Kind kind, QPainter& painter, const QRectF& page);

// --- Primitives ------------------------------------------------------------------------------
void fillPill(QPainter& painter, const QRectF& rect, const QBrush& brush);
// The hills polygon on the baseline fraction `e` of the page's height.
void fillHills(QPainter& painter, const QRectF& page, const QColor& colour, double e);
void drawPlayButton(QPainter& painter, QPointF centre, double radius);
void fillStars(QPainter& painter, const QRectF& page);

// One dot of the star field, in page coordinates.
struct StarDot {
    QPointF centre;
    double radius = 0;
};
inline constexpr int starCount = 18;
// The 18 dots, the same on every card: a fixed xorshift sequence placed on the page.
std::vector<StarDot> starField(const QRectF& page);

}  // namespace pelmora::FormatArt
