#pragma once
// The text typed into the inspector's text tab: one live gesture "Text" giving every selected
// text clip the text as its content's text and its layer's name; and where the agent's new
// title stands on the canvas.

#include <optional>
#include <string>
#include <string_view>

#include "model/MotionPreset.h"
#include "model/Uuid.h"

namespace pelmora {

class ProjectEditor;

inline constexpr std::string_view clipTextUndoName = "Text";

// A step of the live gesture "Text"; clips that are not text are left alone.
void setSelectedClipsText(ProjectEditor& editor, const std::string& text);

// "Position": the clip's layer centred on the height `centreY` (its frame's height as it is
// before the text is refitted), entering with the preset when one is given.
void positionTextClip(ProjectEditor& editor, const Uuid& clipID, double centreY,
                      std::optional<MotionPreset> entrance);

}  // namespace pelmora
