// Moving a page's ruler guides (a member of the editor), and adding and deleting them (the
// guides family, ProjectEditorGuides.h).

#include <cmath>

#include "editor/ProjectEditor.h"
#include "editor/ProjectEditorGuides.h"

namespace pelmora {

void ProjectEditor::moveGuide(const Uuid& guideID, double position, bool live) {
    const std::size_t index = findCurrentDesignIndex();
    const auto body = [&](Project& p) {
        // A position that is not a finite number is refused with the edit as a whole.
        if (index >= p.designs.size()) return;
        const std::optional<std::vector<PageGuide>>& guides = p.designs[index].guides;
        if (!guides) return;
        for (std::size_t g = 0; g < guides->size(); ++g) {
            if ((*guides)[g].id != guideID) continue;
            p.designs.edit(
                index, [&](Design& page) { (*page.guides)[g].position = std::round(position); });
            return;
        }
    };
    if (live) {
        editProjectLive(body);
    } else {
        editProject("Move guide", body);
    }
}

}  // namespace pelmora

namespace pelmora {

void addPageGuide(ProjectEditor& editor, PageGuide::Axis axis, double position) {
    editor.editCurrentDesign("New guide", [&](Design& page) { page.addGuide(axis, position); });
}

void deletePageGuide(ProjectEditor& editor, const Uuid& guideID) {
    editor.editCurrentDesign("Delete guide", [&](Design& page) { page.removeGuide(guideID); });
}

void clearPageGuides(ProjectEditor& editor) {
    editor.editDesign(editor.getCurrentDesign().id, "Clear guides",
                      [](Design& page) { page.guides.reset(); });
}

}  // namespace pelmora
