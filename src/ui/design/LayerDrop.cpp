/*
 * Maps a pointer height over a row to a drop zone, and a dropped text back to the layer id that
 * makePayload wrote. performDrop checks the data and parses the id at once, then queues the move
 * on the editor. Its true therefore means that the data was taken, not that a layer has moved.
 */
#include "ui/design/LayerDrop.h"

#include <QMetaObject>
#include <QMimeData>

#include "editor/ProjectEditor.h"

namespace pelmora {

DropZone LayerDrop::dropZone(double y, const std::optional<Layer>& target) {
    if (!target) return DropZone::below;
    // Without a middle zone the row splits at 18: y 17.9 gives above, y 18 gives below.
    if (!target->isGroupLayer()) return y < rowHeight / 2 ? DropZone::above : DropZone::below;
    if (y < groupTop) return DropZone::above;
    if (y <= groupBottom) return DropZone::into;
    // At y 30 a collapsed group gives below, an open one into.
    const GroupContent* group = target->content.get<LayerContent::Group>();
    // An open group's members are listed right under it.
    return group && group->collapsed ? DropZone::below : DropZone::into;
}

QMimeData* LayerDrop::makePayload(const Uuid& layerID) {
    auto* data = new QMimeData;
    data->setText(QString::fromStdString(layerID.toString()));
    return data;
}

bool LayerDrop::accepts(const QMimeData* data) {
    return data && data->hasText() && !data->hasUrls();
}

std::optional<Uuid> LayerDrop::parseDraggedID(const QString& text) {
    const std::string raw = text.toStdString();
    if (raw.size() != 36) return std::nullopt;
    return Uuid::parse(raw);
}

bool LayerDrop::performDrop(ProjectEditor& editor, const QMimeData* data,
                            const std::optional<Uuid>& targetID, DropZone zone) {
    if (!accepts(data)) return false;
    const std::optional<Uuid> dragged = parseDraggedID(data->text());
    // The queued call may run after the editor is gone, so it holds a guarded pointer and copies.
    QPointer<ProjectEditor> target(&editor);
    // The platform's drop is answered first; the move follows from the event loop.
    QMetaObject::invokeMethod(
        &editor,
        [target, dragged, targetID, zone] {
            if (!dragged || !target || !target->isAlive()) return;
            moveDroppedLayer(*target, *dragged, targetID, zone);
        },
        Qt::QueuedConnection);
    return true;
}

}  // namespace pelmora
