#pragma once
// The text typed into the inspector's text tab: one live gesture "Text" giving every selected
// text clip the text as its content's text and its layer's name.

#include <string>
#include <string_view>

namespace pelmora {

class ProjectEditor;

inline constexpr std::string_view clipTextUndoName = "Text";

// A step of the live gesture "Text"; clips that are not text are left alone.
void setSelectedClipsText(ProjectEditor& editor, const std::string& text);

}  // namespace pelmora
