#pragma once
// The menu of a secondary click on a layer of the page: clipboard, stacking order, the
// picture's own commands, lock, "Send to video" and delete, for that layer. Its labels and
// items follow the layer as it was when the menu was built; it keeps no state.

#include "ui/kit/ActionMenu.h"

#include "model/Clip.h"
#include "model/Uuid.h"

namespace pelmora {

class ProjectEditor;

class LayerContextMenu : public ActionMenu {
    Q_OBJECT

public:
    static constexpr double clipDuration = 4;

    LayerContextMenu(ProjectEditor& editor, const Uuid& layerID, QWidget* parent = nullptr);

    // The item with the title, or none.
    QAction* findItem(const QString& title) const;

    // A copy of the layer (under a new id) as a 4-second clip at the playhead that pops in, on
    // a text track for a text and an overlay track for anything else ("Send to video"); then
    // the montage shows. The layer stays on the page. Nothing for a layer not on the page.
    static void sendToVideo(ProjectEditor& editor, const Uuid& layerID);
    // The clip sendToVideo adds for a layer.
    static Clip makeClip(const Layer& layer, double playhead);
};

}  // namespace pelmora
