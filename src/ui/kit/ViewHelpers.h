#pragma once
// Small helpers the painted views share: colours from the model's RGBA and with an opacity, and
// a label in a font and colour, and the checkerboard behind transparent pictures.

#include <QColor>
#include <QFont>
#include <QString>

#include "render/FillPainter.h"  // toQColor: the model's colours

class QLabel;
class QPainter;
class QWidget;

namespace pelmora {

// White at an opacity.
QColor whiteAt(double alpha);
// The colour at another opacity (held to 0...1).
QColor withAlpha(QColor colour, double alpha);
// A label showing `text` in `font` and `colour`.
QLabel* makeLabel(const QString& text, const QFont& font, const QColor& colour, QWidget* parent);

// Paints the checkerboard behind transparent pictures: 8-pt cells from the top-left corner,
// the cell at the origin and every other one filled with white at 0.08, the rest clear.
void drawCheckerboard(QPainter& painter, double width, double height);

}  // namespace pelmora
