#pragma once
// Ready-made designs and looks applied to the current page: a built-in template replacing the
// page's content, and a font family given to the selected text.

#include <string_view>

#include "model/Design.h"
#include "model/Layer.h"

namespace pelmora {

class ProjectEditor;
struct DesignTemplate;

// The template laid out for a page of the current page's own size, its text frames fitted
// to their text. Needs a QGuiApplication (fonts).
Design buildTemplateForCurrentPage(const ProjectEditor& editor, const DesignTemplate& entry);

// "Use template": the current page takes the template's background and layers, laid out for
// its own size; it keeps its id, name, size, duration and guides. Nothing is selected after.
void useTemplate(ProjectEditor& editor, const DesignTemplate& entry);

// The change that gives a text layer another font family; other layers are left alone.
void setLayerFont(Layer& layer, std::string_view family);

// "Font": when exactly one layer is selected and it is text, it takes the family (one undo
// entry) and true is answered; otherwise nothing changes and false is answered.
bool setSelectedTextFont(ProjectEditor& editor, std::string_view family);

}  // namespace pelmora
