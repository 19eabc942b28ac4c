/*
 * Replaces the current page's background through one named edit on the editor.
 */
#include "editor/ProjectEditorPageLooks.h"

#include "editor/ProjectEditor.h"

namespace pelmora {

void setPageBackground(ProjectEditor& editor, const Fill& background) {
    editor.editCurrentDesign("Background", [&](Design& page) { page.setBackground(background); });
}

}  // namespace pelmora
