#pragma once
// What the page view and the rulers draw: the grid, the ruler guides, the snap guides, the
// selection frames with their handles, the corner pins, the readout pill and the rulers. The
// painter's origin is the page's top-left corner (the rulers: the ruler's own corner); sizes of
// handles are screen points whatever the zoom.

#include <string>
#include <utility>
#include <vector>

#include <QPointF>

#include "editor/EditorTools.h"
#include "model/Design.h"
#include "model/Layer.h"

class QPainter;

namespace pelmora {

void paintGrid(QPainter& painter, Size page, double zoom, double spacing);
void paintGuides(QPainter& painter, const Design& page, double zoom);
void paintSnapGuides(QPainter& painter, const std::vector<SnapGuide>& guides, Size page, double zoom);
void paintMultiSelection(QPainter& painter, const std::vector<Layer>& layers, double zoom);
void paintSingleSelection(QPainter& painter, const Layer& layer, double zoom,
                          const std::vector<std::pair<QPointF, std::pair<double, double>>>& handles,
                          QPointF knob);
void paintDistortHandles(QPainter& painter, const Layer& layer, double zoom);
// The pill with its top-left corner at `at`... centred: `at` is the pill's centre.
void paintReadoutPill(QPainter& painter, const std::string& text, QPointF centre);

// The rulers' major tick step in page units at `zoom`.
double rulerTickStep(double zoom);
// One ruler of `length` × 18 (horizontal) or 18 × `length` (vertical) with the page's edge at
// `origin` screen points.
void paintRuler(QPainter& painter, bool horizontal, double length, double origin, double zoom);

}  // namespace pelmora
