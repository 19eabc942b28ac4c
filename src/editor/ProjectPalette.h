#pragma once
// The project's palette and the colour picked from it: the palette replaced as one edit, and a
// picked colour given to what is selected (one text's fill, one shape's fill) or else to the
// current page's background.

#include <string_view>
#include <vector>

#include "model/RGBA.h"

namespace pelmora {

class ProjectEditor;

inline constexpr std::string_view paletteUndoName = "Palette";

// The whole palette replaced, also by an empty one: one undo entry under `name`.
void setPalette(ProjectEditor& editor, std::vector<RGBA> palette,
                std::string_view name = paletteUndoName);

// "Color" on the fill of the one selected text or shape; otherwise "Background" on the current
// page (the first when the current one is not found). Returns the undo name recorded.
std::string_view applyPaletteColor(ProjectEditor& editor, RGBA color);

}  // namespace pelmora
