#pragma once
// Work a sheet starts may end after the sheet, or the editor, is gone. It holds the editor it
// was started for (the one open then), and lands only while that editor is still the open one.

#include <memory>

namespace pelmora {

class ProjectEditor;

// The open editor shared, when `editor` is it; none otherwise (a closed or stray editor).
std::shared_ptr<ProjectEditor> holdOpenEditor(ProjectEditor& editor);

// The held editor is still the one the application has open.
bool isHeldEditorOpen(const std::shared_ptr<ProjectEditor>& editor);

}  // namespace pelmora
