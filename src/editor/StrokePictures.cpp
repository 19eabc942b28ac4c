/*
 * Finds the pictures stored by strokes that nothing reaches any more and has the library delete
 * them. adopt gathers the candidates, written replaces the set of ids the saved project refers to,
 * and dropUnused takes away from the candidates whatever is still in use. Only adopted ids are
 * ever offered for deletion, so other library assets are untouched.
 */
#include "editor/StrokePictures.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "editor/ProjectEditor.h"
#include "state/MediaLibrary.h"

namespace pelmora {
namespace {

void collectLayer(const Layer& layer, std::set<Uuid>& into) {
    if (const ImageContent* image = layer.content.get<LayerContent::Image>()) {
        into.insert(image->assetID);
        // An edited image also holds on to its original, which has to survive as long as the layer
        // refers to it.
        if (image->originalAssetID) into.insert(*image->originalAssetID);
        if (image->cutoutMaskID) into.insert(*image->cutoutMaskID);
    }
    if (const BlockContent* block = layer.content.get<LayerContent::Block>())
        if (block->imageID) into.insert(*block->imageID);
    if (layer.mask) into.insert(layer.mask->assetID);
}

// The ids that appear in any form the system clipboard offers (copied layers are JSON).
bool onClipboard(const Uuid& id) {
    const QClipboard* clipboard = QGuiApplication::clipboard();
    const QMimeData* mime = clipboard ? clipboard->mimeData() : nullptr;
    if (!mime) return false;
    const QByteArray text = QByteArray::fromStdString(id.toString());
    for (const QString& format : mime->formats())
        if (mime->data(format).contains(text)) return true;
    return false;
}

}  // namespace

void collectPictureIDs(const Project& project, std::set<Uuid>& into) {
    for (const Design& page : project.designs)
        for (const Layer& layer : page.layers) collectLayer(layer, into);
    for (const Track& track : project.timeline.tracks)
        for (const Clip& clip : track.clips) collectLayer(clip.layer, into);
    if (project.scenes)
        for (const Scene3D& scene : *project.scenes)
            for (const Object3D& object : scene.objects)
                std::visit(
                    [&into](const auto& source) {
                        // Chosen at compile time: a mesh source without a member named `assetID`
                        // adds nothing, so a new source type that keeps its asset under another
                        // name would not be protected.
                        if constexpr (requires { source.assetID; }) into.insert(source.assetID);
                    },
                    object.mesh.value);
}

StrokePictures::StrokePictures(ProjectEditor& editor) : QObject(&editor), editor_(editor) {
    setObjectName("strokePictures");
}

StrokePictures* StrokePictures::find(ProjectEditor& editor) {
    return editor.findChild<StrokePictures*>("strokePictures", Qt::FindDirectChildrenOnly);
}

StrokePictures& StrokePictures::of(ProjectEditor& editor) {
    if (StrokePictures* found = find(editor)) return *found;
    return *new StrokePictures(editor);
}

void StrokePictures::adopt(const Uuid& assetID) { adopted_.insert(assetID); }

void StrokePictures::written(const Project& project) {
    // Emptied first, so ids that only the previous save referred to lose their protection.
    written_.clear();
    collectPictureIDs(project, written_);
}

// Checks the cheap places first and walks the history only if the saved and the current project
// leave some adopted picture unused. With A, B and C adopted, C in the project and B in an undo
// entry, only A can go.
std::size_t StrokePictures::dropUnused() {
    if (adopted_.empty()) return 0;
    std::set<Uuid> used = written_;
    collectPictureIDs(editor_.getProject(), used);
    // Everything still left unused after the current project is what the history may hold.
    bool anyUnused = false;
    for (const Uuid& id : adopted_) anyUnused = anyUnused || !used.contains(id);
    if (!anyUnused) return 0;
    for (const UndoEntry& entry : editor_.getUndoStack()) collectPictureIDs(entry.project, used);
    for (const UndoEntry& entry : editor_.getRedoStack()) collectPictureIDs(entry.project, used);
    if (const std::optional<Project>& gesture = editor_.getGestureSnapshot())
        collectPictureIDs(*gesture, used);
    std::set<Uuid> unused;
    // The clipboard comes last because asking it reads the data of its formats for each id.
    for (const Uuid& id : adopted_)
        if (!used.contains(id) && !onClipboard(id)) unused.insert(id);
    if (unused.empty()) return 0;
    const std::vector<Uuid> gone = editor_.getApp().getLibrary().deleteAssets(unused);
    // Ids the library did not report as deleted stay adopted and are tried again on the next call.
    for (const Uuid& id : gone) adopted_.erase(id);
    return gone.size();
}

}  // namespace pelmora
