#pragma once
// A scroll area for the side panels: no frame and no bars (wheel and touch still scroll), the
// panel's surface showing through.

#include <Qt>

class QScrollArea;
class QWidget;

namespace pelmora {

QScrollArea* makeQuietScrollArea(QWidget* parent, Qt::Orientation orientation = Qt::Vertical);

}  // namespace pelmora
