#pragma once

#include <filesystem>
#include <vector>

#include "ui/shell/DroppedFiles.h"

class QObject;

namespace pelmora {

class ProjectEditor;

// Imports from the event loop, so the drop or the panel is answered first; nothing happens if
// the editor is gone by then.
void importDroppedFilesLater(QObject* context, ProjectEditor& editor, std::vector<std::filesystem::path> files);

}  // namespace pelmora
