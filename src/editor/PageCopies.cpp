/*
 * Copies the first page of another project into the open one under fresh ids. The copy is made and
 * renumbered completely before the editor is touched, and it becomes the current page only once
 * the edit that appends it has succeeded.
 */
#include "editor/PageCopies.h"

#include <map>
#include <vector>

#include "editor/ProjectEditor.h"

namespace pelmora {

void renewLayerIDs(Design& page) {
    // Group links follow the first layer with the old id, as lookups on the page do.
    std::vector<Uuid> newIDs;
    std::map<Uuid, Uuid> renamed;
    // New ids are drawn for the whole page before any layer is edited, so a link resolves even
    // when the child stands before its group.
    for (const Layer& layer : page.layers) {
        newIDs.push_back(Uuid::random());
        // try_emplace keeps the first entry: if two layers share an old id, links to it go to the
        // first one's new id.
        renamed.try_emplace(layer.id, newIDs.back());
    }
    for (std::size_t i = 0; i < page.layers.size(); ++i) {
        page.layers.edit(i, [&](Layer& layer) {
            layer.id = newIDs[i];
            if (!layer.parentID) return;
            const auto parent = renamed.find(*layer.parentID);
            layer.parentID =
                parent == renamed.end() ? std::nullopt : std::optional<Uuid>(parent->second);
        });
    }
}

std::optional<Design> makeImportedPage(const Project& other) {
    if (other.designs.empty()) return std::nullopt;
    Design page = other.designs.front();
    page.id = Uuid::random();
    page.name = other.name + " · page";
    renewLayerIDs(page);
    return page;
}

bool importFirstPage(ProjectEditor& editor, const Project& other) {
    std::optional<Design> page = makeImportedPage(other);
    if (!page) return false;
    const Uuid pageID = page->id;
    if (!editor.editProject("Import a page", [&](Project& p) { p.designs.push_back(*page); }))
        return false;
    editor.setCurrentDesignID(pageID);
    return true;
}

}  // namespace pelmora
