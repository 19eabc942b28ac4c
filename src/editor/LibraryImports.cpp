#include "editor/LibraryImports.h"

#include <optional>

#include "editor/PageCopies.h"
#include "editor/ProjectEditor.h"
#include "model/LayerMedia.h"
#include "state/MediaLibrary.h"
#include "state/ProjectStore.h"

namespace pelmora {

void replaceLayerPicture(ProjectEditor& editor, const Uuid& layerID, const Asset& asset) {
    if (asset.kind != AssetKind::image && asset.kind != AssetKind::video) return;
    editor.updateLayer(layerID, "Replace", [&asset](Layer& layer) { replaceMedia(layer, asset); });
}

bool isOpenEditor(const QPointer<ProjectEditor>& editor) {
    return editor && editor->isAlive() && editor->getApp().getEditor() == editor.data();
}

Task<std::vector<Asset>> importIntoLibrary(QPointer<ProjectEditor> editor,
                                           std::vector<std::filesystem::path> files) {
    if (!editor || files.empty()) co_return std::vector<Asset>{};
    QPointer<MediaLibrary> library(&editor->getApp().getLibrary());
    // A named awaiter: g++ 12 destroys temporaries of a co_await expression twice.
    auto importing = MediaLibrary::importFilesOffMain(library, std::move(files), AssetOrigin::imported());
    std::vector<Asset> assets = co_await importing;
    co_return assets;
}

Task<void> replaceLayerPictureFromFile(QPointer<ProjectEditor> editor, Uuid layerID,
                                       std::filesystem::path file) {
    auto importing = importIntoLibrary(editor, {std::move(file)});
    const std::vector<Asset> assets = co_await importing;
    if (assets.empty() || !isOpenEditor(editor)) co_return;
    // A layer no longer on the page is left alone (updateLayer finds it by id).
    replaceLayerPicture(*editor, layerID, assets.front());
}

Task<bool> importPageOfProject(QPointer<ProjectEditor> editor, Uuid projectID) {
    if (!isOpenEditor(editor)) co_return false;
    // A write of that project still under way lands before it is read.
    ProjectStore& store = editor->getApp().getProjects();
    if (store.hasPendingSave(projectID)) store.finishPendingSave(projectID);
    auto reading = onWorker([projectID] { return ProjectStore::readProjectFile(projectID); });
    const std::optional<Project> other = co_await reading;
    if (!other || !isOpenEditor(editor)) co_return false;
    co_return importFirstPage(*editor, *other);
}

}  // namespace pelmora
