#pragma once
// The "…" menu of a floating bar that gave way in a narrow canvas: the bar's controls that it
// hid, each as an item (a control with a menu of its own as that menu, any other button as an
// item that clicks it, a toggle showing its state), titled by its help (tooltip) or else its
// accessible name.

#include <vector>

class QMenu;
class QWidget;

namespace pelmora {

// Empties `menu` and lists those of `controls` that are hidden, in order.
void fillOverflowMenu(QMenu& menu, const std::vector<QWidget*>& controls);

}  // namespace pelmora
