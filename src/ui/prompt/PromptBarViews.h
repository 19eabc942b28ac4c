#pragma once
// The prompt bar in its places, each on the kept state of its place: compact in the montage
// (under the preview) and in the design workspace, prominent on the home screen's main page
// (its chips by the home mode, at most 880 wide). The factories match the workspaces' slot
// tables: (editor, parent) for the workspaces, (application model, parent) for the home.

class QWidget;

namespace pelmora {

class AppModel;
class ProjectEditor;

// The montage's compact bar; none when the editor has no application model.
QWidget* makeMontagePromptBar(ProjectEditor& editor, QWidget* parent);
// The design workspace's compact bar (for its prompt bar slot).
QWidget* makeDesignPromptBar(ProjectEditor& editor, QWidget* parent);
// The home screen's prominent bar.
QWidget* makeHomePromptBar(AppModel& app, QWidget* parent);

}  // namespace pelmora
