#include "ui/frame/EditorViews.h"

#include "ui/frame/EditorView.h"
#include "ui/montage/FullPreview.h"
#include "ui/montage/MontageWorkspace.h"

namespace pelmora {

void installEditorViews() {
    EditorView::Makers makers;
    makers.montage = [](ProjectEditor& editor, QWidget* parent) -> QWidget* {
        return new MontageWorkspace(editor, parent);
    };
    makers.fullPreview = [](ProjectEditor& editor, QWidget* parent) -> QWidget* {
        return new FullPreview(editor, parent);
    };
    EditorView::setMakers(std::move(makers));
    installMontageViews();
}

}  // namespace pelmora
