#pragma once
// Small helpers the painted views share: colours from the model's RGBA and with an opacity, and
// a label in a font and colour.

#include <QColor>
#include <QFont>
#include <QString>

#include "render/FillPainter.h"  // toQColor: the model's colours

class QLabel;
class QWidget;

namespace pelmora {

// White at an opacity.
QColor whiteAt(double alpha);
// The colour at another opacity (held to 0...1).
QColor withAlpha(QColor colour, double alpha);
// A label showing `text` in `font` and `colour`.
QLabel* makeLabel(const QString& text, const QFont& font, const QColor& colour, QWidget* parent);

}  // namespace pelmora
