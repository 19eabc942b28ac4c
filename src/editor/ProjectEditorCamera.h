#pragma once
// Camera clips placed by the agent's camera tool: each on a camera track where it meets no
// other camera clip; and the moves and hits the tool gives such a clip.

#include "editor/ProjectEditorClipKeyframes.h"
#include "editor/ProjectEditorClipLooks.h"
#include "model/Clip.h"
#include "model/Project.h"

namespace pelmora {

class ProjectEditor;

// The clip goes on the last camera track (going back from the end) with no clip over its span,
// else on a new camera track after all the others.
void placeCameraClip(Project& project, Clip clip);

// "Camera": placeCameraClip on the open project as one undo entry.
void addCameraClip(ProjectEditor& editor, Clip clip);

// "Camera": the clip's motion changed (applyClipMotion), then the hits written into it.
void animateCameraClip(ProjectEditor& editor, const Uuid& clipID, const ClipMotionChange& motion,
                       const ClipImpacts& hits);

}  // namespace pelmora
