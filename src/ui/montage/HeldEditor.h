#pragma once
// Work a sheet starts may end after the sheet, or the editor, is gone. It holds the editor it
// was started for (the one open then), and lands only while that editor is still the open one.

#include <memory>

#include "appmodel/AppModel.h"
#include "editor/ProjectEditor.h"

namespace pelmora {

// The open editor shared, when `editor` is it; none otherwise (a closed or stray editor).
inline std::shared_ptr<ProjectEditor> holdOpenEditor(ProjectEditor& editor) {
    auto* app = dynamic_cast<AppModel*>(&editor.getApp());
    if (!app) return nullptr;
    std::shared_ptr<ProjectEditor> shared = app->shareEditor();
    return shared.get() == &editor ? shared : nullptr;
}

// The held editor is still the one the application has open.
inline bool isHeldEditorOpen(const std::shared_ptr<ProjectEditor>& editor) {
    if (!editor) return false;
    const std::shared_ptr<const bool> alive = editor->watchAlive().lock();
    if (!alive || !*alive) return false;
    auto* app = dynamic_cast<AppModel*>(&editor->getApp());
    return !app || app->getEditor() == editor.get();
}

}  // namespace pelmora
