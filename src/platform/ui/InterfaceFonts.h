#pragma once
// Interface text sizes are given in logical pixels (a point of the layout); Qt sizes fonts in
// typographic points. One helper converts, so a 12.5 size is 12.5 logical pixels on any
// screen. Needs a QGuiApplication.

#include <QFont>

namespace pelmora {

// Logical dots per inch of the primary screen (96 without a screen).
double logicalDpi();

// The system font (through the substitution table) at `size` logical pixels and `weight`.
QFont makeInterfaceFont(double size, QFont::Weight weight = QFont::Normal);

// The font's size in logical pixels, for checks and for layouts that scale with it.
double interfacePixelSize(const QFont& font);

}  // namespace pelmora
