#pragma once
// Pages copied from elsewhere: their layers take new ids, and each group link follows its group
// to the new id (a link to a layer the page does not hold goes), so groups, clipping and
// pass-through stay as they were.

#include <optional>

#include "model/Project.h"

namespace pelmora {

class ProjectEditor;

// Gives every layer of the page a new id and moves the group links to the new ids.
void renewLayerIDs(Design& page);

// The page "Import its page here" brings in: the first page of `other` under a new id, named
// "<other's name> · page", its layers renewed. None when `other` has no pages.
std::optional<Design> makeImportedPage(const Project& other);

// Appends the first page of `other` at the end of the project as one "Import a page" and makes
// it the current page. False (nothing changed) when `other` has no pages.
bool importFirstPage(ProjectEditor& editor, const Project& other);

}  // namespace pelmora
