#pragma once
// A control of a floating bar that shows its symbol alone while the bar gives way in a narrow
// canvas, its title then as its tooltip: a property of the control that the buttons drawing a
// symbol and a title read (a button without a symbol keeps its title).

class QWidget;

namespace pelmora {

void setCompactTitle(QWidget& control, bool compact);
bool isCompactTitle(const QWidget& control);

}  // namespace pelmora
