#pragma once
// One track's strip of time under the ruler: its background (a faint white on the main track,
// cyan while a drop it takes hovers), a click on its empty space that deselects, pauses and
// seeks, and the drop of library items and pages dragged from the side panels, carried as
// lines of "asset:<UUID>" or "design:<UUID>".

#include <QRectF>
#include <QStringList>

#include "model/Timeline.h"

class QMimeData;
class QPainter;

namespace pelmora {

class ProjectEditor;

struct TrackLane {
    // The drag type of items dragged inside the application: one string per line. Plain text
    // carries the same lines.
    static constexpr const char* itemsMimeType = "application/x-pelmora-items";

    static void paintBackground(QPainter& painter, const Track& track, const QRectF& lane,
                                bool targeted);
    // A click on empty space at x (in the lane, which starts at time 0).
    static void clickEmpty(ProjectEditor& editor, double x);

    // Whether the drag carries strings a lane takes; they are read the same way.
    static bool carriesItems(const QMimeData& data);
    static QStringList items(const QMimeData& data);
    // Adds every item it knows at time max(x ÷ pps, 0): assets through addAssetClip, pages
    // through addDesignToVideo with the playhead at the time first. Unknown and malformed
    // items are skipped one by one.
    static void drop(ProjectEditor& editor, const Track& track, const QStringList& items,
                     double x);
};

}  // namespace pelmora
