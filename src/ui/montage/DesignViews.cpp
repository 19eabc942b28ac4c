#include "ui/montage/DesignViews.h"

#include "ui/design/DocumentSizeSheet.h"
#include "ui/design/WorkspaceSlots.h"
#include "ui/montage/EditorView.h"

namespace pelmora {

void installDesignViews() {
    EditorView::Makers makers = EditorView::makers();
    makers.documentSheet = [](ProjectEditor& editor, DocumentSheet kind, QWidget* parent) -> QWidget* {
        return new DocumentSizeSheet(editor, kind, parent);
    };
    EditorView::setMakers(std::move(makers));
    // The list of views not built yet learns which the workspace's table makes.
    WorkspaceSlots::installed();
}

}  // namespace pelmora
