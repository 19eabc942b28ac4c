#pragma once
// Adding and deleting the current page's ruler guides, each one undoable edit of the page: what
// the rulers and the canvas do when a guide is dragged out of a ruler or off the page, and the
// menu's clearing of them all.

#include "model/PageGuide.h"
#include "model/Uuid.h"

namespace pelmora {

class ProjectEditor;

// "New guide": a guide on the current page at the position rounded to whole points.
void addPageGuide(ProjectEditor& editor, PageGuide::Axis axis, double position);

// "Delete guide": the current page's guide with the id goes (the entry is made either way).
void deletePageGuide(ProjectEditor& editor, const Uuid& guideID);

// "Clear guides": the current page keeps no guides (the entry is made either way).
void clearPageGuides(ProjectEditor& editor);

}  // namespace pelmora
