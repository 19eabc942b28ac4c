#pragma once
// Soft shadows and glows: a shape blurred in one colour, drawn under what casts it. The blur is
// the costly part, so each blurred picture is kept (by the caller's key, the colour, the blur
// and the pixel ratio) and a screen of equal cards blurs once. Main thread.

#include <QColor>
#include <QPainterPath>
#include <QPointF>
#include <QString>

class QPainter;

namespace pelmora {

// Draws `shape` (in the painter's coordinates) blurred by `blur` (twice the Gaussian's sigma)
// in `colour`, moved by `offset`. `key` names the shape up to its position: two calls with the
// same key must pass the same shape, wherever it lies.
void drawSoftShadow(QPainter& painter, const QString& key, const QPainterPath& shape,
                    const QColor& colour, double blur, QPointF offset = {});

// Forgets every kept picture.
void clearSoftShadows();

}  // namespace pelmora
