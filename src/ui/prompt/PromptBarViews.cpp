/*
 * Builds the prompt bar for each place by pairing that place's kept PromptBarModel with a compact
 * or a prominent widget. The two workspace factories share one helper, which reaches the
 * application model through the editor; the home factory is handed that model directly.
 */
#include "ui/prompt/PromptBarViews.h"

#include "appmodel/AppModel.h"
#include "editor/ProjectEditor.h"
#include "ui/prompt/CompactPromptBar.h"
#include "ui/prompt/PromptBarModel.h"
#include "ui/prompt/ProminentPromptBar.h"

namespace pelmora {
namespace {

QWidget* makeCompactIn(ProjectEditor& editor, PromptPlace place, int bottomMargin, QWidget* parent) {
    // The cast fails when the editor's application is not an AppModel; montage and design then
    // both return null, so whoever fills the slot has to accept no widget.
    auto* app = dynamic_cast<AppModel*>(&editor.getApp());
    if (!app) return nullptr;
    return new CompactPromptBar(PromptBarModel::forPlace(*app, place), bottomMargin, parent);
}

}  // namespace

QWidget* makeMontagePromptBar(ProjectEditor& editor, QWidget* parent) {
    // The workspace's column keeps the placement's 10 points under the bar.
    return makeCompactIn(editor, PromptPlace::montage, 0, parent);
}

QWidget* makeDesignPromptBar(ProjectEditor& editor, QWidget* parent) {
    return makeCompactIn(editor, PromptPlace::design, placementOf(PromptPlace::design).bottomMargin,
                         parent);
}

QWidget* makeHomePromptBar(AppModel& app, QWidget* parent) {
    return new ProminentPromptBar(PromptBarModel::forPlace(app, PromptPlace::homeMain),
                                  placementOf(PromptPlace::homeMain).maxWidth, parent);
}

}  // namespace pelmora
