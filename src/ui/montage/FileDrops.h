#pragma once

#include <filesystem>
#include <vector>

class QMimeData;
class QObject;

namespace pelmora {

class ProjectEditor;

// The local files among dropped links, in their order; web links are never imported.
std::vector<std::filesystem::path> localDroppedFiles(const QMimeData* data);

// Imports from the event loop, so the drop or the panel is answered first; nothing happens if
// the editor is gone by then.
void importDroppedFilesLater(QObject* context, ProjectEditor& editor, std::vector<std::filesystem::path> files);

}  // namespace pelmora
