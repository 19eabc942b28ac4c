#pragma once
// Typing into a text layer on the design canvas: each keystroke a step of the open gesture,
// and a text left blank deleted when the typing ends.

#include <string>

#include "model/Uuid.h"

namespace pelmora {

class ProjectEditor;

// A step of the open gesture: the text layer shows the text under the name (a layer that is
// no text is left as it is).
void setTextLayerTextLive(ProjectEditor& editor, const Uuid& layerID, const std::string& text,
                          const std::string& name);
// "Delete empty text": the layer goes from the current page (the entry is made when the page
// lacks it too).
void deleteEmptyText(ProjectEditor& editor, const Uuid& layerID);

}  // namespace pelmora
