/*
 * Supplies the fixed table of stacking commands and the check that limits them to the design
 * workspace. Each entry only passes its kind to the editor, which does the actual move.
 */
#include "ui/design/ArrangeCommands.h"

#include <array>

#include "editor/ProjectEditor.h"

namespace pelmora {

bool ArrangeCommand::isEnabled(const ProjectEditor& editor) const {
    return editor.getWorkspace() == Workspace::design;
}

// Checks again by itself, so a shortcut or a stale menu entry does nothing outside the design
// workspace.
void ArrangeCommand::run(ProjectEditor& editor) const {
    if (isEnabled(editor)) editor.arrangeLayer(kind);
}

std::span<const ArrangeCommand> arrangeCommands() {
    // Bracket keys; a second sequence where keyboards report the shifted bracket as a brace.
    static const std::array<ArrangeCommand, 4> table{{
        {"Bring to Front",
         {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_BracketRight),
          QKeySequence(Qt::CTRL | Qt::Key_BraceRight)},
         ArrangeKind::front},
        {"Bring Forward", {QKeySequence(Qt::CTRL | Qt::Key_BracketRight)}, ArrangeKind::forward},
        {"Send Backward", {QKeySequence(Qt::CTRL | Qt::Key_BracketLeft)}, ArrangeKind::backward},
        {"Send to Back",
         {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_BracketLeft),
          QKeySequence(Qt::CTRL | Qt::Key_BraceLeft)},
         ArrangeKind::back},
    }};
    // The span points into a static array, so it stays valid for the whole run and callers may
    // keep it.
    return table;
}

}  // namespace pelmora
