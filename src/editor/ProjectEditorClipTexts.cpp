#include "editor/ProjectEditorClipTexts.h"

#include "editor/ProjectEditor.h"

namespace pelmora {

void setSelectedClipsText(ProjectEditor& editor, const std::string& text) {
    editor.editSelectedClipsLive(clipTextUndoName, [&text](Clip& clip) {
        TextContent* content = clip.layer.content.getMutable<LayerContent::Text>();
        if (!content) return;
        content->text = text;
        clip.layer.name = text;
    });
}

}  // namespace pelmora
