/*
 * Turns a plain editor reference into shared ownership for work that may finish late, and tells
 * that work whether its editor is still current.
 */
#include "ui/montage/HeldEditor.h"

#include "appmodel/AppModel.h"
#include "editor/ProjectEditor.h"

namespace pelmora {

std::shared_ptr<ProjectEditor> holdOpenEditor(ProjectEditor& editor) {
    auto* app = dynamic_cast<AppModel*>(&editor.getApp());
    if (!app) return nullptr;
    std::shared_ptr<ProjectEditor> shared = app->shareEditor();
    return shared.get() == &editor ? shared : nullptr;
}

bool isHeldEditorOpen(const std::shared_ptr<ProjectEditor>& editor) {
    if (!editor) return false;
    const std::shared_ptr<const bool> alive = editor->watchAlive().lock();
    if (!alive || !*alive) return false;
    auto* app = dynamic_cast<AppModel*>(&editor->getApp());
    // Without an AppModel there is nothing to compare with, so a live editor counts as open.
    return !app || app->getEditor() == editor.get();
}

}  // namespace pelmora
