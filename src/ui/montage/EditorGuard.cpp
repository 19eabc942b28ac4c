/*
 * Sets a property that isRetired reads, then hides the view, once its editor is destroyed.
 */
#include "ui/montage/EditorGuard.h"

#include "editor/ProjectEditor.h"

namespace pelmora {

// The view is the connection's context, so a view that dies first takes the handler with it.
void retireWithEditor(QWidget* view, ProjectEditor& editor) {
    QObject::connect(&editor, &QObject::destroyed, view, [view] {
        view->setProperty("editorGone", true);
        view->hide();
    });
}

}  // namespace pelmora
