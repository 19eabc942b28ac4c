#pragma once
// Dragging layer rows: the payload (the layer's id as plain text), the zone a pointer height
// picks in a 36-point row, and the drop, which is answered at once and moves the layer one
// queued call later through the editor ("Move layer"). Only plain text is taken: a drop
// without it, or carrying links (files from another program), is refused.

#include <optional>

#include <QPointer>
#include <QString>

#include "editor/ProjectEditorLayerPanel.h"
#include "model/Layer.h"
#include "model/Uuid.h"

class QMimeData;

namespace pelmora {

class ProjectEditor;

class LayerDrop {
public:
    static constexpr double rowHeight = 36;
    static constexpr double groupTop = 10.08;     // 28 % of the row
    static constexpr double groupBottom = 25.92;  // 72 % of the row

    LayerDrop() = delete;

    // The zone for a pointer `y` points below the row's top; no target is the background row.
    static DropZone dropZone(double y, const std::optional<Layer>& target);
    // The drag's payload for a layer: its id in the 36-character form, as plain text.
    static QMimeData* makePayload(const Uuid& layerID);
    // A drag the rows take: plain text and no links.
    static bool accepts(const QMimeData* data);
    // The id a dropped text names, or none.
    static std::optional<Uuid> parseDraggedID(const QString& text);
    // Performs a drop in the zone: false (nothing happens) when the data is not taken; else
    // true, and the text's layer is moved one queued call later (nothing when the text is no
    // id, or the editor has gone or been closed by then).
    static bool performDrop(ProjectEditor& editor, const QMimeData* data,
                            const std::optional<Uuid>& targetID, DropZone zone);
};

}  // namespace pelmora
