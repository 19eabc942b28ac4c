#pragma once
// What shows behind a page's layers.

#include "model/Fill.h"

namespace pelmora {

class ProjectEditor;

// "Background": the current page's background becomes the fill, as one undo entry.
void setPageBackground(ProjectEditor& editor, const Fill& background);

}  // namespace pelmora
