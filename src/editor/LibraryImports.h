#pragma once
// What the uploads and projects panels and the context toolbar bring in for the open project:
// a library asset in place of a layer's picture, a file imported first (copied and probed on a
// worker) and then put in place, and another project's first page read off the main thread.
// Work that finishes after its editor closed, or once another project is open, is not
// written into any project; imported assets stay in the library.

#include <filesystem>
#include <vector>

#include <QPointer>

#include "model/Asset.h"
#include "model/Uuid.h"
#include "platform/core/Task.h"

namespace pelmora {

class ProjectEditor;

// "Replace": the layer shows the asset, its centre and width kept and the asset's aspect
// taken. Nothing for a layer the current page does not hold or an asset that is not a picture
// or a video.
void replaceLayerPicture(ProjectEditor& editor, const Uuid& layerID, const Asset& asset);

// Whether work that started for `editor` may still change its project.
bool isOpenEditor(const QPointer<ProjectEditor>& editor);

// Imports the files into the library (the copy and probe on the worker pool, the list changed
// on the main thread) as imported assets; answers the assets added.
Task<std::vector<Asset>> importIntoLibrary(QPointer<ProjectEditor> editor,
                                           std::vector<std::filesystem::path> files);

// Imports the file, then replaces the layer's picture with it if the editor is still open.
Task<void> replaceLayerPictureFromFile(QPointer<ProjectEditor> editor, Uuid layerID,
                                       std::filesystem::path file);

// Reads the saved project off the main thread, then brings its first page in ("Import a
// page") if the editor is still open. False when nothing was brought in: the file is missing
// or does not decode, it has no pages, or the editor closed meanwhile.
Task<bool> importPageOfProject(QPointer<ProjectEditor> editor, Uuid projectID);

}  // namespace pelmora
