/*
 * Both functions wrap their change in a callback that the editor runs on the clips, one through
 * the live selection edit and one through a named edit of a single clip.
 */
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

void positionTextClip(ProjectEditor& editor, const Uuid& clipID, double centreY,
                      std::optional<MotionPreset> entrance) {
    editor.updateClip(clipID, "Position", [&](Clip& clip) {
        // The frame's origin is its top edge: centreY 540 with height 200 gives y 440.
        clip.layer.frame.origin.y = centreY - clip.layer.frame.size.height / 2;
        if (entrance) clip.motionIn = *entrance;
    });
}

}  // namespace pelmora
